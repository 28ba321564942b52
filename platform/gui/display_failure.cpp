/*
 * Turns Qt's plugin warnings into one line for the operator. TriedPlatformIn reads one warning
 * into a record; UnreachableDisplay takes such records, has Failure word each one by its platform
 * name and the environment values, and joins the results with advice. Nothing is kept between
 * calls.
 */
#include "platform/gui/display_failure.h"

namespace {

constexpr std::string_view kNotFound = "Could not find the Qt platform plugin \"";
constexpr std::string_view kNotLoaded = "Could not load the Qt platform plugin \"";

// A variable set to an empty string counts as unset, just like null.
bool Named(const char* value) { return value != nullptr && *value != '\0'; }

// What went wrong with one platform, in the operator's terms.
std::string Failure(const TriedPlatform& platform, const char* qpaPlatform, const char* x11Display,
                    const char* waylandDisplay) {
  // Tested first: a plugin that was not found never tried a display, so the display variables
  // cannot explain its failure.
  if (!platform.installed) {
    return "Qt has no platform plugin \"" + platform.name + "\" installed" +
           (Named(qpaPlatform) ? " (QT_QPA_PLATFORM)" : "");
  }
  if (platform.name == "xcb") {
    if (!Named(x11Display)) return "no X display is named in DISPLAY";
    return "no X server answers at " + std::string(x11Display) + " (DISPLAY)";
  }
  if (platform.name.starts_with("wayland")) {
    // Qt's Wayland plugin takes the compositor's default socket where none is named.
    return "no Wayland compositor answers at " + std::string(Named(waylandDisplay) ? waylandDisplay : "wayland-0") +
           " (WAYLAND_DISPLAY)";
  }
  return "the platform \"" + platform.name + "\" did not start";
}

}  // namespace

std::optional<TriedPlatform> TriedPlatformIn(std::string_view warning) {
  const bool installed = warning.starts_with(kNotLoaded);
  if (!installed && !warning.starts_with(kNotFound)) return std::nullopt;
  const std::string_view rest = warning.substr(kNotFound.size());  // both prefixes are as long
  // With "xcb" quoted after the prefix, rest begins at the x, end is 3 and the name is xcb.
  // Without a closing quote the warning yields nothing.
  const std::size_t end = rest.find('"');
  if (end == std::string_view::npos) return std::nullopt;
  return TriedPlatform{std::string(rest.substr(0, end)), installed};
}

std::string UnreachableDisplay(const std::vector<TriedPlatform>& tried, const char* qpaPlatform,
                               const char* x11Display, const char* waylandDisplay) {
  std::string failures;
  for (const TriedPlatform& platform : tried) {
    if (!failures.empty()) failures += "; ";
    failures += Failure(platform, qpaPlatform, x11Display, waylandDisplay);
  }
  // With no platform recorded, the sentence still needs a reason after its colon.
  if (failures.empty()) failures = "Qt could start none of its platforms";
  return "cannot reach a display: " + failures + "; set DISPLAY or WAYLAND_DISPLAY to a running display" +
         (Named(qpaPlatform) ? " and QT_QPA_PLATFORM to an installed platform (or unset it)" : "") +
         ", or run under xvfb-run";
}
