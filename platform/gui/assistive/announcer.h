#pragma once

// Tells assistive technology (a screen reader) a short result that no focus
// change conveys: a port opened, a line sent, a list cleared.
//   - With Qt 6.8 and later: an announcement event, which Orca 46 and later
//     speak whatever has the focus.
//   - Before: a notification, an object only screen readers see, shows with
//     the text as its name; Orca 43 speaks a notification as it shows.
//     (Qt 6.4 tells of a changed name or description without the new text,
//     which Orca 43 then cannot speak.)

#include <QString>

class QWidget;

// Announces `message` about `source` (the widget whose action it reports).
void Announce(QWidget* source, const QString& message);
