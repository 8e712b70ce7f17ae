/*
 * A stopwatch and a sleep: timerStart and timerStop stamp steady-clock nanoseconds into a caller's
 * Timer, and timerElapsedMs turns stop minus start into milliseconds, so stop must follow start; a
 * null timer is ignored.
 */
#include "core/base/Timer.h"

#include <chrono>
#include <thread>

namespace quillon {

namespace {

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void timerStart(Timer* timer) {
    if (timer) timer->start = steadyNanoseconds();
}

void timerStop(Timer* timer) {
    if (timer) timer->stop = steadyNanoseconds();
}

double timerElapsedMs(const Timer* timer) {
    if (!timer) return 0;
    return static_cast<double>(timer->stop - timer->start) / 1e6;
}

void sleepMs(int ms) {
    // A zero or negative ms returns at once without sleeping.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace quillon
