#pragma once

#include <string>

namespace adapter {

// The device of COM<port> (port 1..9): the value of the environment variable
// UART_COM<port> when it is set and not empty, otherwise /dev/ttyS<port-1>.
// Read at every open, so a changed variable takes effect at the next open.
std::string ResolvePortDevice(int port);

}  // namespace adapter
