#include "simulator/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "can/frame_generator.h"

namespace simulator {

const char* const kProgram = "can-adapter-simulator";

const char* const kUsage =
    "usage: can-adapter-simulator [--echo] [--generate [--rate LINES_PER_S] [--count N] [--mix LETTERS]]\n"
    "                             [--replay FILE] [--record FILE] [--exit-when-done]\n"
    "                             [--slcan [--slcan-acks] [--slcan-stamps] [--slcan-refuse CMD]...\n"
    "                                      [--slcan-mute CMD]...]\n"
    "Opens a pseudo-terminal, prints its slave path as the first line and speaks CR-terminated\n"
    "CAN lines on it, like a serial CAN adapter, until SIGINT or SIGTERM. Generated and replayed\n"
    "lines flow while a program has the slave open: from its first flush of the input (as the\n"
    "console does on opening) or 0.2 s after its open; they pause while none has it open, and go\n"
    "on with the first line the last one did not read.\n"
    "  --echo            send every message line received back as a received message (loopback)\n"
    "  --generate        send numbered frames (sequence in the data bytes, or the identifier of a\n"
    "                    remote frame)\n"
    "  --rate LINES_PER_S\n"
    "                    generated lines per second, 0 (default) as fast as the console reads\n"
    "  --count N         generated lines, 0 (default) without end\n"
    "  --mix LETTERS     frame kinds in turn, from t T e E (default t)\n"
    "  --replay FILE     send the lines of FILE: each is TEXT, or +MS TEXT to wait MS milliseconds\n"
    "                    after the line before; TEXT goes out as written; empty lines and lines\n"
    "                    starting with # are skipped\n"
    "  --record FILE     write every line received to FILE, one per line\n"
    "  --exit-when-done  exit once generation (with a --count) and replay have sent everything\n"
    "                    and no program has the port open\n"
    "  --slcan           speak slcan (Lawicel-style) instead of the console's lines: frames\n"
    "                    t iii L dd, r iii L, T iiiiiiii L dd, R iiiiiiii L, commands S0..S8, O, C,\n"
    "                    V, N, F, Z0/Z1, each answered CR (done) or BEL (refused); frames flow only\n"
    "                    while the channel is open (from O to C), generated and echoed ones in\n"
    "                    slcan letters (--mix keeps the letters tTeE)\n"
    "  --slcan-acks      answer a frame sent with z CR (t, r) or Z CR (T, R) instead of CR\n"
    "  --slcan-stamps    time stamps on from the start, Z0 and Z1 refused (BEL)\n"
    "  --slcan-refuse CMD\n"
    "                    answer BEL to lines starting with CMD (e.g. S6), not carried out;\n"
    "                    repeatable\n"
    "  --slcan-mute CMD  never answer lines starting with CMD, nor carry them out; repeatable\n";

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  // from_chars stops at the first character it cannot use, so the end check refuses "12x"; empty
  // text fails too, and leading spaces are not skipped.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The first of the options that shape generation or the slcan dialect given.
struct ShapingOptions {
  std::string_view generation;
  std::string_view slcan;
};

// Options that only shape generation or the slcan dialect, and combinations that could never
// end, are refused rather than ignored.
std::string Contradiction(const Options& options, const ShapingOptions& shaping) {
  if (!options.generate && !shaping.generation.empty())
    return std::string(shaping.generation) + " shapes generated frames: it needs --generate";
  if (!options.slcan && !shaping.slcan.empty())
    return std::string(shaping.slcan) + " shapes the slcan dialect: it needs --slcan";
  if (options.exitWhenDone && !options.generate && options.replayFile.empty())
    return "--exit-when-done needs --generate or --replay";
  if (options.exitWhenDone && options.generate && options.count == 0)
    return "--exit-when-done with --generate needs a --count above 0 (generation never ends otherwise)";
  return {};
}

// Takes `flag` when it is one of the --slcan options; `error` set for a bad value.
template <typename NextValue>
bool TakeSlcanOption(std::string_view flag, NextValue value, Options& options, std::string& error) {
  std::optional<std::string_view> argument;
  if (flag == "--slcan") {
    options.slcan = true;
  } else if (flag == "--slcan-acks") {
    options.slcanQuirks.frameAcks = true;
  } else if (flag == "--slcan-stamps") {
    options.slcanQuirks.fixedStamps = true;
  } else if (flag == "--slcan-refuse" || flag == "--slcan-mute") {
    if (!(argument = value()) || argument->empty()) {
      error = std::string(flag) + " needs the start of a command";
    } else {
      (flag == "--slcan-refuse" ? options.slcanQuirks.refused : options.slcanQuirks.muted).emplace_back(*argument);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
  Options options;
  ShapingOptions shaping;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    std::optional<std::string_view> argument;
    const bool shapesGeneration = flag == "--rate" || flag == "--count" || flag == "--mix";
    if (shapesGeneration && shaping.generation.empty()) shaping.generation = flag;
    if (flag.starts_with("--slcan-") && shaping.slcan.empty()) shaping.slcan = flag;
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
    } else if (!TakeSlcanOption(flag, value, options, error)) {
      error = "unknown option " + std::string(flag);
    }
    if (!error.empty()) return std::nullopt;
  }
  error = Contradiction(options, shaping);
  if (!error.empty()) return std::nullopt;
  return options;
}

}  // namespace simulator
