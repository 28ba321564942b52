#include "platform/gui/form.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/exception.h"
#include "platform/gui/application.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/description/form_description.h"
#include "platform/gui/description/form_font.h"
#include "platform/gui/description/form_reader.h"
#include "platform/gui/description/screen_placement.h"

namespace {

QWidget* LoadDescription(const QString& resourceName, QWidget* parent) {
  try {
    return ReadForm(ReadFormDescription(resourceName), parent);
  } catch (const FormReadError& error) {
    throw Exception("The window description \"" + resourceName.toStdString() + "\" cannot be read: " + error.what());
  }
}

void ApplyColumnWidths(QTableView* view) {
  const QStringList widths = view->property("columnWidths").toString().split(' ', Qt::SkipEmptyParts);
  for (int column = 0; column < widths.size(); ++column) {
    view->setColumnWidth(column, widths[column].toInt());
  }
}

qreal DevicePixelRatioAt(QPoint position) {
  const QScreen* screen = QGuiApplication::screenAt(position);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

}  // namespace

TForm::TForm(TApplication* Owner, const QString& resourceName)
    : resourceName_(resourceName), client_(LoadDescription(resourceName, this)) {
  AdoptWindowSettings();
  PrepareControls();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(client_);
  if (Owner) Owner->AddForm(this);
}

void TForm::DoCreate() { emit created(); }

void TForm::Close() { close(); }

void TForm::AdoptWindowSettings() {
  setWindowTitle(client_->windowTitle());
  const QPoint stored = client_->property("screenPosition").toPoint();
  QFont font = client_->font();
  const int pixelSize = client_->property("fontPixelSize").toInt();
  if (pixelSize > 0) font.setPixelSize(pixelSize);
  font = DrawableFont(font, DevicePixelRatioAt(stored));
  setFont(font);
  client_->setFont(font);
  outerSize_ = client_->size();
  move(PlaceWithin(AvailableAreaAt(stored), stored, outerSize_));
  resize(outerSize_);
}

void TForm::PrepareControls() {
  for (QLabel* label : client_->findChildren<QLabel*>()) label->resize(label->sizeHint());
  for (QComboBox* box : client_->findChildren<QComboBox*>()) {
    if (box->isEditable()) MakeTypeableDropDown(box);
  }
  for (QTableView* view : client_->findChildren<QTableView*>()) ApplyColumnWidths(view);
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitFrameIntoOuterSize();
}

void TForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitFrameIntoOuterSize();
}

// The frame is known only once a window manager has framed the window; from
// then on the window keeps the outer size of its description.
void TForm::FitFrameIntoOuterSize() {
  if (frameFitted_ || !windowHandle()) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  frameFitted_ = true;
  resize(outerSize_.shrunkBy(frame));
}

void TForm::ThrowMissingControl(const char* name, const char* className) const {
  throw Exception("The window description \"" + resourceName_.toStdString() + "\" has no " + className +
                  " named \"" + name + "\"");
}

void TForm::ShowHandlerException() noexcept { Application->HandleException(); }
