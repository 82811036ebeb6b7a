// A monotonic clock for pacing work by time (how often a long loop looks
// at the keyboard, for instance). It never goes back and is not the time
// of day.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// MonotonicMs(): milliseconds since an arbitrary fixed point.
int64_t MonotonicMs();

// Tests may put a clock of their own in its place; an empty function gives
// the real one back.
void SetMonotonicClockForTest(std::function<int64_t()> clock);

}  // namespace platform
