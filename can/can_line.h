#pragma once

// Conversions between a CanMessage and its text line.
//
// A CAN line is ASCII text with fixed positions (counted from 1 at the letter) and no separator,
// checksum or terminator:
//
//   letter  frame                          identifier            DLC    data bytes
//   t       standard (11-bit), data        2..4, 3 hex digits    5      DLC x 2 hex digits from 6
//   T       standard (11-bit), remote      2..4, 3 hex digits    5      none
//   e       extended (29-bit), data        2..9, 8 hex digits    10     DLC x 2 hex digits from 11
//   E       extended (29-bit), remote      2..9, 8 hex digits    10     none
//
// Data bytes come in order, byte 0 first, high nibble first. The letter decides Mode (t/T: 0,
// e/E: 1) and RTR (lower case: 0, upper case: 1).
//
// Encoding writes upper-case hexadecimal, zero-filled; it caps the identifier at 0x7FF (standard)
// or 0x1FFFFFFF (extended) and writes the DLC as one decimal digit 0..8. A line is therefore
// 5 + 2*DLC ("t"), 5 ("T"), 10 + 2*DLC ("e") or 10 ("E") characters long, 5 to 26 in all:
//
//   Mode RTR ID          DLC Data          line
//   0    0   0x7FF       0                 t7FF0
//   0    0   0x5         0                 t0050
//   1    0   0x5         0                 e000000050
//   0    0   0x800       0                 t7FF0            (capped)
//   1    1   0xFFFFFFFF  0                 E1FFFFFFF0       (capped)
//   0    0   0x123       2   0F AB         t12320FAB
//   0    1   0x123       8   (any)         T1238            (a remote frame carries no data)
//   1    0   0x123       2   11 22         e0000012321122
//   1    1   0x123       4   (any)         E000001234
//
// Decoding looks at the first character only to tell whether the text is a message line at all;
// then it reads each field at its fixed position. It accepts hexadecimal digits in either case
// and checks no range (a "t" line may carry identifier FFF). The DLC digit is decimal in t/T lines
// and hexadecimal in e/E lines. Whatever follows the last field the letter calls for is ignored.
// A field cut short by the end of the line does not convert: a line that stops inside a data byte
// is an error rather than a byte read from one digit. When the DLC of a data frame exceeds 8,
// DLC keeps the value read, the first eight byte fields fill Data, and fields beyond the eighth
// are not looked at.
//
//   line                          outcome          Mode ID          RTR DLC Data
//   t7FF0                         Message          0    0x7FF       0   0
//   t1ab1ff                       Message          0    0x1AB       0   1   FF
//   tFFF0                         Message          0    0xFFF       0   0
//   T1238 and anything after      Message          0    0x123       1   8
//   E000001234                    Message          1    0x123       1   4
//   e0000012321122                Message          1    0x123       0   2   11 22
//   t12381122334455667788         Message          0    0x123       0   8   11 22 33 44 55 66 77 88
//   t1239 and eight byte fields   Message          0    0x123       0   9   the eight bytes
//   e00000123A and ten fields     Message          1    0x123       0   10  the first eight bytes
//   r1230, R1230, 1230, " t1230"  NotMessageLine
//   "" (empty)                    NotMessageLine
//   t12                           ConversionError  (the line ends before the DLC)
//   t12G0                         ConversionError  (G in the identifier)
//   t123A                         ConversionError  (A is no decimal DLC)
//   t123211F                      ConversionError  (byte 1 is cut short)

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "can/can_message.h"

// A field text that does not convert; what() reads well for an operator,
// e.g. "'7FG' is not a hexadecimal number".
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One to eight hexadecimal digits, either case, nothing else: no blank, sign or "0x" prefix.
// Eight digits give the full unsigned 32-bit range ("FFFFFFFF" is 4294967295). Throws ConversionError.
std::uint32_t ParseHexField(std::string_view text);
// Exactly one decimal digit 0..9. Throws ConversionError.
std::uint16_t ParseDecimalDigit(std::string_view text);

// Never fails. Mode and RTR are 0 or 1 (any other value counts as 1); DLC must be 0..8, and a larger
// value is written as 8 so that the line stays well formed and no byte beyond Data is read.
std::string EncodeCanLine(std::uint16_t Mode, std::uint32_t ID, std::uint16_t RTR, std::uint16_t DLC,
                          const std::array<std::uint8_t, 8>& Data);

// The line a message DecodeCanLine gave reads as, written as the encoder writes (upper case,
// zero-filled), but nothing capped: the identifier and the DLC digit as decoded, then the bytes
// stored (at most eight). Decoding it gives the same message. "t1ab1ff" reads as "t1AB1FF",
// "tFFF0" as "tFFF0", a "t1239" line as "t1239" and its eight bytes.
std::string CanLineAsRead(const CanMessage& message);

enum class DecodeOutcome { Message, NotMessageLine, ConversionError };

struct DecodeResult {
  DecodeOutcome outcome = DecodeOutcome::NotMessageLine;
  CanMessage message{};  // meaningful only when outcome is Message
};

// Decodes one received line of any length and content. Never throws, never allocates.
DecodeResult DecodeCanLine(std::string_view line) noexcept;
