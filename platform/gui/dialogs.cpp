#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/gui/assistive/announcer.h"

namespace {

DialogSink& Sink() {
  static DialogSink sink;
  return sink;
}

void Show(DialogKind kind, QMessageBox::Icon icon, const QString& text, const QString& informative) {
  if (QWidget* window = QApplication::activeWindow()) AnnounceAlert(window, text);
  if (const DialogSink sink = Sink()) {  // a copy: the sink may replace itself
    sink(kind, text, informative);
    return;
  }
  QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setInformativeText(informative);
  box.exec();
}

}  // namespace

void ShowMessage(const QString& text, const QString& informative) {
  Show(DialogKind::Message, QMessageBox::NoIcon, text, informative);
}

void ShowErrorBox(const QString& text) { Show(DialogKind::Error, QMessageBox::Critical, text, {}); }

void SetDialogSink(DialogSink sink) { Sink() = std::move(sink); }
