// Encode and decode of t, T, e and E lines with DLC 0 and 8, each with its heap allocations per
// operation.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "allocation_counter.h"
#include "can/can_line.h"

namespace {

struct LineKind {
  const char* name;
  std::uint16_t mode;
  std::uint16_t rtr;
};

constexpr LineKind kLineKinds[] = {{"t", 0, 0}, {"T", 0, 1}, {"e", 1, 0}, {"E", 1, 1}};
constexpr std::uint16_t kDlcs[] = {0, 8};

// All eight data bytes are filled even for DLC 0, so the two lengths differ only in the dlc field.
CanMessage SampleMessage(const LineKind& kind, std::uint16_t dlc) {
  return {kind.mode, 0x123, kind.rtr, dlc, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
}

void BM_Encode(benchmark::State& state, CanMessage message) {
  AllocationCounter allocations(state);
  for (auto _ : state) {
    // Makes the compiler assume the message may have changed, so it cannot compute the line once
    // and reuse it for every iteration.
    benchmark::DoNotOptimize(message);
    std::string line = EncodeCanLine(message.Mode, message.ID, message.RTR, message.DLC, message.Data);
    benchmark::DoNotOptimize(line);
  }
}

void BM_Decode(benchmark::State& state, std::string line) {
  AllocationCounter allocations(state);
  state.SetLabel(std::to_string(line.size()) + " chars");
  for (auto _ : state) {
    benchmark::DoNotOptimize(line);
    DecodeResult result = DecodeCanLine(line);
    benchmark::DoNotOptimize(result);
  }
}

// Two line lengths for each of the four kinds, with one encode and one decode benchmark each, make
// 16, named like "Encode/t/dlc0". The decode benchmark is given the line encoded from the same
// message, so both work on the same frame.
void RegisterBenchmarks() {
  for (const LineKind& kind : kLineKinds) {
    for (const std::uint16_t dlc : kDlcs) {
      const CanMessage message = SampleMessage(kind, dlc);
      const std::string suffix = std::string("/") + kind.name + "/dlc" + std::to_string(dlc);
      benchmark::RegisterBenchmark(("Encode" + suffix).c_str(), BM_Encode, message);
      benchmark::RegisterBenchmark(
          ("Decode" + suffix).c_str(), BM_Decode,
          EncodeCanLine(message.Mode, message.ID, message.RTR, message.DLC, message.Data));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterBenchmarks();
  // Initialize removes the flags it knows from argv, so whatever is left for the next check is an
  // unknown argument and ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
