// The message composer's handlers of TForm1: Send turns the message fields into
// a CAN line and writes it to the port, or writes SendEdit's raw text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "adapter/uart.h"
#include "app/Unit1.h"
#include "can/can_line.h"
#include "platform/exception.h"
#include "platform/gui/assistive/announcer.h"

namespace {

// The write operation's mode flag.
constexpr std::int32_t kRawText = 0;
constexpr std::int32_t kComposedLine = 1;

constexpr std::uint16_t kMaxDLC = 8;

// Why the serial library sent nothing of a line.
QString WriteFailure(std::uint16_t result) {
  switch (result) {
    case UART_ERR_QUEUE_FULL:
      return "the adapter is not reading: the send queue is full";
    case UART_ERR_DISCONNECTED:
      return "the adapter is gone";
    case UART_ERR_NOT_OPEN:
      return "the port is not open";
    case UART_ERR_ARGUMENT:
      return "the adapter's dialect has no frame for it";
    case UART_ERR_IO:
      return "sending failed";
    default:
      return "an unexpected answer of the serial library";
  }
}

// Tells a screen reader whether the line went out, and if not, why.
void AnnounceWrite(QWidget* send, const std::string& line, std::uint16_t result) {
  const QString text = QString::fromStdString(line);
  Announce(send, result == UART_OK ? "Sent " + text
                                   : QString("Not sent, code %1: %2: %3").arg(result).arg(WriteFailure(result), text));
}

// The identifier's maximum length for a standard and for an extended identifier.
constexpr int kStandardIdDigits = 3;
constexpr int kExtendedIdDigits = 8;

// An empty field gets its default text, which stays in the control.
void RepairIfEmpty(QLineEdit* field, const char* defaultText) {
  if (field->text().isEmpty()) field->setText(defaultText);
}

// Exactly "0" means the first choice (standard identifier, data frame); any other text the second.
std::uint16_t ZeroOrOne(const QLineEdit* field) { return field->text() == "0" ? 0 : 1; }

// Converts the field's text with `parse`; a text that does not convert becomes
// an Exception naming the field, e.g. "ID(Hex): '7FG' is not a hexadecimal number".
template <class Parse>
auto ConvertField(Parse parse, const QLineEdit* field, const char* fieldName) {
  try {
    return parse(field->text().toStdString());
  } catch (const ConversionError& error) {
    throw Exception(std::string(fieldName) + ": " + error.what());
  }
}

}  // namespace

void TForm1::Button_SendClick(QObject* /*Sender*/) {
  RepairIfEmpty(Edit_MsgID, "000");
  const std::uint32_t ID = ConvertField(ParseHexField, Edit_MsgID, "ID(Hex)");
  if (!CANCheckBox->isChecked()) {
    const std::string rawText = SendEdit->text().toStdString();
    AnnounceWrite(Button_Send, rawText, UartWrite(SerialSettings.COMPort, rawText.c_str(), kRawText));
    return;
  }
  RepairIfEmpty(Edit_MODE, "0");
  RepairIfEmpty(Edit_RTR, "0");
  const std::uint16_t Mode = ZeroOrOne(Edit_MODE);
  const std::uint16_t RTR = ZeroOrOne(Edit_RTR);
  RepairIfEmpty(Edit_DLC, "0");
  std::uint16_t DLC = ConvertField(ParseDecimalDigit, Edit_DLC, "DLC");
  if (DLC > kMaxDLC) {
    Edit_DLC->setText("0");
    DLC = 0;
  }
  std::array<std::uint8_t, 8> Data{};
  if (RTR == 0) {
    const std::array<QLineEdit*, 8> dataFields{Edit_D0, Edit_D1, Edit_D2, Edit_D3,
                                               Edit_D4, Edit_D5, Edit_D6, Edit_D7};
    for (std::uint16_t i = 0; i < DLC; ++i) {
      RepairIfEmpty(dataFields[i], "00");
      const std::string fieldName = "D" + std::to_string(i) + "(H)";
      // A data field holds at most two digits, so the value fits a byte.
      Data[i] = static_cast<std::uint8_t>(ConvertField(ParseHexField, dataFields[i], fieldName.c_str()));
    }
  }
  const std::string line = EncodeCanLine(Mode, ID, RTR, DLC, Data);
  SendEdit->setText(QString::fromStdString(line));
  AnnounceWrite(Button_Send, line, UartWrite(SerialSettings.COMPort, line.c_str(), kComposedLine));
}

// The identifier's text is never shortened: Qt truncates a line edit's text to
// a new maximum length, so the maximum never drops below the text's length.
// Run on every change of MODE and of the identifier, so the limit is always
// the larger of the MODE's length and the current text's.
void TForm1::Edit_MODEChange(QObject* /*Sender*/) {
  const int digits = Edit_MODE->text() == "0" ? kStandardIdDigits : kExtendedIdDigits;
  Edit_MsgID->setMaxLength(std::max(digits, static_cast<int>(Edit_MsgID->text().length())));
}
