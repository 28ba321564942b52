// The console's entry point.
#include "app/Unit1.h"
#include "platform/gui/application.h"

int WinMain(void* /*instance*/, void* /*previousInstance*/, char* /*commandLine*/, int /*showCommand*/) {
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception& error) {
    Application->ShowException(error);
  } catch (...) {
    // Not ours: replaced by an Exception without a message, which is shown.
    try {
      throw Exception("");
    } catch (const Exception& error) {
      Application->ShowException(error);
    }
  }
  return 0;
}

int main() {
  TApplication application;  // destroyed after WinMain returns: the exit processing
  return WinMain(nullptr, nullptr, nullptr, 0);
}
