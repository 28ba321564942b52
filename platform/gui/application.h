#pragma once

// The application object: it owns the Qt application and every window, runs
// the event loop and shows exceptions to the operator.
//
// One TApplication lives for the whole program (main() holds it); Application
// points at it meanwhile. Its destruction is the exit processing: it destroys
// the remaining windows, then the Qt application.

#include <QPointer>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/exception.h"
#include "platform/gui/assistive/session_bus_ahead.h"
#include "platform/gui/font_configuration.h"
#include "platform/gui/form.h"

class TApplication {
 public:
  // Starts loading the font configuration (font_configuration.h), which Initialize waits for.
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Creates the Qt application: the icon "MAINICON" of the resources becomes
  // every window's icon; a missing "MS Sans Serif" stands in as the first of
  // kStandInFaces present (form_font.h); line edits answer screen readers through AccessibleLineEdit;
  // the session bus is connected ahead (session_bus_ahead.h).
  // Where Qt can reach no display, the program says so in one line and ends with exit status 1
  // (platform_start_guard.h). Calling it again does nothing.
  void Initialize();

  // Creates a window of class Form, owned by this object, and stores it in
  // `reference`, which stays valid while the window's creation event runs. On
  // failure `reference` is null and the exception passes on. The first window
  // created becomes the main window.
  template <class Form>
  void CreateForm(Form*& reference);

  // Shows the main window and runs the event loop until it closes.
  void Run();

  // Shows the exception's message in a modal error box.
  void ShowException(const Exception& error) const;

  // Shows the exception being handled; call it inside a catch block. An
  // Exception shows its message, another std::exception its what(), anything
  // else an empty message.
  void HandleException() const noexcept;

  TForm* MainForm() const;

  // Takes ownership of a window (TForm's constructor calls it).
  void AddForm(TForm* form);

 private:
  class QtApplication;

  void RequireInitialized() const;

  // Qt keeps references to these; the program reads no command line. The
  // name is the installed command's, which Qt also gives the windows as their
  // X11 class (the desktop entry's StartupWMClass).
  int argc_ = 1;
  char programName_[20] = "can-adapter-console";
  char* argv_[2] = {programName_, nullptr};

  FontConfigurationLoad fontConfiguration_;
  std::unique_ptr<QtApplication> qt_;
  std::optional<SessionBusAhead> sessionBus_;
  std::vector<QPointer<TForm>> forms_;
};

// The program's application object, null when none exists.
extern TApplication* Application;

template <class Form>
void TApplication::CreateForm(Form*& reference) {
  static_assert(std::is_base_of_v<TForm, Form>);
  RequireInitialized();
  reference = nullptr;
  try {
    reference = new Form(this);
    reference->DoCreate();
  } catch (...) {
    delete reference;
    reference = nullptr;
    throw;
  }
}
