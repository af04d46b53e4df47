/*
 * Two parts of air support are checked here: the mission list as it goes through a save and back,
 * and the step that turns an aircraft's nose. The save test writes a model to JSON text, parses it
 * and restores a second model, then feeds that same second model damaged lists. The turning test
 * calls the step on bare rows without a model, since the heading is kept in the row itself.
 */
#include "simulation/air_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/json.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

Dict mission(std::int64_t ship, std::string_view phase) {
    return Dict{{"ship", ship}, {"phase", phase}, {"x", 30.0}, {"y", 31.0}, {"lift", 1.0}};
}

TEST(AirMissionsSnapshot, SavedAsAirMissionsAndRestoredOncePerShip) {
    colony_model m(test_clock());
    m.setup(81021);
    m.air.missions = Array{mission(3, "hover"), mission(4, "attack")};
    const JsonResult parsed = parse_json(to_json(m.data()));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(get_array(parsed.value.as_dict(), "air_missions").size(), 2U);

    colony_model back(test_clock());
    ASSERT_TRUE(back.restore(parsed.value));
    EXPECT_TRUE(back.air.missions == m.air.missions);
    EXPECT_FALSE(back.air.missions.same(m.air.missions));

    // A damaged list: rows that are no records go, and a ship flies one mission only.
    Dict damaged = parsed.value.as_dict().duplicate_deep();
    // Of the five entries two remain: 7 and "x" are no records, and the "attack" row names ship 3
    // again, so the earlier "hover" row wins. Ship 5 therefore moves up to index 1.
    damaged.set("air_missions",
                Array{mission(3, "hover"), 7, mission(3, "attack"), "x", mission(5, "landing")});
    ASSERT_TRUE(back.restore(damaged));
    ASSERT_EQ(back.air.missions.size(), 2U);
    EXPECT_EQ(get_string(back.air.missions.at(0).as_dict(), "phase", ""), "hover");
    EXPECT_EQ(get_int(back.air.missions.at(1).as_dict(), "ship", -1), 5);
    // The model still holds two missions here, so the empty result shows that restoring replaces
    // the old list even when the saved value is no list.
    damaged.set("air_missions", "not a list");
    ASSERT_TRUE(back.restore(damaged));
    EXPECT_TRUE(back.air.missions.empty());
}

TEST(AirTurning, TheNoseTurnsAtItsRateTheShorterWay) {
    struct Case {
        const char* name;
        Value heading;  // null: absent
        Vec2 delta;
        double dt;
        bool ready;
        double heading_after;  // NaN: stays absent
    };
    const double nan = std::nan("");
    // (1, 1) on the map is straight down the screen: the angle of (0, 26).
    const double down = std::numbers::pi / 2.0;
    // The expected angles follow from 0.35 radians per 0.1 s: from 0 that leaves about 1.22 to go,
    // not ready, while 0.15 left counts as ready. From -2.6 the way down to -pi is about 0.54,
    // shorter than going up through zero, so the step gives -2.95.
    const Case cases[] = {
        {"a goal reached counts as ready", Value{}, {0.03, 0.03}, 0.1, true, nan},
        {"the first turn takes the wanted heading", Value{}, {1.0, 1.0}, 0.1, true, down},
        {"a quarter turn takes several steps", 0.0, {1.0, 1.0}, 0.1, false, 0.35},
        {"almost there", down - 0.5, {1.0, 1.0}, 0.1, true, down - 0.15},
        {"never past the goal", down - 0.1, {1.0, 1.0}, 0.1, true, down},
        {"across the half turn toward pi", -2.6, {-1.0, 1.0}, 0.1, true, -2.95},
    };
    for (const Case& k : cases) {
        Dict row;
        if (!k.heading.is_null()) row.set("heading", k.heading);
        EXPECT_EQ(air_support::turn_towards(row, k.delta, k.dt), k.ready) << k.name;
        // NaN compares equal to nothing, itself included, so the absent case needs its own test.
        if (std::isnan(k.heading_after)) {
            EXPECT_FALSE(has(row, "heading")) << k.name;
        } else {
            EXPECT_NEAR(get_float(row, "heading", 99.0), k.heading_after, 1e-9) << k.name;
        }
    }
}

}  // namespace
}  // namespace vortana
