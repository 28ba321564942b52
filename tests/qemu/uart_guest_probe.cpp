// Runs inside the QEMU guest: reads one command per line from stdin, calls the
// serial library, and answers each command with one line starting "@ ".
// The host test (real_drivers_test.py) plays the adapter on the far end.
//   map                          what COM1..COM9 stand for: "@ map COM1=/dev/ttyUSB0 COM2=- ... found=N"
//   env N PATH | unenv N         set or unset UART_COM<N>
//   open N BAUD DATA PARITY STOP "@ = code"
//   matrix N                     every setting the window offers, open and close: "@ matrix <one code per setting>"
//   send N COUNT PREFIX          writes PREFIX0 .. PREFIX<COUNT-1>: "@ = code of the first failure or 0"
//   recv N COUNT PREFIX MS       reads COUNT lines, expecting PREFIX0 ..: "@ = ok" or "@ = bad <what>"
//   hold N COUNT MS              waits until COUNT lines are held: "@ = ok" or "@ = timeout <held>"
//   drain N MS                   reads held lines until a failure: "@ drained <lines> code <code> after <ms> ms"
//   write N TEXT | close N       "@ = code"
//   refused N                    "@ = <UartRefusedSetting>"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "adapter/uart.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  for (const int baud : kBauds) {
    for (int data = 5; data <= 8; ++data) {
      for (int parity = 0; parity <= 2; ++parity) {
        for (int stop = 0; stop <= 2; ++stop) {
          const std::uint16_t code = UartOpen(port, baud, static_cast<std::uint8_t>(data),
                                              static_cast<std::uint8_t>(parity), static_cast<std::uint8_t>(stop));
          if (code == UART_OK) UartClose(port);
          codes += code < 10 ? static_cast<char>('0' + code) : '?';
        }
      }
    }
  }
  Answer("matrix " + codes);
}

void Send(std::int8_t port, int count, const std::string& prefix) {
  for (int i = 0; i < count; ++i) {
    const std::uint16_t code = UartWrite(port, (prefix + std::to_string(i)).c_str(), 0);
    if (code != UART_OK) return Answer("= " + std::to_string(code) + " at " + std::to_string(i));
  }
  Answer("= 0");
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

void Run(const std::string& command) {
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  if (verb == "map") return Map();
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
  Answer("= unknown command " + verb);
}

}  // namespace

int main() {
  Answer("ready");
  for (std::string command; std::getline(std::cin, command);) {
    if (command.empty()) continue;
    if (command == "quit") break;
    Run(command);
  }
  Answer("bye");
  return 0;
}
