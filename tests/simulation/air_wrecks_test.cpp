/*
 * These tests follow an aircraft from its fall to the payment for its goods, and then the choice
 * of targets in combat. Resolving a wreck takes the crew off the ship row, puts survivors into the
 * lists of the world it fell on and leaves the goods as receipts; collecting pays the receipts out
 * and empties them. The ship row carries the mark of being settled, so a second call on it changes
 * nothing. Worlds come from the shared fixture, whose returned rows stay live in the model.
 */
#include "simulation/air_wrecks.hpp"

#include <gtest/gtest.h>

#include "air_war_fixture.hpp"
#include "core/json.hpp"
#include "simulation/combat_policy.hpp"

namespace vortana {
namespace {

using test::AirWorld;

TEST(AirWrecks, HeightTakesTheFirstKeyPresentAndNeverGoesBelowTheGround) {
    struct Case {
        Dict row;
        double metres;
    };
    // Presence decides, not value: in the first row height_m is 0.0 and still wins over a height
    // of 60. Lift is used when both heights are missing, and a negative height reads as 0.
    const Case cases[] = {
        {Dict{{"height_m", 0.0}, {"height", 60.0}}, 0.0},
        {Dict{{"height", 60.0}, {"lift", 1.0}}, 60.0},
        {Dict{{"lift", 0.5}}, 90.0},
        {Dict{{"height", -5.0}}, 0.0},
        {Dict{}, 0.0},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(air_wrecks::height_m(k.row), k.metres) << to_json(k.row);
}

TEST(AirWrecks, EnemyCrewSurvivesBelowOneHundredMetresSpreadBelowTheCrash) {
    struct Case {
        const char* role;
        double height;
        bool lives;
    };
    // The limit is strict: 99.9 m is survived and 100.0 m is not. Robots live through any height
    // tried here.
    const Case cases[] = {{"soldier", 99.9, true},
                          {"soldier", 100.0, false},
                          {"robot", 300.0, true},
                          {"pilot", 100.0, false}};
    for (const Case& k : cases) {
        // A new world for each case keeps the survivor at index 0 of the attackers.
        AirWorld w;
        const Dict member{{"role", k.role}, {"hp", 60.0}};
        EXPECT_EQ(air_wrecks::enemy_survivor(w.m, member, {40.0, 40.0}, k.height, 2), k.lives)
            << k.role << " " << k.height;
        if (k.lives) {
            // A survivor keeps half the hit points: 60 becomes 30 here, and the transport's pilot
            // goes from 100 to 50 below.
            EXPECT_DOUBLE_EQ(get_float(w.m.attackers.at(0).as_dict(), "hp", 0.0), 30.0);
        }
    }

    // A transport at 40 m over a world with four attackers already: survivors take the
    // places (1, 3), (2, 3) and (0, 4) from the crash cell.
    AirWorld w;
    for (int i = 0; i < 4; ++i)
        w.enemy({100.0, 100.0 + i});
    Dict cargo = w.aircraft({40.6, 40.2}, "cargo", "landing", 0.0);
    // Replaces the fixture's 140 m, from which neither the pilot nor the soldiers would survive.
    cargo.set("height_m", 40.0);
    cargo.set("crew",
              Array{Dict{{"role", "pilot"}, {"hp", 100.0}}, Dict{{"role", "soldier"}, {"hp", 60.0}},
                    Dict{{"role", "soldier"}, {"hp", 60.0}}});
    ASSERT_TRUE(w.m.wrecks.resolve_enemy(w.m, cargo));
    ASSERT_EQ(w.m.attackers.size(), 7U);
    // The fractions of (40.6, 40.2) are dropped, not rounded, so the crash cell is (40, 40), and
    // adding (1, 3) gives (41, 43).
    const Cell places[] = {{41, 43}, {42, 43}, {40, 44}};
    for (int i = 0; i < 3; ++i) {
        // The first four attackers are the ones placed before the crash, so survivors start at
        // index 4, in crew order.
        const Dict a = w.m.attackers.at(4 + i).as_dict();
        EXPECT_TRUE(cell_of(a) == places[i]) << i;
        EXPECT_TRUE(get_bool(a, "crash_survivor", false));
        EXPECT_EQ(get_int(a, "owner_id", -1), 3);
    }
    // The pilot comes down as a civilian, while the soldier behind him in the list is armed.
    EXPECT_TRUE(get_bool(w.m.attackers.at(4).as_dict(), "civilian", false));
    EXPECT_EQ(get_string(w.m.attackers.at(5).as_dict(), "weapon", ""), "laser");
    EXPECT_DOUBLE_EQ(get_float(w.m.attackers.at(4).as_dict(), "hp", 0.0), 50.0);
    // The same transport again: the call reports false and the count stays at 4 + 3.
    EXPECT_FALSE(w.m.wrecks.resolve_enemy(w.m, cargo));
    EXPECT_EQ(w.m.attackers.size(), 7U);
}

TEST(AirWrecks, ACrashAcrossWorldsRecreatesTheRobotAndLosesTheSoldier) {
    AirWorld from, onto;
    // A starting number far from the ids in `from` shows which world numbers the survivor: it must
    // get 5000, not keep its old id.
    onto.m.next_id = 5000;
    Dict robot = from.m.add_person("robot", {10.0, 10.0});
    Dict soldier = from.m.add_person("soldier", {11.0, 10.0});
    robot.set("gender", "f");
    const std::int64_t robot_id = get_int(robot, "id", -1);
    // The robot is listed both as pilot and as passenger and must still come out as one survivor.
    // At 200 m the soldier is lost.
    Dict ship{{"x", 30.0},
              {"y", 30.0},
              {"height_m", 200.0},
              {"pilot", robot_id},
              {"passengers", Array{get_int(soldier, "id", -1), robot_id}},
              {"cargo", Dict{{"gold", 3.0}}}};
    ASSERT_TRUE(onto.m.wrecks.resolve_friendly(onto.m, from.m, ship, "enemy", 1));
    // Both leave their old world, the one who died as well as the one recreated elsewhere.
    EXPECT_TRUE(from.m.people.empty());
    ASSERT_EQ(onto.m.people.size(), 1U);
    const Dict survivor = onto.m.people.at(0).as_dict();
    EXPECT_EQ(get_string(survivor, "role", ""), "robot");
    EXPECT_EQ(get_int(survivor, "id", -1), 5000);
    EXPECT_DOUBLE_EQ(get_float(survivor, "hp", 0.0), 100.0);
    EXPECT_EQ(get_string(survivor, "gender", ""), "f");
    EXPECT_TRUE(get_bool(survivor, "crash_survivor", false));
    EXPECT_EQ(get_int(survivor, "crash_crew_revision", 0), 1);
    EXPECT_TRUE(cell_of(survivor) == (Cell{30, 32}));
    EXPECT_EQ(get_int(ship, "pilot", 0), -1);
    EXPECT_TRUE(get_array(ship, "passengers").empty());
    // The cargo is credited to the team passed in the call, here "enemy", although the ship's crew
    // came from `from`.
    ASSERT_EQ(onto.m.wrecks.receipts.size(), 1U);
    EXPECT_EQ(get_string(onto.m.wrecks.receipts.at(0).as_dict(), "team", ""), "enemy");

    // The team and origin are left to their defaults, yet the ship is already settled: no second
    // robot and no second receipt.
    EXPECT_FALSE(onto.m.wrecks.resolve_friendly(onto.m, from.m, ship));
    EXPECT_EQ(onto.m.people.size(), 1U);
    EXPECT_EQ(onto.m.wrecks.receipts.size(), 1U);
}

TEST(AirWrecks, CollectPaysThePlayerAndThePlanetsAndDropsAnUnknownOrigin) {
    AirWorld w;
    // Only iron has a positive amount, which is enough for a receipt. The hold is emptied
    // completely, zero and negative entries included.
    Dict ship{{"hold", Dict{{"iron", 5.0}, {"fuel", 0.0}, {"food", -2.0}}}};
    w.m.wrecks.loot(ship, "player", -1);
    Dict empty_ship{{"cargo", Dict{{"water", 0.0}}}};
    w.m.wrecks.loot(empty_ship, "enemy", 1);  // nothing carried: no receipt
    ASSERT_EQ(w.m.wrecks.receipts.size(), 1U);
    EXPECT_TRUE(get_dict(ship, "hold").empty());
    // The origin of an enemy receipt is an index into the planets. With two planets, 4 and -1
    // match none and their gold is dropped, while 1 and 0 are paid.
    w.m.wrecks.receipts.push_back(
        Dict{{"team", "enemy"}, {"origin", 1}, {"goods", Dict{{"gold", 2.0}}}});
    w.m.wrecks.receipts.push_back(
        Dict{{"team", "enemy"}, {"origin", 4}, {"goods", Dict{{"gold", 9.0}}}});
    w.m.wrecks.receipts.push_back(
        Dict{{"team", "enemy"}, {"origin", -1}, {"goods", Dict{{"gold", 9.0}}}});
    w.m.wrecks.receipts.push_back(
        Dict{{"team", "enemy"}, {"origin", 0}, {"goods", Dict{{"stone", 1.5}}}});

    Dict stock{{"iron", 1.0}};
    // Planet 0 has no stock at all, so paying it 1.5 stone has to create one.
    Array planets{Dict{}, Dict{{"stock", Dict{{"gold", 1.0}}}}};
    w.m.wrecks.collect(stock, planets);
    // The player's receipt also carries origin -1, but its team decides: 1 + 5 iron reach the
    // stock.
    EXPECT_DOUBLE_EQ(get_float(stock, "iron", 0.0), 6.0);
    EXPECT_DOUBLE_EQ(get_float(get_dict(planets.at(1).as_dict(), "stock"), "gold", 0.0), 3.0);
    EXPECT_DOUBLE_EQ(get_float(get_dict(planets.at(0).as_dict(), "stock"), "stone", 0.0), 1.5);
    EXPECT_FALSE(has(stock, "gold"));
    // Receipts that could not be paid are removed too, so nothing is left for a later collection.
    EXPECT_TRUE(w.m.wrecks.receipts.empty());
}

TEST(AirWrecks, ReceiptOriginsReadBackAsWholeNumbers) {
    AirWorld w;
    // The origin goes in as the floating number 2.0; after the restore it must be an integer,
    // since it serves as an index.
    w.m.wrecks.receipts.push_back(
        Dict{{"team", "enemy"}, {"origin", 2.0}, {"goods", Dict{{"iron", 1.0}}}});
    const Dict saved = w.m.data();
    const JsonResult parsed = parse_json(to_json(saved));
    ASSERT_TRUE(parsed.ok());
    colony_model back(test::test_clock());
    ASSERT_TRUE(back.restore(parsed.value));
    ASSERT_EQ(back.wrecks.receipts.size(), 1U);
    EXPECT_TRUE(back.wrecks.receipts.at(0).as_dict().get("origin").is_int());
    // Saved again, the text no longer changes.
    const std::string once = to_json(back.data());
    colony_model again(test::test_clock());
    ASSERT_TRUE(again.restore(parse_json(once).value));
    EXPECT_EQ(to_json(again.data()), once);
}

TEST(CombatPolicy, ThreatsArmedShipsAndTheNearestLowAircraft) {
    struct Case {
        Dict row;
        bool infantry, armed;
    };
    // The two answers differ for the armed civilian: the laser makes the row armed, but a civilian
    // is no infantry threat. A robot counts without any weapon, 0 hit points cancel everything,
    // and a scout marked `armed` false or a warship without a pilot is not armed.
    const Case cases[] = {
        {Dict{{"hp", 5.0}, {"kind", "native"}, {"weapon", "sling"}}, true, true},
        {Dict{{"hp", 5.0}, {"role", "robot"}}, true, true},
        {Dict{{"hp", 5.0}, {"weapon", "laser"}, {"civilian", true}}, false, true},
        {Dict{{"hp", 0.0}, {"role", "soldier"}}, false, false},
        {Dict{{"hp", 5.0}, {"type", "shuttle"}}, false, false},
        {Dict{{"hp", 5.0}, {"type", "warship"}, {"pilot", -1}}, false, false},
        {Dict{{"hp", 5.0}, {"type", "scout"}, {"armed", false}}, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(combat_policy::infantry_threat(k.row), k.infantry) << to_json(k.row);
        EXPECT_EQ(combat_policy::armed_ship(k.row), k.armed) << to_json(k.row);
    }

    AirWorld w;
    Dict high = w.aircraft({42.0, 40.0}, "scout", "escort");
    high.set("height_m", 160.0);
    Dict low = w.aircraft({44.0, 40.0}, "cargo", "landing");
    low.set("height_m", 120.0);
    Dict same = w.aircraft({36.0, 40.0}, "cargo", "landing");
    same.set("height_m", 120.0);
    // The scout is nearest at 2 cells but flies at 160 m, above the limit of 150. The two cargo
    // aircraft are both 4 cells away, and the one added first wins. Without the limit the scout is
    // chosen.
    EXPECT_TRUE(combat_policy::nearby_air(w.m, {40.0, 40.0}, 7.0, 150.0).same(low));
    EXPECT_TRUE(combat_policy::nearby_air(w.m, {40.0, 40.0}, 7.0).same(high));
    // The radius is exclusive: an aircraft exactly 4 cells away is outside a radius of 4.
    EXPECT_TRUE(combat_policy::nearby_air(w.m, {40.0, 40.0}, 4.0, 150.0).empty());
}

TEST(CombatPolicy, ShipThreatPrefersTheGroundOnTiesAndOnlyAircraftThatShotAtThisShip) {
    AirWorld w;
    // Raider and enemy tower are both 5 cells from (40, 40), one on each side, so distance cannot
    // decide between them.
    const Dict raider = w.enemy({45.0, 40.0});
    w.tower({35, 40}, "enemy");
    Dict threat = combat_policy::ship_threat(w.m, {40.0, 40.0}, 12.0, 1);
    EXPECT_EQ(get_string(threat, "kind", ""), "ground");
    EXPECT_TRUE(get_dict(threat, "target").same(raider));

    AirWorld sky;
    Dict scout = sky.aircraft({43.0, 40.0}, "scout", "escort");
    // The scout is 3 cells away, well in range, but its shot was at ship 2: for ship 1 there is no
    // threat, for ship 2 there is one.
    scout.set("aggression_left", 1.0);
    scout.set("fired_at_ship", 2);
    scout.set("fired_at_team", sky.m.faction_id);
    EXPECT_TRUE(combat_policy::ship_threat(sky.m, {40.0, 40.0}, 12.0, 1).empty());
    EXPECT_EQ(get_string(combat_policy::ship_threat(sky.m, {40.0, 40.0}, 12.0, 2), "kind", ""),
              "air");
    // fired_at_ship still names ship 2; the spent aggression time alone ends the threat.
    scout.set("aggression_left", 0.0);
    EXPECT_TRUE(combat_policy::ship_threat(sky.m, {40.0, 40.0}, 12.0, 2).empty());
}

}  // namespace
}  // namespace vortana
