/*
 * Checks how a campaign keeps several colony worlds at once: records keyed by world index, with -1
 * for home, beside live campaign fields that stand for the world in view. A commit writes the live
 * stock and parked ship into the current record, bind loads a record into the live fields, and
 * switch_view does both after asking can_switch. Between commits the live fields are ahead of the
 * record, so the tests change one side, make a call and compare the other. The later tests carry
 * the records through data, JSON and restore, including damaged or incomplete input, and step the
 * worlds out of view with tick_background.
 */
#include "campaign/colony_worlds.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "campaign/campaign.hpp"
#include "core/json.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/resources.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The fixed seed and clock make two campaigns from this function start alike, which the tests that
// compare or restore into a second campaign depend on. A fresh one has 240 iron and a scout with
// id 1 and 5 fuel, numbers that later checks use without setting them.
std::unique_ptr<campaign> seeded() {
    return std::make_unique<campaign>(
        campaign::Options{.seed = 81021, .storage = false, .clock = &test_clock()});
}

// A resource missing from the stock counts as zero, and keys outside RESOURCES are ignored.
double total(const Dict& stock) {
    double sum = 0.0;
    for (std::string_view r : RESOURCES)
        sum += get_float(stock, Key(r), 0.0);
    return sum;
}

// The stock a world holds now: the live fields for the world in view, else its record's.
Dict stock_of(campaign& c, std::int64_t index) {
    // The record of the world in view lags behind until the next commit, so reading it here would
    // miss whatever the live fields gained since then.
    if (index == c.worlds->current) return colony_worlds::stock(c);
    return c.worlds->records.at(index).stock;
}

// The hold is empty and there are no hull, pad or passenger keys. Tests that need those spell out
// the whole Dict instead.
Dict ship(std::int64_t id, double fuel, std::string_view type = "scout") {
    return Dict{{"id", id}, {"type", type}, {"fuel", fuel}, {"hold", Dict{}}};
}

// A sector world that can be switched to: a worker on its surface and a given stock.
WorldRecord& settled(campaign& c, std::int64_t index, double each) {
    // The reference points at the stored record, so callers go on adding ships or flags to it
    // after this returns. The worker is what lets can_switch accept the world: alive and not
    // aboard a ship.
    WorldRecord& r = c.worlds->ensure_world(c, index);
    r.model->add_person("worker", {12, 12});
    r.stock = make_stock(each);
    return r;
}

TEST(ColonyWorlds, EnsureHomeTakesTheLiveColonyOnce) {
    auto c = seeded();
    c->iron = 123.0;
    c->cargo.set("stone", 4.0);
    c->worlds->ensure_home(*c);
    WorldRecord& home = c->worlds->records.at(-1);
    // The record shares the colony model by pointer, so changes to people and buildings need no
    // copying back. Stock and ship values are separate and reach the record through a commit.
    EXPECT_EQ(home.model, c->colony_model_ptr);
    EXPECT_TRUE(home.colonized);
    EXPECT_DOUBLE_EQ(get_float(home.stock, "iron", 0.0), 123.0);
    ASSERT_EQ(home.ships.size(), 1u);
    // Copies of a Dict share their storage, so this still shows the ship inside the record. That
    // is what makes the hold check below meaningful: a hold shared with the live cargo would read
    // 9 instead of 4.
    const Dict parked = home.ships[0].as_dict();
    EXPECT_EQ(get_int(parked, "id", -1), 1);
    EXPECT_EQ(get_string(parked, "type", ""), "scout");
    EXPECT_DOUBLE_EQ(get_float(parked, "fuel", 0.0), 5.0);
    // The hold is a copy: loading the ship later does not reach into the record.
    c->cargo.set("stone", 9.0);
    EXPECT_DOUBLE_EQ(get_float(get_dict(parked, "hold"), "stone", 0.0), 4.0);

    // The record exists by now, so the second call must leave its 123 iron alone although the live
    // value is 1. Bringing a record up to date is the job of commit.
    c->iron = 1.0;
    c->worlds->ensure_home(*c);
    EXPECT_DOUBLE_EQ(get_float(c->worlds->records.at(-1).stock, "iron", 0.0), 123.0);
}

TEST(ColonyWorlds, EnsureHomeParksNoShipDuringAFlightOrWithoutOne) {
    // The first round has no flight but also no available ship; the second has an available ship
    // that is flying. Either condition alone must keep the ship list empty.
    for (const bool flying : {false, true}) {
        auto c = seeded();
        c->mission_active = flying;
        c->ship_available_flag = flying;
        c->worlds->ensure_home(*c);
        EXPECT_TRUE(c->worlds->records.at(-1).ships.empty()) << flying;
    }
}

