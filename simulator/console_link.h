#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/line_framer.h"

namespace simulator {

// Line I/O with the console over a pty master (non-blocking, see
// PseudoTerminal). Lines go out with the adapter's terminator CR; incoming
// bytes are cut into lines as the serial library does (CR, LF or BEL, empty
// lines dropped, at most 100 characters kept).
//
// The master is put in packet mode, which tells when the console flushes the
// slave's input, as the serial library does on every open: InputFlushes()
// counts those, so a simulator can hold back generated lines until the console
// has flushed (the flush would discard them otherwise).
//
// Output is queued and written as the pty takes it, so an event loop never
// blocks on a console that does not read: QueueLine, then Flush when the
// master polls writable (WantsWrite), or FlushAll to wait for it. QueueBytes queues bytes
// as they are, for answers that end otherwise (an slcan adapter's BEL).
//
// What was written but never read by the console that closed is taken back
// (TakeBackUnread) and written again to the next: the next console's flush
// at its open would discard it.
class ConsoleLink {
 public:
  // What a Receive call found.
  struct Received {
    std::vector<std::string> lines;
    bool hungUp = false;  // the master failed: no console will be heard again
  };

  explicit ConsoleLink(int master);  // throws std::system_error when packet mode fails

  void QueueLine(std::string_view line);
  void QueueBytes(std::string_view bytes);
  std::size_t QueuedBytes() const { return output_.size() - written_; }
  bool WantsWrite() const { return QueuedBytes() > 0; }
  // Writes what the pty takes now; false when the master failed.
  bool Flush();
  // Waits up to `timeout` until every queued byte is written; false when it could not be.
  bool FlushAll(std::chrono::milliseconds timeout);

  // Once no console has the slave open: takes what still waits in the slave's
  // input out through `slave` (a descriptor of the slave held here) and
  // queues it again, from the start of the line its first byte belongs to,
  // before what waits to be sent. Returns the bytes taken back.
  std::size_t TakeBackUnread(int slave);

  // Reads what the master holds now, without waiting.
  Received Receive();
  std::uint64_t InputFlushes() const { return inputFlushes_; }

  int Master() const { return master_; }

 private:
  void TakePacket(std::string_view packet);
  void MoveLines(std::vector<std::string>& lines);

  int master_;
  std::string output_;       // bytes written (the last of them kept for TakeBackUnread), then those queued
  std::size_t written_ = 0;  // of output_
  adapter::LineFramer framer_;
  std::uint64_t inputFlushes_ = 0;
};

}  // namespace simulator
