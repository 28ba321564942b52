#pragma once

// Whether the console can show its window here. Where Qt finds no display it aborts, after
// a hint that misleads (a missing library), so the program asks first and says why in one line.

#include <string>

// Why no display would be found, or empty where one would: a platform named in QT_QPA_PLATFORM
// (offscreen, for one) decides for itself; otherwise an X11 or Wayland display must be named.
// Each argument is the environment variable's value, null when unset.
std::string MissingDisplay(const char* qpaPlatform, const char* x11Display, const char* waylandDisplay);

// The same for this process's environment; always empty on Windows, whose desktop is always there.
std::string MissingDisplay();