TEST(ColonyWorlds, NewWorldHasOnlyAPadItsOwnLayoutAndNoStock) {
    auto c = seeded();
    const std::int64_t layout = c->colony().layout_seed;
    // A zero layout seed takes the other seeding path, shown in the next test, and the terrain
    // checks below would then not apply.
    ASSERT_NE(layout, 0);
    WorldRecord& w = c->worlds->ensure_world(*c, 2);
    // Equal addresses show that a repeated call returns the existing record rather than replacing
    // it. The next line shows that making a sector world also makes the home record, which nothing
    // here asked for.
    EXPECT_EQ(&w, &c->worlds->ensure_world(*c, 2));
    EXPECT_TRUE(c->worlds->records.contains(-1));

    const colony_model& m = *w.model;
    EXPECT_EQ(m.world_index, 2);
    EXPECT_TRUE(m.people.empty());
    ASSERT_EQ(m.buildings.size(), 1u);
    const Dict pad = m.buildings[0].as_dict();
    EXPECT_EQ(get_string(pad, "kind", ""), "launch_pad");
    EXPECT_EQ(get_int(pad, "x", 0), 10);
    EXPECT_EQ(get_int(pad, "y", 0), 13);
    EXPECT_EQ(get_int(pad, "level", 0), 1);
    EXPECT_DOUBLE_EQ(get_float(pad, "progress", 0.0), 1.0);
    EXPECT_TRUE(m.seen({10, 13}));
    // The terrain of the large layout, and the seed it was made from.
    EXPECT_EQ(m.layout_seed, layout);
    // For index 2 the seed is the layout seed plus 3 * 7919 = 23757, so worlds share a layout but
    // not their world seed.
    EXPECT_EQ(m.world_seed, layout + 3 * 7919);
    EXPECT_EQ(m.deposits.size(), 72u);

    EXPECT_TRUE(w.stock == make_stock(0.0));
    EXPECT_TRUE(w.ships.empty());
    EXPECT_FALSE(w.colonized);
}

// Without a layout, world i gets the seed of the world in view plus (i + 2) * 7919. Seen from
// home, world 2 is 4 steps away; seen from world 1, itself 3 steps from home, it is 3 + 4 = 7
// steps. The place from which a world is first made therefore decides its deposits.
TEST(ColonyWorlds, NewWorldSeedFollowsTheWorldInView) {
    // Corner worlds (no layout) keep the deposits made from their own seed.
    const auto corner = [] {
        auto c = seeded();
        c->colony().layout_seed = 0;
        return c;
    };
    auto from_home = corner();
    auto from_one = corner();
    const std::int64_t home_seed = from_home->colony().world_seed;

    const WorldRecord& direct = from_home->worlds->ensure_world(*from_home, 2);
    EXPECT_EQ(direct.model->world_seed, home_seed + 4 * 7919);
    EXPECT_EQ(direct.model->layout_seed, 0);

    // World 1 has no record yet, so bind has to create it, and does so from the home seed while
    // home is still in view.
    from_one->worlds->bind(*from_one, 1);
    EXPECT_EQ(from_one->colony().world_seed, home_seed + 3 * 7919);
    const WorldRecord& via_one = from_one->worlds->ensure_world(*from_one, 2);
    EXPECT_EQ(via_one.model->world_seed, home_seed + 7 * 7919);
    EXPECT_FALSE(via_one.model->deposits == direct.model->deposits);

    // The same view makes the same world again.
    auto again = corner();
    EXPECT_TRUE(again->worlds->ensure_world(*again, 2).model->deposits == direct.model->deposits);
}

TEST(ColonyWorlds, CommitWritesTheLiveWorldAndParksTheActiveShip) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    WorldRecord& home = c->worlds->records.at(-1);
    // These two values go into the record while the live hull and pad fields stay as they were. A
    // commit that copied those live fields over the parked ship would lose the 61 and the pad 2.
    home.ships[0].as_dict().set("hp", 61.0);
    home.ships[0].as_dict().set("pad_id", 2);
    c->iron = 77.0;
    c->ship_fuel = 3.5;
    c->held_salvage = 2;
    c->cargo.set("food", 8.0);
    c->worlds->commit(*c);

    EXPECT_DOUBLE_EQ(get_float(home.stock, "iron", 0.0), 77.0);
    EXPECT_EQ(home.selected_ship, 1);
    // A commit must also leave the colony's accounts adding up to the stock it wrote. The default
    // of -1 makes a resource that is missing from the totals fail, where a default of 0 could pass
    // for an empty one.
    const Dict totals = colony_accounts::totals(c->colony());
    for (std::string_view r : RESOURCES)
        EXPECT_NEAR(get_float(totals, Key(r), -1.0), get_float(home.stock, Key(r), 0.0), 1e-9);
    ASSERT_EQ(home.ships.size(), 1u);
    const Dict parked = home.ships[0].as_dict();
    EXPECT_DOUBLE_EQ(get_float(parked, "fuel", 0.0), 3.5);
    EXPECT_EQ(get_int(parked, "salvage", 0), 2);
    EXPECT_DOUBLE_EQ(get_float(get_dict(parked, "hold"), "food", 0.0), 8.0);
    // Hull and pad stay as the fleet keeps them.
    EXPECT_DOUBLE_EQ(get_float(parked, "hp", 0.0), 61.0);
    EXPECT_EQ(get_int(parked, "pad_id", -1), 2);
}

