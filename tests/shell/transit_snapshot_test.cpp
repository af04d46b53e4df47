// The voyage's snapshot: a round trip of every field, the defaults of an older block, and a
// damaged block read back as a voyage that still ends.
#include "shell/transit_snapshot.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vortana {
namespace {

TEST(TransitSnapshot, EveryFieldSurvivesTheRoundTrip) {
    // The round trip is repeated for each known phase, so a phase that can be written but not read
    // back is caught.
    for (const std::string_view phase : TransitSnapshot::PHASES) {
        TransitSnapshot s;
        s.phase = phase;
        s.remaining = 12.5;
        s.total = 40.0;
        s.departure = 3.25;
        s.landing_target = 2;
        s.landing_returning = true;
        s.viewing_flight = false;
        s.fuel_exhaustion_ratio = 0.5;
        // The second argument is the fallback landing target. It is -1 here, and the other
        // optional fields are also set away from their defaults, so a field lost on the way would
        // show up as a wrong value.
        const std::optional<TransitSnapshot> back = TransitSnapshot::read(s.to_dict(), -1);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->phase, phase);
        EXPECT_DOUBLE_EQ(back->remaining, 12.5);
        EXPECT_DOUBLE_EQ(back->total, 40.0);
        EXPECT_DOUBLE_EQ(back->departure, 3.25);
        EXPECT_EQ(back->landing_target, 2);
        EXPECT_TRUE(back->landing_returning);
        EXPECT_FALSE(back->viewing_flight);
        EXPECT_DOUBLE_EQ(back->fuel_exhaustion_ratio, 0.5);
    }
}

TEST(TransitSnapshot, AnOlderBlockTakesTheDefaultsAndAnEmptyOneIsNoVoyage) {
    // An empty block yields no snapshot at all, even with a valid fallback location. A block with
    // only some of the fields, as below, is completed instead.
    EXPECT_FALSE(TransitSnapshot::read(Dict{}, 1));
    const std::optional<TransitSnapshot> s =
        TransitSnapshot::read(Dict{{"phase", "landing"}, {"remaining", 4.0}, {"total", 6.0}}, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->phase, "landing");
    EXPECT_DOUBLE_EQ(s->departure, 0.0);
    EXPECT_EQ(s->landing_target, 3);  // the campaign's current location
    EXPECT_FALSE(s->landing_returning);
    EXPECT_TRUE(s->viewing_flight);
    EXPECT_DOUBLE_EQ(s->fuel_exhaustion_ratio, 1.0);
}

// Damage is repaired field by field and never turns into "no voyage". An infinite or negative
// `remaining` becomes 0, so the leg ends; a `total` that is no number becomes 1; a ratio of 4 is
// cut to 1 and one of -1 raised to 0. Sound fields beside a damaged one keep their values.
TEST(TransitSnapshot, ADamagedBlockBecomesALegThatEnds) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Dict block;
        double remaining, total, ratio;
    };
    const Case cases[] = {
        // A phase no step leaves would hold the frame loop for ever.
        {Dict{{"phase", "warp"}, {"remaining", 8.0}, {"total", 10.0}}, 8.0, 10.0, 1.0},
        {Dict{{"phase", 7}, {"remaining", 8.0}, {"total", 10.0}}, 8.0, 10.0, 1.0},
        {Dict{{"remaining", 8.0}, {"total", 10.0}}, 8.0, 10.0, 1.0},
        // Clocks that never run down, and a ratio outside 0..1.
        {Dict{{"phase", "holding"}, {"remaining", inf}, {"total", "x"}}, 0.0, 1.0, 1.0},
        {Dict{{"phase", "outbound"}, {"remaining", -3.0}, {"total", 5.0},
              {"fuel_exhaustion_ratio", 4.0}},
         0.0, 5.0, 1.0},
        {Dict{{"phase", "outbound"}, {"remaining", 2.0}, {"total", 5.0},
              {"fuel_exhaustion_ratio", -1.0}},
         2.0, 5.0, 0.0},
    };
    for (const Case& k : cases) {
        const std::optional<TransitSnapshot> s = TransitSnapshot::read(k.block, 0);
        ASSERT_TRUE(s);
        EXPECT_TRUE(TransitSnapshot::known_phase(s->phase)) << s->phase;
        // The fallback is demanded only where the block's own phase is missing, of the wrong type
        // or unknown. A known phase must not be forced onto it.
        if (!TransitSnapshot::known_phase(get_string(k.block, "phase", ""))) {
            EXPECT_EQ(s->phase, TransitSnapshot::FALLBACK_PHASE);
        }
        EXPECT_DOUBLE_EQ(s->remaining, k.remaining);
        EXPECT_DOUBLE_EQ(s->total, k.total);
        EXPECT_DOUBLE_EQ(s->fuel_exhaustion_ratio, k.ratio);
    }
}

}  // namespace
}  // namespace vortana
