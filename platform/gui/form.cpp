/*
 * Builds a window from its description and keeps its outer size once the frame is known. The
 * constructor reads the widget tree, setting the font on the way, then takes over title, position
 * and size, prepares the controls and lays the tree out to fill the window. Show and move events
 * later shrink the window by its frame, once.
 */
#include "platform/gui/form.h"

#include <QComboBox>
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

QWidget* LoadDescription(const QString& resourceName, QWidget* parent, const FormClasses& classes,
                         const TopWidgetRead& topRead) {
  // Callers see a single exception type for an unreadable description, with the resource name
  // added to the reader's reason.
  try {
    return ReadForm(ReadFormDescription(resourceName), parent, classes, topRead);
  } catch (const FormReadError& error) {
    throw Exception("The window description \"" + resourceName.toStdString() + "\" cannot be read: " + error.what());
  }
}

// Widths go to columns in order: "40 80" sets column 0 to 40 and column 1 to 80, and later columns
// keep their width.
void ApplyColumnWidths(QTableView* view) {
  const QStringList widths = view->property("columnWidths").toString().split(' ', Qt::SkipEmptyParts);
  for (int column = 0; column < widths.size(); ++column) {
    view->setColumnWidth(column, widths[column].toInt());
  }
}

qreal DevicePixelRatioAt(QPoint position) {
  const QScreen* screen = ScreenAt(position);
  return screen ? screen->devicePixelRatio() : 1.0;
}

}  // namespace

// The font callback runs while client_ is still being initialized, so it must work on the widget
// passed to it and not on client_.
TForm::TForm(TApplication* Owner, const QString& resourceName, const FormClasses& classes)
    : resourceName_(resourceName),
      client_(LoadDescription(resourceName, this, classes, [this](QWidget* top) { AdoptFont(top); })) {
  AdoptWindowSettings();
  PrepareControls();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(client_);
  if (Owner) Owner->AddForm(this);
}

void TForm::DoCreate() { emit created(); }

void TForm::Close() { close(); }

// Before the controls are built, so that each is made in the font it shows.
void TForm::AdoptFont(QWidget* top) {
  QFont font = top->font();
  // A missing property reads as 0, which leaves the description's own font size in place.
  const int pixelSize = top->property("fontPixelSize").toInt();
  if (pixelSize > 0) font.setPixelSize(pixelSize);
  font = DrawableFont(font, DevicePixelRatioAt(top->property("screenPosition").toPoint()));
  setFont(font);
  top->setFont(font);
}

void TForm::AdoptWindowSettings() {
  setWindowTitle(client_->windowTitle());
  const QPoint stored = client_->property("screenPosition").toPoint();
  outerSize_ = client_->size();
  // On an area 1920 wide starting at 0, a window 800 wide stored at x 1500 moves to 1120.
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
  // Both events lead here, since the frame may become known at either; the flag is set before
  // resizing so that the fit happens only once.
  if (frameFitted_ || !windowHandle()) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  frameFitted_ = true;
  // An outer size of 800 by 600 with margins 8, 31, 8, 8 (left, top, right, bottom) leaves 784 by
  // 561.
  resize(outerSize_.shrunkBy(frame));
}

void TForm::ThrowMissingControl(const char* name, const char* className) const {
  throw Exception("The window description \"" + resourceName_.toStdString() + "\" has no " + className +
                  " named \"" + name + "\"");
}

// Called from the catch block in Bind, so the exception is still the current one here.
void TForm::ShowHandlerException() noexcept { Application->HandleException(); }