TEST(ColonyWorlds, CommitLeavesTheShipsAloneDuringAFlightOrASortie) {
    for (const bool sortie : {false, true}) {
        auto c = seeded();
        c->worlds->ensure_home(*c);
        WorldRecord& home = c->worlds->records.at(-1);
        // The list is emptied and the selection set to 5, an id unlike the active ship's 1, so
        // that both a parked ship and a changed selection would show.
        home.ships = Array{};
        home.selected_ship = 5;
        if (sortie) {
            c->colony().natives.sortie = Dict{{"phase", "outbound"}};
        } else {
            c->mission_active = true;
        }
        c->iron = 11.0;
        c->worlds->commit(*c);
        EXPECT_TRUE(home.ships.empty()) << sortie;
        EXPECT_DOUBLE_EQ(get_float(home.stock, "iron", 0.0), 11.0);
        // The stock is written in both cases, but the selection differs: a sortie still records
        // the active ship 1, while a flight leaves the old 5 in place.
        EXPECT_EQ(home.selected_ship, sortie ? 1 : 5);
    }
}

TEST(ColonyWorlds, CommitBindAndSwitchKeepEveryWorldsStock) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    // The sector worlds get 20, 30, 40 and 50 of a resource, so a stock that lands on the wrong
    // world changes a total and cannot go unnoticed.
    for (std::int64_t i = 0; i < 4; ++i)
        settled(*c, i, 10.0 * static_cast<double>(i + 2));
    c->worlds->records.at(1).ships.push_back(ship(7, 2.0));
    std::map<std::int64_t, double> expected;
    for (std::int64_t i = -1; i < 4; ++i)
        expected[i] = total(stock_of(*c, i));

    // The fixed generator seed repeats the same 200 steps on each run, so a failing step number
    // can be reproduced. The operations are a commit, a commit with a bind, a switch, and
    // production in the world in view.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> op(0, 3), world(-1, 3);
    for (int step = 0; step < 200; ++step) {
        const int kind = op(rng);
        const std::int64_t target = world(rng);
        if (kind == 0) {
            c->worlds->commit(*c);
        } else if (kind == 1) {
            // The commit comes first so that stone produced in an earlier step is in the record
            // before bind loads the target's stock over the live fields.
            c->worlds->commit(*c);
            c->worlds->bind(*c, target);
            ASSERT_EQ(c->worlds->current, target);
            ASSERT_EQ(c->colony_model_ptr, c->worlds->records.at(target).model);
            ASSERT_EQ(c->current_location, target);
        } else if (kind == 2) {
            // No commit is made here: switch_view has to save the world it leaves by itself, or
            // stone added since the last commit would be missing from the totals checked below.
            ASSERT_TRUE(c->worlds->switch_view(*c, target)) << target;
        } else {
            // The world in view produces: only its own stock may change.
            c->stone += 1.0;
            expected[c->worlds->current] += 1.0;
        }
        for (const auto& [index, sum] : expected)
            ASSERT_DOUBLE_EQ(total(stock_of(*c, index)), sum) << "step " << step << " " << index;
    }
    // Each world's ship stays on its world.
    c->worlds->commit(*c);
    EXPECT_FALSE(find_ship(c->worlds->records.at(1).ships, 7).empty());
    EXPECT_TRUE(find_ship(c->worlds->records.at(2).ships, 7).empty());
}

// A sector world can be viewed if it has a ship, or a person who is alive and not aboard. An
// active mission blocks switching, even to the world already in view, unless the ship is in
// transit, when the usual rules apply again.
TEST(ColonyWorlds, CanSwitchRules) {
    struct Case {
        const char* name;
        std::int64_t index;
        bool mission, transit;
        bool expected;
    };
    auto c = seeded();
    c->worlds->ensure_home(*c);
    c->worlds->ensure_world(*c, 0);                                // empty
    c->worlds->ensure_world(*c, 1).ships.push_back(ship(7, 1.0));  // a ship
    settled(*c, 2, 0.0);                                           // a living person
    colony_model& dead = *c->worlds->ensure_world(*c, 3).model;    // only the dead or aboard
    dead.add_person("worker", {12, 12}).set("hp", 0.0);
    dead.add_person("pilot", {12, 14}).set("aboard", true);
    // World 1 becomes the world in view, which the case named for it relies on.
    c->worlds->bind(*c, 1);

    const Case cases[] = {
        {"empty sector world", 0, false, false, false},
        {"empty home world", -1, false, false, true},
        {"world with a ship", 1, false, false, true},
        {"world with people", 2, false, false, true},
        {"dead and aboard people", 3, false, false, false},
        {"no record", 4, false, false, false},
        {"in orbit", 2, true, false, false},
        {"in orbit, world in view", 1, true, false, false},
        {"during a voyage", 2, true, true, true},
    };
    for (const Case& k : cases) {
        c->mission_active = k.mission;
        c->in_transit = k.transit;
        EXPECT_EQ(c->worlds->can_switch(*c, k.index), k.expected) << k.name;
    }
    // Both flags are cleared so that the refusal below comes from world 0 being empty and not from
    // a flight left over from the last case.
    c->mission_active = false;
    c->in_transit = false;
    c->worlds->bind(*c, -1);
    EXPECT_TRUE(c->worlds->can_switch(*c, -1));
    // A refused switch keeps the current view and leaves its reason in the note of the colony that
    // stays in view.
    EXPECT_FALSE(c->worlds->switch_view(*c, 0));
    EXPECT_EQ(c->worlds->current, -1);
    EXPECT_EQ(c->colony().note,
              "Bu gezegenin görüntüsüne geçmek için orada nüfusunuz veya geminiz olmalı.");
}

