#include "platform/fine_timer.h"

#include <sys/prctl.h>

// Best effort: with the default slack the sleep is merely a little longer.
FineTimerScope::FineTimerScope() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

// The slack belongs to the thread, which is about to end: nothing to give back.
FineTimerScope::~FineTimerScope() = default;
