#pragma once

// Helpers shared by the window tests.

#include <QString>
#include <QTest>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"

// A QtTest main() with the console's application object as the Qt application.
#define CONSOLE_TEST_MAIN(TestObject)       \
  int main(int argc, char* argv[]) {        \
    TApplication application;               \
    Application->Initialize();              \
    TestObject test;                        \
    return QTest::qExec(&test, argc, argv); \
  }

struct ShownDialog {
  DialogKind kind;
  QString text;
  QString informative;
};

// Records what ShowMessage and ShowErrorBox would show while it lives.
class DialogRecorder {
 public:
  DialogRecorder() { Install(); }
  ~DialogRecorder() { SetDialogSink({}); }
  DialogRecorder(const DialogRecorder&) = delete;
  DialogRecorder& operator=(const DialogRecorder&) = delete;

  // Installs the recording sink again, after a test replaced it.
  void Install() {
    SetDialogSink([this](DialogKind kind, const QString& text, const QString& informative) {
      shown.push_back({kind, text, informative});
    });
  }

  std::vector<ShownDialog> shown;
};
