// Linked with the console's own main.cpp into console_startup_probe: before
// main() runs it installs a dialog sink that prints what would be shown, and a
// window description reader that, depending on CONSOLE_PROBE, breaks the start
// or closes the window once the event loop runs. tst_startup watches the result.

#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <stdexcept>

#include "app/Unit1.h"
#include "platform/gui/dialogs.h"
#include "tests/app/description_edit.h"

namespace {

void PrintDialog(DialogKind kind, const QString& text, const QString& /*informative*/) {
  std::printf("%s: %s\n", kind == DialogKind::Message ? "message" : "error", qPrintable(text));
  std::fflush(stdout);
}

QByteArray ReadDescription(const QString& resourceName) {
  const QByteArray probe = qgetenv("CONSOLE_PROBE");
  if (probe == "missing-control") return DescriptionWithout("Combo_COMStop");
  if (probe == "foreign-exception") throw std::runtime_error("not an Exception");
  if (probe == "close-box") QTimer::singleShot(0, [] { Form1->windowHandle()->close(); });
  if (probe == "exit-button") QTimer::singleShot(0, [] { Form1->Button_Exit->click(); });
  return ReadFormDescriptionResource(resourceName);
}

const bool installed = [] {
  SetDialogSink(PrintDialog);
  SetFormDescriptionReader(ReadDescription);
  return true;
}();

}  // namespace
