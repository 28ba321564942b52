/*
 * Asks Windows for 1 ms timer resolution during a scope, pairing each granted timeBeginPeriod with
 * a timeEndPeriod.
 */
#include "platform/fine_timer.h"

#include <windows.h>
#include <timeapi.h>

namespace {
constexpr UINT kPeriodMilliseconds = 1;
}  // namespace

FineTimerScope::FineTimerScope() : granted_(timeBeginPeriod(kPeriodMilliseconds) == TIMERR_NOERROR) {}

FineTimerScope::~FineTimerScope() {
  if (granted_) timeEndPeriod(kPeriodMilliseconds);
}
