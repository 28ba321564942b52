// wine-com-peer: runs a Windows test program under wine with some of its COM
// ports on pseudo-terminals that this program plays, on request, as the
// adapter's side (command_server.h).
//   wine-com-peer --wine /usr/lib/wine/wine64 --prefix DIR [--ports 2,3] -- program.exe [arguments]
// The program finds the server in the environment variable COM_PEER_ADDRESS.
// Exits with the program's exit status.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wine/com_peer/command_server.h"
#include "tests/wine/com_peer/port_link.h"
#include "tests/wine/com_peer/wine_session.h"

namespace {

struct Options {
  std::string wine;
  std::string prefix;
  std::vector<int> ports;
  std::vector<std::string> program;
};

std::vector<int> PortList(const std::string& text) {
  std::vector<int> ports;
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) ports.push_back(std::stoi(item));
  return ports;
}

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") {
      options.program.assign(argv + i + 1, argv + argc);
      break;
    }
    if (i + 1 >= argc) return false;
    if (argument == "--wine") {
      options.wine = argv[++i];
    } else if (argument == "--prefix") {
      options.prefix = argv[++i];
    } else if (argument == "--ports") {
      options.ports = PortList(argv[++i]);
    } else {
      return false;
    }
  }
  return !options.wine.empty() && !options.prefix.empty() && !options.program.empty();
}

// Serves the program's requests until it ends; its exit status.
int ServeUntilExit(CommandServer& server, int pid) {
  constexpr int kServeSliceMs = 20;
  for (;;) {
    server.ServeFor(kServeSliceMs);
    int status = 0;
    const int done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return 127;
  }
}

int RunSession(const Options& options) {
  char linkTemplate[] = "/tmp/wine-com-peer.XXXXXX";
  const char* linkDirectory = ::mkdtemp(linkTemplate);
  if (linkDirectory == nullptr) throw std::runtime_error("mkdtemp failed");

  WineSession wine(options.wine, options.prefix);
  std::map<int, std::unique_ptr<PortLink>> links;
  std::map<int, std::string> devices;
  for (const int port : options.ports) {
    links[port] = std::make_unique<PortLink>(port, std::string(linkDirectory) + "/com" + std::to_string(port));
    devices[port] = links[port]->LinkPath();
  }
  wine.NamePorts(devices);

  CommandServer server(links);
  const int status = ServeUntilExit(server, wine.Start(options.program, {{"COM_PEER_ADDRESS", server.Address()}}));
  wine.StopServer();  // no wine process keeps a pty open past this point
  links.clear();
  ::rmdir(linkDirectory);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::cerr << "usage: wine-com-peer --wine WINE64 --prefix DIR [--ports N,M] -- PROGRAM [ARGUMENTS]\n";
    return 2;
  }
  try {
    return RunSession(options);
  } catch (const std::exception& error) {
    std::cerr << "wine-com-peer: " << error.what() << "\n";
    return 1;
  }
}
