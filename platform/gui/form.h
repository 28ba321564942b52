#pragma once

// The platform's window: a top-level widget built from a Qt Designer
// description in the resources (see form_description.h).
//
// The description's top widget gives the caption, the font (family, and the
// dynamic property fontPixelSize for a size in pixels), the position on the
// screen (dynamic property screenPosition) and, as its size, the outer size of
// the window, frame included wherever the window system reports a frame. Where
// the stored position would put part of the window outside the screen's
// available area, the window is moved in so that all of it shows
// (screen_placement.h); its size stays.
// Every control keeps the bounds the description gives it, anchored to the
// top-left corner of its parent. While loading, the controls get the behaviour
// the console's windows expect:
//   - a label sizes itself to its caption;
//   - an editable combo box is a typeable drop-down list (combo_box.h);
//   - a table view's dynamic property columnWidths ("40 80 ...") sets its
//     column widths, since Designer stores none.

#include <QSize>
#include <QString>
#include <QWidget>

#include "platform/gui/description/form_reader.h"

class TApplication;

class TForm : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from the description stored under `resourceName`, the
  // controls of the window's own classes by their factories in `classes`; the
  // window is then owned by `Owner` (may be null). Throws Exception when the
  // description is missing or unreadable.
  TForm(TApplication* Owner, const QString& resourceName, const FormClasses& classes = {});

  // Fires the window's creation event; called once construction is complete.
  void DoCreate();
  // Closes the window, as its close box does.
  void Close();

 signals:
  // The creation event (OnCreate).
  void created();

 protected:
  // Sets `field` to the control `name` of the expected class. Throws Exception
  // when the description holds no such control.
  template <class Control>
  void FindControl(Control*& field, const char* name) const;

  // Calls `handler` with `sender` whenever `sender` emits `signal`. An exception
  // leaving the handler is shown and goes no further: it never unwinds through Qt.
  template <class Form, class Control, class Signal>
  void Bind(Control* sender, Signal signal, void (Form::*handler)(QObject* Sender));

  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void AdoptFont(QWidget* top);
  void AdoptWindowSettings();
  void PrepareControls();
  void FitFrameIntoOuterSize();
  [[noreturn]] void ThrowMissingControl(const char* name, const char* className) const;
  static void ShowHandlerException() noexcept;

  const QString resourceName_;
  QWidget* client_ = nullptr;
  QSize outerSize_;
  bool frameFitted_ = false;
};

template <class Control>
void TForm::FindControl(Control*& field, const char* name) const {
  field = client_->findChild<Control*>(QString::fromLatin1(name));
  if (!field) ThrowMissingControl(name, Control::staticMetaObject.className());
}

template <class Form, class Control, class Signal>
void TForm::Bind(Control* sender, Signal signal, void (Form::*handler)(QObject* Sender)) {
  Form* form = static_cast<Form*>(this);
  connect(sender, signal, this, [form, sender, handler] {
    try {
      (form->*handler)(sender);
    } catch (...) {
      ShowHandlerException();
    }
  });
}
