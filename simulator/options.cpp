#include "simulator/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "simulator/frame_generator.h"

namespace simulator {

const char* const kUsage =
    "usage: can-simulator [--echo] [--generate [--rate LINES_PER_S] [--count N] [--mix LETTERS]]\n"
    "                     [--replay FILE] [--record FILE] [--exit-when-done]\n"
    "Opens a pseudo-terminal, prints its slave path as the first line and speaks CR-terminated\n"
    "CAN lines on it, like a serial CAN adapter, until SIGINT or SIGTERM.\n"
    "  --echo            send every message line received back as a received message (loopback)\n"
    "  --generate        send numbered frames (sequence in the data bytes, or the identifier of a\n"
    "                    remote frame), starting when a console opens the port\n"
    "  --rate R          generated lines per second, 0 (default) as fast as the console reads\n"
    "  --count N         generated lines, 0 (default) without end\n"
    "  --mix LETTERS     frame kinds in turn, from t T e E (default t)\n"
    "  --replay FILE     send the lines of FILE, starting when a console opens the port; each line\n"
    "                    is TEXT, or +MS TEXT to wait MS milliseconds after the line before;\n"
    "                    TEXT goes out as written; empty lines and lines starting with # are skipped\n"
    "  --record FILE     write every line received to FILE, one per line\n"
    "  --exit-when-done  exit once generation and replay have sent everything and the console\n"
    "                    has closed the port\n";

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    std::optional<std::string_view> argument;
    if (flag == "--echo") {
      options.echo = true;
    } else if (flag == "--generate") {
      options.generate = true;
    } else if (flag == "--exit-when-done") {
      options.exitWhenDone = true;
    } else if (flag == "--rate") {
      // from_chars takes "nan" and "inf", which no pacing can use.
      if (!(argument = value()) || !ParseNumber(*argument, options.rate) || !std::isfinite(options.rate) ||
          options.rate < 0) {
        error = "--rate needs a finite number of lines per second, 0 or more";
      }
    } else if (flag == "--count") {
      if (!(argument = value()) || !ParseNumber(*argument, options.count))
        error = "--count needs a whole number";
    } else if (flag == "--mix") {
      if (!(argument = value()) || !IsValidMix(*argument)) {
        error = "--mix needs letters from tTeE";
      } else {
        options.mix = *argument;
      }
    } else if (flag == "--replay" || flag == "--record") {
      if (!(argument = value()) || argument->empty()) {
        error = std::string(flag) + " needs a file name";
      } else {
        (flag == "--replay" ? options.replayFile : options.recordFile) = *argument;
      }
    } else {
      error = "unknown option " + std::string(flag);
    }
    if (!error.empty()) return std::nullopt;
  }
  if (options.exitWhenDone && !options.generate && options.replayFile.empty()) {
    error = "--exit-when-done needs --generate or --replay";
    return std::nullopt;
  }
  return options;
}

}  // namespace simulator
