// The received message list's handlers of TForm1.
#include "app/Unit1.h"

void TForm1::Button_ClearClick(QObject* /*Sender*/) {
  // Filled in by the received-list work.
}
