#pragma once

// The main window as the window tests create it before each test and destroy
// it after, and the button press they drive it with.

#include <QAbstractButton>
#include <QTest>

#include "app/Unit1.h"
#include "tests/app/console_test_main.h"

// Presses `button` with the mouse, as the user does.
inline void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Creates the window as the program does, with `dialogs` recording what it
// shows from now on; false when no window came. For init():
// QVERIFY(CreateTestWindow(dialogs)).
[[nodiscard]] inline bool CreateTestWindow(DialogRecorder& dialogs) {
  dialogs.Install();
  dialogs.shown.clear();
  Application->CreateForm(Form1);
  return Form1 != nullptr;
}

// Destroys the window, which stops its worker and closes the port if the test
// left them so, and drops any worker left without a window.
inline void DestroyTestWindow() {
  delete Form1;
  Form1 = nullptr;
  RecvThread.reset();
}
