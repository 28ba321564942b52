/*
 * Decides from environment values whether a display is named, and gives an error text if not.
 */
#include "platform/gui/display_check.h"

#include <cstdlib>

namespace {

bool Named(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string MissingDisplay(const char* qpaPlatform, const char* x11Display, const char* waylandDisplay) {
  // A variable set to an empty string counts as unset; null, ":0" and "" together pass.
  if (Named(qpaPlatform) || Named(x11Display) || Named(waylandDisplay)) return {};
  return "no display: set DISPLAY or WAYLAND_DISPLAY, or run under xvfb-run";
}

std::string MissingDisplay() {
#ifdef _WIN32
  return {};
#else
  return MissingDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
#endif
}
