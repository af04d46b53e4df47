// The fleet under a world's air defence: tower fire once the fleet is off the ground, the
// enemy aircraft's fire and the pilot's answer, crashes resolved once with their survivors and
// loot, and the hand-over of the command to a living escort.
#include "shell/atmospheric_combat.hpp"

#include <gtest/gtest.h>

#include "flight_fixture.hpp"
#include "simulation/air_support.hpp"

namespace vortana {
namespace {

using test::FlightFixture;

std::int64_t people_with(const colony_model& m, Key flag) {
    std::int64_t n = 0;
    for (const Value& v : m.people) {
        if (const Dict* p = v.dict_ptr(); p && get_bool(*p, flag, false)) ++n;
    }
    return n;
}

TEST(AtmosphericCombat, HeightsOfTheTakeOffAndTheDescent) {
    struct Case {
        double departure, height;
    };
    for (const Case k : {Case{0.0, 0.0}, {1.0, 0.0}, {3.5, 175.0}, {6.0, 350.0}, {9.0, 350.0}})
        EXPECT_DOUBLE_EQ(atmospheric_combat::takeoff_height(k.departure), k.height) << k.departure;
    EXPECT_DOUBLE_EQ(atmospheric_combat::landing_height(6.0, 6.0), 350.0);
    EXPECT_DOUBLE_EQ(atmospheric_combat::landing_height(3.0, 6.0), 175.0);
    // Never on the ground before touchdown, and a leg of no length is no division by zero.
    EXPECT_DOUBLE_EQ(atmospheric_combat::landing_height(0.0, 6.0), 3.5);
    EXPECT_DOUBLE_EQ(atmospheric_combat::landing_height(0.0, 0.0), 3.5);
}

TEST(AtmosphericCombat, TowersHitOnlyAFleetOffTheGroundAndTheHullFollows) {
    FlightFixture f;
    // On the ground (lift 0) the towers hold their fire.
    atmospheric_combat::step(*f.c, FlightFixture::TARGET, 0.0, 0.05, false);
    EXPECT_DOUBLE_EQ(f.c->mission_hull, 80.0);
    EXPECT_TRUE(f.world().defense.beams.empty());

    // In the air each frame's budget (10 a second at level 1) goes to the first ship in reach.
    for (int frame = 0; frame < 10; ++frame) {
        f.new_frame();
        atmospheric_combat::step(*f.c, FlightFixture::TARGET, 200.0, 0.05, false);
    }
    EXPECT_NEAR(f.c->mission_hull, 75.0, 1e-9);
    EXPECT_DOUBLE_EQ(get_float(f.escort, "hp", 0.0), 60.0);
    EXPECT_FALSE(f.world().defense.beams.empty());
    // The ship flies over its landing site, the escort over its own.
    EXPECT_DOUBLE_EQ(get_float(f.escort, "x", 0.0), FlightFixture::ESCORT_SITE.x);
    EXPECT_DOUBLE_EQ(get_float(f.escort, "lift", 0.0), 200.0 / 350.0);
}

TEST(AtmosphericCombat, AnEnemyAircraftFiresAndThePilotAnswers) {
    FlightFixture f;
    f.tower.set("hp", 0.0);
    Dict aircraft = f.enemy_aircraft({31, 31});
    atmospheric_combat::step(*f.c, FlightFixture::TARGET, 140.0, 0.05, false);
    // The nearest ship takes the shot; the escort, further away and without a pilot, neither
    // takes one nor fires.
    EXPECT_NEAR(f.c->mission_hull, 80.0 - air_support::WARSHIP_DAMAGE, 1e-9);
    EXPECT_DOUBLE_EQ(get_float(f.escort, "hp", 0.0), 60.0);
    EXPECT_LT(get_float(aircraft, "hp", 0.0), 80.0);
    EXPECT_GT(f.c->flight_defense_left, 0.0);  // the pilot's gun reloads
}

TEST(AtmosphericCombat, AShipShotDownLosesItsCrewByTheHeightOfTheFallAndItsHold) {
    struct Case {
        const char* passenger;
        double height;
        std::int64_t survivors;
    };
    for (const Case k : {Case{"worker", 200.0, 0}, {"robot", 200.0, 1}, {"worker", 50.0, 2}}) {
        SCOPED_TRACE(std::string(k.passenger) + " at " + std::to_string(k.height));
        FlightFixture f(k.passenger);
        f.c->mission_hull = 0.3;
        const auto at_home = f.home->model->people.size();
        const atmospheric_combat::Outcome out =
            atmospheric_combat::step(*f.c, FlightFixture::TARGET, k.height, 0.05, false);
        EXPECT_TRUE(out.active_crashed);
        EXPECT_EQ(out.crashes, 1);
        EXPECT_EQ(f.home->model->people.size(), at_home - 2);
        EXPECT_EQ(people_with(f.world(), "crash_survivor"), k.survivors);
        EXPECT_DOUBLE_EQ(f.c->mission_hull, 0.0);
        EXPECT_EQ(f.c->flight_pilot, -1);
        EXPECT_TRUE(f.c->flight_passengers.empty());
        EXPECT_TRUE(f.c->cargo.empty());
        ASSERT_EQ(f.world().wrecks.receipts.size(), 1U);
        const Dict receipt = f.world().wrecks.receipts[0].as_dict();
        EXPECT_EQ(get_string(receipt, "team", ""), "enemy");
        EXPECT_DOUBLE_EQ(get_float(get_dict(receipt, "goods"), "iron", 0.0), 20.0);
    }
}

TEST(AtmosphericCombat, AHullJustAboveZeroIsOneCrashNotOneEveryStep) {
    FlightFixture f;
    f.tower.set("hp", 0.0);
    f.c->mission_hull = 0.00005;
    f.escort.set("hp", 0.00005);
    f.escort.set("pilot", f.crew("pilot"));
    EXPECT_EQ(atmospheric_combat::step(*f.c, FlightFixture::TARGET, 50.0, 0.05, false).crashes, 2);
    for (int frame = 0; frame < 3; ++frame) {
        const atmospheric_combat::Outcome again =
            atmospheric_combat::step(*f.c, FlightFixture::TARGET, 50.0, 0.05, false);
        EXPECT_EQ(again.crashes, 0);
        EXPECT_FALSE(again.active_crashed);
    }
    EXPECT_EQ(f.world().wrecks.effects.size(), 2U);
    EXPECT_EQ(f.world().wrecks.receipts.size(), 1U);  // only the ship had a hold
    EXPECT_EQ(people_with(f.world(), "crash_survivor"), 3);
    EXPECT_DOUBLE_EQ(f.c->mission_hull, 0.0);
    // The escort stays in the list, down and resolved.
    ASSERT_EQ(f.c->convoy_flights.size(), 1U);
    EXPECT_DOUBLE_EQ(get_float(f.escort, "hp", -1.0), 0.0);
    EXPECT_TRUE(get_bool(f.escort, "wreck_resolved", false));
}

TEST(AtmosphericCombat, TheFirstLivingEscortTakesTheCommand) {
    FlightFixture f;
    const auto at_home = f.home->model->people.size();
    Dict lost{{"id", 5}, {"type", "scout"}, {"hp", 0.0}, {"max_hp", 50.0}};
    f.c->convoy_flights = Array{lost, f.escort};
    f.c->mission_hull = 0.0;
    ASSERT_TRUE(atmospheric_combat::promote_survivor(*f.c));
    EXPECT_EQ(f.home->model->people.size(), at_home - 2);  // lost with the ship
    EXPECT_EQ(f.c->active_ship_id, 7);
    EXPECT_EQ(f.c->ship_type, "warship");
    EXPECT_DOUBLE_EQ(f.c->mission_hull, 60.0);
    EXPECT_DOUBLE_EQ(f.c->ship_max_hull, 90.0);
    EXPECT_DOUBLE_EQ(f.c->ship_fuel, 4.0);
    EXPECT_EQ(f.c->flight_pilot, -1);
    ASSERT_EQ(f.c->convoy_flights.size(), 1U);
    EXPECT_EQ(get_int(f.c->convoy_flights[0].as_dict(), "id", -1), 5);

    // Nobody left to take over.
    f.c->mission_hull = 0.0;
    EXPECT_FALSE(atmospheric_combat::promote_survivor(*f.c));
    EXPECT_EQ(f.c->active_ship_id, 7);
}

}  // namespace
}  // namespace vortana
