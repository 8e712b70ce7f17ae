#pragma once
// A stopwatch on the steady clock, and sleeping.

#include <cstdint>

namespace quillon {

struct Timer {
    int64_t start = 0;  // steady-clock nanoseconds
    int64_t stop = 0;
};
void timerStart(Timer* timer);
void timerStop(Timer* timer);
double timerElapsedMs(const Timer* timer);
void sleepMs(int ms);

}  // namespace quillon
