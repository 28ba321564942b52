#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simulator/slcan_adapter.h"

namespace simulator {

// The command line of can-adapter-simulator.
struct Options {
  bool echo = false;
  bool generate = false;
  double rate = 0;          // generated lines per second; 0: as fast as the console takes them
  std::uint64_t count = 0;  // generated lines; 0: no end
  std::string mix = "t";    // letters from tTeE, used in turn
  std::string replayFile;   // empty: no replay
  std::string recordFile;   // empty: no record
  bool exitWhenDone = false;
  bool slcan = false;       // speak slcan instead of the console's lines
  SlcanQuirks slcanQuirks;  // how that slcan adapter misbehaves
};

extern const char* const kProgram;  // the installed name, in messages
extern const char* const kUsage;

// The options, or nothing with `error` set for a command line that is wrong.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);

}  // namespace simulator