TEST(ColonyWorlds, SwitchViewDuringAVoyageKeepsTheFlyingShip) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    WorldRecord& target = settled(*c, 2, 30.0);
    // This parked ship differs from the flying one in id, type, fuel and hold. If the switch
    // loaded it into the active fields, as a bind outside a flight does, the checks below would
    // read 9, cargo, 12 and iron.
    target.ships.push_back(
        Dict{{"id", 9}, {"type", "cargo"}, {"fuel", 12.0}, {"hold", Dict{{"iron", 50.0}}}});
    c->mission_active = true;
    c->in_transit = true;
    c->active_ship_id = 4;
    c->ship_fuel = 2.5;
    c->cargo = Dict{{"water", 6.0}};
    // The location is neither home nor the target 2, so it shows if the switch moves the flying
    // ship along with the view.
    c->current_location = 1;
    c->ship_type = "warship";
    c->iron = 240.0;

    ASSERT_TRUE(c->worlds->switch_view(*c, 2));
    EXPECT_EQ(c->worlds->current, 2);
    EXPECT_EQ(c->colony_model_ptr, target.model);
    EXPECT_DOUBLE_EQ(c->iron, 30.0);
    EXPECT_EQ(c->active_ship_id, 4);
    EXPECT_DOUBLE_EQ(c->ship_fuel, 2.5);
    EXPECT_EQ(c->ship_type, "warship");
    EXPECT_TRUE(c->cargo == (Dict{{"water", 6.0}}));
    EXPECT_EQ(c->current_location, 1);
    EXPECT_EQ(c->reserve_ships, 0);
    // The home world kept its stock; the flying ship was not parked anywhere.
    EXPECT_DOUBLE_EQ(get_float(c->worlds->records.at(-1).stock, "iron", 0.0), 240.0);
    EXPECT_TRUE(find_ship(c->worlds->records.at(-1).ships, 4).empty());
}

TEST(ColonyWorlds, ChooseParkedPrefersTheSelectedShip) {
    auto c = seeded();
    WorldRecord& w = settled(*c, 1, 0.0);
    w.ships.push_back(ship(5, 1.0));
    w.ships.push_back(Dict{{"id", 6},
                           {"type", "cargo"},
                           {"fuel", 9.0},
                           {"hold", Dict{{"stone", 3.0}}},
                           {"salvage", 2},
                           {"victories", 1},
                           {"hp", 80.0},
                           {"max_hp", 160.0},
                           {"pad_id", 33},
                           {"passengers", Array{41, 42}}});
    w.ships.push_back(ship(8, 1.0));
    // The selected ship is neither first nor last in the list, so picking by position at either
    // end would give the wrong one.
    w.selected_ship = 6;
    c->worlds->bind(*c, 1);

    // The selected ship moves to the front and the others keep their order: 5, 6, 8 becomes 6, 5,
    // 8. This happens in the record itself, which w refers to.
    EXPECT_EQ(get_int(w.ships[0].as_dict(), "id", -1), 6);
    EXPECT_EQ(get_int(w.ships[1].as_dict(), "id", -1), 5);
    EXPECT_EQ(get_int(w.ships[2].as_dict(), "id", -1), 8);
    EXPECT_TRUE(c->ship_available_flag);
    EXPECT_EQ(c->active_ship_id, 6);
    EXPECT_EQ(c->ship_type, "cargo");
    EXPECT_DOUBLE_EQ(c->ship_fuel, 9.0);
    EXPECT_DOUBLE_EQ(get_float(c->cargo, "stone", 0.0), 3.0);
    EXPECT_EQ(c->held_salvage, 2);
    EXPECT_EQ(c->held_victories, 1);
    EXPECT_DOUBLE_EQ(c->ship_hull, 80.0);
    EXPECT_DOUBLE_EQ(c->ship_max_hull, 160.0);
    // Pad 33 does not exist: normalisation gives the ship a real launch pad, which the active
    // fields take.
    EXPECT_EQ(c->ship_pad_id, get_int(w.ships[0].as_dict(), "pad_id", -1));
    EXPECT_EQ(get_string(c->colony().get_building(c->ship_pad_id), "kind", ""), "launch_pad");
    EXPECT_TRUE(c->planned_passengers == (Array{41, 42}));
    // Three ships are parked and one of them is active, which leaves 3 - 1 = 2 in reserve.
    EXPECT_EQ(c->reserve_ships, 2);
    // The active fields are copies.
    c->cargo.set("stone", 0.0);
    EXPECT_DOUBLE_EQ(get_float(get_dict(w.ships[0].as_dict(), "hold"), "stone", 0.0), 3.0);
}

