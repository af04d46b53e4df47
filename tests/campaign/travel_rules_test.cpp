/*
 * Pins down the rules for flying between planets: the engine and reactor levels a distance needs,
 * its fuel and time, and the text that explains a refusal. The distance in hops drives these
 * rules, and the direction of travel makes no difference. Most checks pass plain numbers; the last
 * one reads the levels from a campaign.
 */
#include "campaign/travel_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "campaign/campaign.hpp"

namespace vortana {
namespace {

// The expected texts are spelled out here and not taken from travel_rules, so a changed wording
// there makes the tests fail.
std::string engine_line(int needed, int current) {
    return "Uçuş için Motor teknolojisi seviye " + std::to_string(needed) +
           " gerekiyor. Mevcut seviye: " + std::to_string(current) + ".";
}
std::string reactor_line(int needed, int current) {
    return "Doğrudan uçuş için Uranyum reaktörü seviye " + std::to_string(needed) +
           " gerekiyor. Mevcut seviye: " + std::to_string(current) +
           ". Ara gezegenlerde durarak ilerleyebilirsiniz.";
}

TEST(TravelRules, RequirementsByDistanceInEitherDirection) {
    struct Row {
        std::int64_t origin, target, hops, engine, reactor;
    };
    // Hops are the difference between the two positions: from 3 to -1 is 4. Staying put still asks
    // for engine 1, one hop needs no reactor, and from four hops on both levels stay at 5.
    const Row rows[] =
        {
            {0, 0, 0, 1, 0},  {-1, 0, 1, 1, 0}, {1, 0, 1, 1, 0},  {0, 2, 2, 2, 2},
            {2, -1, 3, 3, 3}, {-1, 2, 3, 3, 3}, {3, -1, 4, 5, 5}, {-1, 3, 4, 5, 5},
            {-3, 4, 7, 5, 5},  // beyond the line, as a faulty caller might ask
        };
    for (const Row& r : rows) {
        const Dict req = travel_rules::requirements(r.origin, r.target);
        EXPECT_EQ(get_int(req, "hops", -1), r.hops) << r.origin << "->" << r.target;
        EXPECT_EQ(get_int(req, "engine", -1), r.engine) << r.origin << "->" << r.target;
        EXPECT_EQ(get_int(req, "reactor", -1), r.reactor) << r.origin << "->" << r.target;
        EXPECT_EQ(travel_rules::in_range(r.engine, r.reactor, r.origin, r.target), true);
        // The exact levels are enough, and one engine level less is not, even for zero hops.
        EXPECT_FALSE(travel_rules::in_range(r.engine - 1, r.reactor, r.origin, r.target));
    }
}

TEST(TravelRules, FuelAndTimeOfAFlight) {
    EXPECT_DOUBLE_EQ(travel_rules::fuel_cost(1), 4.0);
    EXPECT_DOUBLE_EQ(travel_rules::fuel_cost(4), 7.0);
    // fuel_cost charges a base of 3 plus 1 per hop, even for zero hops, whereas leg_fuel and
    // leg_seconds return 0 for a leg that goes nowhere.
    EXPECT_DOUBLE_EQ(travel_rules::fuel_cost(0), 3.0);
    EXPECT_DOUBLE_EQ(travel_rules::leg_fuel(0), 0.0);
    EXPECT_DOUBLE_EQ(travel_rules::leg_fuel(2), 5.0);
    // The values fit (30 + 15 * hops) / (1 + 0.1 * (engine - 1)): 4 hops at engine 5 give 90 /
    // 1.4.
    EXPECT_DOUBLE_EQ(travel_rules::flight_seconds(1, 1), 45.0);
    EXPECT_NEAR(travel_rules::flight_seconds(4, 5), 90.0 / 1.4, 1e-9);
    EXPECT_NEAR(travel_rules::flight_seconds(2, 3), 60.0 / 1.2, 1e-9);
    EXPECT_DOUBLE_EQ(travel_rules::leg_seconds(0, 3), 0.0);
    // A broken engine level must not make time negative or infinite.
    EXPECT_DOUBLE_EQ(travel_rules::flight_seconds(1, -9), 45.0);
}

TEST(TravelRules, ReasonNamesEveryMissingLevelEngineFirst) {
    struct Row {
        std::int64_t engine, reactor, origin, target;
        std::string expected;
    };
    // With both levels short, the engine line comes first and a line break separates the two. A
    // level that suffices adds no line, and an empty text means the flight is allowed.
    const Row rows[] = {
        {2, 2, 0, 2, ""},
        {2, 0, 0, 2, reactor_line(2, 0)},
        {1, 0, 0, 2, engine_line(2, 1) + "\n" + reactor_line(2, 0)},
        {1, 5, 2, 0, engine_line(2, 1)},
        {4, 4, -1, 3, engine_line(5, 4) + "\n" + reactor_line(5, 4)},
        {1, 0, 3, 2, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(travel_rules::reason(r.engine, r.reactor, r.origin, r.target), r.expected)
            << r.engine << "/" << r.reactor << " " << r.origin << "->" << r.target;
    }

    // The campaign is handed the clock's address, so the clock has to outlive it.
    static ManualClock clock(0, 1'800'000'000.0);
    campaign c(campaign::Options{81021, false, &clock});
    c.engine = 2;
    c.reactor = 0;
    EXPECT_EQ(travel_rules::reason(c, 0, 2), reactor_line(2, 0));
}

}  // namespace
}  // namespace vortana
