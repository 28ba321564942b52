#include "adapter/dialect.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "adapter/uart.h"

namespace {

using adapter::ParseDialect;

TEST(Dialect, NamesTheConsoleLinesOrSlcanAtOneOfItsNineBitRates) {
  struct Case {
    const char* text;
    std::uint8_t kind;
    std::uint32_t bitRate;
  };
  for (const Case& c : {Case{"", UART_DIALECT_CONSOLE, 0}, Case{"console", UART_DIALECT_CONSOLE, 0},
                        Case{"Console", UART_DIALECT_CONSOLE, 0}, Case{"slcan", UART_DIALECT_SLCAN, 500'000},
                        Case{"SLCAN", UART_DIALECT_SLCAN, 500'000}, Case{"slcan:10k", UART_DIALECT_SLCAN, 10'000},
                        Case{"slcan:20k", UART_DIALECT_SLCAN, 20'000}, Case{"slcan:50k", UART_DIALECT_SLCAN, 50'000},
                        Case{"slcan:100k", UART_DIALECT_SLCAN, 100'000}, Case{"slcan:125K", UART_DIALECT_SLCAN, 125'000},
                        Case{"slcan:250k", UART_DIALECT_SLCAN, 250'000}, Case{"slcan:500k", UART_DIALECT_SLCAN, 500'000},
                        Case{"slcan:800k", UART_DIALECT_SLCAN, 800'000}, Case{"slcan:1M", UART_DIALECT_SLCAN, 1'000'000},
                        Case{"slcan:1m", UART_DIALECT_SLCAN, 1'000'000},
                        Case{"slcan:250000", UART_DIALECT_SLCAN, 250'000},
                        Case{"slcan:1000000", UART_DIALECT_SLCAN, 1'000'000}}) {
    const std::optional<adapter::Dialect> dialect = ParseDialect(c.text);
    ASSERT_TRUE(dialect) << c.text;
    EXPECT_EQ(dialect->kind, c.kind) << c.text;
    EXPECT_EQ(dialect->BitRate(), c.bitRate) << c.text;
  }
}

TEST(Dialect, GivesTheDigitOfTheSlcanBitRateCommand) {
  const char* const rates[] = {"10k", "20k", "50k", "100k", "125k", "250k", "500k", "800k", "1M"};
  for (std::uint8_t code = 0; code < 9; ++code) {
    EXPECT_EQ(ParseDialect(std::string("slcan:") + rates[code])->slcanRateCode, code) << rates[code];
  }
  EXPECT_EQ(ParseDialect("slcan")->slcanRateCode, 6);
}

TEST(Dialect, NamesNoneForAnyOtherText) {
  for (const char* text : {"slcan:", "slcan:300k", "slcan:500", "slcan:500kbit", "slcan 500k", " slcan", "slcan;500k",
                           "lawicel", "slcan:S6", "slcan:1G", "console:500k", "sl"}) {
    EXPECT_FALSE(ParseDialect(text)) << text;
  }
}

TEST(Dialect, IsReadFromThePortsOwnVariable) {
  setenv("UART_DIALECT3", "slcan:125k", 1);
  setenv("UART_DIALECT4", "bogus", 1);
  unsetenv("UART_DIALECT5");
  EXPECT_EQ(adapter::DialectSettingOf(3).dialect->BitRate(), 125'000u);
  EXPECT_EQ(adapter::DialectSettingOf(4).text, "bogus");
  EXPECT_FALSE(adapter::DialectSettingOf(4).dialect);
  EXPECT_EQ(adapter::DialectSettingOf(5).dialect->kind, UART_DIALECT_CONSOLE);
  unsetenv("UART_DIALECT3");
  unsetenv("UART_DIALECT4");
}

}  // namespace
