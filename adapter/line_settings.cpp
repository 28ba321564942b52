/*
 * Checks baud, data bits, parity and stop bits in that order and names the first that fails, so
 * later bad values stay unreported.
 */
#include "adapter/line_settings.h"

#include <algorithm>
#include <array>

#include "adapter/uart.h"

namespace adapter {

std::uint16_t UnexpressibleSetting(const LineSettings& settings) {
  static constexpr std::array<std::int32_t, 8> kBauds{9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
  if (std::find(kBauds.begin(), kBauds.end(), settings.baud) == kBauds.end()) return UART_SETTING_BAUD;
  if (settings.dataBits < 5 || settings.dataBits > 8) return UART_SETTING_DATA_BITS;
  if (settings.parity > 2) return UART_SETTING_PARITY;
  const bool fiveBits = settings.dataBits == 5;
  // By here dataBits is 5 to 8, so !fiveBits means 6, 7 or 8. Code 1 with 8 data bits matches no
  // branch and is refused.
  const bool stopBitsFit = settings.stopBits == 0 || (settings.stopBits == 1 && fiveBits) ||
                           (settings.stopBits == 2 && !fiveBits);
  return stopBitsFit ? UART_SETTING_UNKNOWN : UART_SETTING_STOP_BITS;
}

}  // namespace adapter
