#pragma once

// Accessibility events that would only make a screen reader say something
// nobody did, or that its bridge cannot use, held back:
//   - a line edit's selection changing while the focus moves to or from it:
//     Qt selects a field's text as Tab enters it and unselects it as the
//     focus leaves, each before the reader hears of the new focus, so Orca
//     said "7FF selected" and then the field with "7FF selected" again, and
//     "Text unselected." on leaving every field. A selection change is told
//     only of the field the reader was told has the focus (or of the box it
//     edits), while it still has it.
//   - a text event of an object with no text to offer (a message box's
//     selectable label, say): the bridge can do nothing with it but complain
//     on the console's standard error.

class QObject;

// Holds them back for as long as `owner` lives.
void HoldBackUnheardEvents(QObject* owner);
