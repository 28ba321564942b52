// Runs inside the QEMU guest: reads one command per line from stdin, calls the
// serial library, and answers each command with one line starting "@ ".
// The host test (real_drivers_test.py) plays the adapter on the far end of
// the FTDI adapter and the 16550; the probe itself plays it on the CDC-ACM
// gadget's side (/dev/ttyGS0) and reads what crossed the USB bus (usbmon).
//   map                          what COM1..COM9 stand for: "@ map COM1=/dev/ttyUSB0 COM2=- ... found=N"
//   env N PATH | unenv N         set or unset UART_COM<N>
//   open N BAUD DATA PARITY STOP "@ = code"
//   matrix N                     every setting the window offers, open and close:
//                                "@ matrix <one code per setting> <line coding each open sent, or ->,..."
//   send N COUNT PREFIX          writes PREFIX0 .. PREFIX<COUNT-1>, waiting while the queue is full:
//                                "@ = code of the first failure or 0"
//   fill N PREFIX                writes PREFIX0, PREFIX1, .. until the queue is full: "@ = <lines taken>"
//   recv N COUNT PREFIX MS       reads COUNT lines, expecting PREFIX0 ..: "@ = ok" or "@ = bad <what>"
//   recvline N MS                reads one line: "@ = line <length> <text>" or "@ = code <code>"
//   hold N COUNT MS              waits until COUNT lines are held: "@ = ok" or "@ = timeout <held>"
//   drain N MS                   reads held lines until a failure: "@ drained <lines> code <code> after <ms> ms"
//   write N TEXT | close N       "@ = code"
//   timedclose N                 "@ = code after <ms> ms"
//   refused N                    "@ = <UartRefusedSetting>"
//   sh COMMAND                   runs COMMAND: "@ = <exit status>"
//   file PATH                    the file's lines: "@ file <line> | <line> ..."
//   cs5cstopb PATH               asks PATH's driver, outside the library, for 9600 baud, 5 data bits and
//                                CSTOPB (1.5 stop bits on a 16550): "@ = <the line coding it sent, or ->"
// The gadget's side:
//   gopen MS | gclose            opens /dev/ttyGS0 once it exists (waiting up to MS): "@ = 0" or "@ = <errno>"
//   gsend COUNT PREFIX           writes PREFIX0 .. PREFIX<COUNT-1>, each ended by CR, at once: "@ = 0"
//   gpieces MS PIECE..           writes the pieces one by one, MS apart, the last one ended by CR: "@ = 0"
//   gline LENGTH                 writes a line of LENGTH letters A..Z, A..: "@ = 0"
//   gexpect COUNT PREFIX MS      waits for PREFIX0 .. PREFIX<COUNT-1> ended by CR, all that came:
//                                "@ = ok", "@ = ok cr" (one CR came first) or "@ = bad <what>"
//   gstall | gresume | gtake     stops / resumes reading; forgets what came: "@ = 0"
//   bus                          the CDC-ACM requests on the bus since the last bus (UsbMonitor):
//                                "@ bus L:115200-0-0-8 C:3 ..."
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/uart.h"
#include "tests/qemu/gadget_adapter.h"
#include "tests/qemu/usb_monitor.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;

constexpr const char* kGadgetTty = "/dev/ttyGS0";
constexpr auto kQueueFullWait = std::chrono::seconds(20);

GadgetAdapter gadget;
UsbMonitor monitor;

std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// The last line coding among the bus's requests since the last look, or "-".
std::string LastLineCoding() {
  std::string coding = "-";
  for (const std::string& request : monitor.Requests()) {
    if (request.starts_with("L:")) coding = request.substr(2);
  }
  return coding;
}

std::string Lines(int count, const std::string& prefix) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += prefix + std::to_string(i) + "\r";
  return lines;
}

void Answer(const std::string& text) { std::cout << "@ " << text << std::endl; }

std::int8_t Port(std::istringstream& in) {
  int port = 0;
  in >> port;
  return static_cast<std::int8_t>(port);
}

void Map() {
  std::string line = "map";
  std::uint16_t found = 0;
  for (int port = 1; port <= 9; ++port) {
    char device[256];
    UartPortDevice(static_cast<std::int8_t>(port), device, sizeof device, &found);
    line += " COM" + std::to_string(port) + "=" + (device[0] != '\0' ? device : "-");
  }
  Answer(line + " found=" + std::to_string(found));
}

