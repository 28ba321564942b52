#include "platform/gui/application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPixmap>

#include "platform/gui/assistive/accessible_line_edit.h"
#include "platform/gui/assistive/unheard_events.h"
#include "platform/gui/description/form_font.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/platform_start_guard.h"

TApplication* Application = nullptr;

// Catches what an event handler lets escape, so that no exception unwinds
// through the event loop; the loop goes on after the error is shown.
class TApplication::QtApplication : public QApplication {
 public:
  QtApplication(int& argc, char** argv, const TApplication& owner)
      : QApplication(argc, argv), owner_(owner) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      owner_.HandleException();
      return false;
    }
  }

 private:
  const TApplication& owner_;
};

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
  for (QPointer<TForm>& form : forms_) delete form.data();
  forms_.clear();
  sessionBus_.reset();
  qt_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (qt_) return;
  {
    const PlatformStartGuard guard(programName_);
    qt_ = std::make_unique<QtApplication>(argc_, argv_, *this);
  }
  sessionBus_.emplace();
  fontConfiguration_.Wait();
  UseAccessibleLineEdits();
  HoldBackUnheardEvents(qt_.get());
  QFont::insertSubstitutions("MS Sans Serif", kStandInFaces);
  // Named or not, the format is asked of every image plugin, which Qt loads
  // here (the style's first paint would load them otherwise).
  const QPixmap icon(":/MAINICON", "XPM");
  if (!icon.isNull()) QApplication::setWindowIcon(QIcon(icon));
}

void TApplication::Run() {
  RequireInitialized();
  if (TForm* mainForm = MainForm()) {
    mainForm->show();
    QApplication::exec();
  }
}

void TApplication::ShowException(const Exception& error) const {
  ShowErrorBox(QString::fromStdString(error.Message()));
}

void TApplication::HandleException() const noexcept {
  try {
    // Rethrows the exception in flight to find its type; with none in flight this would end the
    // program. So would an exception thrown while the box is shown, since the function is
    // noexcept.
    throw;
  } catch (const Exception& error) {
    ShowException(error);
  } catch (const std::exception& error) {
    ShowException(Exception(error.what()));
  } catch (...) {
    ShowException(Exception(""));
  }
}

TForm* TApplication::MainForm() const {
  for (const QPointer<TForm>& form : forms_) {
    // Destroyed windows are skipped, so once the first window is gone the second one counts as the
    // main window.
    if (form) return form.data();
  }
  return nullptr;
}

void TApplication::AddForm(TForm* form) { forms_.emplace_back(form); }

void TApplication::RequireInitialized() const {
  if (!qt_) throw Exception("The application has not been initialised");
}
