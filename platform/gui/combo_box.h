#pragma once

class QComboBox;

// Makes an editable combo box a drop-down list whose text the operator may also
// type into: it starts with no item selected and an empty text, typing never
// adds an item and never completes one, and the selected item always follows the
// text: the item whose text equals it, ignoring case, or none (index -1). The selection
// follows before any other receiver of editTextChanged is called, so a handler
// bound after this call reads the index that matches the new text.
void MakeTypeableDropDown(QComboBox* box);
