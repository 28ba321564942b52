#pragma once

// Start-up time of a program built with window_shown_probe.cpp.

#include <optional>
#include <string>

// Spawns `program` with this process's environment and answers the seconds
// from just before the spawn to the moment it reports its first window shown,
// or nothing when it did not within 30 s (it is then killed) or failed; its
// output (stdout and stderr) is then shown on stderr.
std::optional<double> SecondsToWindowShown(const std::string& program);
