/*
 * Reads the machine's steady and system clocks, moves the manual clock forward by hand, and turns
 * successive tick readings into frame lengths in seconds.
 */
#include "core/clock.hpp"

#include <chrono>
#include <cmath>

namespace vortana {

std::int64_t SystemClock::ticks_usec() const {
    using namespace std::chrono;
    // Set once, on the first call, so every SystemClock object counts from the same zero point.
    static const steady_clock::time_point start = steady_clock::now();
    return duration_cast<microseconds>(steady_clock::now() - start).count();
}

double SystemClock::unix_time() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

void ManualClock::advance_seconds(double seconds) {
    // Written as a negation so that NaN is turned away too.
    if (!(seconds > 0.0)) return;
    usec_ += static_cast<std::int64_t>(std::llround(seconds * 1e6));
    unix_ += seconds;
}

void ManualClock::advance_usec(std::int64_t usec) {
    if (usec <= 0) return;
    usec_ += usec;
    unix_ += static_cast<double>(usec) / 1e6;
}

double FrameTimer::tick() {
    const std::int64_t now = clock_->ticks_usec();
    const std::int64_t delta = now - last_;
    last_ = now;
    return delta > 0 ? static_cast<double>(delta) / 1e6 : 0.0;
}

}  // namespace vortana
