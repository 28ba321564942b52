#pragma once

// Modal message boxes of the console, and a way for tests to see what they
// would show instead of blocking on them.

#include <QString>
#include <functional>

enum class DialogKind { Message, Error };

// Shows `text` in a modal message box and returns once the operator closes it.
void ShowMessage(const QString& text);

// Shows `text` in a modal error box (used by TApplication::ShowException).
void ShowErrorBox(const QString& text);

// While a sink is installed, ShowMessage and ShowErrorBox hand their text to it
// and open no box. An empty function restores the boxes.
using DialogSink = std::function<void(DialogKind kind, const QString& text)>;
void SetDialogSink(DialogSink sink);
