#pragma once

// Modal message boxes of the console, and a way for tests to see what they
// would show instead of blocking on them.

#include <QString>
#include <functional>

enum class DialogKind { Message, Error };

// Shows `text` in a modal message box and returns once the operator closes it;
// `informative`, when not empty, is the box's informative text below it.
void ShowMessage(const QString& text, const QString& informative = {});

// Shows `text` in a modal error box (used by TApplication::ShowException).
void ShowErrorBox(const QString& text);

// While a sink is installed, ShowMessage and ShowErrorBox hand their text to it
// (and the informative text, empty when none) and open no box. An empty
// function restores the boxes.
using DialogSink = std::function<void(DialogKind kind, const QString& text, const QString& informative)>;
void SetDialogSink(DialogSink sink);
