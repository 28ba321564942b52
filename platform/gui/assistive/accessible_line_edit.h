#pragma once

// What a screen reader reads of a line edit: Qt's own answer, except that the
// text's attributes are one run over the whole text. Qt's line edit answers
// the attribute query with an empty run at the asked offset, and Orca, which
// splits the text by those runs, then drops the value's last character.

#include <QAccessibleWidget>

class QLineEdit;

class AccessibleLineEdit : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit AccessibleLineEdit(QLineEdit* edit);

  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text t, const QString& text) override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType t) override;

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  QLineEdit* lineEdit() const;
};

// Makes every QLineEdit of the application answer through AccessibleLineEdit.
// Call once before a screen reader first asks (before the window is shown);
// calling again changes nothing.
void UseAccessibleLineEdits();

// An empty line edit that never had a text tells a screen reader that its
// caret moved only when it first gets the focus, just before the focus event,
// and Orca then presents the empty line instead of the field. This settles
// the caret of `edit` beforehand.
void SettleCaret(QLineEdit* edit);
