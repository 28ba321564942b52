#pragma once

// The four CAN frame kinds as the console's lines carry them and as slcan
// carries them on the wire:
//   console  slcan  frame
//   t        t      11-bit data:   letter, 3 hex id, DLC 0..8, 2 hex digits per byte
//   T        r      11-bit remote: letter, 3 hex id, DLC 0..8
//   e        T      29-bit data:   letter, 8 hex id, DLC 0..8, 2 hex digits per byte
//   E        R      29-bit remote: letter, 8 hex id, DLC 0..8
// An slcan adapter with time stamps on adds four hex digits after a frame;
// some send a remote frame's (unused) data bytes after its DLC.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace adapter {

// The slcan line for a console CAN line, or nothing for a text that is not
// exactly one (a letter other than the four, an identifier beyond 11 or 29
// bits, a DLC other than 0..8, data digits not matching the DLC).
std::optional<std::string> SlcanFromConsoleLine(std::string_view consoleLine);

// What a line received from an slcan adapter is.
enum class SlcanReceived {
  Frame,            // translated into the console's line
  Acknowledgement,  // z or Z: a frame sent was put on the bus
  Answer,           // any other text: an answer to a command (V, N, F ...)
  Malformed,        // begins like a frame but does not parse
};

// Classifies the received slcan line in line[0, length); a Frame is
// rewritten in place as the console's line, its time stamp (and a remote
// frame's data bytes) dropped, and `length` shortened to it.
SlcanReceived TranslateReceivedSlcan(std::span<char> line, std::size_t& length);

}  // namespace adapter