TEST(ColonyWorlds, ChooseParkedWithoutShips) {
    auto c = seeded();
    settled(*c, 2, 0.0);
    // These are leftovers of a previous ship. Binding a world without ships has to clear them, or
    // its colony would appear to own cargo, salvage and reserves it does not have.
    c->held_salvage = 3;
    c->held_victories = 2;
    c->reserve_ships = 4;
    c->cargo.set("iron", 1.0);
    c->worlds->bind(*c, 2);
    EXPECT_FALSE(c->ship_available_flag);
    EXPECT_DOUBLE_EQ(c->ship_fuel, 0.0);
    EXPECT_TRUE(c->cargo.empty());
    EXPECT_EQ(c->held_salvage, 0);
    EXPECT_EQ(c->held_victories, 0);
    EXPECT_EQ(c->reserve_ships, 0);
}

TEST(ColonyWorlds, SelectShip) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    c->worlds->records.at(-1).ships.push_back(ship(5, 7.0, "cargo"));

    // A missing id still commits the world in view.
    c->iron = 42.0;
    EXPECT_FALSE(c->worlds->select_ship(*c, 99));
    EXPECT_DOUBLE_EQ(get_float(c->worlds->records.at(-1).stock, "iron", 0.0), 42.0);
    EXPECT_EQ(c->active_ship_id, 1);

    // Selecting loads the parked ship's id, type and fuel into the active fields.
    EXPECT_TRUE(c->worlds->select_ship(*c, 5));
    EXPECT_EQ(c->active_ship_id, 5);
    EXPECT_EQ(c->ship_type, "cargo");
    EXPECT_DOUBLE_EQ(c->ship_fuel, 7.0);
    EXPECT_TRUE(c->ship_available_flag);

    // Each refusal gets its own campaign with ship 5 parked at home, so the condition from set_up
    // is the one thing that stands in the way of the selection.
    const auto refuse = [&](auto&& set_up) {
        auto r = seeded();
        r->worlds->ensure_home(*r);
        r->worlds->records.at(-1).ships.push_back(ship(5, 7.0));
        set_up(*r);
        // The record was written with 240 iron before this change, so a commit during the refused
        // call would show up as 1. This differs from the missing id above, where the commit does
        // happen.
        r->iron = 1.0;
        EXPECT_FALSE(r->worlds->select_ship(*r, 5));
        EXPECT_EQ(r->active_ship_id, 1);
        // A refusal commits nothing.
        EXPECT_DOUBLE_EQ(get_float(r->worlds->records.at(-1).stock, "iron", 0.0), 240.0);
    };
    refuse([](campaign& r) { r.mission_active = true; });
    refuse([](campaign& r) { r.in_transit = true; });
    refuse([](campaign& r) { r.colony().natives.sortie = Dict{{"phase", "attack"}}; });
    // A loot task blocks selection as soon as its Dict is not empty. The task names ship 1, yet
    // ship 5 is refused as well.
    refuse([](campaign& r) { r.worlds->loot_task = Dict{{"ship_id", 1}}; });
}

TEST(ColonyWorlds, PutShipMergesOnlyTheGivenKeys) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    Array& ships = c->worlds->records.at(-1).ships;
    ships[0].as_dict().set("hp", 55.0);
    // Ships are matched by id. The keys given here overwrite the stored ones, and the type and
    // hull that are left out survive. An unknown id is appended as a new ship, as the call with
    // ship 3 shows.
    c->worlds->put_ship(-1, Dict{{"id", 1}, {"fuel", 2.0}});
    ASSERT_EQ(ships.size(), 1u);
    const Dict merged = ships[0].as_dict();
    EXPECT_DOUBLE_EQ(get_float(merged, "fuel", 0.0), 2.0);
    EXPECT_DOUBLE_EQ(get_float(merged, "hp", 0.0), 55.0);
    EXPECT_EQ(get_string(merged, "type", ""), "scout");

    c->worlds->put_ship(-1, ship(3, 1.0));
    EXPECT_EQ(ships.size(), 2u);
    c->worlds->put_ship(2, ship(4, 1.0));  // no record: nothing happens
    EXPECT_FALSE(c->worlds->records.contains(2));
}

TEST(ColonyWorlds, DepartTakesTheActiveShipOffTheWorld) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    c->worlds->records.at(-1).ships.push_back(ship(5, 1.0));
    // The ship to remove is the live active_ship_id, here 1; the parked ship 5 stays on the world.
    c->worlds->depart(*c);
    const Array& ships = c->worlds->records.at(-1).ships;
    EXPECT_TRUE(find_ship(ships, 1).empty());
    EXPECT_FALSE(find_ship(ships, 5).empty());
}

