/*
 * Keeps the index of an editable combo box in step with its text, through a handler that looks up
 * each new text among the items.
 */
#include "platform/gui/combo_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

void SelectItemMatching(QComboBox* box, const QString& text) {
  const int match = box->findText(text, Qt::MatchFixedString);
  if (match == box->currentIndex()) return;
  // Changing the index rewrites the text; put back what the operator typed.
  QLineEdit* edit = box->lineEdit();
  const int cursor = edit->cursorPosition();
  const QSignalBlocker quiet(box);
  box->setCurrentIndex(match);
  // With an item "COM1", typing "com1" selects it and the box writes "COM1"; the typed spelling
  // and the cursor are then put back.
  if (edit->text() != text) {
    edit->setText(text);
    edit->setCursorPosition(cursor);
  }
}

}  // namespace

void MakeTypeableDropDown(QComboBox* box) {
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  box->setCurrentIndex(-1);
  QObject::connect(box, &QComboBox::editTextChanged, box,
                   [box](const QString& text) { SelectItemMatching(box, text); });
}
