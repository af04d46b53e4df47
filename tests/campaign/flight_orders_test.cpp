/*
 * Checks a flight from the order to the arrival: begin_order with its payment and refund, the
 * voyage plan, launch with its passenger checks, finish_outbound and arrive. Each test sets up a
 * Hangar and calls these steps directly, setting mission or transit fields by hand where it skips
 * a stage. Fuel and payload are charged when the order is given, so a later refusal has to give
 * the payload back and a flight short of fuel ends stranded. The world's ship row and the
 * campaign's own ship fields describe the same ship, and the row is gone from the world once it
 * has taken off.
 */
#include "campaign/flight_orders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// A throw-away campaign at home with the starting scout (ship 1) on its pad and its pilot
// seated; planets 0, 1 and 3 are settled by rival factions, planet 2 is empty.
struct Hangar {
    campaign c{campaign::Options{81021, false, &test_clock()}};
    WorldRecord* home = nullptr;

    // ensure_home has to come first, as it makes the record that find(-1) returns; normalize then
    // seats the pilot, without whom every launch would be refused.
    Hangar() {
        c.worlds->ensure_home(c);
        home = c.worlds->find(-1);
        fleet_ops::normalize(*home);
    }
    colony_model& m() { return c.colony(); }
    // Searches the home record at each call, so an empty result after an order means that the ship
    // has left the world.
    Dict ship() { return find_ship(home->ships, 1); }
    // Type and fuel are kept both in the ship's row and in the campaign's fields. Both are written
    // here, because the flight is charged to c.ship_fuel and the two must not disagree.
    void refit(std::string_view type, double fuel) {
        Dict s = ship();
        s.set("type", type);
        s.set("fuel", fuel);
        c.ship_type = std::string(type);
        c.ship_fuel = fuel;
    }
    // Planet 2 scouted and within reach (three hops need engine and reactor 3).
    void open_planet_two() {
        c.engine = 3;
        c.reactor = 3;
        // The temporary Dict is a second handle on the planet's row, so the change reaches the
        // sector state.
        Dict(c.sector_state.planet(2)).set("scouted", true);
    }
    double stock(std::string_view key) { return c.resource(key); }
};

std::string capacity_note(double hold) {
    return trf("Gemi kapasitesi %.0f birim. Yük miktarını ve kolonideki kaynakları kontrol edin.",
               hold);
}

// ---------------------------------------------------------------------------------------------
// The order

TEST(FlightOrders, SupplyIsPaidAtTheOrderAndDeliveredOnArrival) {
    Hangar h;
    h.refit("cargo", 20.0);
    h.open_planet_two();
    const double iron = h.stock("iron"), water = h.stock("water");

    // Ten iron is below the 20 that a signal base on an unsettled world takes. The water must
    // still be in stock afterwards, as a refused order pays nothing.
    EXPECT_FALSE(h.c.begin_order(2, "supply", Dict{{"iron", 10.0}, {"water", 10.0}}));
    EXPECT_EQ(h.m().note, tr("Yerleşimsiz dünyada işaret üssü için 20 demir taşımalısınız."));
    EXPECT_DOUBLE_EQ(h.stock("water"), water);

    ASSERT_TRUE(h.c.begin_order(2, "supply", Dict{{"iron", 25.0}}));
    EXPECT_DOUBLE_EQ(h.stock("iron"), iron - 25.0);
    EXPECT_TRUE(h.c.mission_active);
    EXPECT_EQ(h.c.mission_target, 2);
    EXPECT_EQ(h.c.mission_mode, "supply");
    // The outbound leg takes 6 fuel at once, and return_cost holds the same amount for the way
    // back.
    EXPECT_DOUBLE_EQ(h.c.ship_fuel, 20.0 - 6.0);
    EXPECT_DOUBLE_EQ(h.c.return_cost, 6.0);
    EXPECT_TRUE(h.c.cargo == (Dict{{"iron", 25.0}}));
    EXPECT_TRUE(h.ship().empty());  // off the world
    EXPECT_EQ(h.c.flight_origin, -1);

    // The clock is set to a recognisable value, which the capture time has to repeat after the
    // arrival.
    h.c.sector_state.elapsed = 321.0;
    h.c.arrive();
    const Dict planet = h.c.sector_state.planet(2);
    // The delivery is read in two places, the planet's row in the sector state and the stock of
    // its world record, and both must show the 25 iron.
    EXPECT_DOUBLE_EQ(get_float(get_dict(planet, "stock"), "iron", 0.0), 25.0);
    EXPECT_DOUBLE_EQ(get_float(h.c.worlds->find(2)->stock, "iron", 0.0), 25.0);
    EXPECT_TRUE(get_bool(planet, "owned", false));
    EXPECT_DOUBLE_EQ(get_float(planet, "captured_at", 0.0), 321.0);
    EXPECT_TRUE(h.c.cargo.empty());
    EXPECT_EQ(h.c.current_location, 2);
}

