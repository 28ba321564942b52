#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace simulator {

// One line of a replay file: the text to send and the wait before it.
struct ReplayLine {
  std::chrono::milliseconds delay{0};  // after the previous line (or after the start)
  std::string text;
};

// Reads a replay file. Each line is TEXT or +MS TEXT (wait MS milliseconds
// after the previous line, then send TEXT); TEXT is taken as written, up to
// the end of the line (a trailing CR is dropped). Empty lines and lines
// starting with # are skipped. Throws std::runtime_error naming the file and
// line when it cannot be read or a delay is not a whole number.
std::vector<ReplayLine> ReadReplayFile(const std::string& path);

}  // namespace simulator
