/*
 * Checks how several ships travel as one convoy. The ids in planned_fleet go to begin_order, which
 * makes one of them the active ship, moves the others into convoy_flights and takes the fuel for
 * the trip, or refuses the whole fleet. From then on the escorts live in convoy_flights and not in
 * the world's record, until convoy.dock lands them, with their crews and holds, on the world they
 * reach. The fixtures build on each other in that order: Convoy parks and crews the ships, and
 * Docking also launches them.
 */
#include "campaign/convoy_ops.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/landing_ops.hpp"
#include "core/translation.hpp"
#include "surface_ships.hpp"

namespace vortana {
namespace {

using test::SurfaceShips;

// Home with the starting scout (1) and, each on a pad of its own with a seated pilot, a warship
// (7) and a cargo ship (8); 10 fuel in every tank and planet 1 two hops away within reach.
struct Convoy : SurfaceShips {
    Convoy() {
        c.engine = 2;
        c.reactor = 2;
        add_crewed(7, "warship");
        add_crewed(8, "cargo");
        // Selecting loads the ship's stored fuel into ship_fuel, so the live value has to be set
        // afterwards. Ship 1 needs both writes, as its fuel is held in the live field and in the
        // record.
        c.worlds->select_ship(c, 1);
        c.ship_fuel = 10.0;
        for (const std::int64_t id : {1, 7, 8})
            Dict(ship(id)).set("fuel", 10.0);
    }
    Dict pilot_of(std::int64_t id) { return person(get_int(ship(id), "pilot", -1)); }
    // The returned Dict shares storage with the flight, so a test can damage an escort by writing
    // to it.
    Dict escort(std::size_t i) { return c.convoy_flights.at(i).as_dict(); }
};

// The ids keep the order of the flights, so comparing the result checks the order as well as who
// is flying.
std::vector<std::int64_t> escort_ids(const campaign& c) {
    std::vector<std::int64_t> ids;
    for (const Value& v : c.convoy_flights)
        ids.push_back(get_int(v.as_dict(), "id", -1));
    return ids;
}

TEST(ConvoyPrimary, WarshipFirstElseTheLastScoutElseTheFirstShip) {
    SurfaceShips h;
    h.add_ship(5, "warship");
    h.add_ship(6, "cargo");
    h.add_ship(9, "scout");
    h.add_ship(11, "cargo");
    struct Case {
        std::vector<std::int64_t> ids;
        std::int64_t primary;
    };
    // Position in the list counts, not the size of the id or the active ship. A warship wins
    // wherever it stands, and an empty list gives -1.
    const Case cases[] = {
        {{6, 1, 5, 9}, 5},  // a warship, a cargo ship and two scouts
        {{1, 9, 6}, 9},     // two scouts and a cargo ship: the second scout
        {{6, 11}, 6},       // neither: the first
        {{}, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(convoy_ops::primary(h.c, k.ids), k.primary) << k.ids.size();
}

TEST(ConvoyLaunch, ThePrimaryFliesAndTheOthersRideAlongWithTheirFuelLowered) {
    Convoy h;
    h.c.planned_fleet = Array{1, 7, 8};
    // Read before the launch, because ship 8 leaves the home record when it takes off.
    const std::int64_t escort_pilot = get_int(h.ship(8), "pilot", -1);
    ASSERT_TRUE(h.c.begin_order(1, "explore"));

    EXPECT_TRUE(h.c.mission_active);
    EXPECT_EQ(h.c.active_ship_id, 7);
    EXPECT_EQ(h.c.ship_type, "warship");
    EXPECT_TRUE(h.c.planned_fleet.empty());
    // The escorts keep their planned order once the primary is taken out: 1, 7, 8 becomes 1, 8.
    EXPECT_EQ(escort_ids(h.c), (std::vector<std::int64_t>{1, 8}));
    // Two hops cost 5 on the way out, for every ship.
    EXPECT_DOUBLE_EQ(h.c.ship_fuel, 5.0);
    EXPECT_DOUBLE_EQ(get_float(h.escort(0), "fuel", 0.0), 5.0);
    EXPECT_DOUBLE_EQ(get_float(h.escort(1), "fuel", 0.0), 5.0);
    EXPECT_TRUE(h.record().ships.empty());
    const Dict pilot = h.person(escort_pilot);
    EXPECT_TRUE(get_bool(pilot, "aboard", false));
    EXPECT_TRUE(get_array(pilot, "path").empty());
}

TEST(ConvoyLaunch, AShipThatCannotFlyStopsTheWholeFleet) {
    Convoy h;
    Dict walking = h.pilot_of(8);
    // A waypoint left in the path means the pilot of ship 8 is still walking to it.
    walking.set("path", Array{Value(pair(30.0, 30.0))});
    h.c.planned_fleet = Array{1, 7, 8};
    EXPECT_FALSE(h.c.begin_order(1, "explore"));
    EXPECT_EQ(h.m().note,
              trf("Filo kalkamıyor • Gemi %d: %s", 8, tr("Pilotun gemiye ulaşmasını bekleyin.")));
    // Ship 7 would have led this fleet, so the active ship has to be 1 after the refusal. The plan
    // is cleared as well, which means a new attempt must set it again.
    EXPECT_EQ(h.c.active_ship_id, 1);
    EXPECT_FALSE(h.c.mission_active);
    EXPECT_TRUE(h.c.planned_fleet.empty());
    EXPECT_TRUE(h.c.convoy_flights.empty());
    for (const std::int64_t id : {1, 7, 8})
        EXPECT_DOUBLE_EQ(get_float(h.ship(id), "fuel", 0.0), 10.0) << id;
}

TEST(ConvoyLaunch, AShipListedTwiceFliesOnce) {
    Convoy h;
    h.c.planned_fleet = Array{7, 1, 7, 1};
    ASSERT_TRUE(h.c.begin_order(1, "explore"));
    EXPECT_EQ(h.c.active_ship_id, 7);
    EXPECT_EQ(escort_ids(h.c), (std::vector<std::int64_t>{1}));
}

TEST(ConvoyFuel, FillTopsUpTheLiveEscortsInOrderOutOfThePool) {
    SurfaceShips h;
    h.c.engine = 1;
    h.c.convoy_flights = Array{
        Dict{{"id", 3}, {"type", "scout"}, {"fuel", 7.0}, {"hp", 50.0}},
        Dict{{"id", 4}, {"type", "scout"}, {"fuel", 1.0}, {"hp", 0.0}},  // destroyed
        Dict{{"id", 5}, {"type", "cargo"}, {"fuel", 12.0}, {"hp", 80.0}},
    };
    // The pool of 5 gives 3 to the scout, from 7 to 10, and the remaining 2 to the cargo ship,
    // from 12 to 14. The result is the amount poured in, not what is left.
    EXPECT_DOUBLE_EQ(h.c.convoy.fill(h.c, 5.0), 5.0);
    EXPECT_DOUBLE_EQ(get_float(h.c.convoy_flights.at(0).as_dict(), "fuel", 0.0), 10.0);
    EXPECT_DOUBLE_EQ(get_float(h.c.convoy_flights.at(1).as_dict(), "fuel", 0.0), 1.0);
    EXPECT_DOUBLE_EQ(get_float(h.c.convoy_flights.at(2).as_dict(), "fuel", 0.0), 14.0);
    // Full tanks take nothing.
    EXPECT_DOUBLE_EQ(h.c.convoy.fill(h.c, 5.0), 2.0);
    // The call before this one found 2 units of room in the cargo ship, which is now full at 16,
    // and the scout was already full at 10.
    EXPECT_DOUBLE_EQ(h.c.convoy.fill(h.c, 5.0), 0.0);

    // The destroyed escort is no reason to stay; the first live one short of fuel is.
    EXPECT_EQ(
        h.c.convoy.fuel_reason(h.c, 12.0),
        trf("Filo gemisi %d için yakıt yetersiz: %.1f / %.1f. Yakıt ikmali yapın.", 3, 10.0, 12.0));
    EXPECT_EQ(h.c.convoy.fuel_reason(h.c, 10.0), "");
    // The destroyed escort has 1 fuel and is charged 12, so its tank has to stop at 0 and not go
    // to -11.
    h.c.convoy.spend(h.c, 12.0);
    EXPECT_DOUBLE_EQ(get_float(h.c.convoy_flights.at(1).as_dict(), "fuel", -1.0), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Docking

// A convoy of the scout (1) and the cargo ship (8) with a passenger in flight to planet 1.
struct Docking : Convoy {
    std::int64_t passenger = -1;
    Docking() {
        Dict cargo_ship = ship(8);
        passenger = add("worker");
        // Boarding is noted on both sides: on the person, and in the ship's passenger list below.
        Dict boarded = person(passenger);
        boarded.set("aboard", true);
        boarded.set("board_ship", 8);
        cargo_ship.set("passengers", Array{passenger});
        cargo_ship.set("hold", Dict{{"iron", 30.0}});
        // With no warship in the plan the scout leads, although it is listed second, so the cargo
        // ship becomes escort 0.
        c.planned_fleet = Array{8, 1};
        EXPECT_TRUE(c.begin_order(1, "explore")) << m().note;
    }
};

TEST(ConvoyDock, AtAnotherWorldTheCrewMovesAndTheHoldStaysAboard) {
    Docking h;
    const std::int64_t old_pilot = get_int(h.escort(0), "pilot", -1);
    // Landing sites are keyed by the ship id as text. The cell given here is where the field pad
    // of ship 8 has to appear.
    h.c.landing_sites = Dict{{"8", pair(40.0, 40.0)}};
    h.c.convoy.dock(h.c, 1);

    EXPECT_TRUE(h.c.convoy_flights.empty());
    EXPECT_TRUE(h.person(old_pilot).empty());
    EXPECT_TRUE(h.person(h.passenger).empty());
    WorldRecord& target = *h.c.worlds->find(1);
    const Dict landed = find_ship(target.ships, 8);
    ASSERT_FALSE(landed.empty());
    const Dict pad = target.model->get_building(get_int(landed, "pad_id", -1));
    EXPECT_TRUE(get_bool(pad, "field_pad", false));
    EXPECT_EQ(cell_of(pad), (Cell{40, 40}));
    EXPECT_TRUE(get_dict(landed, "hold") == (Dict{{"iron", 30.0}}));
    EXPECT_TRUE(get_array(landed, "passengers").empty());
    // The pilot is looked up through the landed ship, in the target's own model, since the old id
    // no longer finds anyone at home.
    const Dict pilot = target.model->get_person(get_int(landed, "pilot", -1));
    EXPECT_EQ(get_string(pilot, "role", ""), "pilot");
    EXPECT_TRUE(get_bool(pilot, "aboard", false));
    EXPECT_EQ(get_int(pilot, "assigned_ship", -1), 8);
    std::int64_t workers = 0;
    for (const Value& v : target.model->people)
        workers += get_string_view(v.as_dict(), "role", "") == "worker" ? 1 : 0;
    EXPECT_EQ(workers, 1);
}

TEST(ConvoyDock, AtHomeTheHoldGoesIntoTheStockAndThePassengersStepOff) {
    Docking h;
    // Read before docking, so the check below measures just the 30 iron from the hold. At another
    // world the same hold stays in the ship.
    const double iron = get_float(h.c.worlds->find(-1)->stock, "iron", 0.0);
    h.c.convoy.dock(h.c, -1);
    const Dict landed = find_ship(h.c.worlds->find(-1)->ships, 8);
    ASSERT_FALSE(landed.empty());
    EXPECT_TRUE(get_dict(landed, "hold").empty());
    EXPECT_DOUBLE_EQ(get_float(h.c.worlds->find(-1)->stock, "iron", 0.0), iron + 30.0);
    const Dict passenger = h.person(h.passenger);
    EXPECT_FALSE(get_bool(passenger, "aboard", true));
    EXPECT_EQ(get_string(passenger, "job", ""), "idle");
}

TEST(ConvoyDock, TheCrewOfADestroyedEscortIsNotLeftAboard) {
    Docking h;
    Dict lost = h.escort(0);
    // Without hull the escort does not land, so its pilot and passenger have no ship to step out
    // of and must be removed from the home colony too.
    lost.set("hp", 0.0);
    const std::int64_t pilot = get_int(lost, "pilot", -1);
    h.c.convoy.dock(h.c, 1);
    EXPECT_TRUE(find_ship(h.c.worlds->find(1)->ships, 8).empty());
    EXPECT_TRUE(h.person(pilot).empty());
    EXPECT_TRUE(h.person(h.passenger).empty());
}

}  // namespace
}  // namespace vortana
