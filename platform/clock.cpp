/*
 * Serves readings from the steady clock unless a replacement function is stored; each call looks
 * at the store anew, so a swap takes effect at the next reading.
 */
#include "platform/clock.h"

#include <chrono>
#include <utility>

namespace platform {

namespace {

std::function<int64_t()>& TestClock() {
  static std::function<int64_t()> clock;
  return clock;
}

}  // namespace

int64_t MonotonicMs() {
  if (TestClock()) return TestClock()();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void SetMonotonicClockForTest(std::function<int64_t()> clock) {
  TestClock() = std::move(clock);
}

}  // namespace platform
