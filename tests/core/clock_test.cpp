/*
 * Checks that the manual clock stands still until advanced and ignores steps backwards, that the
 * frame timer measures the gap between two ticks, and that the system clock does not run back.
 */
#include "core/clock.hpp"

#include <gtest/gtest.h>

namespace vortana {
namespace {

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    ManualClock c(0, 1000.0);
    EXPECT_EQ(c.ticks_usec(), 0);
    c.advance_seconds(1.5);
    EXPECT_EQ(c.ticks_msec(), 1500);
    EXPECT_DOUBLE_EQ(c.unix_time(), 1001.5);
    c.advance_seconds(-3.0);  // time never runs back
    c.advance_usec(-1);
    EXPECT_EQ(c.ticks_usec(), 1'500'000);
    // Setting the wall time leaves the ticks alone, so measured intervals survive a change of
    // date.
    c.set_unix_time(50.0);
    EXPECT_EQ(c.ticks_usec(), 1'500'000);
}

TEST(Clock, FrameTimerReportsTimeBetweenTicks) {
    ManualClock c;
    FrameTimer t(c);
    c.advance_seconds(0.016);
    EXPECT_NEAR(t.tick(), 0.016, 1e-9);
    // Nothing has passed since the tick above, so the gap is exactly 0.
    EXPECT_EQ(t.tick(), 0.0);
    c.advance_seconds(10800.0);  // long rules are tested with synthetic time
    EXPECT_NEAR(t.tick(), 10800.0, 1e-6);
}

TEST(Clock, SystemClockIsMonotonicAndNearNow) {
    SystemClock& c = SystemClock::instance();
    const auto a = c.ticks_usec();
    const auto b = c.ticks_usec();
    EXPECT_LE(a, b);
    EXPECT_GT(c.unix_time(), 1.6e9);
}

}  // namespace
}  // namespace vortana
