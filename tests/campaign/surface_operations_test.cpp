/*
 * Exercises the campaign's surface actions: refuelling, founding a colony, unloading one ship or a
 * fleet, and raiding a village for loot. A test builds a world through SurfaceShips, edits
 * campaign fields or the entries behind a Dict, runs an action, then checks the return value, the
 * stocks and the colony's note. The active ship's fuel and hold are kept in the campaign
 * (ship_fuel, cargo), so some tests also check that the ship's own row follows. The raid is spread
 * over time and needs its steps in order: start_loot, the pilot's arrival, then tick_loot.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign/ship_action_state.hpp"
#include "surface_ships.hpp"

namespace vortana {
namespace {

using test::SurfaceShips;

// ---------------------------------------------------------------------------------------------
// Refuelling

TEST(Refuel, MovesWhatTheColonyHasUpToAFullTank) {
    SurfaceShips h;
    // The tank holds 10, so from a stock of 3 only 2 units fit on top of the 8 aboard, and 1 stays
    // in the colony.
    h.c.fuel = 3.0;
    h.c.ship_fuel = 8.0;
    ASSERT_TRUE(h.c.refuel());
    EXPECT_DOUBLE_EQ(h.c.ship_fuel, 10.0);
    EXPECT_DOUBLE_EQ(h.c.fuel, 1.0);
    // The ship's row must show the new level as well as the campaign's ship_fuel, or the two would
    // disagree about the same tank.
    EXPECT_DOUBLE_EQ(get_float(h.ship(1), "fuel", 0.0), 10.0);
    EXPECT_EQ(h.m().note, "Yakıt ikmali tamamlandı: +2.0 • Gemi 10.0 / 10 • Koloni stoğu 1.0");

    // Now the stock is the limit: the tank has room for 6, but the colony has 1 unit left, so 4
    // becomes 5 and the stock ends at 0.
    h.c.ship_fuel = 4.0;
    ASSERT_TRUE(h.c.refuel());
    EXPECT_DOUBLE_EQ(h.c.ship_fuel, 5.0);
    EXPECT_DOUBLE_EQ(h.c.fuel, 0.0);
}

TEST(Refuel, RefusalsLeaveTheirReasonAndTheFuelAsItWas) {
    // make spoils one condition on a fresh campaign, and note is the exact refusal text expected
    // for it.
    struct Case {
        std::function<void(SurfaceShips&)> make;
        std::string note;
    };
    // Ship 42 does not exist, and a pad at progress 0.5 is not finished, so it does not count as
    // usable. A full tank and an empty stock are refusals with their own text, not successes that
    // move nothing.
    const std::vector<Case> cases = {
        {[](SurfaceShips& h) { h.c.mission_active = true; },
         "Yakıt ikmali için geminin yüzeydeki üssünde olması gerekiyor."},
        {[](SurfaceShips& h) { h.c.in_transit = true; },
         "Yakıt ikmali için geminin yüzeydeki üssünde olması gerekiyor."},
        {[](SurfaceShips& h) { h.c.active_ship_id = 42; },
         "İkmal yapılacak gemi yok. Önce yüzeydeki bir gemiyi seçin."},
        {[](SurfaceShips& h) { h.pad_of(h.ship(1)).set("progress", 0.5); },
         "Kullanılabilir bir kalkış iniş platformu gerekiyor."},
        {[](SurfaceShips& h) { h.c.ship_fuel = 10.0; }, "Seçili geminin yakıt deposu zaten dolu."},
        {[](SurfaceShips& h) { h.c.fuel = 0.0; },
         "Koloninin yakıt stoğu boş. Yakıt taşıyın veya Yakıt İstasyonunda üretin."},
    };
    for (const Case& k : cases) {
        SurfaceShips h;
        k.make(h);
        // Read after make has run, because two rows change these very values and the refusal must
        // keep the changed ones.
        const double fuel = h.c.fuel, aboard = h.c.ship_fuel;
        EXPECT_FALSE(h.c.refuel()) << k.note;
        EXPECT_EQ(h.m().note, k.note);
        EXPECT_DOUBLE_EQ(h.c.fuel, fuel);
        EXPECT_DOUBLE_EQ(h.c.ship_fuel, aboard);
    }
}

// ---------------------------------------------------------------------------------------------
// Founding a colony

TEST(FoundColonyPeople, TheFoundingCountsThePeopleTheRulesCount) {
    SurfaceShips h;
    h.on_sector_world();
    const Dict ship = h.add_crewed(7, "cargo");
    h.c.iron = h.c.stone = h.c.water = h.c.oxygen = 100.0;
    colony_model& m = h.m();
    // These three must not count as the needed worker: one has no hit points left, one is away
    // looting, and an elite has the wrong role. The pilot from add_crewed does not count either.
    Dict lost = h.person(h.add("worker"));
    lost.set("hp", 0.0);
    Dict away = h.person(h.add("worker"));
    away.set("looting", true);
    h.add("elite");
    // The reason shown for the action and the action itself are checked side by side, so that they
    // cannot come to disagree about who counts.
    EXPECT_NE(ship_action_state::reason("found_colony", h.c, ship), "");
    EXPECT_FALSE(h.c.worlds->found_colony(h.c));
    EXPECT_EQ(m.note, "Koloni kurmak için yüzeyde bir işçi gerekiyor.");

    const std::int64_t worker = h.add("worker");
    EXPECT_EQ(ship_action_state::reason("found_colony", h.c, ship), "");
    ASSERT_TRUE(h.c.worlds->found_colony(h.c));
    const Dict site = m.building_at({8, 8});
    // The defaults differ (-1 and -2) so that a missing target and a missing id cannot pass as
    // equal. The new worker is sent to the building site, while the dead one keeps no target.
    EXPECT_EQ(get_int(m.get_person(worker), "target", -1), get_int(site, "id", -2));
    EXPECT_EQ(get_int(lost, "target", -1), -1);

    // A press that arrives after the centre stands does nothing and says nothing.
    m.note = "kept";
    // The copy of the Dict shares its entries with the building, so setting progress here finishes
    // the real centre although site is const.
    Dict(site).set("progress", 1.0);
    const std::size_t buildings = m.buildings.size();
    EXPECT_FALSE(h.c.worlds->found_colony(h.c));
    EXPECT_EQ(m.note, "kept");
    EXPECT_EQ(m.buildings.size(), buildings);
}

TEST(FoundColonyPeople, TheHomeWorldRefusesSilently) {
    SurfaceShips h;
    // A marker text: if it is still there afterwards, the refusal wrote no note.
    h.m().note = "kept";
    const double iron = h.c.iron;
    EXPECT_FALSE(h.c.worlds->found_colony(h.c));
    EXPECT_EQ(h.m().note, "kept");
    EXPECT_DOUBLE_EQ(h.c.iron, iron);
}

// ---------------------------------------------------------------------------------------------
// Unloading

TEST(Unload, EmptiesTheHoldAndPaysOutSalvageAndVictories) {
    SurfaceShips h;
    // Wood has no stock check below, but it must leave the hold too, since the cargo is expected
    // to end up empty.
    h.c.cargo = Dict{{"iron", 10.0}, {"food", 2.5}, {"wood", 3.0}};
    h.c.held_salvage = 2;
    h.c.held_victories = 1;
    const double iron = h.c.iron, stone = h.c.stone, uranium = h.c.uranium, food = h.c.food;
    const std::int64_t victories = h.c.victories;
    ASSERT_TRUE(h.c.worlds->unload(h.c, false));
    // Of the 98 extra iron, 90 come from the victory, the same amount the fleet test sees for one
    // victory, and the other 8 from the two pieces of salvage.
    EXPECT_DOUBLE_EQ(h.c.iron, iron + 10.0 + 98.0);
    EXPECT_DOUBLE_EQ(h.c.stone, stone + 37.0);
    EXPECT_DOUBLE_EQ(h.c.uranium, uranium + 13.0);
    EXPECT_DOUBLE_EQ(h.c.food, food + 2.5);
    EXPECT_EQ(h.c.victories, victories + 1);
    EXPECT_EQ(h.c.held_salvage, 0);
    EXPECT_EQ(h.c.held_victories, 0);
    EXPECT_TRUE(h.c.cargo.empty());
    // The saved row must be emptied along with the campaign's fields, otherwise the same goods
    // could be paid out again when the ship is next read from it.
    const Dict row = h.ship(1);
    EXPECT_TRUE(get_dict(row, "hold").empty());
    EXPECT_EQ(get_int(row, "salvage", -1), 0);

    // A ship on a mission cannot unload, and its cargo stays as it was.
    h.c.mission_active = true;
    h.c.cargo = Dict{{"iron", 1.0}};
    EXPECT_FALSE(h.c.worlds->unload(h.c));
    EXPECT_EQ(h.c.cargo, (Dict{{"iron", 1.0}}));
}

TEST(UnloadFleet, EachShipOnceThenThePlayersShipAgain) {
    SurfaceShips h;
    h.c.cargo = Dict{{"stone", 4.0}};
    h.add_ship(5, "cargo", Dict{{"iron", 20.0}, {"water", 6.0}});
    Dict six = h.add_ship(6, "scout", Dict{{"gold", 4.0}});
    // Ship 6 is not the active one, so its victory is set on its row and not in held_victories.
    six.set("victories", 1);
    const double iron = h.c.iron, gold = h.c.gold;
    // Ship 5 is listed twice but counts once: the note says 2 ships and 20 + 6 + 4 = 30 units. The
    // 4 stone in ship 1 are not part of it, because ship 1 was not selected.
    ASSERT_TRUE(h.c.worlds->unload_fleet(h.c, {5, 6, 5}));
    EXPECT_EQ(h.m().note, "2 gemiden 30.0 birim malzeme bu koloninin ortak envanterine indirildi.");
    // The victory in ship 6 adds 90 iron to the stock, but the note's 30.0 counts the holds alone.
    EXPECT_DOUBLE_EQ(h.c.iron, iron + 20.0 + 90.0);
    EXPECT_DOUBLE_EQ(h.c.gold, gold + 4.0);
    EXPECT_TRUE(get_dict(h.ship(5), "hold").empty());
    EXPECT_TRUE(get_dict(h.ship(6), "hold").empty());
    EXPECT_EQ(get_int(h.ship(6), "victories", -1), 0);
    // The player's own ship is in hand again with its hold untouched.
    EXPECT_EQ(h.c.active_ship_id, 1);
    EXPECT_EQ(h.c.cargo, (Dict{{"stone", 4.0}}));
}

TEST(UnloadFleet, RefusedBeforeAnythingMoves) {
    struct Case {
        std::function<void(SurfaceShips&)> make;
        std::vector<std::int64_t> ids;
        std::string note;
    };
    // One unknown id refuses the whole selection, even though ship 5 could unload. The remaining
    // rows refuse without a word. The raid and the sortie belong to ship 1, yet they block the
    // unloading of ship 5 too.
    const std::vector<Case> cases = {
        {[](SurfaceShips&) {}, {5, 42}, "Yük indirmek için bu gezegendeki gemileri seçin."},
        {[](SurfaceShips&) {}, {}, "before"},
        {[](SurfaceShips& h) {
             h.c.worlds->loot_task = Dict{{"ship_id", 1}};
         },
         {5},
         "before"},
        {[](SurfaceShips& h) {
             h.m().natives.sortie = Dict{{"ship", 1}};
         },
         {5},
         "before"},
        {[](SurfaceShips& h) { h.c.in_transit = true; }, {5}, "before"},
    };
    for (const Case& k : cases) {
        SurfaceShips h;
        h.add_ship(5, "cargo", Dict{{"iron", 20.0}});
        k.make(h);
        // Set after make and just before the call, so a surviving "before" proves that
        // unload_fleet itself stayed silent.
        h.m().note = "before";
        const double iron = h.c.iron;
        EXPECT_FALSE(h.c.worlds->unload_fleet(h.c, k.ids));
        EXPECT_EQ(h.m().note, k.note);
        EXPECT_DOUBLE_EQ(h.c.iron, iron);
        EXPECT_EQ(get_dict(h.ship(5), "hold"), (Dict{{"iron", 20.0}}));
        EXPECT_EQ(h.c.active_ship_id, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// The loot raid

// Sector world 1 with a crewed cargo ship 7 that carries 10 units, so 150 are free, beside
// village 1 (population 8: water 48, oxygen 48, stone 80, food 80).
struct Raid : SurfaceShips {
    static constexpr std::int64_t VILLAGE = 1;
    std::int64_t pilot = -1;
    // The view has to move first, because add_crewed puts the ship and its pilot into the world
    // that is current at that moment.
    Raid() {
        on_sector_world();
        const Dict s = add_crewed(7, "cargo", Dict{{"iron", 10.0}});
        pilot = get_int(s, "pilot", -1);
    }
    // Looked up on each call; the Dict shares its entries with the stored village, so a test can
    // change the village through it.
    Dict village() { return m().natives.get_village(VILLAGE); }
    // A missing kind of loot gives -1, which keeps it apart from one that has been emptied to 0.
    double stored(std::string_view key) {
        return get_float(get_dict(village(), "loot"), Key::runtime(key), -1.0);
    }
};

TEST(LootRaid, ThePilotWalksOutCollectsInOrderAndComesBack) {
    Raid r;
    ASSERT_EQ(r.stored("stone"), 80.0);
    ASSERT_TRUE(r.c.worlds->start_loot(r.c, Raid::VILLAGE)) << r.m().note;
    EXPECT_EQ(r.m().note, "Pilot ganimet için köye gidiyor; toplama 8 saniye sürer.");
    const Dict p = r.person(r.pilot);
    // The pilot must leave the ship and take the raid job at once, while the task records which
    // world and ship the loot belongs to.
    EXPECT_FALSE(get_bool(p, "aboard", true));
    EXPECT_TRUE(get_bool(p, "looting", false));
    EXPECT_EQ(get_string(p, "job", ""), "raid");
    EXPECT_EQ(r.c.worlds->loot_task, (Dict{{"village", Raid::VILLAGE},
                                           {"pilot", r.pilot},
                                           {"remaining", 8.0},
                                           {"world", 1},
                                           {"ship_id", 7}}));
    EXPECT_EQ(get_string(r.village(), "status", ""), "hostile");
    int defenders = 0;
    for (const Value& v : r.m().attackers)
        defenders += get_bool(v.as_dict(), "defending", false) ? 1 : 0;
    EXPECT_EQ(defenders, 3);
    EXPECT_FALSE(r.c.worlds->start_loot(r.c, 2));  // one raid at a time

    // Nothing is collected on the way.
    r.c.worlds->tick_loot(r.c, 5.0);
    EXPECT_DOUBLE_EQ(get_float(r.c.worlds->loot_task, "remaining", 0.0), 8.0);
    r.arrive();
    r.c.worlds->tick_loot(r.c, 3.0);
    EXPECT_DOUBLE_EQ(get_float(r.c.worlds->loot_task, "remaining", 0.0), 5.0);

    // Paused while another world is watched.
    ASSERT_TRUE(r.c.worlds->switch_view(r.c, -1));
    r.c.worlds->tick_loot(r.c, 10.0);
    ASSERT_TRUE(r.c.worlds->switch_view(r.c, 1));
    EXPECT_DOUBLE_EQ(get_float(r.c.worlds->loot_task, "remaining", 0.0), 5.0);
    // Coming back to the world also brings back the raiding ship as the active one, which the loot
    // needs as its destination.
    EXPECT_EQ(r.c.active_ship_id, 7);

    // The last 5 seconds finish the task. With 150 units free, water and oxygen take 48 each,
    // stone fills the remaining 54 of its 80, and food is not reached.
    r.c.worlds->tick_loot(r.c, 5.0);
    EXPECT_TRUE(r.c.worlds->loot_task.empty());
    EXPECT_EQ(r.c.cargo,
              (Dict{{"iron", 10.0}, {"water", 48.0}, {"oxygen", 48.0}, {"stone", 54.0}}));
    EXPECT_EQ(get_dict(r.ship(7), "hold"), r.c.cargo);
    EXPECT_DOUBLE_EQ(r.stored("water"), 0.0);
    EXPECT_DOUBLE_EQ(r.stored("stone"), 26.0);
    EXPECT_DOUBLE_EQ(r.stored("food"), 80.0);
    EXPECT_EQ(r.m().note, "150 birim ganimet gemiye yüklendi. Koloniye getirip indirin.");
    // The loot is already aboard while the pilot still has a path to walk, so the way back does
    // not delay the cargo.
    EXPECT_FALSE(get_bool(p, "looting", true));
    EXPECT_EQ(get_string(p, "job", ""), "pilot");
    EXPECT_FALSE(get_array(p, "path").empty());
}

TEST(LootRaid, RefusalsAndALostPilot) {
    {
        // The home world is in view here, and a raid cannot start from it.
        SurfaceShips home;
        EXPECT_FALSE(home.c.worlds->start_loot(home.c, 1));
    }
    {
        Raid r;
        // A village that has joined cannot be raided, nor can one whose id is unknown.
        r.village().set("status", "joined");
        EXPECT_FALSE(r.c.worlds->start_loot(r.c, Raid::VILLAGE));
        EXPECT_FALSE(r.c.worlds->start_loot(r.c, 99));
    }
    {
        Raid r;
        // 160 units fill a cargo ship's hold, so there would be no room for any loot.
        r.c.cargo = Dict{{"iron", 160.0}};
        EXPECT_FALSE(r.c.worlds->start_loot(r.c, Raid::VILLAGE));
        EXPECT_EQ(r.m().note, "Geminin ganimet bölmesi dolu.");
    }
    {
        // Its pilot is flying the ship.
        Raid r;
        r.m().air.missions.push_back(Dict{{"ship", 7}});
        EXPECT_FALSE(r.c.worlds->start_loot(r.c, Raid::VILLAGE));
        EXPECT_EQ(r.m().note, "Bu işlem için gemi yüzeydeki platformuna inmeli.");
        EXPECT_TRUE(get_bool(r.person(r.pilot), "aboard", false));
    }
    {
        Raid r;
        // With the assignment gone, the ship has no pilot to send. The village must still be
        // neutral afterwards, so the pilot is checked before the raid turns it hostile.
        r.person(r.pilot).set("assigned_ship", -1);
        EXPECT_FALSE(r.c.worlds->start_loot(r.c, Raid::VILLAGE));
        EXPECT_EQ(r.m().note, "Ganimet için yüzeyde pilot gerekir.");
        EXPECT_EQ(get_string(r.village(), "status", ""), "neutral");
        EXPECT_TRUE(r.c.worlds->loot_task.empty());
    }
    {
        Raid r;
        ASSERT_TRUE(r.c.worlds->start_loot(r.c, Raid::VILLAGE));
        const std::int64_t lost = r.pilot;
        // Removes the pilot from the colony in the middle of the raid; the next tick has to
        // notice, end the task and say why.
        std::erase_if(r.m().people.items(),
                      [lost](const Value& v) { return get_int(v.as_dict(), "id", -1) == lost; });
        r.c.worlds->tick_loot(r.c, 1.0);
        EXPECT_TRUE(r.c.worlds->loot_task.empty());
        EXPECT_EQ(r.m().note, "Ganimet görevi başarısız: pilot kaybedildi.");
    }
}

TEST(LootRaid, AScoutTakesOnlyWhatItsHoldHolds) {
    Raid r;
    // add_crewed makes scout 8 the active ship, so the raid loads that one and not ship 7. Its
    // hold takes 20 units, all used by water, the first in order: 48 - 20 = 28 stay in the
    // village.
    r.add_crewed(8, "scout");
    ASSERT_TRUE(r.c.worlds->start_loot(r.c, Raid::VILLAGE));
    r.arrive();
    r.c.worlds->tick_loot(r.c, 8.0);
    EXPECT_EQ(r.c.cargo, (Dict{{"water", 20.0}}));
    EXPECT_DOUBLE_EQ(r.stored("water"), 28.0);
}

}  // namespace
}  // namespace vortana