TEST(ColonyWorlds, FlightStateHoldsCopies) {
    auto c = seeded();
    c->cargo.set("iron", 5.0);
    c->planned_passengers.push_back(12);
    const Dict state = c->worlds->flight_state(*c);
    c->cargo.set("iron", 1.0);
    c->planned_passengers.clear();
    EXPECT_DOUBLE_EQ(get_float(get_dict(state, "cargo"), "iron", 0.0), 5.0);
    EXPECT_EQ(get_array(state, "planned_passengers").size(), 1u);
    // Presence is enough here, so a key dropped from the flight state is noticed; the two
    // containers were read above.
    for (Key k : {Key("active_ship_id"), Key("ship_type"), Key("ship_available"), Key("ship_fuel"),
                  Key("ship_hull"), Key("ship_max_hull"), Key("ship_pad_id"), Key("held_salvage"),
                  Key("held_victories"), Key("reserve_ships"), Key("current_location")}) {
        EXPECT_TRUE(has(state, k)) << k.text;
    }
}

TEST(ColonyWorlds, DataAndRestoreRoundTripThroughJson) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    WorldRecord& one = settled(*c, 1, 12.5);
    one.ships.push_back(ship(7, 3.0, "cargo"));
    one.colonized = true;
    one.ship_jobs.push_back(Dict{{"kind", "scout"}, {"pad_id", 2}});
    settled(*c, 3, 4.0);
    c->worlds->switch_view(*c, 1);
    // Set after the switch, so the record of world 1 still holds 12.5 iron. The 99 can reach the
    // stored form only if data commits the world in view first.
    c->iron = 99.0;
    c->worlds->next_ship_id = 12;
    c->worlds->loot_task = Dict{{"ship_id", 7}, {"left", 3.5}};
    const Dict stored = c->worlds->data(*c);

    // Going through text turns the world indices into string keys such as "1" and "-1", which
    // restore has to map back to numbers.
    const JsonResult parsed = parse_json(to_json(stored));
    ASSERT_TRUE(parsed.ok());
    auto back = seeded();
    back->worlds->restore(*back, parsed.value);
    colony_worlds& w = *back->worlds;
    EXPECT_EQ(w.current, 1);
    EXPECT_EQ(w.next_ship_id, 12);
    EXPECT_TRUE(w.loot_task == c->worlds->loot_task);
    ASSERT_EQ(w.records.size(), 3u);
    for (const auto& [index, record] : c->worlds->records) {
        const WorldRecord& r = w.records.at(index);
        EXPECT_EQ(r.model->world_index, index);
        EXPECT_EQ(r.model->world_seed, record.model->world_seed);
        EXPECT_TRUE(r.model->deposits == record.model->deposits);
        EXPECT_EQ(r.model->people.size(), record.model->people.size());
        EXPECT_TRUE(r.stock == record.stock) << index;
        EXPECT_TRUE(r.ships == record.ships) << index;
        EXPECT_EQ(r.colonized, record.colonized);
        EXPECT_EQ(r.selected_ship, record.selected_ship);
        EXPECT_TRUE(r.ship_jobs == record.ship_jobs);
    }
    EXPECT_EQ(back->colony_model_ptr, w.records.at(1).model);
    EXPECT_DOUBLE_EQ(back->iron, 99.0);
    EXPECT_DOUBLE_EQ(back->gold, 12.5);
    // The stored form is a copy: the live world moves on without it.
    c->worlds->records.at(3).ships.push_back(ship(8, 1.0));
    EXPECT_TRUE(get_array(get_dict(get_dict(stored, "records"), "3"), "ships").empty());
}

TEST(ColonyWorlds, RestoreReadsMissingKeysAsDefaults) {
    auto c = seeded();
    Dict home_block{{"colony", c->colony().data().duplicate_deep()}};
    Dict state{{"records", Dict{{"-1", home_block}}}};
    c->worlds->restore(*c, state);
    const WorldRecord& home = c->worlds->records.at(-1);
    // The defaults fit a campaign that owns one ship: id 1 is taken, so the next is 2. A missing
    // stock reads as zero and not as the 240 iron a new campaign starts with.
    EXPECT_EQ(c->worlds->next_ship_id, 2);
    EXPECT_TRUE(c->worlds->loot_task.empty());
    EXPECT_EQ(c->worlds->current, -1);
    EXPECT_TRUE(home.ships.empty());
    EXPECT_FALSE(home.colonized);
    EXPECT_EQ(home.selected_ship, -1);
    EXPECT_DOUBLE_EQ(c->iron, 0.0);
}

TEST(ColonyWorlds, StoredCurrentWithoutARecordBringsHomeIntoView) {
    auto c = seeded();
    settled(*c, 2, 5.0);
    c->iron = 31.0;
    Dict stored = c->worlds->data(*c);
    // World 3 has no block among the records, so restore has nothing to bring into view under that
    // index and falls back to home.
    stored.set("current", 3);
    auto back = seeded();
    // Zeroed so that the 31 checked below has to come from the stored home record.
    back->iron = 0.0;
    back->worlds->restore(*back, stored);
    EXPECT_EQ(back->worlds->current, -1);
    EXPECT_EQ(back->colony_model_ptr, back->worlds->records.at(-1).model);
    EXPECT_DOUBLE_EQ(back->iron, 31.0);

    // Without a home record either, the campaign's colony becomes the home world.
    auto bare = seeded();
    const auto colony = bare->colony_model_ptr;
    bare->worlds->restore(*bare, Dict{{"current", 2}, {"records", Dict{}}});
    EXPECT_EQ(bare->worlds->current, -1);
    EXPECT_EQ(bare->worlds->records.at(-1).model, colony);
}

