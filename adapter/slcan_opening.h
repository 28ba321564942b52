#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "adapter/serial_device.h"

namespace adapter {

// How an slcan adapter's opening went.
struct SlcanOpening {
  std::uint16_t code = 0;           // UART_OK, UART_ERR_ADAPTER, or UART_ERR_IO when the device failed
  std::uint8_t failedCommand = 0;   // with UART_ERR_ADAPTER: the UART_SLCAN_* command refused or unanswered
  std::uint8_t failedAnswer = 0;    // with it: UART_ANSWER_REFUSED or UART_ANSWER_NONE
  std::string received;             // what followed the last answer: the start of the received stream
};

// Readies the slcan adapter on `device` for frames at the bit rate of S<rateCode>:
// a CR to end whatever an earlier user left half-sent, then C (close the
// channel), S<rateCode>, Z0 (time stamps off) and O (open the channel), each
// sent once the one before was answered. CR is accepted; BEL only for C (no
// channel was open) and Z0 (an adapter without time stamps); no answer within
// `answerWait` fails. Lines in between (frames of a channel still open) are
// passed over.
SlcanOpening OpenSlcanChannel(SerialDevice& device, std::uint8_t rateCode, std::chrono::milliseconds answerWait);

// The line that closes the channel at close.
inline constexpr const char* kSlcanCloseChannel = "C";

}  // namespace adapter