void Matrix(std::int8_t port) {
  static const int kBauds[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
  std::string codes;
  std::string codings;
  monitor.Requests();
  for (const int baud : kBauds) {
    for (int data = 5; data <= 8; ++data) {
      for (int parity = 0; parity <= 2; ++parity) {
        for (int stop = 0; stop <= 2; ++stop) {
          const std::uint16_t code = UartOpen(port, baud, static_cast<std::uint8_t>(data),
                                              static_cast<std::uint8_t>(parity), static_cast<std::uint8_t>(stop));
          codings += (codings.empty() ? "" : ",") + LastLineCoding();
          if (code == UART_OK) UartClose(port);
          codes += code < 10 ? static_cast<char>('0' + code) : '?';
        }
      }
    }
  }
  Answer("matrix " + codes + " " + codings);
}

void Send(std::int8_t port, int count, const std::string& prefix) {
  const Clock::time_point deadline = Clock::now() + kQueueFullWait;
  for (int i = 0; i < count; ++i) {
    std::uint16_t code = UART_OK;
    while ((code = UartWrite(port, (prefix + std::to_string(i)).c_str(), 0)) == UART_ERR_QUEUE_FULL &&
           Clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    if (code != UART_OK) return Answer("= " + std::to_string(code) + " at " + std::to_string(i));
  }
  Answer("= 0");
}

void Fill(std::int8_t port, const std::string& prefix) {
  int taken = 0;
  while (UartWrite(port, (prefix + std::to_string(taken)).c_str(), 0) == UART_OK) ++taken;
  Answer("= " + std::to_string(taken));
}

void TimedClose(std::int8_t port) {
  const Clock::time_point start = Clock::now();
  const std::uint16_t code = UartClose(port);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  Answer("= " + std::to_string(code) + " after " + std::to_string(took) + " ms");
}

// The next line, waiting up to the deadline; the code when none came.
std::uint16_t NextLine(std::int8_t port, Clock::time_point deadline, std::string& line) {
  char buffer[UART_LINE_CHARS + 1];
  for (;;) {
    const std::uint16_t code = UartRead(port, buffer, 10, 0, nullptr);
    if (code == UART_OK) {
      line = buffer;
      return code;
    }
    if (code != UART_ERR_NO_LINE || Clock::now() > deadline) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Receive(std::int8_t port, int count, const std::string& prefix, int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (int i = 0; i < count; ++i) {
    std::string line;
    const std::uint16_t code = NextLine(port, deadline, line);
    if (code != UART_OK) return Answer("= bad code " + std::to_string(code) + " at line " + std::to_string(i));
    if (line != prefix + std::to_string(i)) return Answer("= bad line " + std::to_string(i) + ": " + line);
  }
  Answer("= ok");
}

void Hold(std::int8_t port, int count, int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::int32_t held = 0;
  while ((held = UartDataWaiting(port)) < count && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Answer(held >= count ? "= ok" : "= timeout " + std::to_string(held));
}

void Drain(std::int8_t port, int ms) {
  const Clock::time_point start = Clock::now();
  int lines = 0;
  std::string line;
  std::uint16_t code = UART_OK;
  while ((code = NextLine(port, start + std::chrono::milliseconds(ms), line)) == UART_OK) ++lines;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  Answer("drained " + std::to_string(lines) + " code " + std::to_string(code) + " after " + std::to_string(waited) +
         " ms");
}

void ReceiveOneLine(std::int8_t port, int ms) {
  std::string line;
  const std::uint16_t code = NextLine(port, Clock::now() + std::chrono::milliseconds(ms), line);
  if (code != UART_OK) return Answer("= code " + std::to_string(code));
  Answer("= line " + std::to_string(line.size()) + " " + line);
}

void SendPieces(std::istringstream& in) {
  int ms = 0;
  in >> ms;
  std::vector<std::string> pieces;
  for (std::string piece; in >> piece;) pieces.push_back(piece);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (!gadget.Send(pieces[i] + (i + 1 == pieces.size() ? "\r" : ""))) return Answer("= failed");
  }
  Answer("= 0");
}

void GadgetExpect(int count, const std::string& prefix, int ms) {
  const std::string wanted = Lines(count, prefix);
  const bool ended = gadget.WaitForEnd(wanted.substr(wanted.size() - prefix.size() - std::to_string(count - 1).size() - 1),
                                       std::chrono::milliseconds(ms));
  std::string got = gadget.Take();
  if (!ended) return Answer("= bad timeout after " + std::to_string(got.size()) + " bytes");
  const bool cr = got.starts_with("\r") && !wanted.starts_with("\r");
  if (cr) got.erase(0, 1);
  if (got != wanted) {
    std::size_t at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
    return Answer("= bad " + std::to_string(got.size()) + " bytes, differing at " + std::to_string(at));
  }
  Answer(cr ? "= ok cr" : "= ok");
}

// The gadget's side's commands; false for a verb that is none of them.
bool RunGadget(const std::string& verb, std::istringstream& in) {
  int count = 0;
  int ms = 0;
  std::string prefix;
  if (verb == "gopen") {
    in >> ms;
    Answer("= " + std::to_string(gadget.Open(kGadgetTty, std::chrono::milliseconds(ms))));
  } else if (verb == "gclose") {
    gadget.Close();
    Answer("= 0");
  } else if (verb == "gsend") {
    in >> count >> prefix;
    Answer(gadget.Send(Lines(count, prefix)) ? "= 0" : "= failed");
  } else if (verb == "gpieces") {
    SendPieces(in);
  } else if (verb == "gline") {
    in >> count;
    std::string line;
    for (int i = 0; i < count; ++i) line += static_cast<char>('A' + i % 26);
    Answer(gadget.Send(line + "\r") ? "= 0" : "= failed");
  } else if (verb == "gexpect") {
    in >> count >> prefix >> ms;
    GadgetExpect(count, prefix, ms);
  } else if (verb == "gstall" || verb == "gresume") {
    gadget.Stall(verb == "gstall");
    Answer("= 0");
  } else if (verb == "gtake") {
    Answer("= " + std::to_string(gadget.Take().size()));
  } else if (verb == "bus") {
    Answer("bus " + Joined(monitor.Requests()));
  } else {
    return false;
  }
  return true;
}

void AnswerFile(std::istringstream& in) {
  std::string path;
  in >> path;
  std::ifstream file(path);
  std::string lines;
  for (std::string line; std::getline(file, line);) lines += (lines.empty() ? "" : " | ") + line;
  Answer("file " + lines);
}

void AskForFiveDataBitsWithCstopb(std::istringstream& in) {
  std::string path;
  in >> path;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Answer("= error " + std::to_string(errno));
  termios line{};
  ::tcgetattr(fd, &line);
  ::cfmakeraw(&line);
  line.c_cflag = (line.c_cflag & ~CSIZE) | CS5 | CSTOPB | CLOCAL | CREAD;
  ::cfsetspeed(&line, B9600);
  monitor.Requests();
  ::tcsetattr(fd, TCSANOW, &line);
  const std::string coding = LastLineCoding();
  ::close(fd);
  Answer("= " + coding);
}

void Run(const std::string& command) {
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  if (verb == "map") return Map();
  if (RunGadget(verb, in)) return;
  if (verb == "sh") return Answer("= " + std::to_string(std::system(command.substr(3).c_str())));
  if (verb == "file") return AnswerFile(in);
  if (verb == "cs5cstopb") return AskForFiveDataBitsWithCstopb(in);
  if (verb == "env" || verb == "unenv") {
    const int port = Port(in);
    std::string path;
    in >> path;
    const std::string variable = "UART_COM" + std::to_string(port);
    if (verb == "env") setenv(variable.c_str(), path.c_str(), 1);
    if (verb == "unenv") unsetenv(variable.c_str());
    return Answer("= 0");
  }
  const std::int8_t port = Port(in);
  if (verb == "open") {
    int baud = 0, data = 0, parity = 0, stop = 0;
    in >> baud >> data >> parity >> stop;
    return Answer("= " + std::to_string(UartOpen(port, baud, static_cast<std::uint8_t>(data),
                                                 static_cast<std::uint8_t>(parity), static_cast<std::uint8_t>(stop))));
  }
  if (verb == "matrix") return Matrix(port);
  if (verb == "close") return Answer("= " + std::to_string(UartClose(port)));
  if (verb == "timedclose") return TimedClose(port);
  if (verb == "refused") return Answer("= " + std::to_string(UartRefusedSetting(port)));
  if (verb == "write") {
    std::string text;
    in >> text;
    return Answer("= " + std::to_string(UartWrite(port, text.c_str(), 0)));
  }
  int count = 0;
  std::string prefix;
  int ms = 0;
  if (verb == "send") {
    in >> count >> prefix;
    return Send(port, count, prefix);
  }
  if (verb == "fill") {
    in >> prefix;
    return Fill(port, prefix);
  }
  if (verb == "recv") {
    in >> count >> prefix >> ms;
    return Receive(port, count, prefix, ms);
  }
  if (verb == "hold") {
    in >> count >> ms;
    return Hold(port, count, ms);
  }
  if (verb == "drain") {
    in >> ms;
    return Drain(port, ms);
  }
  if (verb == "recvline") {
    in >> ms;
    return ReceiveOneLine(port, ms);
  }
  Answer("= unknown command " + verb);
}

}  // namespace

int main() {
  const int monitorError = monitor.Open();
  if (monitorError != 0) std::cout << "usbmon: error " << monitorError << std::endl;
  Answer("ready");
  for (std::string command; std::getline(std::cin, command);) {
    if (command.empty()) continue;
    if (command == "quit") break;
    Run(command);
  }
  Answer("bye");
  return 0;
}
