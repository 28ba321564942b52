/*
 * Chooses the reader's pause from the time since its previous read.
 */
#include "adapter/read_gathering.h"

namespace adapter {
namespace {

using std::chrono::microseconds;

// The bound is exclusive: 749 us counts as busy, 750 us as quiet.
constexpr microseconds kBusyBelow{750};
#ifdef _WIN32
constexpr microseconds kGathering{0};
#else
constexpr microseconds kGathering{500};
#endif

}  // namespace

microseconds GatheringAfterRead(std::chrono::steady_clock::duration sinceLastRead) {
  return sinceLastRead < kBusyBelow ? kGathering : microseconds{0};
}

}  // namespace adapter
