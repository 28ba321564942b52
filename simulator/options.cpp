/*
 * Turns the command line into an Options value, or into an error text when it is malformed or
 * contradictory. ParseOptions() walks the arguments once, checking values with ParseNumber(),
 * IsValidMix() or a test for emptiness, and stops at the first error. Contradiction() then looks
 * at the finished set, so --rate may come before --generate. A repeated option keeps its last
 * value.
 */
#include "simulator/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "simulator/frame_generator.h"

namespace simulator {

const char* const kProgram = "can-adapter-simulator";

const char* const kUsage =
    "usage: can-adapter-simulator [--echo] [--generate [--rate LINES_PER_S] [--count N] [--mix LETTERS]]\n"
    "                             [--replay FILE] [--record FILE] [--exit-when-done]\n"
    "Opens a pseudo-terminal, prints its slave path as the first line and speaks CR-terminated\n"
    "CAN lines on it, like a serial CAN adapter, until SIGINT or SIGTERM. Generated and replayed\n"
    "lines flow while a program has the slave open: from its first flush of the input (as the\n"
    "console does on opening) or 0.2 s after its open; they pause while none has it open.\n"
    "  --echo            send every message line received back as a received message (loopback)\n"
    "  --generate        send numbered frames (sequence in the data bytes, or the identifier of a\n"
    "                    remote frame)\n"
    "  --rate R          generated lines per second, 0 (default) as fast as the console reads\n"
    "  --count N         generated lines, 0 (default) without end\n"
    "  --mix LETTERS     frame kinds in turn, from t T e E (default t)\n"
    "  --replay FILE     send the lines of FILE: each is TEXT, or +MS TEXT to wait MS milliseconds\n"
    "                    after the line before; TEXT goes out as written; empty lines and lines\n"
    "                    starting with # are skipped\n"
    "  --record FILE     write every line received to FILE, one per line\n"
    "  --exit-when-done  exit once generation (with a --count) and replay have sent everything\n"
    "                    and no program has the port open\n";

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  // from_chars stops at the first character it cannot use, so the end check refuses "12x"; empty
  // text fails too, and leading spaces are not skipped.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Options that only shape generation, and combinations that could never end, are refused
// rather than ignored.
std::string Contradiction(const Options& options, std::string_view generationOption) {
  if (!options.generate && !generationOption.empty())
    return std::string(generationOption) + " shapes generated frames: it needs --generate";
  if (options.exitWhenDone && !options.generate && options.replayFile.empty())
    return "--exit-when-done needs --generate or --replay";
  // Applies even together with --replay, since a count of 0 generates without end.
  if (options.exitWhenDone && options.generate && options.count == 0)
    return "--exit-when-done with --generate needs a --count above 0 (generation never ends otherwise)";
  return {};
}

}  // namespace

// The error text must be empty on entry, as anything already in it counts as a failure of the
// first option.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
  Options options;
  std::string_view generationOption;  // the first of --rate, --count, --mix given
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Moves i onto the value, so the loop does not read it as a flag; whatever follows is taken,
    // even text starting with --.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    std::optional<std::string_view> argument;
    const bool shapesGeneration = flag == "--rate" || flag == "--count" || flag == "--mix";
    // Only the first is kept, as the message from Contradiction() names one; the view stays valid
    // because it points into argv.
    if (shapesGeneration && generationOption.empty()) generationOption = flag;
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
      // The assignment runs first, so *argument is read only when a value exists; --count as the
      // last argument stops there.
      if (!(argument = value()) || !ParseNumber(*argument, options.count))
        error = "--count needs a whole number";
    } else if (flag == "--mix") {
      // The same test as in FrameGenerator's constructor, so a mix accepted here is not refused
      // there.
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
    // Leaving at once keeps a later option from replacing the message.
    if (!error.empty()) return std::nullopt;
  }
  // An empty result means no conflict: "--rate 5" alone fails here, while "--rate 5 --generate"
  // passes.
  error = Contradiction(options, generationOption);
  if (!error.empty()) return std::nullopt;
  return options;
}

}  // namespace simulator
