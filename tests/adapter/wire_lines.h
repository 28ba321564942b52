#pragma once

#include <string>
#include <vector>

namespace test {

// The lines of what reached the adapter, cut at CR; empty lines are left out,
// a last line without its CR is kept.
inline std::vector<std::string> LinesOf(const std::string& wire) {
  std::vector<std::string> lines;
  std::string line;
  for (const char byte : wire) {
    if (byte != '\r') {
      line += byte;
    } else if (!line.empty()) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace test
