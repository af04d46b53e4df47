// The synthetic clock every rule test shares: it only moves when a test moves it.
#pragma once

#include "core/clock.hpp"

namespace vortana::test {

inline ManualClock& test_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

}  // namespace vortana::test
