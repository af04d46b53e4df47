/*
 * Drives the shooting between ships, enemy aircraft, ground troops and villages by setting up a
 * small AirWorld, calling a firing function with a fixed time step and reading hit points, clocks
 * and beams back from the rows. The Dict handles the tests hold share their data with the world's
 * rows, so a value set through a handle steers the next call, and damage can still be read after a
 * row has left its list. Mission shots, ground fire, counterfire and landing ships each have their
 * own entry point. The tower test needs the defense tick to run before the air tick, since the
 * first renews the budget the second spends.
 */
#include "simulation/air_fire.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "air_war_fixture.hpp"
#include "simulation/air_defense.hpp"
#include "simulation/row_marks.hpp"

namespace vortana {
namespace {

using test::AirWorld;

// Looks only at the beams in m.air; tower beams are kept in m.defense and are not counted here.
// Beams from earlier calls in a test stay in the list, so the tests read the total as the number
// of shots so far.
std::size_t beams_of(const colony_model& m, std::string_view team) {
    std::size_t n = 0;
    for (const Value& v : m.air.beams) {
        if (get_string_view(v.as_dict(), "team", "") == team) ++n;
    }
    return n;
}

// Against ground targets the damage depends on the ship type (18 or 28), while against aircraft a
// scout hits with the warship's figure too. Weapon level 3 multiplies by 1.2, as in 28 * 1.2 =
// 33.6, and level 1 leaves the figure as it is.
TEST(AirFire, MissionShotsFollowTheDamageTableWithTheWeaponFactor) {
    struct Case {
        const char* type;
        std::int64_t weapon_level;
        bool airborne;
        // Hit points one shot takes, and the seconds between shots before the current step is
        // taken off.
        double damage, clock;
    };
    const Case cases[] = {
        {"scout", 1, false, 18.0, 0.65},
        {"warship", 1, false, 28.0, 0.65},
        {"warship", 3, false, 33.6, 0.65},
        {"scout", 3, true, air_support::WARSHIP_DAMAGE * 1.2, 0.3},
        {"warship", 1, true, air_support::WARSHIP_DAMAGE, 0.3},
    };
    for (const Case& k : cases) {
        AirWorld w;
        w.m.weapon_level = k.weapon_level;
        Dict ship = w.ship(1, {40, 40}, k.type);
        Dict mission = w.hover(ship, {40.0, 40.0});
        Dict target = k.airborne ? w.aircraft({45.0, 40.0}, "scout", "escort")
                                 : Dict{{"x", 42.0}, {"y", 40.0}, {"hp", 1000.0}};
        // The return value tells whether the ship was lost in the call. Neither kind of target
        // brings it down here, so it stays false.
        EXPECT_FALSE(air_fire::mission_fire(w.record, mission, target, k.airborne, 0.05));
        EXPECT_NEAR(get_float(target, "hp", 0.0), 1000.0 - k.damage, 1e-9) << k.type;
        // The call that shoots also charges its own step to the clock: 0.65 - 0.05 leaves 0.60
        // against the ground, 0.3 - 0.05 leaves 0.25 against aircraft.
        EXPECT_NEAR(get_float(mission, "fire", 0.0), k.clock - 0.05, 1e-9) << k.type;
        // The clock holds the next shot back.
        air_fire::mission_fire(w.record, mission, target, k.airborne, 0.05);
        EXPECT_NEAR(get_float(target, "hp", 0.0), 1000.0 - k.damage, 1e-9) << k.type;
        // One beam after two calls shows that the second did not shoot at all, which the hit
        // points alone would not tell apart from a shot without damage.
        EXPECT_EQ(beams_of(w.m, "player"), 1U) << k.type;
    }
}

// The return fire is scaled by the step: 0.75 hit points in 0.5 s, or 1.5 per second. From 1.0 the
// ship drops to 0.25, and the second step takes it below zero. The soldier gets 1e6 hit points so
// that the ship's own shots cannot end the exchange first.
TEST(AirFire, AnArmedGroundTargetFiresBackEveryStepUntilTheShipFalls) {
    AirWorld w;
    Dict ship = w.ship(1, {40, 40}, "scout", 1.0);
    Dict mission = w.hover(ship, {40.0, 40.0}, 65.0);
    Dict soldier = w.enemy({42.0, 40.0}, "soldier", 1e6);
    EXPECT_FALSE(air_fire::mission_fire(w.record, mission, soldier, false, 0.5));
    EXPECT_NEAR(get_float(ship, "hp", 0.0), 0.25, 1e-9);
    EXPECT_TRUE(air_fire::mission_fire(w.record, mission, soldier, false, 0.5));
    EXPECT_TRUE(w.record.ships.empty());
    // Down from 65 m the pilot lives.
    ASSERT_EQ(w.m.people.size(), 1U);
    EXPECT_DOUBLE_EQ(get_float(w.m.people.at(0).as_dict(), "hp", 0.0), 50.0);
    EXPECT_EQ(w.m.wrecks.effects.size(), 1U);
}

// The first shot must do three things at once: turn a neutral village hostile, start the assault
// and raise the defenders. At 28 a shot the village goes from 40 to 12, and the second shot stops
// at 0 instead of -16.
TEST(AirFire, AVillageUnderFireTurnsHostileRaisesDefendersOnceAndFalls) {
    AirWorld w;
    Dict village{{"id", 1},           {"x", 60.0},       {"y", 60.0},         {"status", "neutral"},
                 {"hp", 40.0},        {"population", 4}, {"defended", false}, {"assault", false},
                 {"troops", Array{}}, {"loot", Dict{}}};
    w.m.natives.villages.push_back(village);
    Dict ship = w.ship(1, {40, 40}, "warship");
    Dict mission = w.hover(ship, {58.0, 60.0});
    air_fire::mission_fire(w.record, mission, village, false, 0.05);
    EXPECT_EQ(get_string(village, "status", ""), "hostile");
    EXPECT_TRUE(get_bool(village, "assault", false));
    EXPECT_TRUE(get_bool(village, "defended", false));
    const std::size_t defenders = w.m.attackers.size();
    EXPECT_GT(defenders, 0U);
    // Clears the wait left by the first shot; without this the next call would only run the clock
    // down and the village would stay standing.
    mission.set("fire", 0.0);
    air_fire::mission_fire(w.record, mission, village, false, 0.05);
    EXPECT_DOUBLE_EQ(get_float(village, "hp", -1.0), 0.0);
    EXPECT_EQ(get_string(village, "status", ""), "conquered");
    EXPECT_LE(w.m.attackers.size(), defenders);  // no second call to arms
}

TEST(AirFire, SoldiersReachLowAircraftAfterTheirStagger) {
    AirWorld w;
    // The wait before a soldier's first shot is worked out from its id, so the id is pinned here
    // and checked below. Another id would move the shot to another step.
    w.m.next_id = 1000;
    Dict soldier = w.m.add_person("soldier", {40.0, 40.0});
    ASSERT_EQ(get_int(soldier, "id", -1), 1000);
    Dict cargo = w.aircraft({46.0, 40.0}, "cargo", "landing");
    cargo.set("height_m", 151.0);
    air_fire::ground_fire(w.m, 0.05);
    EXPECT_EQ(beams_of(w.m, "player"), 0U);  // out of reach above 150 m
    // A target out of reach must not start the clock. If it did, the count of eleven steps below
    // would already be one step ahead.
    EXPECT_FALSE(has(soldier, "air_fire"));

    cargo.set("height_m", 140.0);
    // ((1000 * 137) mod 571) = 531 ms: the first shot comes in the eleventh step of 50 ms.
    for (int step = 1; step <= 11; ++step) {
        // After ten steps 0.500 s of the 0.531 s have passed and 0.031 s remain; the eleventh step
        // uses them up.
        air_fire::ground_fire(w.m, 0.05);
        EXPECT_EQ(beams_of(w.m, "player"), step == 11 ? 1U : 0U) << step;
    }
    EXPECT_NEAR(get_float(cargo, "hp", 0.0), 1000.0 - 6.0, 1e-9);
    EXPECT_EQ(get_string(w.m.air.beams.at(0).as_dict(), "profile", ""), "infantry");

    // On the ground counts too.
    AirWorld ground;
    // A clock already present is taken as it is, so writing 0 skips the stagger and the robot
    // shoots in the first step. Its hit is 12, twice the soldier's 6.
    ground.m.add_person("robot", {40.0, 40.0}).set("air_fire", 0.0);
    Dict parked = ground.aircraft({45.0, 40.0}, "cargo", "parked");
    parked.set("height_m", 0.0);
    air_fire::ground_fire(ground.m, 0.05);
    EXPECT_NEAR(get_float(parked, "hp", 0.0), 1000.0 - 12.0, 1e-9);
}

TEST(AirFire, GroundOrdersAgainstAircraftHaveAHeightLimit) {
    AirWorld w;
    std::vector<std::string> replies;
    w.m.unit_reply.connect(
        [&replies](const std::string&, const std::string& event) { replies.push_back(event); });
    const std::int64_t id = get_int(w.m.add_person("soldier", {40.0, 40.0}), "id", -1);
    const std::int64_t worker = get_int(w.m.add_person("worker", {41.0, 40.0}), "id", -1);
    Dict cargo = w.aircraft({44.0, 40.0}, "cargo", "landing");
    cargo.set("height_m", 151.0);
    EXPECT_FALSE(air_fire::order_ground(w.m, {id}, get_int(cargo, "uid", -1)));
    // The refusal is compared word for word, so any change to the message shown to the player has
    // to be made here as well.
    EXPECT_EQ(w.m.note, "Hedef çok yüksekte; asker ve robotların hava hedefi sınırı 150 metre.");
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.back(), "reject");