TEST(FlightOrders, RefusalsBeforeTheTakeOff) {
    struct Case {
        const char* name;
        std::string_view type, mode;
        Dict payload;
        std::string note;  // "" for no note
    };
    // In the third case the 155 units would fit the hold of 160, but the colony has fewer than 55
    // uranium. The last two carry the 20 iron an unsettled world needs, so the zero amount or the
    // unknown key is what refuses them.
    const Case cases[] = {
        {"mode outside the table", "scout", "bombard", Dict{}, ""},
        {"payload of a scout beyond its hold", "scout", "supply", Dict{{"iron", 30.0}},
         capacity_note(20.0)},
        {"more than the colony holds", "cargo", "supply", Dict{{"iron", 100.0}, {"uranium", 55.0}},
         capacity_note(160.0)},
        {"an empty supply", "cargo", "supply", Dict{{"iron", 20.0}, {"stone", 0.0}}, ""},
        {"a key that is no resource", "cargo", "supply", Dict{{"iron", 20.0}, {"ore", 3.0}}, ""},
    };
    for (const Case& k : cases) {
        Hangar h;
        h.refit(k.type, 10.0);
        h.open_planet_two();
        const double iron = h.stock("iron");
        // Clearing the note first makes an empty expectation mean that the refusal itself wrote
        // nothing.
        h.m().note = "";
        EXPECT_FALSE(h.c.begin_order(2, k.mode, k.payload)) << k.name;
        EXPECT_EQ(h.m().note, k.note) << k.name;
        EXPECT_DOUBLE_EQ(h.stock("iron"), iron) << k.name;
        EXPECT_FALSE(h.c.mission_active) << k.name;
    }

    Hangar loaded;
    // Cargo from an earlier trip blocks a new supply order; loading on top of it would mix the
    // two.
    loaded.c.cargo = Dict{{"stone", 5.0}};
    EXPECT_FALSE(loaded.c.begin_order(2, "supply", Dict{{"iron", 25.0}}));
    EXPECT_EQ(loaded.m().note, tr("Önce gemideki kargoyu indirin veya taşıyarak seyahat edin."));

    // A planned fleet goes through the convoy's departure, which refuses a ship that is not
    // there and empties the list all the same.
    Hangar fleet;
    // Ship 5 does not exist, so the departure fails as a whole: ship 1 stays the active ship and
    // no mission begins.
    fleet.c.planned_fleet = Array{1, 5};
    EXPECT_FALSE(fleet.c.begin_order(0, "explore"));
    EXPECT_TRUE(fleet.c.planned_fleet.empty());
    EXPECT_FALSE(fleet.c.mission_active);
    EXPECT_EQ(fleet.c.active_ship_id, 1);

    Hangar over;
    over.c.game_over = true;
    EXPECT_FALSE(over.c.begin_order(0, "explore"));
    EXPECT_EQ(over.m().note, tr("Oyun sona erdi; yeni oyun başlatın."));
}

