#include "online/room_frame_stats.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortana {
namespace {

TEST(RoomFrameStats, NearestRankPercentiles) {
    struct Case {
        const char* what;
        std::vector<double> samples;
        room_frame_stats::Summary expected;
    };
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i)
        hundred.push_back(i);  // unsorted on purpose
    const Case cases[] = {
        {"none", {}, {0, 0.0, 0.0, 0.0}},
        {"one", {3.0}, {1, 3.0, 3.0, 3.0}},
        {"two: the median is the lower", {4.0, 2.0}, {2, 2.0, 4.0, 4.0}},
        {"1 to 100", hundred, {100, 50.0, 99.0, 100.0}},
        {"one slow frame in 200 stays above p99", [] {
             std::vector<double> v(199, 1.0);
             v.push_back(40.0);
             return v;
         }(), {200, 1.0, 1.0, 40.0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto s = room_frame_stats::summarize(k.samples);
        EXPECT_EQ(s.count, k.expected.count);
        EXPECT_DOUBLE_EQ(s.p50, k.expected.p50);
        EXPECT_DOUBLE_EQ(s.p99, k.expected.p99);
        EXPECT_DOUBLE_EQ(s.max, k.expected.max);
    }
}

TEST(RoomFrameStats, TheSettingNamesPositiveSeconds) {
    EXPECT_DOUBLE_EQ(room_frame_stats::interval_of("10"), 10.0);
    EXPECT_DOUBLE_EQ(room_frame_stats::interval_of("0.5"), 0.5);
    for (const char* off : {static_cast<const char*>(nullptr), "", "0", "-3", "ten", "5s", "nan",
                            "inf"})
        EXPECT_DOUBLE_EQ(room_frame_stats::interval_of(off), 0.0) << (off ? off : "null");
}

TEST(RoomFrameStats, OneLinePerIntervalOverTheFramesSinceTheLast) {
    room_frame_stats stats(1.0);
    // Three frames of 0.4 s: the line comes with the third, once 1 s of room time has passed.
    EXPECT_EQ(stats.add(2.0, 1.5, 1, 0.4), "");
    EXPECT_EQ(stats.add(0.5, 0.5, 0, 0.4), "");
    // The second tick waited 5 ms for a core: its wall time is 6 ms, its CPU time 1 ms; the
    // room had fallen behind and stepped the match three times in it.
    EXPECT_EQ(stats.add(6.0, 1.0, 3, 0.4),
              "ROOM FRAMES ticks=2 steps=4 tick_p50=2.000 tick_p99=6.000 tick_max=6.000 "
              "tick_cpu_p50=1.000 tick_cpu_p99=1.500 frames=3 frame_p50=2.000 "
              "frame_p99=6.000 frame_max=6.000 ms");
    // The next interval starts empty: frames without a match step leave the tick at zero.
    EXPECT_EQ(stats.add(1.0, 1.0, 0, 0.6), "");
    EXPECT_EQ(stats.add(1.0, 1.0, 0, 0.6),
              "ROOM FRAMES ticks=0 steps=0 tick_p50=0.000 tick_p99=0.000 tick_max=0.000 "
              "tick_cpu_p50=0.000 tick_cpu_p99=0.000 frames=2 frame_p50=1.000 "
              "frame_p99=1.000 frame_max=1.000 ms");
}

TEST(RoomFrameStats, OffRecordsNothing) {
    room_frame_stats stats(0.0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(stats.add(1.0, 1.0, 1, 1.0), "");
}

}  // namespace
}  // namespace vortana
