#pragma once

// Why Qt found no display to show the console's window on, when one was named: which
// platforms Qt tried in vain (its qt.qpa.plugin warnings say so) and the one line that tells
// the operator what was tried and what to do.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A platform plugin Qt tried and could not start; installed when the plugin was found but
// its display did not answer.
struct TriedPlatform {
  std::string name;
  bool installed;
};

// The platform a Qt warning names as tried in vain ("Could not find the Qt platform plugin
// "bogus" in ..." or "Could not load the Qt platform plugin "xcb" in ... even though it was
// found."), or nothing for any other warning.
std::optional<TriedPlatform> TriedPlatformIn(std::string_view warning);

// The line, without the program's name, that says which display could not be reached and what
// to do. The last three arguments are the values of QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY, null when unset.
std::string UnreachableDisplay(const std::vector<TriedPlatform>& tried, const char* qpaPlatform,
                               const char* x11Display, const char* waylandDisplay);