TEST(FlightOrders, ASupplyWhoseTakeOffFailsIsPaidBack) {
    Hangar h;
    h.refit("cargo", 20.0);
    h.open_planet_two();
    const double iron = h.stock("iron");
    // The order itself is valid and gets paid; the failure comes later, in the take-off. The iron
    // must therefore return to its old amount, and the ship must still be on its pad.
    h.c.planned_passengers = Array{999};  // nobody: the passengers' check refuses the take-off
    EXPECT_FALSE(h.c.begin_order(2, "supply", Dict{{"iron", 25.0}}));
    EXPECT_EQ(h.m().note, tr("Yolcuların seçili kargo gemisine binmesini bekleyin."));
    EXPECT_DOUBLE_EQ(h.stock("iron"), iron);
    EXPECT_FALSE(h.c.mission_active);
    EXPECT_FALSE(h.ship().empty());
}

TEST(FlightOrders, ShortFuelLeavesEmptyAndIsStrandedOnTheWay) {
    Hangar h;
    h.refit("scout", 3.0);
    // The quote is taken before the order, because the order drains the tank and the plan below
    // needs the numbers from before the departure.
    const Dict quote = h.c.sector_state.quote(h.c, 0, "explore");
    ASSERT_FALSE(get_bool(quote, "valid", true));
    ASSERT_TRUE(get_bool(quote, "can_force", false));
    EXPECT_FALSE(h.c.begin_order(0, "explore"));

    // The last argument is the consent to fly without enough fuel. The same order without it was
    // refused just above.
    ASSERT_TRUE(h.c.begin_order(0, "explore", {}, true));
    EXPECT_DOUBLE_EQ(h.c.ship_fuel, 0.0);
    const VoyagePlan plan = flight_orders::voyage(quote, 3.0, true, true);
    // Three of the 4 fuel needed give a ratio of 0.75, so the ship covers that share of the way in
    // 45 * 0.75 = 33.75 seconds after a take-off of 6.
    EXPECT_DOUBLE_EQ(plan.fuel_ratio, 0.75);
    EXPECT_DOUBLE_EQ(plan.takeoff_seconds, 6.0);
    EXPECT_DOUBLE_EQ(plan.outbound_seconds, 45.0 * 0.75);

    // The transit state is set by hand, since no flight is played here; finish_outbound has to
    // clear both fields when the ship is stranded.
    h.c.in_transit = true;
    h.c.transit_snapshot = Dict{{"phase", "outbound"}};
    EXPECT_FALSE(h.c.finish_outbound(plan.fuel_ratio));
    EXPECT_FALSE(h.c.mission_active);
    EXPECT_FALSE(h.c.in_transit);
    EXPECT_TRUE(h.c.transit_snapshot.empty());
    // The stranded ship is appended at the end, and its entry keeps the fraction of the way it
    // covered and the planet it was heading for.
    const Dict entry = h.c.stranded_ships.back().as_dict();
    EXPECT_TRUE(get_bool(entry, "fuel_exhausted", false));
    EXPECT_DOUBLE_EQ(get_float(entry, "distance_fraction", 0.0), 0.75);
    EXPECT_EQ(get_int(entry, "location", -1), 0);
    EXPECT_EQ(h.m().note,
              tr("Yakıt bitti; hedefe ulaşılamadı. Gemi ve pilot uzayda bekliyor; yakıt veya "
                 "kurtarma gemisi gönderin."));
}

TEST(FlightOrders, AFlightWithFuelEnoughArrives) {
    Hangar h;
    h.refit("scout", 10.0);
    ASSERT_TRUE(h.c.begin_order(0, "explore"));
    const std::size_t stranded = h.c.stranded_ships.size();
    EXPECT_TRUE(h.c.finish_outbound(1.0));
    EXPECT_EQ(h.c.current_location, 0);
    EXPECT_TRUE(get_bool(h.c.sector_state.planet(0), "scouted", false));
    // The mission goes on after the arrival, since the ship is still away from home.
    EXPECT_TRUE(h.c.mission_active);
    EXPECT_EQ(h.c.stranded_ships.size(), stranded);

    // On the way home there is no orbit to arrive in: the shell lands at once.
    h.c.mission_target = -1;
    h.c.mission_mode = "travel";
    EXPECT_TRUE(h.c.finish_outbound(1.0));
    EXPECT_EQ(h.c.current_location, -1);
}

