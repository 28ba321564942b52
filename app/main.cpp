// The console's entry point.
#include <cstdio>
#include <string>
#include <thread>

#include "app/Unit1.h"
#include "app/port_meaning.h"
#include "platform/gui/application.h"
#include "platform/gui/display_check.h"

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
  if (const std::string missing = MissingDisplay(); !missing.empty()) {
    std::fprintf(stderr, "can-adapter-console: %s\n", missing.c_str());
    return 1;
  }
  // The device search the port box's description needs at the window's
  // creation, made on another thread while Qt starts: later queries share it
  // until a device comes or goes (on Linux).
  const std::jthread searchAhead([] { PortsNow(); });
  TApplication application;  // destroyed after WinMain returns: the exit processing
  return WinMain(nullptr, nullptr, nullptr, 0);
}
