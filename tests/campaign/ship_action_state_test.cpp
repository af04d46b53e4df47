/*
 * Checks the rules that decide whether a ship action is open: reason() answers an empty string for
 * an allowed action and the exact Turkish refusal otherwise. Each test builds its own SurfaceShips
 * fixture, changes the campaign, the model, a ship row or a person behind a rule, and asks again.
 * Copies of a Dict share one row, so a change made through a copy shows in the next answer. Later
 * expectations in a test therefore build on earlier changes unless a line undoes them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "campaign/ship_action_state.hpp"
#include "surface_ships.hpp"

namespace vortana {
namespace {

using test::SurfaceShips;
using Rules = ship_action_state;

// These texts are compared whole, so a changed word or full stop in the rules has to be repeated
// here.
const std::string UNUSABLE = "Bu gemi kullanılamıyor.";
const std::string NOT_LANDED = "Bu işlem için gemi yüzeydeki platformuna inmeli.";
const std::string NO_PAD = "Kullanılabilir bir kalkış iniş platformu gerekiyor.";

// What each action answers for the ready starting scout on its pad at home.
const std::map<std::string, std::string> READY = {
    {"return_home", ""},
    {"unload", "Gemide indirilecek kargo veya ganimet yok."},
    {"unload_passengers", "Gemide indirilecek yolcu yok."},
    {"auto_pilot", "Bu gemiye zaten bir pilot atanmış."},
    {"auto_technician", ""},
    {"release_pilot", ""},
    {"refuel", ""},
    {"hover", ""},
    {"board", "Bu gemi yolcu taşıyamaz."},
    {"found_colony", "Bu gezegende Koloni Merkezi zaten var."},
};

TEST(ShipActionRules, EveryActionInEveryShipState) {
    struct Case {
        const char* state;
        // Takes the ship handle by reference so a case can replace it. "no ship" assigns an empty
        // Dict, which leaves the fixture's row alone, while set() changes the row itself.
        std::function<void(SurfaceShips&, Dict&)> make;
        // Empty: the ready answers; else this text for every action but hover.
        std::string all;
        // Kept apart because hover departs from the common answer in two cases: "wrecked" names
        // the damage, and "air sortie" allows it.
        std::string hover;
    };
    const std::vector<Case> cases = {
        {"ready", [](SurfaceShips&, Dict&) {}, "", ""},
        {"no ship", [](SurfaceShips&, Dict& s) { s = Dict{}; }, UNUSABLE, UNUSABLE},
        // Hover reports why the ship cannot lift off before the hull.
        {"wrecked", [](SurfaceShips&, Dict& s) { s.set("hp", 0.0); }, UNUSABLE,
         "Gemi hasarlı; önce teknisyenle tamir edin."},
        {"flight active", [](SurfaceShips& h, Dict&) { h.c.mission_active = true; }, NOT_LANDED,
         NOT_LANDED},
        {"voyage phase", [](SurfaceShips& h, Dict&) { h.c.in_transit = true; }, NOT_LANDED,
         NOT_LANDED},
        {"surface sortie", [](SurfaceShips&, Dict& s) { s.set("local_sortie", true); }, NOT_LANDED,
         NOT_LANDED},
        // An airborne ship may always be told to land or hover.
        {"air sortie",
         [](SurfaceShips& h, Dict& s) {
             s.set("local_sortie", true);
             // The mission row is what separates this case from "surface sortie": local_sortie
             // alone refuses hover, a mission for ship 1 allows it.
             h.m().air.missions.push_back(Dict{{"ship", 1}});
         },
         NOT_LANDED, ""},
        {"air sortie in flight",
         [](SurfaceShips& h, Dict&) {
             h.m().air.missions.push_back(Dict{{"ship", 1}});
             // An active campaign mission outweighs the air mission, so here even hover is
             // refused.
             h.c.mission_active = true;
         },
         NOT_LANDED, NOT_LANDED},
        {"destroyed pad", [](SurfaceShips& h, Dict& s) { h.pad_of(s).set("hp", 0.0); }, NO_PAD,
         NO_PAD},
        {"unfinished pad", [](SurfaceShips& h, Dict& s) { h.pad_of(s).set("progress", 0.5); },
         NO_PAD, NO_PAD},
        {"pad gone", [](SurfaceShips&, Dict& s) { s.set("pad_id", 999); }, NO_PAD, NO_PAD},
    };
    for (const Case& k : cases) {
        // A fresh fixture per case keeps one case's damage, such as a destroyed pad, out of the
        // next.
        SurfaceShips h;
        Dict ship = h.ship(1);
        k.make(h, ship);
        for (std::string_view action : Rules::ACTIONS) {
            // For refuel, "destroyed pad" expects NO_PAD, while "ready" has an empty all and looks
            // up READY, which allows it. at() throws for a missing key, so a new action needs its
            // entry in READY.
            const std::string want = action == "hover" ? k.hover
                                     : k.all.empty()   ? READY.at(std::string(action))
                                                       : k.all;
            EXPECT_EQ(Rules::reason(action, h.c, ship), want) << k.state << " / " << action;
        }
    }
}

TEST(ShipActionRules, PilotAndPassengerActionsFollowTheCrew) {
    SurfaceShips h;
    Dict scout = h.ship(1);
    // Freeing person 20, the scout's pilot, flips the ready answers: auto_pilot opens,
    // release_pilot closes and hover is refused for want of a pilot.
    h.person(20).set("assigned_ship", -1);
    EXPECT_EQ(Rules::reason("auto_pilot", h.c, scout), "");
    EXPECT_EQ(Rules::reason("release_pilot", h.c, scout), "Gemide pilot yok.");
    EXPECT_EQ(Rules::reason("hover", h.c, scout),
              "Gemi 1: pilot atanmadı. Önce bu gemiye pilot atayın.");
    scout.set("passengers", Array{9});
    EXPECT_EQ(Rules::reason("unload_passengers", h.c, scout), "");
}

TEST(ShipActionRules, RefuelUntilTheTankOfTheEngineLevelIsFull) {
    SurfaceShips h;
    // Tank size depends on engine level and ship type: at level 3 the scout holds 18 and the cargo
    // ship 24. For the active scout, tank() must agree with the campaign's own ship_capacity().
    h.c.engine = 3;
    const Dict scout = h.ship(1);
    const Dict freighter = h.add_ship(5, "cargo");
    EXPECT_DOUBLE_EQ(Rules::tank(h.c, scout), 18.0);
    EXPECT_DOUBLE_EQ(Rules::tank(h.c, freighter), 24.0);
    EXPECT_DOUBLE_EQ(Rules::tank(h.c, scout), h.c.ship_capacity());

    // The active ship's fuel is the campaign's, any other ship's its own.
    const std::string full = "Seçili geminin yakıt deposu zaten dolu.";
    // Full has a small tolerance: 0.0001 short still counts as full, 0.1 short can be refuelled.
    h.c.ship_fuel = 18.0 - 0.0001;
    EXPECT_EQ(Rules::reason("refuel", h.c, scout), full);
    h.c.ship_fuel = 17.9;
    EXPECT_EQ(Rules::reason("refuel", h.c, scout), "");
    // The handle is const, so a temporary copy does the write; it refers to the same row, and the
    // next check sees the new fuel.
    Dict(freighter).set("fuel", 24.0);
    EXPECT_EQ(Rules::reason("refuel", h.c, freighter), full);
    Dict(freighter).set("fuel", 23.9);
    EXPECT_EQ(Rules::reason("refuel", h.c, freighter), "");
    // The scout still has 17.9 of 18, so the full-tank answer does not apply and the empty colony
    // stock decides.
    h.c.fuel = 0.0;
    EXPECT_EQ(Rules::reason("refuel", h.c, scout), "Koloninin yakıt stoğu boş.");
}

TEST(ShipActionRules, CargoAboardIsTheCampaignsForTheActiveShipOnly) {
    SurfaceShips h;
    const Dict scout = h.ship(1);
    Dict other = h.add_ship(5, "cargo");
    EXPECT_FALSE(Rules::has_cargo(h.c, Dict{}));
    EXPECT_FALSE(Rules::has_cargo(h.c, scout));

    // The ship row's own hold does not count for the active ship.
    Dict(scout).set("hold", Dict{{"iron", 5.0}});
    EXPECT_FALSE(Rules::has_cargo(h.c, scout));
    // Traces are ignored: 0.00005 iron counts as an empty hold, 0.5 does not.
    h.c.cargo = Dict{{"iron", 0.00005}};
    EXPECT_FALSE(Rules::has_cargo(h.c, scout));
    h.c.cargo = Dict{{"iron", 0.5}};
    EXPECT_TRUE(Rules::has_cargo(h.c, scout));
    // The row's hold still has 5 iron, so this also proves that hold() picks the campaign's cargo
    // for the active ship.
    EXPECT_TRUE(Rules::hold(h.c, scout).same(h.c.cargo));
    h.c.cargo = Dict{};
    // Held victories count as cargo even with no material aboard; for other ships the row's
    // salvage plays that part.
    h.c.held_victories = 1;
    EXPECT_TRUE(Rules::has_cargo(h.c, scout));

    EXPECT_FALSE(Rules::has_cargo(h.c, other));
    other.set("salvage", 2);
    EXPECT_TRUE(Rules::has_cargo(h.c, other));
    // Salvage goes back to zero so that the stone alone has to make the next check true.
    other.set("salvage", 0);
    other.set("hold", Dict{{"stone", 3.0}});
    EXPECT_TRUE(Rules::has_cargo(h.c, other));
    EXPECT_EQ(Rules::reason("unload", h.c, other), "");
}

TEST(ShipActionRules, BoardingChecksEachSelectedPersonThenTheSlots) {
    SurfaceShips h;
    const Dict freighter = h.add_ship(5, "cargo");
    const std::int64_t worker = h.add("worker");
    const auto board = [&](const std::vector<std::int64_t>& ids) {
        return Rules::reason("board", h.c, freighter, ids);
    };
    EXPECT_EQ(board({}), "Önce gemiye binecek yolcuları seçin.");
    EXPECT_EQ(board({worker}), "");

    const std::string unfit = "Seçili personel yolcu olarak binmeye uygun değil.";
    // One unfit person refuses the whole selection, though the worker alone was accepted just
    // before.
    EXPECT_EQ(board({worker, 20}), unfit);  // a pilot
    // An id that belongs to nobody gets the same answer as an unfit person.
    EXPECT_EQ(board({worker, 999}), unfit);
    Dict envoy = h.m().add_person("elite", {12, 12});
    envoy.set("diplomatic", true);
    EXPECT_EQ(board({get_int(envoy, "id", -1)}), unfit);
    h.person(worker).set("hp", 0.0);
    EXPECT_EQ(board({worker}), unfit);
    // Health is restored because the same worker must pass the fitness check in the later
    // selections.
    h.person(worker).set("hp", 100.0);

    // Walking to board another ship, or aboard it.
    Dict other = h.person(h.add("worker"));
    other.set("job", "boarding");
    other.set("board_ship", 1);
    const std::int64_t other_id = get_int(other, "id", -1);
    EXPECT_EQ(board({worker, other_id}), "Seçili yolcu başka bir gemiye atanmış.");
    // Walking to this very ship is no obstacle; only the other ship's id in board_ship caused the
    // refusal above.
    other.set("board_ship", 5);
    EXPECT_EQ(board({other_id}), "");

    Dict(freighter).set("passengers", Array{worker});
    EXPECT_EQ(board({worker}), "Seçili yolcular zaten bu gemiye atanmış.");
    // The already-aboard refusal needs every selected person to be aboard; one who is not yet
    // there keeps the order open.
    EXPECT_EQ(board({worker, other_id}), "");
}

TEST(ShipActionRules, BoardingRefusedOnceThePresentPassengersFillTenSlots) {
    // Builds a new freighter with the given passengers and asks for one more worker. Nine workers
    // leave a slot free. A robot takes two slots: with seven workers that makes 2 + 7 = 9 and
    // boarding is open, with eight it makes 10 and the ship is full.
    const auto with_aboard = [](bool robot, int others) {
        SurfaceShips h;
        Dict freighter = h.add_ship(5, "cargo");
        Array aboard;
        if (robot) aboard.push_back(h.add("robot"));
        for (int i = 0; i < others; ++i)
            aboard.push_back(h.add("worker"));
        freighter.set("passengers", aboard);
        return Rules::reason("board", h.c, freighter, {h.add("worker")});
    };
    EXPECT_EQ(with_aboard(false, 9), "");
    EXPECT_EQ(with_aboard(true, 7), "");
    EXPECT_EQ(with_aboard(true, 8), "Kargo gemisinin yolcu kapasitesi dolu.");
}

TEST(ShipActionRules, FoundingNeedsAWorkerAndAnEliteOnTheGroundAndThePrice) {
    SurfaceShips h;
    // At home the answer would be that a Colony Centre already exists, so the founding rules are
    // reached only on another world.
    h.on_sector_world();
    const Dict ship = h.add_crewed(7, "cargo");
    const auto found = [&] { return Rules::reason("found_colony", h.c, ship); };
    const std::string people = "Koloni kurmak için yüzeyde bir işçi ve bir elit gerekiyor.";
    EXPECT_EQ(found(), people);
    Dict worker = h.person(h.add("worker"));
    Dict elite = h.person(h.add("elite"));
    // Both people exist now but are still aboard, and only people on the ground count. The steps
    // below release one condition at a time, so each refusal has a single cause left.
    worker.set("aboard", true);
    elite.set("aboard", true);
    EXPECT_EQ(found(), people);
    worker.set("aboard", false);
    EXPECT_EQ(found(), people);
    elite.set("aboard", false);
    // Off the ship is not enough: an elite who is looting does not count either.
    elite.set("looting", true);
    EXPECT_EQ(found(), people);
    elite.set("looting", false);
    // The people are checked before the price, so the resource text appears only once both are
    // free on the ground.
    EXPECT_EQ(found(), "Koloni Merkezi için kaynaklar yetersiz.");
    h.c.iron = h.c.stone = h.c.water = h.c.oxygen = 100.0;
    EXPECT_EQ(found(), "");
}

TEST(ShipActionRules, VesselIsTheShipOfTheWorldInView) {
    SurfaceShips h;
    EXPECT_TRUE(Rules::vessel(h.c, 1).same(h.ship(1)));
    EXPECT_TRUE(Rules::vessel(h.c, 42).empty());
    // Ship 1 stayed on the home world, so its id finds nothing here, just like the unknown id 42.
    h.on_sector_world();
    EXPECT_TRUE(Rules::vessel(h.c, 1).empty());
}

}  // namespace
}  // namespace vortana
