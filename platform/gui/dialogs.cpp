#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

namespace {

#ifndef _WIN32
// Ctrl+C copies a box's title, text and informative text as Qt copies them
// on Windows (where only it does): each between lines of dashes, then the
// buttons. Copied, a line of the box is exactly what it shows.
class BoxCopy : public QObject {
 public:
  explicit BoxCopy(QMessageBox* box) : QObject(box), box_(box) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      return QObject::eventFilter(watched, event);
    }
    const QString separator = "---------------------------\n";
    QString buttons;
    for (const QAbstractButton* button : box_->buttons()) buttons += button->text() + "   ";
    QString copied = separator;
    for (const QString& part : {box_->windowTitle(), box_->text(), box_->informativeText(), buttons}) {
      if (!part.isEmpty()) copied += part + "\n" + separator;
    }
    QGuiApplication::clipboard()->setText(copied);
    return true;
  }

 private:
  QMessageBox* box_;
};
#endif

// What the box tells can be selected with the mouse, and copied whole with Ctrl+C on every system.
void MakeCopyable(QMessageBox& box) {
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
#ifndef _WIN32
  box.installEventFilter(new BoxCopy(&box));
#endif
}

DialogSink& Sink() {
  static DialogSink sink;
  return sink;
}

// How long a closed box outlives its closing: a screen reader still asks
// about the box's objects as it hears of the focus going back (Orca 48 some
// 900 times), and each question about an object gone makes the bridge
// complain on standard error.
constexpr int kBoxOutlivesClosingMs = 5000;

// Screen readers read the box as it opens, title, text and informative text.
void Show(DialogKind kind, QMessageBox::Icon icon, const QString& text, const QString& informative) {
  if (const DialogSink sink = Sink()) {  // a copy: the sink may replace itself
    sink(kind, text, informative);
    return;
  }
  QWidget* window = QApplication::activeWindow();
  auto* box = new QMessageBox(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, window);
  box->setInformativeText(informative);
  MakeCopyable(*box);
  box->exec();
  // Kept while the window it belongs to lives; a box of no window goes at once.
  if (window != nullptr) {
    QTimer::singleShot(kBoxOutlivesClosingMs, box, &QObject::deleteLater);
  } else {
    delete box;
  }
}

}  // namespace

void ShowMessage(const QString& text, const QString& informative) {
  Show(DialogKind::Message, QMessageBox::NoIcon, text, informative);
}

void ShowErrorBox(const QString& text) { Show(DialogKind::Error, QMessageBox::Critical, text, {}); }

void SetDialogSink(DialogSink sink) { Sink() = std::move(sink); }
