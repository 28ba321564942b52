#include "platform/gui/platform_start_guard.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/display_failure.h"

namespace {

// A message as Qt gave it, kept until it can be passed on.
struct HeldMessage {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

// Qt's message handler is a plain function, so what it gathers lives here; Qt may call it
// from any thread.
struct GuardState {
  std::mutex lock;
  const char* programName = nullptr;
  QtMessageHandler previous = nullptr;
  std::vector<HeldMessage> held;
  std::vector<TriedPlatform> tried;
};

GuardState& State() {
  static GuardState state;
  return state;
}

const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

std::string OrEmpty(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// Qt's last word when no platform started; a fatal message of any other kind goes on as Qt means it.
bool NoPlatformStarted(const GuardState& state, const QString& text) {
  return !state.tried.empty() || text.contains(QStringLiteral("platform plugin"));
}

[[noreturn]] void EndForUnreachableDisplay(const GuardState& state) {
  const std::string line = UnreachableDisplay(state.tried, std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                              std::getenv("WAYLAND_DISPLAY"));
  std::fprintf(stderr, "%s: %s\n", state.programName, line.c_str());
  std::fflush(stderr);
  std::_Exit(1);  // Qt aborts once the handler returns from a fatal message
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  GuardState& state = State();
  std::unique_lock guard(state.lock);
  if (type == QtFatalMsg) {
    if (NoPlatformStarted(state, text)) EndForUnreachableDisplay(state);
    guard.unlock();
    state.previous(type, context, text);
    return;
  }
  if (std::optional<TriedPlatform> platform = TriedPlatformIn(text.toStdString())) state.tried.push_back(*platform);
  state.held.push_back(HeldMessage{type, OrEmpty(context.file), context.line, OrEmpty(context.function),
                                   OrEmpty(context.category), text});
}

}  // namespace

PlatformStartGuard::PlatformStartGuard(const char* programName) {
  GuardState& state = State();
  const std::lock_guard guard(state.lock);
  state.programName = programName;
  state.previous = qInstallMessageHandler(HoldMessage);
}

PlatformStartGuard::~PlatformStartGuard() {
  GuardState& state = State();
  std::vector<HeldMessage> held;
  {
    const std::lock_guard guard(state.lock);
    qInstallMessageHandler(state.previous);
    held.swap(state.held);
    state.tried.clear();
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(OrNull(message.file), message.line, OrNull(message.function),
                                     OrNull(message.category));
    qt_message_output(message.type, context, message.text);
  }
}
