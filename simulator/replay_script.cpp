#include "simulator/replay_script.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace simulator {
namespace {

// `line` must not be empty, as front() is read unchecked. "+250 t1230" has its space at 4, giving
// delay "250" and text "t1230".
ReplayLine ParseReplayLine(std::string_view line, const std::string& where) {
  if (line.front() != '+') return {std::chrono::milliseconds(0), std::string(line)};
  const std::size_t space = line.find(' ');
  const std::string_view delay = line.substr(1, space == std::string_view::npos ? line.npos : space - 1);
  long milliseconds = 0;
  const auto [end, error] = std::from_chars(delay.data(), delay.data() + delay.size(), milliseconds);
  // The end check rejects "+12ms x"; the sign check is needed because from_chars accepts a minus.
  if (error != std::errc() || end != delay.data() + delay.size() || milliseconds < 0 || space == line.npos) {
    throw std::runtime_error(where + ": expected +MS TEXT");
  }
  return {std::chrono::milliseconds(milliseconds), std::string(line.substr(space + 1))};
}

}  // namespace

std::vector<ReplayLine> ReadReplayFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw std::runtime_error("cannot read replay file " + path + ": a directory");
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read replay file " + path);
  std::vector<ReplayLine> lines;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    lines.push_back(ParseReplayLine(line, path + ":" + std::to_string(number)));
  }
  if (file.bad()) throw std::runtime_error("cannot read replay file " + path);
  return lines;
}

}  // namespace simulator