TEST(ColonyWorlds, HomeIsNeverMadeOfAnotherWorldsModel) {
    auto c = seeded();
    settled(*c, 2, 5.0);
    c->worlds->switch_view(*c, 2);
    Dict stored = c->worlds->data(*c);
    // The Dict returned here shares storage with stored, so the erase reaches the data that is
    // restored.
    get_dict(stored, "records").erase("-1");
    auto back = seeded();
    back->worlds->restore(*back, stored);
    ASSERT_EQ(back->worlds->current, 2);
    // Home has no stored block, and the live colony now belongs to world 2. Taking the live model
    // as home, as ensure_home does in a new campaign, would put one model under two indices, so
    // home must get a model of its own and an empty stock.
    back->worlds->commit(*back);
    const WorldRecord& home = back->worlds->records.at(-1);
    EXPECT_NE(home.model, back->worlds->records.at(2).model);
    EXPECT_TRUE(home.stock == make_stock(0.0));
    EXPECT_DOUBLE_EQ(get_float(back->worlds->records.at(2).stock, "gold", 0.0), 5.0);
}

TEST(ColonyWorlds, DamagedWorldIsKeptAsStored) {
    auto c = seeded();
    settled(*c, 1, 3.0);
    settled(*c, 2, 8.0).ships.push_back(ship(7, 1.0));
    c->worlds->switch_view(*c, 1);
    Dict stored = c->worlds->data(*c);
    Dict blocks = get_dict(stored, "records");
    Dict damaged = get_dict(blocks, "2");
    damaged.set("colony", Dict{{"buildings", "broken"}});
    // A deep copy, because damaged shares storage with the data handed to restore; comparing
    // against it could hide a change made in place.
    const Dict original = damaged.duplicate_deep();
    // The block of the world in view is damaged too: the campaign's colony is that world.
    get_dict(blocks, "1").set("colony", 17);

    auto back = seeded();
    const auto in_view = back->colony_model_ptr;
    back->worlds->restore(*back, stored);
    colony_worlds& w = *back->worlds;
    EXPECT_EQ(w.current, 1);
    // With an unreadable colony block, the world in view keeps the model the campaign already had,
    // renumbered to index 1. Its stock is still read from the block, hence the 3 gold, and it does
    // not count as kept.
    EXPECT_EQ(w.records.at(1).model, in_view);
    EXPECT_EQ(in_view->world_index, 1);
    EXPECT_DOUBLE_EQ(back->gold, 3.0);
    EXPECT_FALSE(w.kept(1));

    ASSERT_TRUE(w.kept(2));
    // The stored block lists ship 7, which would normally allow a switch, but a kept world is
    // refused. The background tick passes it by too, so no context is made for it.
    EXPECT_FALSE(w.can_switch(*back, 2));
    back->worlds->tick_background(*back, 1.0);
    EXPECT_EQ(w.records.at(2).context, nullptr);
    // Saved again and again, the stored block comes back unchanged.
    for (int i = 0; i < 2; ++i) {
        const Dict again = get_dict(w.data(*back), "records");
        EXPECT_TRUE(get_dict(again, "2") == original);
    }
    // Bound into view, the stand-in becomes the world that is saved.
    w.bind(*back, 2);
    EXPECT_FALSE(w.kept(2));
    EXPECT_FALSE(get_dict(get_dict(w.data(*back), "records"), "2") == original);
}

TEST(ColonyWorlds, TickBackgroundStepsOnlyWorldsNotInView) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    settled(*c, 0, 50.0);
    settled(*c, 3, 50.0).ships.push_back(ship(7, 1.0));
    c->worlds->switch_view(*c, 0);
    // One step of 1.0 lowers this countdown from 5 to 4, which tells stepped worlds from the one
    // in view, where it has to stay at 5.
    for (auto& [index, record] : c->worlds->records)
        record.model->attack_warning = 5.0;

    c->worlds->tick_background(*c, 1.0);
    for (auto& [index, record] : c->worlds->records) {
        const bool stepped = index != 0;
        EXPECT_DOUBLE_EQ(record.model->attack_warning, stepped ? 4.0 : 5.0) << index;
        EXPECT_EQ(record.context != nullptr, stepped) << index;
    }
    const WorldRecord& three = c->worlds->records.at(3);
    EXPECT_EQ(three.context->model, three.model);
    // This compares identity, not content: the context works on the record's own ship array, so
    // changes made during a tick need no copying back.
    EXPECT_TRUE(three.context->ships.same(three.ships));
    EXPECT_TRUE(three.context->ship_available());
    // The background world's people live on its own stock.
    EXPECT_LT(get_float(three.stock, "food", 0.0), 50.0);
    EXPECT_DOUBLE_EQ(get_float(c->worlds->records.at(0).stock, "food", 0.0), 50.0);
}

}  // namespace
}  // namespace vortana

