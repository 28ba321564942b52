/*
 * Checks the exact text that EncodeCanLine builds from mode, identifier, RTR, DLC and data bytes.
 * Each table row holds a message and its line, and one parameterized test compares the two. The
 * rows cover zero filling, upper-case digits, the identifier caps of both formats, and which data
 * bytes are written.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "can/can_line.h"

namespace {

// Nonzero bytes make it visible when data is written for a remote frame or beyond the DLC.
constexpr std::array<std::uint8_t, 8> kCountingBytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

struct EncodeCase {
  std::string_view name;
  CanMessage message;
  std::string_view line;
};

// Values out of range are limited, not refused: standard identifier 0x800 becomes 7FF, and DLC 12
// becomes the digit 8 followed by eight bytes. The letter's case carries RTR, as in "E1FFFFFFF0"
// for an extended remote frame.
const EncodeCase kEncodeCases[] = {
    {"ComposerDefaults", {0, 0x7FF, 0, 0, {}}, "t7FF0"},
    {"StandardIdZeroFilled", {0, 0x5, 0, 0, {}}, "t0050"},
    {"ExtendedIdZeroFilled", {1, 0x5, 0, 0, {}}, "e000000050"},
    {"StandardIdCapped", {0, 0x800, 0, 0, {}}, "t7FF0"},
    {"StandardIdCappedFromMaximum", {0, 0xFFFFFFFF, 0, 0, {}}, "t7FF0"},
    {"ExtendedIdAtCapUnchanged", {1, 0x1FFFFFFF, 0, 0, {}}, "e1FFFFFFF0"},
    {"ExtendedIdCapped", {1, 0x20000000, 0, 0, {}}, "e1FFFFFFF0"},
    {"ExtendedIdCappedFromMaximum", {1, 0xFFFFFFFF, 1, 0, {}}, "E1FFFFFFF0"},
    {"BytesUpperCaseZeroFilled", {0, 0x123, 0, 2, {0x0F, 0xAB}}, "t12320FAB"},
    {"StandardRemoteHasNoData", {0, 0x123, 1, 8, kCountingBytes}, "T1238"},
    {"ExtendedData", {1, 0x123, 0, 2, {0x11, 0x22}}, "e0000012321122"},
    {"ExtendedRemote", {1, 0x123, 1, 4, kCountingBytes}, "E000001234"},
    {"StandardEightBytes", {0, 0x123, 0, 8, kCountingBytes}, "t12381122334455667788"},
    {"ExtendedEightBytes", {1, 0x1ABCDEF, 0, 8, kCountingBytes}, "e01ABCDEF81122334455667788"},
    {"OnlyDlcBytesWritten", {0, 0x1, 0, 1, kCountingBytes}, "t001111"},
    {"DlcAboveEightWrittenAsEight", {0, 0x1, 0, 12, kCountingBytes}, "t00181122334455667788"},
};

// Without this overload GoogleTest would describe a failing row by dumping the bytes of the
// struct.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.line; }

class EncodeCanLineTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCanLineTest, WritesTheLine) {
  const CanMessage& m = GetParam().message;
  EXPECT_EQ(EncodeCanLine(m.Mode, m.ID, m.RTR, m.DLC, m.Data), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeCanLineTest, testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