    // The limit is inclusive: 151 m is refused and 150 m is accepted.
    cargo.set("height_m", 150.0);
    // A worker cannot take this order alone, but does not spoil it for a group: one able member is
    // enough for the call to succeed.
    EXPECT_FALSE(air_fire::order_ground(w.m, {worker}, get_int(cargo, "uid", -1)));
    EXPECT_TRUE(air_fire::order_ground(w.m, {id, worker}, get_int(cargo, "uid", -1)));
    EXPECT_EQ(get_string(w.m.get_person(id), "job", ""), "attack_air");
    EXPECT_EQ(replies.back(), "accept");
    EXPECT_FALSE(air_fire::order_ground(w.m, {id}, 999999));

    // Its aircraft gone, the soldier stands down.
    w.m.defense.transports = Array{};
    // The order stores the aircraft's uid, not the row. With the transports emptied the uid finds
    // nothing, and the soldier goes back to idle instead of waiting on it.
    air_fire::ground_fire(w.m, 0.05);
    EXPECT_EQ(get_string(w.m.get_person(id), "job", ""), "idle");
}

TEST(AirFire, AHoveringShipDefendsItselfForTwoSecondsAfterTheLastShotAtIt) {
    AirWorld w;
    Dict ship = w.ship(1, {40, 40}, "scout", 1000.0);
    w.hover(ship, {40.0, 40.0});
    Dict other = w.ship(2, {70, 70}, "scout", 1000.0);
    w.hover(other, {70.0, 70.0});
    Dict scout = w.aircraft({46.0, 40.0}, "scout", "escort");
    const double dt = 0.05;
    // One second of fire, long enough for the scout to hit and the ship to answer. The second
    // ship, far away at (70, 70), is there to show that an attack on one ship does not rouse
    // another.
    for (int i = 0; i < 20; ++i)
        air_fire::counterfire(w.record, dt);
    EXPECT_EQ(get_int(scout, "fired_at_ship", -1), 1);
    EXPECT_LT(get_float(ship, "hp", 0.0), 1000.0);
    EXPECT_DOUBLE_EQ(get_float(other, "hp", 0.0), 1000.0);
    EXPECT_LT(get_float(scout, "hp", 0.0), 1000.0);  // it fires back

    // The scout falls silent: the ship answers on for the two seconds of its aggression.
    scout.set("fire_left", 1e9);
    int last_answer = 0;
    for (int step = 1; step <= 80; ++step) {
        const std::size_t before = beams_of(w.m, "player");
        air_fire::counterfire(w.record, dt);
        if (beams_of(w.m, "player") > before) last_answer = step;
    }
    // The lower bound is loose because the two seconds count from the scout's last shot, which may
    // lie some steps before it was silenced, and because the ship's own interval decides when its
    // final answer falls. Eighty steps cover 4 s, so a ship that went on too long would break the
    // upper bound.
    EXPECT_GT(last_answer * dt, 1.4);
    EXPECT_LE(last_answer * dt, 2.0);
    // The other ship, never shot at, never fired.
    EXPECT_DOUBLE_EQ(get_float(other, "defense_left", 0.0), 0.0);
}

TEST(AirFire, TheEnemysShotsAtShipsAndTroopsFollowTheDamageTable) {
    // A cargo aircraft's light laser at a hovering ship.
    {
        AirWorld w;
        Dict ship = w.ship(1, {40, 40}, "scout", 1000.0);
        w.hover(ship, {40.0, 40.0});
        w.aircraft({46.0, 40.0}, "cargo", "landing");
        air_fire::counterfire(w.record, 0.05);
        EXPECT_NEAR(get_float(ship, "hp", 0.0), 1000.0 - air_support::CARGO_DAMAGE, 1e-9);
    }
    // A warship takes a soldier nearer than the ship instead.
    {
        AirWorld w;
        Dict ship = w.ship(1, {40, 40}, "scout", 1000.0);
        w.hover(ship, {40.0, 40.0});
        Dict soldier = w.m.add_person("soldier", {45.0, 40.0});
        const double hp = get_float(soldier, "hp", 0.0);
        // The soldier is 2 cells from the warship and the ship 7, so the nearer one is chosen.
        Dict warship = w.aircraft({47.0, 40.0}, "warship", "escort");
        air_fire::counterfire(w.record, 0.05);
        EXPECT_NEAR(get_float(soldier, "hp", 0.0), hp - air_support::WARSHIP_DAMAGE, 1e-9);
        EXPECT_DOUBLE_EQ(get_float(ship, "hp", 0.0), 1000.0);
        // Shooting at something other than a ship writes -1. The default of 0 keeps a field that
        // was not written from passing.
        EXPECT_EQ(get_int(warship, "fired_at_ship", 0), -1);
        EXPECT_DOUBLE_EQ(w.m.attack_warning, 6.0);
    }
    // An enemy robot on foot at a parked ship: 12, not scaled.
    {
        AirWorld w;
        // Level 3 would turn 12 into 14.4 if the player's weapon factor leaked into enemy fire.
        w.m.weapon_level = 3;
        Dict ship = w.ship(1, {40, 40}, "scout", 1000.0);
        Dict robot = w.enemy({42.0, 40.0}, "robot", 120.0);
        air_fire::counterfire(w.record, 0.05);
        EXPECT_NEAR(get_float(ship, "hp", 0.0), 1000.0 - 12.0, 1e-9);
        // Read straight after the shot this clock holds the full interval, unlike a mission's
        // clock, which has already lost the step.
        EXPECT_DOUBLE_EQ(get_float(robot, "air_fire_left", 0.0), 0.65);
    }
}

TEST(AirFire, LaserTroopsDownParkedShipsAndTheWalkSurvivesTheRemovals) {
    AirWorld w;
    Dict first = w.ship(1, {40, 40}, "scout", 4.0);
    Dict second = w.ship(2, {44, 40}, "cargo", 4.0);
    w.enemy({42.0, 42.0});
    w.enemy({42.0, 38.0}, "robot");
    // Taken once both ships are set up. The same size after the crashes means that no pilot is
    // lost from the list or entered twice.
    const std::size_t crew = w.m.people.size();
    // Each ship has 4 hit points, so one hit fells it and takes its row out of the list while the
    // other attacker has yet to shoot. That attacker must still find the remaining ship.
    air_fire::counterfire(w.record, 0.05);
    // Both parked ships fell in one pass over the list; their pilots came down at height 0.
    EXPECT_TRUE(w.record.ships.empty());
    EXPECT_EQ(w.m.people.size(), crew);
    for (const Value& v : w.m.people)
        EXPECT_DOUBLE_EQ(get_float(v.as_dict(), "hp", 0.0), 50.0);
    EXPECT_EQ(w.m.wrecks.effects.size(), 2U);
    EXPECT_EQ(beams_of(w.m, "enemy"), 2U);

    // Soldiers shooting down a low transport add its crew to the attackers they walk.
    AirWorld sky;
    for (int i = 0; i < 3; ++i)
        sky.m.add_person("soldier", {40.0 + i, 40.0}).set("air_fire", 0.0);
    Dict cargo = sky.aircraft({44.0, 40.0}, "cargo", "landing", 1.0);
    // Low enough for the soldiers to reach, and below the 100 m under which the whole crew
    // survives a crash.
    cargo.set("height_m", 50.0);
    air_fire::ground_fire(sky.m, 0.05);
    EXPECT_TRUE(sky.m.defense.transports.empty());
    EXPECT_EQ(sky.m.attackers.size(), 3U);
    // All three soldiers are ready to shoot, but the first hit destroys the aircraft; the other
    // two must notice that and hold their fire.
    EXPECT_EQ(beams_of(sky.m, "player"), 1U);
}

// The fire passes over rows it found with nothing to do while they stay as they were: a row
// changed since, or another row in its place, is read again.
TEST(AirFire, RowsFoundIdleAreReadAgainOnceChanged) {
    {  // Attackers unable to fire at a ship.
        AirWorld w;
        Dict ship = w.ship(1, {40, 40}, "scout", 1000.0);
        Dict civilian = w.enemy({42.0, 40.0});
        civilian.set("civilian", true);
        Dict fallen = w.enemy({42.0, 41.0}, "soldier", 0.0);
        air_fire::counterfire(w.record, 0.05);
        // The repeat matters: the first call finds both rows idle, and the second is the one that
        // can pass over them.
        air_fire::counterfire(w.record, 0.05);
        EXPECT_DOUBLE_EQ(get_float(ship, "hp", 0.0), 1000.0);

        civilian.set("civilian", false);
        air_fire::counterfire(w.record, 0.05);
        EXPECT_DOUBLE_EQ(get_float(ship, "hp", 0.0), 1000.0 - air_fire::INFANTRY_DAMAGE);

        Dict robot = w.enemy({42.0, 39.0}, "robot");
        // Puts the robot into the fallen soldier's place and drops its second entry at the end.
        // The list is again two rows long, so only the identity of the row shows that this place
        // must be read anew.
        w.m.attackers[1] = Value(robot);
        w.m.attackers.pop_back();
        air_fire::counterfire(w.record, 0.05);
        // The former civilian shot once in the call before and is still waiting on its clock. The
        // robot now adds a hit worth two of the soldier's, which makes three in all.
        EXPECT_DOUBLE_EQ(get_float(ship, "hp", 0.0), 1000.0 - 3.0 * air_fire::INFANTRY_DAMAGE);
        EXPECT_DOUBLE_EQ(get_float(robot, "air_fire_left", 0.0), air_fire::INFANTRY_INTERVAL);
        EXPECT_FALSE(has(fallen, "air_fire_left"));
    }
    {  // Troops with no aircraft to act against.
        AirWorld w;
        Dict soldier = w.m.add_person("soldier", {40.0, 40.0});
        // The caller owns the marks and hands the same object to each call; a fresh one each time
        // would leave nothing to pass over and the test would prove nothing.
        RowMarks idle;
        air_fire::ground_fire(w.m, 0.05, idle);
        air_fire::ground_fire(w.m, 0.05, idle);
        EXPECT_EQ(get_string(soldier, "job", ""), "idle");

        // Ordered at an aircraft that is gone, the troop gives the order up.
        soldier.set("job", "attack_air");
        soldier.set("air_target", 777);
        air_fire::ground_fire(w.m, 0.05, idle);
        EXPECT_EQ(get_string(soldier, "job", ""), "idle");
        EXPECT_FALSE(has(soldier, "air_target"));

        // Lets the soldier be found idle once more before its place in the list is given to
        // another row.
        air_fire::ground_fire(w.m, 0.05, idle);
        Dict other = w.m.add_person("soldier", {41.0, 40.0});
        other.set("job", "attack_air");
        other.set("air_target", 778);
        w.m.people[0] = Value(other);
        w.m.people.pop_back();
        air_fire::ground_fire(w.m, 0.05, idle);
        EXPECT_FALSE(has(other, "air_target"));
    }
}

// Every pad free, every pilot the one the ship names.
class OpenPads final : public AirFleetRules {
  public:
    bool pad_free(const WorldRecord&, std::int64_t, std::int64_t) const override { return true; }
    // Looks the pilot up by the id the ship carries, so a pilot's whereabouts or job cannot hold
    // the mission back.
    Dict pilot(const colony_model& m, const Dict& ship) const override {
        return m.get_person(get_int(ship, "pilot", -1));
    }
};

TEST(AirFire, EnemyTowersBringDownAFlyingMissionAndItsMissionEnds) {
    AirWorld w;
    w.tower({50, 40}, "enemy");
    // The tower deals 1.0 per step of 0.1 s, so 1.5 hit points outlast one budget (0.5 left) and
    // not a second.
    Dict ship = w.ship(1, {30, 40}, "scout", 1.5);
    w.hover(ship, {45.0, 40.0});
    const OpenPads pads;
    // The colony step renews the towers' budget before the missions fly.
    const auto step = [&] {
        air_defense::tick(w.m, 0.1);
        w.m.air.tick(w.record, 0.1, pads);
    };
    step();
    EXPECT_NEAR(get_float(ship, "hp", 0.0), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(w.m.attack_warning, 6.0);
    ASSERT_EQ(w.m.defense.beams.size(), 1U);
    EXPECT_EQ(get_string(w.m.defense.beams.at(0).as_dict(), "team", ""), "enemy");
    // Without a new step the spent budget keeps the towers silent.
    w.m.air.tick(w.record, 0.1, pads);
    EXPECT_NEAR(get_float(ship, "hp", 0.0), 0.5, 1e-9);
    step();
    EXPECT_TRUE(w.record.ships.empty());
    EXPECT_TRUE(w.m.air.missions.empty());
    // The handle still reads the ship's row after it has left the record.
    EXPECT_TRUE(get_bool(ship, "wreck_resolved", false));
    EXPECT_EQ(w.m.wrecks.effects.size(), 1U);
}

TEST(AirFire, LandingShipsFightAndTheClocksRunOncePerFrame) {
    AirWorld w;
    std::int64_t frame = 3;
    w.m.air.frame_number = [&frame] { return frame; };
    w.m.air.tick_frame = 3;  // the air step already ran in this frame
    Dict unit = w.enemy({41.0, 40.0});
    unit.set("air_fire_left", 0.5);
    Dict scout = w.aircraft({46.0, 40.0}, "scout", "escort");
    scout.set("fire_left", 0.2);
    // Landing ships come in a list of their own, apart from the record. The handle below is taken
    // from that list so that the results can be read from it.
    Array ships{Dict{{"id", 7},
                     {"type", "warship"},
                     {"hp", 100.0},
                     {"pilot", 4},
                     {"x", 40.0},
                     {"y", 40.0},
                     {"height_m", 120.0},
                     {"defense_left", 0.3},
                     {"weapon_multiplier", 2.0}}};
    Dict ship = ships.at(0).as_dict();
    // Since the air step has run in frame 3, the clocks of the soldier and the scout must not be
    // charged again. The ship's own defense time belongs to this call and does run, from 0.3 to
    // 0.2.
    air_fire::engage_inbound(w.record, ships, 0.1);
    EXPECT_DOUBLE_EQ(get_float(unit, "air_fire_left", 0.0), 0.5);
    EXPECT_DOUBLE_EQ(get_float(scout, "fire_left", 0.0), 0.2);
    EXPECT_NEAR(get_float(ship, "defense_left", 0.0), 0.2, 1e-12);

    // No air step has run in frame 4, so each of the three calls moves the clocks itself: the
    // soldier's goes from 0.5 to 0.2, and the scout's 0.2 is used up by the second call.
    frame = 4;
    for (int i = 0; i < 3; ++i)
        air_fire::engage_inbound(w.record, ships, 0.1);
    // The scout shot once its clock ran out; the soldier's ran to 0.2 (the ship is at 120 m).
    EXPECT_NEAR(get_float(ship, "hp", 0.0), 100.0 - air_support::WARSHIP_DAMAGE, 1e-9);
    EXPECT_EQ(get_int(ship, "killer_origin", -9), 2);
    EXPECT_EQ(get_int(scout, "fired_at_ship", -1), 7);
    // The ship answered with its multiplier.
    EXPECT_NEAR(get_float(scout, "hp", 0.0), 1000.0 - 2.0 * air_support::WARSHIP_DAMAGE, 1e-9);
    // With 0.2 s left the soldier has not shot, so the ship's loss above comes from the scout
    // alone.
    EXPECT_NEAR(get_float(unit, "air_fire_left", 0.0), 0.2, 1e-9);
}

}  // namespace
}  // namespace vortana
