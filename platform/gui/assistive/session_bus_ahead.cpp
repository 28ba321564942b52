#include "platform/gui/assistive/session_bus_ahead.h"

#ifdef __linux__
#include <QDBusConnection>
#endif

SessionBusAhead::SessionBusAhead() {
#ifdef __linux__
  connecting_ = std::jthread([] { QDBusConnection::sessionBus(); });
#endif
}
