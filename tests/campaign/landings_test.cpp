/*
 * Exercises how a flight ends: landing on a world, returning home, being parked as a stranded
 * ship, and being resumed or recovered later. Each test starts from the Orbit fixture, changes a
 * little campaign state directly, calls one operation and then reads the world records, people and
 * stocks. World index -1 is home and 0 upwards are the sector's planets. A Dict is a handle whose
 * copies share storage, so setting a key on a temporary or local Dict changes the campaign itself.
 * The refusal tables build a fresh fixture per case, so no case sees the changes of another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign/landing_ops.hpp"
#include "core/translation.hpp"
#include "surface_ships.hpp"

namespace vortana {
namespace {

using test::SurfaceShips;

// The starting scout (1) with its pilot and a worker aboard, in orbit over sector world 1
// after an explore flight from home; the player still watches home.
struct Orbit : SurfaceShips {
    // Ids as they stood before the flight. A landing makes the crew again under new ids, so after
    // land these find nobody; after return_home they still find the same people.
    std::int64_t pilot = -1, passenger = -1;
    // The order matters: equipment, fuel, the passenger's boarding fields and the ship type are
    // all in place before begin_order, and arrive then ends the transit. The type is written both
    // to the campaign and to the ship's own record so that the two agree.
    explicit Orbit(std::string_view mode = "explore", std::int64_t target = 1) {
        c.engine = 3;
        c.reactor = 3;
        c.ship_fuel = 18.0;
        Dict(c.sector_state.planet(2)).set("scouted", true);
        pilot = get_int(ship(1), "pilot", -1);
        passenger = add("worker");
        Dict p = person(passenger);
        p.set("aboard", true);
        p.set("board_ship", 1);
        p.set("gender", "female");
        p.set("hp", 70.0);
        c.planned_passengers = Array{passenger};
        c.ship_type = "cargo";
        Dict(ship(1)).set("type", "cargo");
        // EXPECT rather than ASSERT, because a constructor cannot use the returning form. If the
        // order is refused, the world's note is printed and the test carries on without a proper
        // flight, so look at this failure first.
        EXPECT_TRUE(c.begin_order(target, mode)) << m().note;
        c.arrive();
    }
    // Dereferences the result of find directly, so the world must already have a record, made by
    // ensure_world or by a landing.
    WorldRecord& world(std::int64_t index) { return *c.worlds->find(index); }
    // The returned Dicts share storage with the model's people, so they show the people's current
    // fields rather than a snapshot.
    std::vector<Dict> people_of(std::int64_t index, std::string_view role) {
        std::vector<Dict> out;
        for (const Value& v : world(index).model->people) {
            if (get_string_view(v.as_dict(), "role", "") == role) out.push_back(v.as_dict());
        }
        return out;
    }
};

// An empty reason means that landing is allowed. The text is compared as it stands, without tr(),
// unlike the notes checked elsewhere.
TEST(LandingReason, RefusalsInOrder) {
    struct Case {
        const char* name;
        std::function<void(campaign&)> make;
        std::string reason;
    };
    const std::string orbit = "Önce bu gezegenin yörüngesine ulaşın.";
    const Case cases[] = {
        {"in orbit", [](campaign&) {}, ""},
        {"drifting", [](campaign& c) { c.mission_drift = true; },
         "Yakıt bittiği için hedefe ulaşamadınız. İniş için önce gemiye yakıt ulaştırılmalı."},
        {"no flight", [](campaign& c) { c.mission_active = false; }, orbit},
        {"still flying", [](campaign& c) { c.in_transit = true; }, orbit},
        {"over another world", [](campaign& c) { c.current_location = 0; }, orbit},
        {"guards in orbit",
         [](campaign& c) { Dict(c.sector_state.planet(1)).set("guards_left", 2); },
         "İniş için önce yörüngedeki düşman gemilerini yok edin."},
        {"guards over an own world",
         [](campaign& c) {
             // Two guards refuse the landing in the case before; ownership alone turns the same
             // state into a permitted one.
             Dict planet = c.sector_state.planet(1);
             planet.set("guards_left", 2);
             planet.set("owned", true);
         },
         ""},
    };
    for (const Case& k : cases) {
        Orbit h;
        // Guards are cleared before the case's own change, so any the planet started with cannot
        // decide the result, while the guard cases can still set their own number.
        Dict(h.c.sector_state.planet(1)).set("guards_left", 0);
        k.make(h.c);
        EXPECT_EQ(h.c.worlds->landing_reason(h.c, 1), k.reason) << k.name;
    }
}

// The world has no settlement, so no platform is needed and the ship lands on its planned site.
// Its load stays in the hold instead of going into a stock.
TEST(Land, ThePilotAndPassengersLandAsNewPeopleAndTheShipOnAFieldPad) {
    Orbit h;
    Dict(h.c.sector_state.planet(1)).set("guards_left", 0);
    h.c.mission_salvage = 3;
    h.c.mission_won = true;
    h.c.cargo = Dict{{"iron", 20.0}};
    // The site is written directly, keyed by the ship's id as text, which skips plan and its
    // checks. The field pad must then appear at exactly 40, 40.
    h.c.landing_sites = Dict{{"1", pair(40.0, 40.0)}};
    const std::size_t home_people = h.m().people.size();
    ASSERT_TRUE(h.c.worlds->land(h.c, 1));

    EXPECT_EQ(h.c.worlds->current, 1);
    EXPECT_FALSE(h.c.mission_active);
    EXPECT_TRUE(h.c.landing_sites.empty());
    EXPECT_EQ(h.c.flight_pilot, -1);
    EXPECT_EQ(h.c.active_ship_id, 1);
    EXPECT_EQ(h.m().note, tr("Yüzeye inildi. Ganimet toplayabilir veya personel ve malzemeyle "
                             "koloni kurabilirsiniz."));
    // The pilot and the one passenger leave the home list, hence minus two. Home is read through
    // world(-1) because the landing has moved the view to world 1.
    EXPECT_EQ(h.world(-1).model->people.size(), home_people - 2);
    EXPECT_TRUE(h.world(-1).model->get_person(h.pilot).empty());

    const std::vector<Dict> workers = h.people_of(1, "worker");
    ASSERT_EQ(workers.size(), 1u);
    EXPECT_DOUBLE_EQ(get_float(workers[0], "hp", 0.0), 70.0);
    EXPECT_EQ(get_string(workers[0], "gender", ""), "female");
    // The default is the failing value: if the field were missing, get_bool would give true and
    // the check would fail. Other checks here choose their defaults the same way.
    EXPECT_FALSE(get_bool(workers[0], "aboard", true));
    const std::vector<Dict> pilots = h.people_of(1, "pilot");
    ASSERT_EQ(pilots.size(), 1u);
    EXPECT_TRUE(get_bool(pilots[0], "aboard", false));
    EXPECT_EQ(get_string(pilots[0], "job", ""), "pilot");
    EXPECT_EQ(get_int(pilots[0], "assigned_ship", -1), 1);

    const Dict landed = find_ship(h.world(1).ships, 1);
    // The two defaults differ on purpose. With -1 on both sides, a ship without a pilot and a
    // person without an id would count as a match.
    EXPECT_EQ(get_int(landed, "pilot", -1), get_int(pilots[0], "id", -2));
    EXPECT_EQ(get_int(landed, "salvage", 0), 3);
    EXPECT_EQ(get_int(landed, "victories", 0), 1);
    EXPECT_TRUE(get_dict(landed, "hold") == (Dict{{"iron", 20.0}}));
    const Dict pad = h.world(1).model->get_building(get_int(landed, "pad_id", -1));
    EXPECT_TRUE(get_bool(pad, "field_pad", false));
    EXPECT_EQ(cell_of(pad), (Cell{40, 40}));
}

// Landing at home also replaces the crew: both old ids find nobody, yet there is one pilot, so the
// old one was removed and not doubled. Here the cargo goes into the stock, 12 stone more, and the
// hold is emptied.
TEST(Land, BackOnItsOwnWorldTheCrewIsMadeAgainAndTheShipUnloads) {
    Orbit h;
    h.c.current_location = -1;
    h.c.cargo = Dict{{"stone", 12.0}};
    const double stone = h.c.stone;
    ASSERT_TRUE(h.c.worlds->land(h.c, -1));
    EXPECT_TRUE(h.m().get_person(h.pilot).empty());
    EXPECT_TRUE(h.m().get_person(h.passenger).empty());
    EXPECT_EQ(h.people_of(-1, "pilot").size(), 1u);
    EXPECT_DOUBLE_EQ(h.c.stone, stone + 12.0);
    EXPECT_TRUE(h.c.cargo.empty());
    // Home is a platform world: the ship took the free pad.
    EXPECT_EQ(get_int(h.ship(1), "pad_id", -1), 2);
}

TEST(Land, WithoutAFreePadTheFlightWaits) {
    Orbit h;
    h.c.current_location = -1;
    // Ship 9 takes pad 2, the one the previous test lands on, which leaves no free pad.
    h.world(-1).ships.push_back(
        Dict{{"id", 9}, {"type", "scout"}, {"fuel", 0.0}, {"hold", Dict{}}, {"pad_id", 2}});
    // The refusal has to come before any crew is moved; otherwise the flight would remain active
    // with its pilot already gone from the home list.
    EXPECT_FALSE(h.c.worlds->land(h.c, -1));
    EXPECT_TRUE(h.c.mission_active);
    EXPECT_FALSE(h.m().get_person(h.pilot).empty());
}

// ---------------------------------------------------------------------------------------------
// Coming home

TEST(ReturnHome, RefusalsLeaveTheFlightAndItsEscortsAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void(campaign&)> make;
        std::string note;  // "" for none
    };
    const Case cases[] = {
        {"no flight", [](campaign& c) { c.mission_active = false; }, ""},
        {"too little fuel", [](campaign& c) { c.ship_fuel = c.return_cost - 0.5; }, ""},
        {"an escort short of fuel",
         [](campaign& c) { c.convoy_flights.at(0).as_dict().set("fuel", 1.0); },
         "Filo gemisi 5 için yakıt yetersiz: 1.0 / 5.0. Yakıt ikmali yapın."},
        {"out of range",
         [](campaign& c) {
             c.mission_target = 3;
             c.current_location = 3;
             c.engine = 2;
         },
         ""},
    };
    for (const Case& k : cases) {
        Orbit h;
        // Gives the escort a pad of its own at home, so that a lack of pads is not what refuses
        // the return.
        h.m().add_building("launch_pad", {30, 34}, true);
        h.c.convoy_flights = Array{Dict{{"id", 5}, {"type", "scout"}, {"fuel", 6.0}, {"hp", 40.0}}};
        k.make(h.c);
        // Read after the case's change, since one case alters this very value. The comparison
        // below then proves that a refused return takes no fuel from the escort.
        const double escort_fuel = get_float(h.c.convoy_flights.at(0).as_dict(), "fuel", 0.0);
        // Cleared so that a note left from setting up the flight cannot pass for one written by
        // the refusal.
        h.m().note = "";
        EXPECT_FALSE(h.c.return_home(false, 0.0)) << k.name;
        EXPECT_EQ(h.m().note, k.note) << k.name;
        EXPECT_EQ(h.c.convoy_flights.size(), 1u) << k.name;
        EXPECT_DOUBLE_EQ(get_float(h.c.convoy_flights.at(0).as_dict(), "fuel", 0.0), escort_fuel)
            << k.name;
    }
}

TEST(ReturnHome, TheShipAndItsEscortsLandAtHomeWithTheirLoadAndReward) {
    Orbit h;
    // Watching the target world: the return binds home.
    h.c.worlds->ensure_world(h.c, 1).model->add_person("worker", {40.0, 40.0});
    h.c.in_transit = true;
    ASSERT_TRUE(h.c.worlds->switch_view(h.c, 1));
    h.c.in_transit = false;
    h.world(-1).model->add_building("launch_pad", {30, 34}, true);
    h.c.convoy_flights = Array{Dict{
        {"id", 5}, {"type", "cargo"}, {"fuel", 9.0}, {"hp", 40.0}, {"hold", Dict{{"water", 7.0}}}}};
    h.c.cargo = Dict{{"iron", 11.0}};
    h.c.mission_hull = 150.0;  // more than the hull can hold
    // Home's amounts come from its record because world 1 is being watched. After the return the
    // campaign's own iron and water stand for home again, so the two can be compared.
    const double iron = get_float(h.world(-1).stock, "iron", 0.0);
    const double water = get_float(h.world(-1).stock, "water", 0.0);
    // Copied beforehand because the return changes the campaign's fuel. The same cost is later
    // expected to come off the escort's 9.0 as well.
    const double fuel = h.c.ship_fuel, cost = h.c.return_cost;
    ASSERT_TRUE(h.c.return_home(true, 2.0));

    EXPECT_EQ(h.c.worlds->current, -1);
    EXPECT_FALSE(h.c.mission_active);
    EXPECT_TRUE(h.c.ship_available());
    EXPECT_DOUBLE_EQ(h.c.ship_fuel, fuel - cost);
    // The 150 carried in the flight is cut down to the ship's maximum.
    EXPECT_DOUBLE_EQ(h.c.ship_hull, h.c.ship_max_hull);
    EXPECT_EQ(h.c.current_location, -1);
    EXPECT_EQ(h.c.mission_target, -1);
    // The cargo, the escort's hold and the reward of two pieces and a victory.
    EXPECT_DOUBLE_EQ(h.c.iron, iron + 11.0 + 2.0 * 4.0 + 90.0);
    EXPECT_DOUBLE_EQ(h.c.water, water + 7.0);
    EXPECT_EQ(h.c.victories, 1);
    EXPECT_TRUE(h.c.cargo.empty());

    const Dict escort = find_ship(h.world(-1).ships, 5);
    ASSERT_FALSE(escort.empty());
    EXPECT_DOUBLE_EQ(get_float(escort, "fuel", 0.0), 9.0 - cost);
    EXPECT_TRUE(get_dict(escort, "hold").empty());
    EXPECT_TRUE(h.c.convoy_flights.empty());
    // Found under its old id: unlike land, the return keeps the person's record and only sets it
    // down as idle. The pilot stays aboard and assigned to ship 1.
    const Dict passenger = h.person(h.passenger);
    EXPECT_FALSE(get_bool(passenger, "aboard", true));
    EXPECT_EQ(get_string(passenger, "job", ""), "idle");
    const Dict pilot = h.person(h.pilot);
    EXPECT_TRUE(get_bool(pilot, "aboard", false));
    EXPECT_EQ(get_int(pilot, "assigned_ship", -1), 1);
    EXPECT_EQ(get_int(h.ship(1), "pad_id", -1), h.c.ship_pad_id);
}

// The flight starts as an exploration and is switched to an attack in orbit. A win makes the
// planet owned and stamps it with the sector's elapsed time, 77, but a bot's planet stays unowned
// even after a win.
TEST(ReturnHome, AWonAttackTakesOnlyAPlanetThatIsNoBots) {
    for (const bool bot : {false, true}) {
        Orbit h("explore", 2);
        h.c.mission_mode = "attack";
        Dict(h.c.sector_state.planet(2)).set("bot", bot);
        h.c.sector_state.elapsed = 77.0;
        ASSERT_TRUE(h.c.return_home(true, 0.0));
        const Dict planet = h.c.sector_state.planet(2);
        EXPECT_EQ(get_bool(planet, "owned", false), !bot) << bot;
        if (!bot) {
            EXPECT_DOUBLE_EQ(get_float(planet, "captured_at", 0.0), 77.0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Stranded ships

TEST(StrandedShip, ResumingGivesBackTheShipsOwnEquipment) {
    Orbit h;
    h.c.flight_equipment = Dict{{"base_max_hp", 140.0}, {"weapon_multiplier", 1.2}};
    h.c.mission_won = true;
    // Parks the flight with hull 55 and 2 pieces of salvage. The stranded entry has to carry
    // these, the win, the pilot and the equipment, because the campaign's own fields may be
    // overwritten before the ship resumes.
    h.c.park_ship(55.0, 2.0, false);
    ASSERT_EQ(h.c.stranded_ships.size(), 1u);
    EXPECT_FALSE(h.c.mission_active);

    // Another flight with other equipment comes and goes in between.
    h.c.flight_equipment = Dict{{"base_max_hp", 90.0}};
    ASSERT_TRUE(h.c.resume_ship(0));
    EXPECT_TRUE(h.c.mission_active);
    EXPECT_TRUE(h.c.flight_equipment == (Dict{{"base_max_hp", 140.0}, {"weapon_multiplier", 1.2}}));
    EXPECT_DOUBLE_EQ(h.c.mission_hull, 55.0);
    EXPECT_EQ(h.c.mission_salvage, 2);
    EXPECT_TRUE(h.c.mission_won);
    EXPECT_EQ(h.c.current_location, 1);
    EXPECT_EQ(h.c.flight_pilot, h.pilot);
    EXPECT_TRUE(h.c.stranded_ships.empty());

    // An entry saved before the equipment was kept resumes with none.
    h.c.park_ship(55.0, 0.0, false);
    // With the key gone, resuming must clear the equipment; leaving the field alone would hand
    // this ship the 90 hull of the other flight.
    h.c.stranded_ships.at(0).as_dict().erase("flight_equipment");
    h.c.flight_equipment = Dict{{"base_max_hp", 90.0}};
    ASSERT_TRUE(h.c.resume_ship(0));
    EXPECT_TRUE(h.c.flight_equipment.empty());
}

TEST(StrandedShip, ResumeRefusals) {
    struct Case {
        const char* name;
        std::function<void(campaign&)> make;
        std::int64_t index;
    };
    // The list holds one entry, so index 1 is the first one past its end. The other cases use the
    // valid index 0 and are refused for the state they set.
    const Case cases[] = {
        {"outside the list", [](campaign&) {}, 1},
        {"a flight active", [](campaign& c) { c.mission_active = true; }, 0},
        {"captured", [](campaign& c) { c.stranded_ships.at(0).as_dict().set("captured", true); },
         0},
        {"on its way home",
         [](campaign& c) { c.stranded_ships.at(0).as_dict().set("returning", 5.0); }, 0},
    };
    for (const Case& k : cases) {
        Orbit h;
        h.c.park_ship(50.0, 0.0, false);
        k.make(h.c);
        EXPECT_FALSE(h.c.resume_ship(k.index)) << k.name;
        EXPECT_EQ(h.c.stranded_ships.size(), 1u) << k.name;
    }
}

TEST(StrandedShip, CaptureClocks) {
    struct Case {
        const char* name;
        std::int64_t location;
        std::function<void(campaign&)> make;
        double capture_left;
    };
    // The clock starts at 480. A tick of 10 brings it to 470 only over the rival settlement; in
    // the other three cases it stands still.
    const Case cases[] = {
        {"a rival settlement", 1, [](campaign&) {}, 470.0},
        {"an unsettled planet", 2, [](campaign&) {}, 480.0},
        {"an owned planet", 1,
         [](campaign& c) { Dict(c.sector_state.planet(1)).set("owned", true); }, 480.0},
        {"an observation", 1,
         [](campaign& c) { c.stranded_ships.at(0).as_dict().set("observation", true); }, 480.0},
    };
    for (const Case& k : cases) {
        Orbit h("explore", k.location);
        h.c.park_ship(50.0, 0.0, false);
        // Runs after park_ship because the observation case edits the stranded entry, which does
        // not exist before that.
        k.make(h.c);
        h.c.tick_stranded(10.0);
        EXPECT_DOUBLE_EQ(get_float(h.c.stranded_ships.at(0).as_dict(), "capture_left", 0.0),
                         k.capture_left)
            << k.name;
    }

    // A ship parked on its way to the home world waits at planet 0.
    Orbit home;
    home.c.current_location = -1;
    home.c.mission_target = -1;
    home.c.park_ship(50.0, 0.0, false);
    EXPECT_EQ(get_int(home.c.stranded_ships.at(0).as_dict(), "location", -1), 0);

    // An observation keeps a rescue's return clock still too.
    Orbit watched;
    watched.c.park_ship(50.0, 0.0, false);
    Dict entry = watched.c.stranded_ships.at(0).as_dict();
    entry.set("observation", true);
    // One second remains and the tick is five, so a running clock would have finished the rescue.
    // The entry shares storage with the list, so it would show that change.
    entry.set("returning", 1.0);
    watched.c.tick_stranded(5.0);
    EXPECT_DOUBLE_EQ(get_float(entry, "returning", 0.0), 1.0);
    EXPECT_FALSE(get_bool(entry, "recovered", false));
}

TEST(RecoverRemote, PaysOutAndSetsTheEscortsCrewsDown) {
    Orbit h;
    h.c.convoy_flights = Array{
        Dict{{"id", 5}, {"type", "scout"}, {"hp", 30.0}, {"pilot", h.add("pilot")}},
        Dict{{"id", 6}, {"type", "scout"}, {"hp", 0.0}, {"pilot", h.add("pilot")}},
    };
    const std::int64_t escort_pilot = get_int(h.c.convoy_flights.at(0).as_dict(), "pilot", -1);
    const std::int64_t lost_pilot = get_int(h.c.convoy_flights.at(1).as_dict(), "pilot", -1);
    for (const std::int64_t id : {escort_pilot, lost_pilot})
        Dict(h.person(id)).set("aboard", true);
    h.c.cargo = Dict{{"food", 6.0}};
    h.c.held_salvage = 1;
    h.c.held_victories = 1;
    h.c.mission_won = true;
    h.c.park_ship(70.0, 2.0, false);
    Dict remote = h.c.stranded_ships.at(0).as_dict();
    // Above next_ship_id, which is set to 4 next, so recovery must move the counter to 13, one
    // past this id. Otherwise a later ship could be given an id already in use.
    remote.set("ship_id", 12);
    h.c.worlds->next_ship_id = 4;

    // Brought home while another flight is under way: one more reserve.
    h.c.mission_active = true;
    const std::int64_t reserves = h.c.reserve_ships;
    const double iron = h.c.iron, stone = h.c.stone, uranium = h.c.uranium, food = h.c.food;
    h.c.worlds->recover_remote(h.c, remote);

    // Salvage 2 + 1 held, victories 1 won + 1 held.
    EXPECT_DOUBLE_EQ(h.c.iron, iron + 3 * 4.0 + 2 * 90.0);
    EXPECT_DOUBLE_EQ(h.c.stone, stone + 3 + 2 * 35.0);
    EXPECT_DOUBLE_EQ(h.c.uranium, uranium + 3 * 0.5 + 2 * 12.0);
    EXPECT_DOUBLE_EQ(h.c.food, food + 6.0);
    EXPECT_EQ(h.c.victories, 2);
    EXPECT_EQ(h.c.worlds->next_ship_id, 13);
    EXPECT_EQ(h.c.reserve_ships, reserves + 1);
    const Dict ship = find_ship(h.world(-1).ships, 12);
    EXPECT_DOUBLE_EQ(get_float(ship, "hp", 0.0), 70.0);
    EXPECT_TRUE(get_dict(ship, "hold").empty());
    EXPECT_FALSE(get_bool(h.person(h.pilot), "aboard", true));
    EXPECT_FALSE(get_bool(h.person(h.passenger), "aboard", true));
    // Nobody stays aboard an escort that is not coming back.
    EXPECT_FALSE(get_bool(h.person(escort_pilot), "aboard", true));
    EXPECT_EQ(get_string(h.person(escort_pilot), "job", ""), "idle");
    // Escort 6 had no hull left, so its pilot is removed altogether, while the pilot of escort 5,
    // with 30 left, is set down and idle.
    EXPECT_TRUE(h.person(lost_pilot).empty());

    // An id the counter has passed already leaves it where it is.
    remote.set("ship_id", 3);
    h.c.worlds->recover_remote(h.c, remote);
    // Id 3 would only ask for 4; the counter keeps the larger value and never moves back.
    EXPECT_EQ(h.c.worlds->next_ship_id, 13);
}

}  // namespace
}  // namespace vortana
