#include "simulation/air_defense.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "air_war_fixture.hpp"

namespace vortana {
namespace {

using test::AirWorld;

TEST(AirTowers, OneBudgetPerStepIsSharedByEveryTargetFirstComeFirstServed) {
    AirWorld w;
    Dict tower = w.tower({20, 20}, "player", 2);
    // Both in the same direction, so the aim allows either.
    Dict first = w.aircraft({25.0, 20.0}, "scout", "escort");
    Dict second = w.aircraft({27.0, 20.0}, "scout", "escort");
    const double dt = 0.1;
    air_defense::tick(w.m, dt);
    EXPECT_NEAR(get_float(first, "hp", 0.0), 1000.0 - 20.0 * dt, 1e-9);
    EXPECT_DOUBLE_EQ(get_float(second, "hp", 0.0), 1000.0);
    EXPECT_NEAR(get_float(tower, "aa_charge", 0.0), 60.0 - 20.0 * dt * 0.02, 1e-9);
    ASSERT_EQ(w.m.defense.beams.size(), 1U);
    EXPECT_EQ(get_string(w.m.defense.beams.at(0).as_dict(), "team", ""), "player");

    // A further call in the same step finds the budget spent; the next step renews it.
    EXPECT_DOUBLE_EQ(air_defense::fire_at(w.m, second, "player", dt), 0.0);
    air_defense::tick(w.m, dt);
    EXPECT_NEAR(get_float(first, "hp", 0.0), 1000.0 - 40.0 * dt, 1e-9);
}

TEST(AirTowers, AimTurnsBeforeFiringAndOnlyTowersInReachWithChargeTurn) {
    AirWorld w;
    Dict tower = w.tower({20, 20});
    const Dict target{{"x", 22.0}, {"y", 20.0}, {"lift", 1.0}};
    const double wanted = std::atan2(2.0 * 0.52, 2.0);
    tower.set("aim_angle", wanted - 0.99);
    const double dt = 0.1;
    for (int call = 1; call <= 3; ++call) {
        tower.erase("aa_budget");
        const double dealt = air_defense::fire_at(w.m, target, "player", dt);
        // 0.99 rad at 2.5 rad/s: within 0.25 rad after the third tenth of a second.
        EXPECT_EQ(dealt > 0.0, call == 3) << call;
    }
    EXPECT_EQ(get_int(tower, "aim_pitch", -1), 2);  // 180 m two cells off: steeply up

    const Dict low{{"x", 22.0}, {"y", 20.0}, {"lift", 1.0}, {"height", 50.0}};
    air_defense::fire_at(w.m, low, "player", dt);
    EXPECT_EQ(get_int(tower, "aim_pitch", -1), 1);

    // Out of reach, or with an empty battery, the barrels stay where they point.
    const double aim = get_float(tower, "aim_angle", 0.0);
    const Dict far{{"x", 20.0}, {"y", 32.5}, {"lift", 1.0}};
    EXPECT_DOUBLE_EQ(air_defense::fire_at(w.m, far, "player", dt), 0.0);
    tower.set("aa_charge", 0.0);
    const Dict across{{"x", 18.0}, {"y", 20.0}, {"lift", 1.0}};
    EXPECT_DOUBLE_EQ(air_defense::fire_at(w.m, across, "player", dt), 0.0);
    EXPECT_DOUBLE_EQ(get_float(tower, "aim_angle", 0.0), aim);
    // Nothing on the ground is fired at.
    tower.set("aa_charge", 60.0);
    EXPECT_DOUBLE_EQ(air_defense::fire_at(w.m, Dict{{"x", 22.0}, {"y", 20.0}}, "player", dt), 0.0);
}

TEST(AirTowers, RechargeServesTowersInBuildingOrder) {
    AirWorld w;
    Dict a = w.tower({20, 20});
    Dict b = w.tower({30, 20});
    Dict enemy = w.tower({40, 20}, "enemy");
    for (Dict* t : {&a, &b, &enemy})
        t->set("aa_charge", 0.0);
    const double spent = air_defense::recharge(w.m, 0.015, 0.2);
    EXPECT_NEAR(spent, 0.015, 1e-12);
    EXPECT_NEAR(get_float(a, "aa_charge", -1.0), 0.05, 1e-12);
    EXPECT_NEAR(get_float(b, "aa_charge", -1.0), 0.025, 1e-12);
    EXPECT_DOUBLE_EQ(get_float(enemy, "aa_charge", -1.0), 0.0);
}

TEST(AirTowers, LandingCellTakesTheLeastDefendedWalkableCandidate) {
    AirWorld w;
    EXPECT_TRUE((air_defense::landing_cell(w.m, "player") == Cell{28, 4}));
    // One tower covers (28, 4) and (36, 12), another (32, 22) and (22, 32): of the two left
    // with no tower, the earlier one.
    w.tower({28, 6});
    w.tower({30, 24});
    EXPECT_EQ(air_defense::threat(w.m, {28.0, 4.0}, "player"), 1);
    EXPECT_TRUE((air_defense::landing_cell(w.m, "player") == Cell{6, 28}));
    EXPECT_TRUE((air_defense::landing_cell(w.m, "enemy") == Cell{28, 4}));

    AirWorld blocked;
    for (Cell c : {Cell{28, 4}, Cell{32, 22}, Cell{6, 28}, Cell{36, 12}, Cell{22, 32}, Cell{4, 20}})
        blocked.m.add_building("house", c);
    blocked.tower({28, 6});
    ASSERT_FALSE(blocked.m.walking->walkable({6.0, 28.0}));
    EXPECT_TRUE((air_defense::landing_cell(blocked.m, "player") == Cell{28, 4}));
}

TEST(AirTransports, LandUnloadClimbAndLeave) {
    AirWorld w;
    Dict cargo = w.aircraft({60.0, 60.0}, "cargo", "landing", 300.0);
    cargo.set("source_ship_id", 5);
    cargo.set("level", 4);
    Dict escort = w.aircraft({0.0, 0.0}, "scout", "escort");
    escort.set("follow", get_int(cargo, "uid", -1));
    const double dt = 0.125;  // exact in binary, so the phase ends fall on a step
    air_defense::tick(w.m, dt);
    EXPECT_NEAR(get_float(cargo, "height_m", 0.0), (1.0 - dt / 12.0) * 180.0, 1e-9);
    EXPECT_EQ(get_array(cargo, "crew").size(), 3U);  // a pilot and two robots at level 4
    EXPECT_DOUBLE_EQ(get_float(escort, "x", 0.0), 63.0);
    EXPECT_DOUBLE_EQ(get_float(escort, "height_m", 0.0), 140.0);
    EXPECT_DOUBLE_EQ(w.m.attack_warning, 6.0);

    for (int i = 0; i < 94; ++i)
        air_defense::tick(w.m, dt);
    EXPECT_EQ(get_string(cargo, "phase", ""), "landing");
    air_defense::tick(w.m, dt);
    EXPECT_EQ(get_string(cargo, "phase", ""), "departing");
    ASSERT_EQ(w.m.attackers.size(), 2U);
    const Dict trooper = w.m.attackers.at(0).as_dict();
    EXPECT_EQ(get_string(trooper, "role", ""), "robot");
    EXPECT_EQ(get_string(trooper, "weapon", ""), "laser");
    EXPECT_EQ(get_int(trooper, "owner_id", -1), 3);
    EXPECT_DOUBLE_EQ(get_float(trooper, "hp", 0.0), 120.0);
    EXPECT_EQ(get_array(cargo, "crew").size(), 1U);

    for (int i = 0; i < 48; ++i)
        air_defense::tick(w.m, dt);
    ASSERT_EQ(w.m.defense.departed.size(), 1U);
    EXPECT_TRUE(w.m.defense.departed.at(0).as_dict().same(cargo));
    // The escort without a ship of its own is simply gone after its 45 s.
    ASSERT_EQ(w.m.defense.transports.size(), 1U);
    for (int i = 0; i < 230; ++i)
        air_defense::tick(w.m, dt);
    EXPECT_TRUE(w.m.defense.transports.empty());
    EXPECT_EQ(w.m.defense.departed.size(), 1U);
}

TEST(AirTransports, AShotDownTransportLeavesSurvivorsLootAndOneResolve) {
    AirWorld w;
    Dict cargo = w.aircraft({40.0, 40.0}, "cargo", "landing", 5.0);
    cargo.set("height_m", 80.0);
    cargo.set("hold", Dict{{"iron", 5.0}, {"fuel", 0.0}});
    EXPECT_FALSE(air_defense::hit(w.m, cargo, 0.0));
    EXPECT_TRUE(air_defense::hit(w.m, cargo, 10.0));
    EXPECT_TRUE(w.m.defense.transports.empty());
    EXPECT_TRUE(get_bool(cargo, "wreck_resolved", false));
    EXPECT_EQ(w.m.attackers.size(), 3U);  // below 100 m everyone lives, at half hit points
    ASSERT_EQ(w.m.wrecks.receipts.size(), 1U);
    EXPECT_TRUE(get_dict(w.m.wrecks.receipts.at(0).as_dict(), "goods") == (Dict{{"iron", 5.0}}));
    EXPECT_EQ(w.m.wrecks.effects.size(), 1U);
    // Destroyed rows are never hit again.
    EXPECT_FALSE(air_defense::hit(w.m, cargo, 10.0));
    EXPECT_EQ(w.m.wrecks.receipts.size(), 1U);
}

TEST(AirTransports, TheColonyStepFliesThemUnderTheTowersAndAgesTheCrashes) {
    AirWorld w;
    w.tower({20, 20});
    Dict cargo = w.aircraft({22.0, 20.0}, "cargo", "landing", 5.0);
    cargo.erase("height_m");
    w.m.wrecks.effects.push_back(Dict{{"x", 1.0}, {"y", 1.0}, {"height", 0.0}, {"time", 1.15}});
    const std::size_t raiders = w.m.attackers.size();
    w.m.tick(0.1);
    EXPECT_TRUE(w.m.wrecks.effects.empty());
    EXPECT_NEAR(get_float(cargo, "height_m", 0.0), (1.0 - 0.1 / 12.0) * 180.0, 1e-9);
    EXPECT_NEAR(get_float(cargo, "hp", 0.0), 4.0, 1e-9);
    for (int i = 0; i < 4; ++i)
        w.m.tick(0.1);
    // Down from about 172 m nobody but a robot lives, and this crew has none.
    EXPECT_TRUE(w.m.defense.transports.empty());
    EXPECT_EQ(w.m.attackers.size(), raiders);
    ASSERT_EQ(w.m.wrecks.effects.size(), 1U);
    EXPECT_NEAR(get_float(w.m.wrecks.effects.at(0).as_dict(), "height", 0.0),
                (1.0 - 0.5 / 12.0) * 180.0, 1e-9);
}

TEST(AirTowers, ALandingsFireRenewsTheBudgetOnlyInAFrameWithoutTheStep) {
    AirWorld w;
    std::int64_t frame = 7;
    w.m.air.frame_number = [&frame] { return frame; };
    Dict tower = w.tower({20, 20});
    const Dict ship{{"x", 22.0}, {"y", 20.0}, {"lift", 1.0}, {"height", 100.0}};
    const double dt = 0.1;
    EXPECT_NEAR(air_defense::inbound_fire(w.m, ship, "enemy", dt), 0.0, 1e-12);
    tower.set("owner", "enemy");
    EXPECT_NEAR(air_defense::inbound_fire(w.m, ship, "enemy", dt), 1.0, 1e-9);
    // The same frame again: the budget is spent, not renewed.
    EXPECT_NEAR(air_defense::inbound_fire(w.m, ship, "enemy", dt), 0.0, 1e-12);
    ++frame;
    EXPECT_NEAR(air_defense::inbound_fire(w.m, ship, "enemy", dt), 1.0, 1e-9);
    // A frame in which the air step ran shares that step's budget.
    ++frame;
    w.m.air.tick_frame = frame;
    tower.set("aa_budget", 0.4);
    EXPECT_NEAR(air_defense::inbound_fire(w.m, ship, "enemy", dt), 0.4, 1e-9);
}

}  // namespace
}  // namespace vortana