TEST(FlightOrders, VoyagePlans) {
    struct Case {
        const char* name;
        Dict quote;
        double fuel;
        bool allow_short, from_ground;
        VoyagePlan plan;
    };
    const Dict hop{{"out_fuel", 4.0}, {"seconds", 45.0}};
    // Plan fields are the fuel ratio, the take-off seconds, the outbound seconds and whether to
    // arrive at once. With 0.01 of 4 fuel the ratio is 0.0025 and the flight would last 0.1125
    // seconds, which is raised to 1. A leg that needs no fuel has ratio 1, and it arrives at once
    // only when there is no take-off either.
    const Case cases[] = {
        {"full tank from the ground", hop, 10.0, false, true, {1.0, 6.0, 45.0, false}},
        {"full tank from orbit", hop, 10.0, false, false, {1.0, 0.0, 45.0, false}},
        {"short fuel flies a share, at least a second",
         hop,
         0.01,
         true,
         true,
         {0.0025, 6.0, 1.0, false}},
        {"enough fuel needs no consent", hop, 5.0, true, false, {1.0, 0.0, 45.0, false}},
        {"a refuel in orbit",
         Dict{{"out_fuel", 0.0}, {"seconds", 0.0}},
         2.0,
         false,
         false,
         {1.0, 0.0, 0.0, true}},
        {"a climb into orbit",
         Dict{{"out_fuel", 1.0}, {"seconds", 0.0}},
         2.0,
         false,
         true,
         {1.0, 6.0, 0.0, false}},
    };
    for (const Case& k : cases) {
        const VoyagePlan p = flight_orders::voyage(k.quote, k.fuel, k.allow_short, k.from_ground);
        EXPECT_DOUBLE_EQ(p.fuel_ratio, k.plan.fuel_ratio) << k.name;
        EXPECT_DOUBLE_EQ(p.takeoff_seconds, k.plan.takeoff_seconds) << k.name;
        EXPECT_DOUBLE_EQ(p.outbound_seconds, k.plan.outbound_seconds) << k.name;
        EXPECT_EQ(p.arrive_now, k.plan.arrive_now) << k.name;
    }
}

TEST(FlightOrders, FurtherLegsFromOrbitChargeTheEscortsToo) {
    Hangar h;
    h.refit("scout", 14.0);
    ASSERT_TRUE(h.c.begin_order(0, "explore"));
    h.c.arrive();
    // The first leg took 4 of the 14 fuel.
    EXPECT_DOUBLE_EQ(h.c.ship_fuel, 10.0);
    // Every ship of the convoy needs fuel for the leg: the escort's 3 is below 4, so the whole
    // order is refused even though the leading ship has 10.
    h.c.convoy_flights = Array{Dict{{"id", 8}, {"hp", 100.0}, {"fuel", 3.0}}};
    EXPECT_FALSE(h.c.begin_order(1, "explore"));
    EXPECT_EQ(
        h.m().note,
        trf("Filo gemisi %d için yakıt yetersiz: %.1f / %.1f. Yakıt ikmali yapın.", 8, 3.0, 4.0));
    Dict(h.c.convoy_flights.at(0).as_dict()).set("fuel", 5.0);
    ASSERT_TRUE(h.c.begin_order(1, "explore"));
    // 10 - 4 = 6 also shows that the refused order before charged nothing. The escort pays the
    // same 4 from its own tank and keeps 1.
    EXPECT_DOUBLE_EQ(h.c.ship_fuel, 6.0);
    EXPECT_DOUBLE_EQ(get_float(h.c.convoy_flights.at(0).as_dict(), "fuel", 0.0), 1.0);
    EXPECT_EQ(h.c.mission_target, 1);
}

// ---------------------------------------------------------------------------------------------
// The take-off and its passengers

