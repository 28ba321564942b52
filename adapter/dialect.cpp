/*
 * Turns the text of a port's dialect variable into a Dialect and gives the CAN bit rate behind it.
 * DialectSettingOf reads the environment and passes the text to ParseDialect, which looks a rate
 * up in one table. The index found there becomes slcanRateCode, and BitRate indexes the same table
 * with it.
 */
#include "adapter/dialect.h"

#include <array>
#include <cctype>
#include <cstdlib>

#include "adapter/uart.h"

namespace adapter {
namespace {

// slcan's bit rates, in the order of their S command's digit.
struct SlcanRate {
  std::string_view name;
  std::string_view bitsPerSecond;
  std::uint32_t value;
};
constexpr std::array<SlcanRate, 9> kSlcanRates{{{"10k", "10000", 10'000},
                                                {"20k", "20000", 20'000},
                                                {"50k", "50000", 50'000},
                                                {"100k", "100000", 100'000},
                                                {"125k", "125000", 125'000},
                                                {"250k", "250000", 250'000},
                                                {"500k", "500000", 500'000},
                                                {"800k", "800000", 800'000},
                                                {"1m", "1000000", 1'000'000}}};
constexpr std::uint8_t kDefaultSlcanRate = 6;

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a char outside ASCII may hold.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

std::optional<std::uint8_t> SlcanRateCode(std::string_view rate) {
  for (std::size_t code = 0; code < kSlcanRates.size(); ++code) {
    if (rate == kSlcanRates[code].name || rate == kSlcanRates[code].bitsPerSecond) {
      return static_cast<std::uint8_t>(code);
    }
  }
  return std::nullopt;
}

}  // namespace

bool Dialect::IsSlcan() const { return kind == UART_DIALECT_SLCAN; }

// at() throws std::out_of_range for a code above 8, which ParseDialect does not produce.
std::uint32_t Dialect::BitRate() const { return IsSlcan() ? kSlcanRates.at(slcanRateCode).value : 0; }

std::optional<Dialect> ParseDialect(std::string_view text) {
  const std::string value = Lowered(text);
  const std::string_view view(value);
  if (view.empty() || view == "console") return Dialect{UART_DIALECT_CONSOLE, kDefaultSlcanRate};
  if (view == "slcan") return Dialect{UART_DIALECT_SLCAN, kDefaultSlcanRate};
  constexpr std::string_view kSlcanWithRate = "slcan:";
  if (!view.starts_with(kSlcanWithRate)) return std::nullopt;
  // For "slcan:125K" the lowered rest "125k" matches row 4, so the code is 4. A bare "slcan:"
  // leaves an empty rate, which matches no row.
  const std::optional<std::uint8_t> code = SlcanRateCode(view.substr(kSlcanWithRate.size()));
  if (!code) return std::nullopt;
  return Dialect{UART_DIALECT_SLCAN, *code};
}

DialectSetting DialectSettingOf(int port) {
  const char* value = std::getenv(("UART_DIALECT" + std::to_string(port)).c_str());
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  DialectSetting setting{value != nullptr ? value : "", std::nullopt};
  setting.dialect = ParseDialect(setting.text);
  return setting;
}

}  // namespace adapter