namespace vortana {
namespace {

TEST(FoundColony, RefusalsInOrderThenASiteWithItsWorker) {
    ManualClock clock(0, 1'800'000'000.0);
    campaign c(campaign::Options{81021, false, &clock});
    EXPECT_FALSE(c.worlds->found_colony(c));  // the home world
    c.worlds->commit(c);
    c.worlds->bind(c, 1);
    // Taken after the bind, because colony() returns the model in view; an earlier reference would
    // be to the home colony.
    colony_model& m = c.colony();
    EXPECT_FALSE(c.worlds->found_colony(c));
    EXPECT_EQ(m.note, "Koloni kurmak için yüzeyde bir işçi gerekiyor.");
    // A worker still aboard does not count as being on the surface, so the next call is refused
    // too.
    Dict aboard = m.add_person("worker", {20, 20});
    aboard.set("aboard", true);
    EXPECT_FALSE(c.worlds->found_colony(c));
    const std::int64_t worker = get_int(m.add_person("worker", {12, 12}), "id", -1);
    EXPECT_FALSE(c.worlds->found_colony(c));
    EXPECT_EQ(m.note, "Yeni Koloni Merkezi için bu gezegene en az 1 Elit İnsan getirmelisiniz.");
    m.add_person("elite", {13, 12});
    EXPECT_FALSE(c.worlds->found_colony(c));  // the new world's stock is empty
    EXPECT_EQ(m.note, "Koloni Merkezi için 25 demir, 55 taş, 8 su ve 8 oksijen gerekiyor.");
    // The whole price is covered now. Founding takes 25 iron, which leaves the 75 checked below.
    c.iron = c.stone = c.water = c.oxygen = 100.0;
    ASSERT_TRUE(c.worlds->found_colony(c));
    const Dict site = m.building_at({8, 8});
    EXPECT_EQ(get_string(site, "kind", ""), "habitat");
    EXPECT_DOUBLE_EQ(get_float(site, "progress", 1.0), 0.0);
    // The two defaults differ, so a worker without a target and a site without an id cannot match
    // by accident.
    EXPECT_EQ(get_int(m.get_person(worker), "target", -1), get_int(site, "id", -2));
    EXPECT_TRUE(c.worlds->find(1)->colonized);
    EXPECT_DOUBLE_EQ(c.iron, 75.0);
    EXPECT_EQ(m.note, "Yeni Koloni Merkezi şantiyesi kuruldu.");
}

}  // namespace
}  // namespace vortana

namespace vortana {
namespace {

// A conquered village whose stores were never claimed.
void conquer(colony_model& m, std::int64_t village) {
    // The village Dict shares storage with the model, so the writes below change the village
    // itself.
    Dict v = m.natives.get_village(village);
    v.set("status", "conquered");
    v.set("hp", 0.0);
}

TEST(ColonyWorlds, BackgroundWorldsRunTheirVillagesAndClaimTheirStores) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    WorldRecord& world = settled(*c, 2, 0.0);
    conquer(*world.model, 2);
    Dict raiding = world.model->natives.get_village(1);
    raiding.set("discovered", true);
    raiding.set("grace", 0.0);
    // The raid value of 0.5 is shorter than the step of 1.0, so with no grace left the raid starts
    // within this single tick and sends three attackers.
    raiding.set("raid", 0.5);
    c->worlds->tick_background(*c, 1.0);
    // The economy eats a little of the food afterwards.
    EXPECT_DOUBLE_EQ(get_float(world.stock, "stone", 0.0), 100.0);
    EXPECT_GT(get_float(world.stock, "food", 0.0), 99.0);
    // The claim is marked on the village itself, so the mark is saved with the world and a later
    // tick or restore can tell that the stores were paid out.
    EXPECT_TRUE(get_bool(world.model->natives.get_village(2), "stores_claimed", false));
    int raiders = 0;
    for (const Value& v : world.model->attackers)
        raiders += get_int(v.as_dict(), "village", -1) == 1;
    EXPECT_EQ(raiders, 3);
}

TEST(ColonyWorlds, RestoreClaimsTheStoresOfConqueredVillagesOnce) {
    auto c = seeded();
    c->worlds->ensure_home(*c);
    WorldRecord& world = settled(*c, 1, 0.0);
    conquer(*world.model, 1);
    // World 1 is out of view and has not been ticked, so its village is saved with the stores
    // still unclaimed, and restore pays them into an empty stock.
    const Value saved = parse_json(to_json(c->worlds->data(*c))).value;
    auto back = seeded();
    back->worlds->restore(*back, saved);
    const WorldRecord& restored = back->worlds->records.at(1);
    EXPECT_DOUBLE_EQ(get_float(restored.stock, "water", 0.0), 48.0);
    EXPECT_DOUBLE_EQ(get_float(restored.stock, "food", 0.0), 80.0);
    // Saved again after the claim: nothing is paid twice.
    auto again = seeded();
    again->worlds->restore(*again, parse_json(to_json(back->worlds->data(*back))).value);
    EXPECT_DOUBLE_EQ(get_float(again->worlds->records.at(1).stock, "water", 0.0), 48.0);
}

}  // namespace
}  // namespace vortana