TEST(FlightLaunch, RefusalsInOrder) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing and
        // receive the hangar as an argument.
        void (*arrange)(Hangar&);
        std::int64_t level;
        std::string note;
    };
    const std::string range =
        tr("Gemi, uygun pilot, menzil veya gidiş yakıtı yetersiz. Rota ekranını kontrol edin.");
    // Apart from its one fault each case starts from a ship that could leave. Level 1 passes the
    // range check with 5 fuel and fails it with 4, and level 2 is beyond the starting engine.
    const Case cases[] = {
        {"loot crew out",
         [](Hangar& h) {
             h.c.worlds->loot_task = Dict{{"ship", 1}};
         },
         1, tr("Ganimet ekibinin gemiye dönmesini bekleyin.")},
        {"beyond the engine", [](Hangar&) {}, 2, range},
        {"too little fuel", [](Hangar& h) { h.c.ship_fuel = 4.0; }, 1, range},
        {"no pilot", [](Hangar& h) { Dict(h.ship()).set("pilot", -1); }, 1,
         tr("Bu gemiye bir pilot atayın ve geminin yanına ulaşmasını bekleyin.")},
        {"pilot walking",
         [](Hangar& h) {
             Dict(h.m().get_person(get_int(h.ship(), "pilot", -1)))
                 .set("path", Array{Value(pair(1.0, 1.0))});
         },
         1, tr("Bu gemiye bir pilot atayın ve geminin yanına ulaşmasını bekleyin.")},
        {"on a sortie", [](Hangar& h) { Dict(h.ship()).set("local_sortie", true); }, 1,
         tr("Gemi yüzey savunmasında; üsse dönmesini bekleyin.")},
        {"wrecked", [](Hangar& h) { Dict(h.ship()).set("hp", 0.0); }, 1,
         tr("Gemi kalkamıyor; önce teknisyenle tamir edin.")},
    };
    for (const Case& k : cases) {
        Hangar h;
        // Set before arrange runs, so that the case about too little fuel can lower it again.
        h.c.ship_fuel = 5.0;
        k.arrange(h);
        EXPECT_FALSE(h.c.launch(k.level)) << k.name;
        EXPECT_EQ(h.m().note, k.note) << k.name;
        EXPECT_FALSE(h.c.mission_active) << k.name;
    }
}

TEST(FlightLaunch, TakesTheShipPilotAndPassengersOffTheWorld) {
    Hangar h;
    h.refit("cargo", 10.0);
    const std::int64_t pilot = get_int(h.ship(), "pilot", -1);
    Dict rider = h.m().add_person("worker", {22.0, 26.0});
    rider.set("aboard", true);
    // A passenger has to be aboard and bound to this ship; the list of planned passengers is not
    // enough by itself.
    rider.set("board_ship", 1);
    h.c.planned_passengers = Array{get_int(rider, "id", -1)};
    // The second argument is the fuel for the way out, which takes the tank from 10 to 6.
    ASSERT_TRUE(h.c.launch(1, 4.0));
    EXPECT_TRUE(h.ship().empty());
    EXPECT_DOUBLE_EQ(h.c.ship_fuel, 6.0);
    EXPECT_EQ(h.c.flight_pilot, pilot);
    EXPECT_TRUE(h.c.flight_passengers == Array{get_int(rider, "id", -1)});
    EXPECT_TRUE(h.c.planned_passengers.empty());
    EXPECT_EQ(get_string(rider, "job", ""), "passenger");
    EXPECT_TRUE(has(h.c.flight_equipment, "base_max_hp"));
    EXPECT_DOUBLE_EQ(h.c.mission_hull, h.c.ship_hull);
    // Pilot and passengers stay people of the world they left.
    EXPECT_FALSE(h.m().get_person(pilot).empty());
}

