#include "platform/gui/assistive/accessible_line_edit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

namespace {

QAccessibleInterface* LineEditFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("QLineEdit") && object != nullptr && object->isWidgetType()) {
    return new AccessibleLineEdit(static_cast<QLineEdit*>(object));
  }
  return nullptr;
}

}  // namespace

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {
  addControllingSignal(QLatin1String("textChanged(const QString&)"));
  addControllingSignal(QLatin1String("returnPressed()"));
}

QLineEdit* AccessibleLineEdit::lineEdit() const { return static_cast<QLineEdit*>(object()); }

QString AccessibleLineEdit::text(QAccessible::Text t) const {
  QString text = t == QAccessible::Value ? lineEdit()->displayText() : QString();
  if (text.isEmpty()) text = QAccessibleWidget::text(t);
  if (text.isEmpty() && t == QAccessible::Description) text = lineEdit()->placeholderText();
  return text;
}

void AccessibleLineEdit::setText(QAccessible::Text t, const QString& text) {
  if (t != QAccessible::Value) {
    QAccessibleWidget::setText(t, text);
    return;
  }
  QString accepted = text;
  int position = 0;
  if (const QValidator* validator = lineEdit()->validator();
      validator != nullptr && validator->validate(accepted, position) != QValidator::Acceptable) {
    return;
  }
  lineEdit()->setText(accepted);
}

QAccessible::State AccessibleLineEdit::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = true;
  state.readOnly = lineEdit()->isReadOnly();
  state.passwordEdit = lineEdit()->echoMode() != QLineEdit::Normal;
  state.selectableText = true;
  return state;
}

void* AccessibleLineEdit::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

void AccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || !lineEdit()->hasSelectedText()) return;
  *startOffset = lineEdit()->selectionStart();
  *endOffset = lineEdit()->selectionEnd();
}

int AccessibleLineEdit::selectionCount() const { return lineEdit()->hasSelectedText() ? 1 : 0; }

void AccessibleLineEdit::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void AccessibleLineEdit::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) lineEdit()->deselect();
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::cursorPosition() const { return lineEdit()->cursorPosition(); }

void AccessibleLineEdit::setCursorPosition(int position) { lineEdit()->setCursorPosition(position); }

QString AccessibleLineEdit::text(int startOffset, int endOffset) const {
  if (startOffset > endOffset) return {};
  return lineEdit()->displayText().mid(startOffset, endOffset - startOffset);
}

// Offset -2 stands for the caret.
QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
  if (offset == -2) offset = cursorPosition();
  return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
  if (offset == -2) offset = cursorPosition();
  return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
  if (offset == -2) offset = cursorPosition();
  return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

int AccessibleLineEdit::characterCount() const { return static_cast<int>(lineEdit()->displayText().size()); }

// Measured from the caret, whose place the line edit reports (its input
// method's cursor rectangle, centred on the caret, scrolling included).
QRect AccessibleLineEdit::characterRect(int offset) const {
  const QString shown = lineEdit()->displayText();
  if (offset < 0 || offset >= shown.size()) return {};
  const QFontMetrics metrics(lineEdit()->font());
  const QRect caret = lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const int caretX = caret.center().x();
  const int x = caretX + metrics.horizontalAdvance(shown.left(offset)) -
                metrics.horizontalAdvance(shown.left(lineEdit()->cursorPosition()));
  const QRect local(x, caret.top(), metrics.horizontalAdvance(shown.at(offset)), metrics.height());
  return {lineEdit()->mapToGlobal(local.topLeft()), local.size()};
}

int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const {
  return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex) {
  lineEdit()->setCursorPosition(endIndex);
  lineEdit()->setCursorPosition(startIndex);
}

// A line edit has no text attributes: one run without attributes covers the whole text.
QString AccessibleLineEdit::attributes(int /*offset*/, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

void AccessibleLineEdit::deleteText(int startOffset, int endOffset) {
  lineEdit()->setText(lineEdit()->text().remove(startOffset, endOffset - startOffset));
}

void AccessibleLineEdit::insertText(int offset, const QString& text) {
  lineEdit()->setText(lineEdit()->text().insert(offset, text));
}

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString& text) {
  lineEdit()->setText(lineEdit()->text().replace(startOffset, endOffset - startOffset, text));
}

void UseAccessibleLineEdits() { QAccessible::installFactory(LineEditFactory); }

// Moving the caret to where it is makes the line edit note its place (a first
// move is always reported); no text, selection or caret changes.
void SettleCaret(QLineEdit* edit) {
  if (edit->hasSelectedText()) return;  // a selection already noted the caret's place
  edit->setCursorPosition(edit->cursorPosition());
}
