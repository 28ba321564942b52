// The message composer's handlers of TForm1.
#include "app/Unit1.h"

void TForm1::Button_SendClick(QObject* /*Sender*/) {
  // Filled in by the message composer work.
}

void TForm1::Edit_MODEChange(QObject* /*Sender*/) {
  // Filled in by the message composer work.
}