TEST(FlightLaunch, PassengerChecks) {
    Hangar h;
    h.refit("cargo", 10.0);
    const auto aboard = [&h](std::string_view role) {
        Dict p = h.m().add_person(role, {22.0, 26.0});
        p.set("aboard", true);
        p.set("board_ship", 1);
        return get_int(p, "id", -1);
    };
    // The list holds ten ids, yet the limit of ten refuses it: the robot counts for more than one
    // worker.
    Array eleven{aboard("robot")};
    for (int i = 0; i < 9; ++i)
        eleven.push_back(aboard("worker"));
    h.c.planned_passengers = eleven;
    EXPECT_FALSE(h.c.validate_passengers());
    EXPECT_EQ(h.m().note, tr("Kargo Gemisi pilot hariç en fazla 10 kişi taşır."));
    EXPECT_FALSE(h.c.launch(1, 4.0));

    const std::int64_t one = aboard("worker");
    Dict walking = h.m().add_person("worker", {22.0, 26.0});
    const std::string wait = tr("Yolcuların seçili kargo gemisine binmesini bekleyin.");
    // Four lists that must wait: the same person twice, an id nobody has, the ship's own pilot,
    // and a worker who is not aboard.
    for (const Array& planned : {Array{one, one}, Array{999}, Array{get_int(h.ship(), "pilot", -1)},
                                 Array{get_int(walking, "id", -1)}}) {
        h.c.planned_passengers = planned;
        EXPECT_FALSE(h.c.validate_passengers());
        EXPECT_EQ(h.m().note, wait);
    }
    h.c.planned_passengers = Array{one};
    EXPECT_TRUE(h.c.validate_passengers());

    // The passenger who was accepted a moment ago is refused once the ship is a scout, with the
    // same note as for too many.
    h.refit("scout", 10.0);
    EXPECT_FALSE(h.c.validate_passengers());
    EXPECT_EQ(h.m().note, tr("Kargo Gemisi pilot hariç en fazla 10 kişi taşır."));
}

// ---------------------------------------------------------------------------------------------
// Rescue

TEST(FlightArrival, RescueReachesTheFirstShipThatWaits) {
    struct Case {
        const char* name;
        std::int64_t engine;
        double fuel_after, returning;
    };
    // With engine 3 the rescued ship spends the 6 fuel on the way home and is under way for 75
    // seconds. With engine 2 it keeps the fuel and goes on waiting.
    for (const Case& k : {Case{"engine 3 flies home", 3, 0.0, 75.0},
                          Case{"engine 2 only takes the fuel", 2, 6.0, 0.0}}) {
        Hangar h;
        const auto entry = [](std::int64_t location, double returning, bool captured,
                              bool observation, std::int64_t engine) {
            return Dict{{"location", location},   {"fuel", 0.0},
                        {"engine", engine},       {"captured", captured},
                        {"returning", returning}, {"observation", observation}};
        };
        // The first four entries must be passed over: one is at another planet, one is already
        // returning, one is captured and one is on observation. Only the fifth really waits at
        // planet 2.
        h.c.stranded_ships = Array{entry(1, 0.0, false, false, 5), entry(2, 10.0, false, false, 5),
                                   entry(2, 0.0, true, false, 5), entry(2, 0.0, false, true, 5),
                                   entry(2, 0.0, false, false, k.engine)};
        // The mission is put together by hand and arrive() is called directly, so no launch or
        // flight time is involved.
        h.c.mission_target = 2;
        h.c.mission_mode = "rescue";
        h.c.cargo = Dict{{"fuel", 6.0}};
        h.c.arrive();
        const Dict target = h.c.stranded_ships.at(4).as_dict();
        EXPECT_DOUBLE_EQ(get_float(target, "fuel", -1.0), k.fuel_after) << k.name;
        EXPECT_DOUBLE_EQ(get_float(target, "returning", -1.0), k.returning) << k.name;
        EXPECT_TRUE(h.c.cargo.empty()) << k.name;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(get_float(h.c.stranded_ships.at(i).as_dict(), "fuel", -1.0), 0.0)
                << k.name << " " << i;
        }
        EXPECT_TRUE(get_bool(h.c.sector_state.planet(2), "scouted", false));
    }

    Hangar nobody;
    nobody.c.mission_target = 3;
    nobody.c.mission_mode = "rescue";
    nobody.c.cargo = Dict{{"fuel", 6.0}};
    nobody.c.arrive();
    // When no ship waits at the target, the rescue fuel stays in the hold and is not lost.
    EXPECT_TRUE(nobody.c.cargo == (Dict{{"fuel", 6.0}}));
}

}  // namespace
}  // namespace vortana
