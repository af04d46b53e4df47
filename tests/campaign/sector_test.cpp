/*
 * Checks the sector map: quotes for flights, the reasons that keep a ship on the ground, the
 * set-up of rival factions, orbital stations, the split of refined fuel, and saving. Quotes are
 * driven by a table: each row describes a campaign state, prepare() applies it to a new campaign,
 * and the quote's fields are compared with the row's expected ones. Departure tests start from a
 * ship made ready by seat_pilot() and then spoil or mend one condition at a time. Station, fuel
 * and save tests work on a bare sector without a campaign. Planets are reached through planet(i),
 * which hands out the stored dictionary, so a set() on it changes the sector.
 */
#include "campaign/sector.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/format.hpp"
#include "core/json.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// Refusals are compared letter by letter, so a changed wording in the game has to be changed here
// too. These strings must stay above the quote table, because namespace-scope objects of one
// source file are initialised in the order they are written and the table copies them.
const std::string DRIFT =
    "Yakıt bittiği için hedefe ulaşamadınız. İniş için önce gemiye yakıt ulaştırılmalı.";
const std::string NO_PILOT = "Bu gemiye önce bir pilot atayın.";
const std::string IN_FLIGHT = "Gemi yolculukta; yeni rota varışta seçilebilir.";
const std::string NO_SHIP = "Önce gemiyi yeniden inşa edin.";
const std::string NO_STATION = "Bu gezegenin yörüngesinde yakıt ikmal istasyonu yok.";
const std::string HERE = "Zaten bu gezegendesiniz.";
const std::string CARGO_AT_HOME = "Kargo Koloni Merkezinden yüklenmelidir.";
const std::string CONQUER_FIRST = "Önce fethedin; yerleşimsiz dünyayı önce keşfedin.";

// Takes the needed level first and the current one second, like the reactor line. When both fall
// short the quote joins the two with a line break, engine first.
std::string engine_line(int needed, int current) {
    return format("Uçuş için Motor teknolojisi seviye %d gerekiyor. Mevcut seviye: %d.", needed,
                  current);
}
std::string reactor_line(int needed, int current) {
    return format(
        "Doğrudan uçuş için Uranyum reaktörü seviye %d gerekiyor. Mevcut seviye: %d. Ara "
        "gezegenlerde durarak ilerleyebilirsiniz.",
        needed, current);
}
// The campaign's fuel refusals without and with a station where the ship is.
std::string short_fuel(double needed, double aboard) {
    return format("Gidiş için %.1f yakıt gerekli; gemide %.1f var.", needed, aboard);
}
// Used in place of the plain shortage when the ship is at a world with a station, where it could
// fill up before going on.
std::string refuel_first(double needed, double aboard) {
    return format("Yakıt İkmali Yapmalısınız. Gerekli %.1f; gemide %.1f yakıt var.", needed,
                  aboard);
}

// Brings a sector world into view with one parked scout of its own.
void view_world(campaign& c, std::int64_t index) {
    WorldRecord& record = c.worlds->ensure_world(c, index);
    // The scout comes with no fuel; prepare() sets the campaign's own fuel figure after the
    // switch.
    record.ships.push_back(Dict{{"id", 7}, {"type", "scout"}, {"fuel", 0.0}, {"hold", Dict{}}});
    // Commit writes back the world being left before bind brings the new one into view.
    c.worlds->commit(c);
    c.worlds->bind(c, index);
}

// Makes sure the active ship has its pilot aboard, so that nothing keeps it on the ground.
// Returns the ship's record on the world in view.
Dict seat_pilot(campaign& c) {
    // Works on the active ship of the world in view, so a test that changes worlds has to do that
    // first. An existing pilot is reused.
    Dict ship = fleet_ops::active(c);
    Dict pilot = fleet_ops::pilot(c, ship);
    if (pilot.empty()) {
        pilot = c.colony().add_person("pilot", {10, 15});
        // Ship and pilot must name each other: a pilot whose assigned_ship does not match is
        // treated as no pilot.
        pilot.set("assigned_ship", c.active_ship_id);
        ship.set("pilot", get_int(pilot, "id", -1));
    }
    // These settings clear the remaining obstacles: a pilot not aboard or still walking, and a
    // damaged hull, would each hold the ship.
    pilot.set("job", "pilot");
    pilot.set("aboard", true);
    pilot.set("path", Array{});
    ship.set("hp", get_float(ship, "max_hp", 100.0));
    return ship;
}

void unseat_pilot(campaign& c) {
    // Cuts the link on the ship's side alone. The person stays in the colony, but the ship counts
    // as having no pilot.
    fleet_ops::active(c).set("pilot", -1);
}

void own(campaign& c, std::int64_t index) {
    // Marks a planet as the player's without a battle, which also opens the next one to attack.
    c.sector_state.planet(index).set("owned", true);
}

// ---------------------------------------------------------------------------------------------
// Quotes

struct Setup {
    // The defaults describe a ship ready on the home world: 20 fuel, a pilot aboard, engine 1 and
    // reactor 0. A row names just the fields in which it differs, and designated initialisers must
    // follow the order of declaration, so moving a field breaks the rows.
    std::int64_t view = -1;  // the world in view
    bool pilot = true;       // a pilot aboard the active ship
    bool flying = false;
    bool transit = false;
    // Location and origin are applied while flying; on the ground the world in view decides where
    // the ship is.
    std::int64_t at = -1;    // current_location while flying
    std::int64_t from = -1;  // flight_origin
    std::int64_t engine = 1, reactor = 0, weapon = 1, armor = 1;
    double fuel = 20.0;
    bool ship = true;
    // The mark alone does not strand a ship. It needs an empty tank as well; with 1 fuel aboard
    // the quote reports an ordinary shortage.
    bool drift = false;
    // Runs last in prepare(), for state that has no field here, such as owned or scouted planets
    // and stranded ships. It is a plain function pointer, so the lambdas in the table cannot
    // capture anything.
    void (*tweak)(campaign&) = nullptr;
};

// The expected quote, in the order the table rows list it. The rows fill it by position, so a new
// or moved field has to be carried through all of them.
struct Expect {
    bool valid;
    std::string reason;
    // The number of steps between start and target. Climbing to orbit, refuelling and staying at
    // the same world count 0.
    std::int64_t hops;
    // Fuel for the way out, for the way back, for both, and the flight time. For flights the total
    // is the sum, as in 4 + 5 = 9; an orbit quote gives 1 for all three instead.
    double out, back, roundtrip, seconds;
    // can_go compares the fuel aboard with the way out. can_return can fail with fuel to spare:
    // from world 0 to world 1 is one hop, but home then lies two away, too far for engine 1.
    // can_force allows a start with too little fuel, if the target is in range, nothing else
    // refuses and there is no station to refuel at.
    bool can_go, can_return, in_range, can_force;
};

// One table entry: a label for the failure trace, the state to set up, the question asked and the
// answer expected.
struct Row {
    const char* what;
    Setup s;
    std::int64_t target;
    const char* mode;
    Expect e;
};

void prepare(campaign& c, const Setup& s) {
    // The world comes into view first, because the pilot is seated on the active ship of that
    // world.
    if (s.view != -1) view_world(c, s.view);
    if (s.pilot) {
        seat_pilot(c);
    } else {
        // Clears the pilot explicitly, so the row does not depend on how a new campaign crews its
        // ship.
        unseat_pilot(c);
    }
    c.mission_active = s.flying;
    c.in_transit = s.transit;
    if (s.flying) {
        c.current_location = s.at;
        c.flight_origin = s.from;
    }
    c.engine = s.engine;
    c.reactor = s.reactor;
    c.weapon = s.weapon;
    c.armor = s.armor;
    // Set after the world switch, since the scout added there arrives with an empty tank.
    c.ship_fuel = s.fuel;
    c.ship_available_flag = s.ship;
    c.mission_drift = s.drift;
    if (s.tweak) s.tweak(c);
}

// Flight time is 30 seconds plus 15 for each hop, divided by 1 plus 0.1 for each engine level
// above the first. One hop at engine 1 takes 45; three hops at engine 3 take 75 / 1.2 = 62.5.
const double T45 = 45.0;

// Home is -1 and the sector worlds are 0 to 3, so hops are the distance between indices: world 3
// to home is 4. A flight of n hops costs 3 + n fuel, hence 7 for that one. More than one hop also
// needs engine and reactor levels of at least that number. When several refusals apply, the rows
// fix which is told: a missing pilot comes before range, and range before fuel on the way to a
// planet, but fuel before range on the way home.
const Row QUOTES[] = {
    // Climbing to orbit above the world in view.
    {"orbit elsewhere",
     {},
     0,
     "orbit",
     {false, "Önce bu gezegene ulaşın.", 0, 1, 1, 1, 0, true, true, true, false}},
    {"orbit fuel is counted before transit and never forced",
     {.flying = true, .transit = true, .fuel = 0.5},
     -1,
     "orbit",
     {false, short_fuel(1, 0.5), 0, 1, 1, 1, 0, false, true, true, false}},
    {"orbit short of fuel is never forced",
     {.fuel = 0.5},
     -1,
     "orbit",
     {false, short_fuel(1, 0.5), 0, 1, 1, 1, 0, false, true, true, false}},
    {"orbit in transit",
     {.flying = true, .transit = true},
     -1,
     "orbit",
     {false, "Uçuş devam ediyor.", 0, 1, 1, 1, 0, true, true, true, false}},
    {"orbit while in orbit",
     {.flying = true},
     -1,
     "orbit",
     {false, "Gemi zaten yörüngede.", 0, 1, 1, 1, 0, true, true, true, false}},
    {"orbit without pilot",
     {.pilot = false},
     -1,
     "orbit",
     {false, NO_PILOT, 0, 1, 1, 1, 0, true, true, true, false}},
    {"orbit", {}, -1, "orbit", {true, "", 0, 1, 1, 1, 0, true, true, true, false}},

    // Refuelling at an orbital station.
    {"refuel at home",
     {},
     -1,
     "refuel",
     {false, NO_STATION, 0, 0, 0, 0, 0, true, true, true, false}},
    {"refuel at another world",
     {.flying = true, .at = 0},
     1,
     "refuel",
     {false, NO_STATION, 0, 0, 0, 0, 0, true, true, true, false}},
    {"refuel where no station is",
     {.flying = true, .at = 2},
     2,
     "refuel",
     {false, NO_STATION, 0, 0, 0, 0, 0, true, true, true, false}},
    {"refuel in transit",
     {.flying = true, .transit = true, .at = 0},
     0,
     "refuel",
     {false, IN_FLIGHT, 0, 0, 0, 0, 0, true, true, true, false}},
    {"refuel from the surface needs a pilot",
     {.view = 0, .pilot = false},
     0,
     "refuel",
     {false, NO_PILOT, 0, 0, 0, 0, 0, true, true, true, false}},
    {"refuel in orbit of a station",
     {.flying = true, .at = 0},
     0,
     "refuel",
     {true, "", 0, 0, 0, 0, 0, true, true, true, false}},

    // Flying home.
    {"home from home",
     {},
     -1,
     "travel",
     {false, "Zaten Ana Koloni'desiniz.", 0, 3, 3, 6, 30, true, true, true, false}},
    {"home in transit before no ship",
     {.flying = true, .transit = true, .at = 2, .ship = false},
     -1,
     "travel",
     {false, IN_FLIGHT, 3, 6, 6, 12, 75, true, true, false, false}},
    {"home without ship",
     {.flying = true, .at = 2, .engine = 3, .reactor = 3, .ship = false},
     -1,
     "travel",
     {false, NO_SHIP, 3, 6, 6, 12, 62.5, true, true, true, false}},
    {"home short of fuel may be forced",
     {.flying = true, .at = 2, .engine = 3, .reactor = 3, .fuel = 3},
     -1,
     "travel",
     {false, short_fuel(6, 3), 3, 6, 6, 12, 62.5, false, false, true, true}},
    {"home short of fuel at a station is not forced",
     {.flying = true, .at = 3, .engine = 5, .reactor = 5, .fuel = 3},
     -1,
     "travel",
     {false, refuel_first(7, 3), 4, 7, 7, 14, 90 / 1.4, false, false, true, false}},
    {"home fuel before range, not forced while out of range",
     {.flying = true, .at = 2, .fuel = 3},
     -1,
     "travel",
     {false, short_fuel(6, 3), 3, 6, 6, 12, 75, false, false, false, false}},
    {"home out of range",
     {.flying = true, .at = 2, .engine = 2},
     -1,
     "travel",
     {false, engine_line(3, 2) + "\n" + reactor_line(3, 0), 3, 6, 6, 12, 75 / 1.1, true, true,
      false, false}},
    {"home from a sector world's surface needs a pilot",
     {.view = 0, .pilot = false},
     -1,
     "travel",
     {false, NO_PILOT, 1, 4, 4, 8, T45, true, true, true, false}},
    {"home from the far end",
     {.flying = true, .at = 3, .engine = 5, .reactor = 5},
     -1,
     "travel",
     {true, "", 4, 7, 7, 14, 90 / 1.4, true, true, true, false}},

    // Flights to the planets, in the order of their refusals.
    {"explore one hop", {}, 0, "explore", {true, "", 1, 4, 4, 8, T45, true, true, true, false}},
    {"no ship before transit",
     {.flying = true, .transit = true, .at = 0, .ship = false},
     1,
     "explore",
     {false, NO_SHIP, 1, 4, 5, 9, T45, true, false, true, false}},
    {"transit",
     {.flying = true, .transit = true, .at = 0},
     1,
     "explore",
     {false, IN_FLIGHT, 1, 4, 5, 9, T45, true, false, true, false}},
    {"departure reason first on the surface",
     {.pilot = false, .fuel = 0},
     2,
     "attack",
     {false, NO_PILOT, 3, 6, 6, 12, 75, false, false, false, false}},
    {"already on that world's surface",
     {.view = 0},
     0,
     "explore",
     {false, HERE, 0, 0, 3, 3, 0, true, true, true, false}},
    {"supply is loaded at home",
     {.flying = true, .at = 0},
     1,
     "supply",
     {false, CARGO_AT_HOME, 1, 4, 5, 9, T45, true, false, true, false}},
    {"rescue is loaded at home",
     {.flying = true, .at = 0},
     1,
     "rescue",
     {false, CARGO_AT_HOME, 1, 4, 5, 9, T45, true, false, true, false}},
    {"explore where the ship is",
     {.flying = true, .at = 0},
     0,
     "explore",
     {false, HERE, 0, 0, 4, 4, 0, true, true, true, false}},
    {"attack where the ship is",
     {.flying = true, .at = 0, .weapon = 2, .armor = 2},
     0,
     "attack",
     {true, "", 0, 0, 4, 4, 0, true, true, true, false}},
    {"range before fuel",
     {.fuel = 0},
     2,
     "explore",
     {false, engine_line(3, 1) + "\n" + reactor_line(3, 0), 3, 6, 6, 12, 75, false, false, false,
      false}},
    {"short of fuel may be forced",
     {.engine = 3, .reactor = 3, .fuel = 2},
     2,
     "explore",
     {false, short_fuel(6, 2), 3, 6, 6, 12, 62.5, false, false, true, true}},
    {"short of fuel at a station is not forced",
     {.flying = true, .at = 0, .engine = 3, .reactor = 3, .fuel = 2},
     3,
     "explore",
     {false, refuel_first(6, 2), 3, 6, 7, 13, 62.5, false, false, true, false}},
    {"fuel before the attack rules, not forced when they refuse",
     {.engine = 3, .reactor = 3, .fuel = 2},
     2,
     "attack",
     {false, short_fuel(6, 2), 3, 6, 6, 12, 62.5, false, false, true, false}},
    {"attack an own planet",
     {.tweak = [](campaign& c) { own(c, 0); }},
     0,
     "attack",
     {false, "Bu gezegen zaten sizin.", 1, 4, 4, 8, T45, true, true, true, false}},
    {"attack a world without settlement",
     {.flying = true,
      .at = 1,
      .engine = 2,
      .weapon = 5,
      .armor = 5,
      .tweak = [](campaign& c) { own(c, 0), own(c, 1); }},
     2,
     "attack",
     {false, "Yerleşim yok; keşif sonrası 20 demirle işaret üssü kurabilirsiniz.", 1, 4, 6, 10,
      45 / 1.1, true, false, true, false}},
    {"attack Kora before Aster",
     {.flying = true, .at = 0, .weapon = 5, .armor = 5},
     1,
     "attack",
     {false, "Önce bir önceki gezegeni ele geçirin.", 1, 4, 5, 9, T45, true, false, true, false}},
    {"attack Aster with weak weapons",
     {.armor = 2},
     0,
     "attack",
     {false, "Savunma için silah 2 / zırh 2 gerekli.", 1, 4, 4, 8, T45, true, true, true, false}},
    {"attack Aster",
     {.weapon = 2, .armor = 2},
     0,
     "attack",
     {true, "", 1, 4, 4, 8, T45, true, true, true, false}},
    {"attack Kora with weak armour",
     {.flying = true, .at = 0, .weapon = 3, .tweak = [](campaign& c) { own(c, 0); }},
     1,
     "attack",
     {false, "Savunma için silah 3 / zırh 2 gerekli.", 1, 4, 5, 9, T45, true, false, true, false}},
    {"supply an unscouted world",
     {.engine = 3, .reactor = 3},
     2,
     "supply",
     {false, CONQUER_FIRST, 3, 6, 6, 12, 62.5, true, true, true, false}},
    {"supply a scouted world",
     {.engine = 3,
      .reactor = 3,
      .tweak = [](campaign& c) { c.sector_state.planet(2).set("scouted", true); }},
     2,
     "supply",
     {true, "", 3, 6, 6, 12, 62.5, true, true, true, false}},
    {"supply a rival settlement",
     {.tweak = [](campaign& c) { c.sector_state.planet(0).set("scouted", true); }},
     0,
     "supply",
     {false, CONQUER_FIRST, 1, 4, 4, 8, T45, true, true, true, false}},
    {"supply an own settlement",
     {.tweak = [](campaign& c) { own(c, 0); }},
     0,
     "supply",
     {true, "", 1, 4, 4, 8, T45, true, true, true, false}},
    {"rescue where no ship waits",
     {.engine = 2,
      .reactor = 2,
      .tweak =
          [](campaign& c) {
              // Neither ship can be rescued at world 1: this one is there but captured, the next
              // is free but waits at world 0.
              c.stranded_ships.push_back(Dict{{"location", 1.0}, {"captured", true}});
              c.stranded_ships.push_back(Dict{{"location", 0}, {"captured", false}});
          }},
     1,
     "rescue",
     {false, "Burada kurtarılabilir gemi yok.", 2, 5, 5, 10, 60 / 1.1, true, true, true, false}},
    {"rescue",
     {.engine = 2,
      .reactor = 2,
      .tweak =
          [](campaign& c) {
              // The location is a decimal, as a save may hold it, and must still match target 1.
              c.stranded_ships.push_back(Dict{{"location", 1.0}, {"captured", false}});
          }},
     1,
     "rescue",
     {true, "", 2, 5, 5, 10, 60 / 1.1, true, true, true, false}},
    {"the way back needs engine levels",
     {.flying = true, .at = 2, .engine = 2, .reactor = 2},
     3,
     "explore",
     {true, "", 1, 4, 7, 11, 45 / 1.1, true, false, true, false}},
    {"travel to a planet", {}, 0, "travel", {true, "", 1, 4, 4, 8, T45, true, true, true, false}},

    // A ship that ran dry on the way.
    {"drifting without fuel cannot even refuel",
     {.flying = true, .at = 1, .fuel = 0, .drift = true},
     1,
     "refuel",
     {false, DRIFT, 0, 0, 0, 0, 0, true, true, true, false}},
    {"drifting without fuel",
     {.flying = true, .at = 1, .fuel = 0, .drift = true},
     2,
     "explore",
     {false, DRIFT, 1, 4, 6, 10, T45, false, false, true, false}},
    {"a drift mark with fuel aboard is an ordinary shortage",
     {.flying = true, .at = 1, .fuel = 1, .drift = true},
     2,
     "explore",
     {false, refuel_first(4, 1), 1, 4, 6, 10, T45, false, false, true, false}},
};

TEST(SectorQuote, TableOfModesTargetsFuelAndLevels) {
    for (const Row& row : QUOTES) {
        SCOPED_TRACE(row.what);
        // A new campaign for each row, so nothing a row sets up can leak into the next.
        campaign c(campaign::Options{81021, false, &test_clock()});
        prepare(c, row.s);
        const Dict q = c.sector_state.quote(c, row.target, row.mode);
        const Expect& e = row.e;
        // The fallback is the opposite of what is expected, so a missing key fails the check and
        // cannot pass as a match. The other flags below do the same.
        EXPECT_EQ(get_bool(q, "valid", !e.valid), e.valid);
        EXPECT_EQ(get_string(q, "reason", "?"), e.reason);
        EXPECT_EQ(get_int(q, "hops", -1), e.hops);
        EXPECT_DOUBLE_EQ(get_float(q, "out_fuel", -1), e.out);
        EXPECT_DOUBLE_EQ(get_float(q, "return_fuel", -1), e.back);
        EXPECT_DOUBLE_EQ(get_float(q, "roundtrip", -1), e.roundtrip);
        // Compared with a tolerance because times such as 90 / 1.4 have no exact binary form.
        EXPECT_NEAR(get_float(q, "seconds", -1), e.seconds, 1e-9);
        EXPECT_EQ(get_bool(q, "can_go", !e.can_go), e.can_go);
        EXPECT_EQ(get_bool(q, "can_return", !e.can_return), e.can_return);
        EXPECT_EQ(get_bool(q, "in_range", !e.in_range), e.in_range);
        EXPECT_EQ(get_bool(q, "can_force", !e.can_force), e.can_force);
        // The quote of one route has no "can_force" of its own.
        EXPECT_FALSE(has(c.sector_state.route_quote(c, row.target, row.mode), "can_force"));
    }
}

TEST(SectorQuote, InvalidTargetsCarryOnlyTheRefusal) {
    struct Case {
        std::int64_t target;
        const char* mode;
        bool drift;
        std::string reason;
    };
    // Sector targets run from 0 to 3. Home (-1) is a target for travel but not for exploring,
    // attacking or supplying. The last row shows that a ship adrift is told so before its target
    // is even looked at.
    const Case cases[] = {
        {4, "explore", false, "Geçersiz hedef"},  {-2, "travel", false, "Geçersiz hedef"},
        {-1, "explore", false, "Geçersiz hedef"}, {-1, "attack", false, "Geçersiz hedef"},
        {-1, "supply", false, "Geçersiz hedef"},  {9, "attack", true, DRIFT},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.mode) + " " + std::to_string(k.target));
        campaign c(campaign::Options{81021, false, &test_clock()});
        seat_pilot(c);
        // An empty tank is part of being adrift. In the other rows it shows that a bad target is
        // refused before fuel matters.
        c.ship_fuel = 0.0;
        c.mission_drift = k.drift;
        const Dict q = c.sector_state.quote(c, k.target, k.mode);
        EXPECT_FALSE(get_bool(q, "valid", true));
        EXPECT_EQ(get_string(q, "reason", ""), k.reason);
        EXPECT_FALSE(get_bool(q, "can_force", true));
        // A refused target has no route, so the quote carries no fuel or hop figures; a reader
        // must check for them before use.
        EXPECT_FALSE(has(q, "out_fuel"));
        EXPECT_FALSE(has(q, "hops"));
    }
}

TEST(SectorQuote, AskingChangesNothing) {
    campaign c(campaign::Options{81021, false, &test_clock()});
    seat_pilot(c);
    // With 2 fuel and levels of 3 the loop below covers affordable, short and forced routes, all
    // without touching the state.
    c.ship_fuel = 2.0;
    c.engine = 3;
    c.reactor = 3;
    // The sector's whole saved text serves as the snapshot, so a change to any saved field shows.
    // Fuel, mission and the world in view lie outside it and are checked on their own.
    const std::string before = to_json(c.sector_state.data());
    for (const char* mode : {"explore", "attack", "supply", "rescue", "travel", "orbit", "refuel"})
        for (std::int64_t target = -1; target <= 3; ++target)
            c.sector_state.quote(c, target, mode);
    EXPECT_EQ(to_json(c.sector_state.data()), before);
    EXPECT_DOUBLE_EQ(c.ship_fuel, 2.0);
    EXPECT_FALSE(c.mission_active);
    EXPECT_EQ(c.worlds->current, -1);
}

// ---------------------------------------------------------------------------------------------
// Departure

TEST(SectorDeparture, ReasonsInOrderOfPrecedence) {
    campaign c(campaign::Options{81021, false, &test_clock()});
    // A cargo ship, as the passengers tested further down board one.
    c.ship_type = "cargo";
    Dict ship = seat_pilot(c);
    const std::int64_t pilot_id = get_int(ship, "pilot", -1);
    // Fetched by id before the ship's link to the pilot is cut below.
    Dict pilot = c.colony().get_person(pilot_id);
    Dict passenger = c.colony().add_person("worker", {12, 15});
    passenger.set("job", "boarding");
    passenger.set("board_ship", c.active_ship_id);
    // Every fault at once; mending them one by one uncovers the next.
    ship.set("local_sortie", true);
    // The ship's link is cut and the pilot is also off board and walking, so restoring the link
    // uncovers the next refusal.
    ship.set("pilot", -1);
    pilot.set("aboard", false);
    pilot.set("path", Array{Value(Array{10.5, 14.0})});
    ship.set("hp", 0.0);
    ship.set("passengers", Array{get_int(passenger, "id", -1)});
    // A loot task that is not empty means its crew is still out, which holds the ship.
    c.worlds->loot_task = Dict{{"ids", Array{3}}};

    // The order runs: surface defence, no pilot, pilot not yet aboard, hull, loot crew,
    // passengers. Each repair below clears the reason just reported and no later one.
    EXPECT_EQ(sector::departure_reason(c), "Gemi yüzey savunmasında; üsse dönmesini bekleyin.");
    ship.set("local_sortie", false);
    EXPECT_EQ(sector::departure_reason(c), NO_PILOT);
    ship.set("pilot", pilot_id);
    EXPECT_EQ(sector::departure_reason(c), "Pilotun gemiye ulaşmasını bekleyin.");
    // The pilot counts as arrived with the walk finished and the aboard flag set, so both are
    // mended together.
    pilot.set("path", Array{});
    pilot.set("aboard", true);
    EXPECT_EQ(sector::departure_reason(c), "Gemi kalkamıyor; önce teknisyenle tamir edin.");
    ship.set("hp", get_float(ship, "max_hp", 160.0));
    EXPECT_EQ(sector::departure_reason(c), "Ganimet ekibinin gemiye dönmesini bekleyin.");
    c.worlds->loot_task = Dict{};
    const std::string boarding = "Yolcuların seçili kargo gemisine binmesini bekleyin.";
    EXPECT_EQ(sector::departure_reason(c), boarding);
    // The passenger changes from boarding to being carried; after that nothing is left to hold the
    // ship.
    passenger.set("aboard", true);
    passenger.set("job", "passenger");
    EXPECT_EQ(sector::departure_reason(c), "");
    // A passenger id that names nobody still holds the ship.
    ship.set("passengers", Array{get_int(passenger, "id", -1), 9999});
    EXPECT_EQ(sector::departure_reason(c), boarding);
}

TEST(SectorDeparture, OnlyTheShipsOwnPilotCounts) {
    struct Case {
        const char* what;
        // Spoils one field of the person while the ship still names them as its pilot, which shows
        // that the link on the ship is not enough.
        void (*spoil)(Dict& pilot);
    };
    const Case cases[] = {
        {"another role", [](Dict& p) { p.set("role", "worker"); }},
        {"away as an envoy", [](Dict& p) { p.set("diplomatic", true); }},
        {"assigned to another ship", [](Dict& p) { p.set("assigned_ship", 55); }},
        {"never assigned", [](Dict& p) { p.erase("assigned_ship"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        campaign c(campaign::Options{81021, false, &test_clock()});
        const Dict ship = seat_pilot(c);
        // The ship must be ready beforehand, or the refusal below could come from something other
        // than the spoiled field.
        ASSERT_EQ(sector::departure_reason(c), "");
        Dict pilot = c.colony().get_person(get_int(ship, "pilot", -1));
        k.spoil(pilot);
        EXPECT_EQ(sector::departure_reason(c), NO_PILOT);
    }
    // No active ship on the world at all.
    campaign c(campaign::Options{81021, false, &test_clock()});
    view_world(c, 1);
    // Empties the world's list of ships and has the campaign choose again, which leaves no active
    // ship. The reason given is then the same as for a missing pilot.
    c.worlds->records.at(1).ships = Array{};
    c.worlds->choose_parked(c);
    EXPECT_EQ(sector::departure_reason(c), NO_PILOT);
}

// ---------------------------------------------------------------------------------------------
// Factions, stations and fuel

TEST(SectorSetup, InitialRecordsAreThoseOfThreeFactions) {
    sector s;
    sector configured;
    configured.configure_bots(3);
    // A new sector equals one configured for three factions, so the defaults and configure_bots(3)
    // have to be changed together.
    EXPECT_EQ(to_json(s.data()), to_json(configured.data()));
    EXPECT_EQ(s.bot_count, 3);
    EXPECT_DOUBLE_EQ(s.elapsed, 0.0);
    // World 0 starts with a full station, worlds 1 and 3 with 8 fuel, and world 2, which has no
    // faction, with none.
    const double fuel[] = {80.0, 8.0, 0.0, 8.0};
    for (std::int64_t i = 0; i < 4; ++i) {
        const Dict p = s.planet(i);
        EXPECT_DOUBLE_EQ(get_float(p, "fuel", -1), fuel[i]) << i;
        EXPECT_FALSE(get_bool(p, "owned", true)) << i;
        EXPECT_FALSE(get_bool(p, "scouted", true)) << i;
        EXPECT_DOUBLE_EQ(get_float(p, "captured_at", 0), -1.0) << i;
        EXPECT_TRUE(get_dict(p, "station_build").empty()) << i;
        EXPECT_EQ(s.has_station(i), i != 2) << i;
    }
    EXPECT_DOUBLE_EQ(get_float(s.planet(2), "uranium", 0), 12.0);
    // Home and indices past the last world are answered with false, zero or an empty name, so
    // callers may ask without checking the range first.
    EXPECT_FALSE(s.has_station(-1));
    EXPECT_FALSE(s.has_station(4));
    EXPECT_DOUBLE_EQ(s.orbital_fuel_room(-1), 0.0);
    EXPECT_DOUBLE_EQ(s.orbital_fuel_room(7), 0.0);
    EXPECT_EQ(sector::short_name(0), "Aster");
    EXPECT_EQ(sector::short_name(3), "Nerion");
    EXPECT_EQ(sector::short_name(-1), "Mars");
    EXPECT_EQ(sector::short_name(4), "");
}

TEST(SectorSetup, ConfigureBotsActivatesPlanetsInOrder) {
    struct Case {
        std::int64_t count, bot_count;
        std::set<std::int64_t> active;
    };
    // The count is held between 1 and 4, so 0 and -5 give one faction and 9 gives four. World 2 is
    // the last to be settled: three factions take 0, 1 and 3.
    const Case cases[] = {{0, 1, {0}},       {1, 1, {0}},          {2, 2, {0, 1}},
                          {3, 3, {0, 1, 3}}, {4, 4, {0, 1, 2, 3}}, {9, 4, {0, 1, 2, 3}},
                          {-5, 1, {0}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.count);
        sector s;
        // Keys that are not the faction's survive, and a second configuration undoes the first.
        s.configure_bots(4);
        // Ownership and stock belong to the player's progress and must outlast the new
        // configuration. Development, raid clock and guards, changed below, belong to the faction
        // and are reset.
        s.planet(2).set("owned", true);
        s.planet(2).set("stock", Dict{{"iron", 3.0}});
        s.planet(3).set("development", 4);
        s.planet(3).set("raid_clock", 5.0);
        s.planet(1).set("guards_left", 0);
        s.configure_bots(k.count);
        EXPECT_EQ(s.bot_count, k.bot_count);
        for (std::int64_t i = 0; i < 4; ++i) {
            const Dict p = s.planet(i);
            const bool on = k.active.contains(i);
            EXPECT_EQ(get_bool(p, "bot", !on), on) << i;
            EXPECT_EQ(get_bool(p, "settlement", !on), on) << i;
            EXPECT_EQ(get_bool(p, "orbital_station", !on), on) << i;
            // World 0 gets 80 fuel and other active worlds 8. An inactive world has no fuel but 12
            // uranium, the reverse of an active one.
            EXPECT_DOUBLE_EQ(get_float(p, "fuel", -1), on ? (i == 0 ? 80.0 : 8.0) : 0.0) << i;
            EXPECT_DOUBLE_EQ(get_float(p, "uranium", -1), on ? 0.0 : 12.0) << i;
            EXPECT_EQ(get_int(p, "guards_left", -1), on ? 2 : 0) << i;
            EXPECT_EQ(get_int(p, "development", -1), 1) << i;
            EXPECT_DOUBLE_EQ(get_float(p, "raid_clock", -1), 120.0) << i;
        }
        EXPECT_TRUE(get_bool(s.planet(2), "owned", false));
        EXPECT_DOUBLE_EQ(get_float(get_dict(s.planet(2), "stock"), "iron", 0), 3.0);
    }
}

TEST(SectorStations, ABuildFinishesWithItsFuel) {
    sector s;
    s.planet(2).set("station_build", Dict{{"remaining", 45.0}, {"total", 45.0}, {"fuel", 20.0}});
    // This build ends after 3 of the 44 steps below. Its 120 fuel is cut to the 80 a station can
    // hold.
    s.planet(1).set("station_build", Dict{{"remaining", 3.0}, {"total", 45.0}, {"fuel", 120.0}});
    // One second short of the 45, so the station on world 2 must not count yet.
    for (int step = 0; step < 44; ++step)
        s.tick_stations(1.0);
    EXPECT_FALSE(s.has_station(2));
    EXPECT_DOUBLE_EQ(get_float(get_dict(s.planet(2), "station_build"), "remaining", 0), 1.0);
    // The other build ended long ago, never holding more than a station can.
    EXPECT_TRUE(get_dict(s.planet(1), "station_build").empty());
    EXPECT_DOUBLE_EQ(get_float(s.planet(1), "fuel", 0), 80.0);
    // A negative step is ignored: the remaining second neither grows back nor runs out.
    s.tick_stations(-10.0);  // time never runs back
    EXPECT_DOUBLE_EQ(get_float(get_dict(s.planet(2), "station_build"), "remaining", 0), 1.0);
    // The last second turns the build into a station holding the 20 fuel it was given, and the
    // build entry is emptied.
    s.tick_stations(1.0);
    EXPECT_TRUE(s.has_station(2));
    EXPECT_TRUE(get_bool(s.planet(2), "orbital_station", false));
    EXPECT_DOUBLE_EQ(get_float(s.planet(2), "fuel", 0), 20.0);
    EXPECT_TRUE(get_dict(s.planet(2), "station_build").empty());
    // A player's station on a world without a settlement is never refilled by refining.
    EXPECT_DOUBLE_EQ(s.orbital_fuel_room(2), 0.0);
}

TEST(SectorFuel, EverythingRefinedEndsOnTheSurfaceOrInOrbit) {
    struct Case {
        const char* what;
        int index;
        double orbit_fuel;  // the planet's fuel before
        // Level 50 for one second refines 5 uranium into 10 fuel, if there is that much uranium
        // and room for the result. The surface room is capacity minus stock, so 200 - 198 leaves
        // 2.
        double uranium, level, surface_stock, dt, capacity;
        double used, surface, orbital;
    };
    // In the first row 10 fuel is made. Half, 5, goes to orbit; of the other 5 the surface has
    // room for 2, and the remaining 3 follow into orbit, which gives 2 and 8. In the fifth row
    // surface and orbit have room for 2 each, so just 4 fuel is made, from 2 uranium. Home and
    // worlds without a settlement send nothing up.
    const Case cases[] = {
        {"settlement with a small surface room", 0, 0.0, 50, 50, 198, 1, 200, 5, 2, 8},
        {"settlement with room on both", 0, 77.0, 50, 50, 100, 1, 200, 5, 7, 3},
        {"settlement with a full station", 0, 80.0, 50, 50, 100, 1, 200, 5, 10, 0},
        {"settlement limited by the uranium", 1, 8.0, 1, 50, 0, 1, 200, 1, 1, 1},
        {"settlement, rooms limit the refining", 3, 78.0, 50, 50, 198, 1, 200, 2, 2, 2},
        {"home world", -1, 0.0, 50, 50, 100, 1, 200, 5, 10, 0},
        {"home world, surface nearly full", -1, 0.0, 50, 50, 198, 1, 200, 1, 2, 0},
        {"world without settlement", 2, 0.0, 50, 50, 100, 1, 400, 5, 10, 0},
        {"nothing to refine", 0, 0.0, -3, 50, 0, 1, 200, 0, 0, 0},
        {"time running back", 0, 0.0, 50, 50, 0, -1, 200, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        sector s;
        // Home has no planet record, so there is no orbital fuel to set for index -1.
        if (k.index >= 0) s.planet(k.index).set("fuel", k.orbit_fuel);
        const FuelSplit split =
            s.fuel_production(k.index, k.uranium, k.level, k.surface_stock, k.dt, k.capacity);
        // The returned split holds the surface share; what went to orbit is read from the growth
        // of the planet's own fuel.
        const double orbital =
            k.index >= 0 ? get_float(s.planet(k.index), "fuel", 0) - k.orbit_fuel : 0.0;
        EXPECT_NEAR(split.uranium, k.used, 1e-9);
        EXPECT_NEAR(split.surface, k.surface, 1e-9);
        EXPECT_NEAR(orbital, k.orbital, 1e-9);
        // Nothing is lost or made from nothing: both shares together equal the fuel gained from
        // the uranium used.
        EXPECT_NEAR(split.surface + orbital, FuelSector::FUEL_PER_URANIUM * split.uranium, 1e-9);
        // For the home world, index -1, this looks at world 0 instead, which must stay within
        // capacity too.
        EXPECT_LE(get_float(s.planet(std::max(0, k.index)), "fuel", 0),
                  sector::ORBIT_FUEL_CAPACITY);
    }

    // The split alone: half may go up first, and orbit takes what the surface cannot.
    sector s;
    s.planet(0).set("fuel", 0.0);
    // Five go up first, the surface takes 2 and the other 3 follow, so 2 is returned and the
    // station holds 8.
    EXPECT_DOUBLE_EQ(s.distribute_fuel(0, 10.0, 2.0), 2.0);
    EXPECT_DOUBLE_EQ(get_float(s.planet(0), "fuel", 0), 8.0);
    EXPECT_DOUBLE_EQ(s.distribute_fuel(-1, 10.0, 50.0), 10.0);
    // World 2 takes nothing into orbit, so of 10 fuel 4 land and 6 have no place. The refining
    // step avoids this by making no more than there is room for.
    EXPECT_DOUBLE_EQ(s.distribute_fuel(2, 10.0, 4.0), 4.0);
    EXPECT_DOUBLE_EQ(get_float(s.planet(2), "fuel", -1), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Save

TEST(SectorSave, RoundTripThroughTheSaveText) {
    sector s;
    s.elapsed = 321.5;
    // Two factions instead of the default three, so a restore that fell back to the default would
    // be noticed. It comes before the planets are changed, because configuring resets some of
    // their fields.
    s.configure_bots(2);
    s.incoming.push_back(Dict{{"planet", 1}});
    s.planet(2).set("owned", true);
    s.planet(2).set("station_build", Dict{{"remaining", 12.0}, {"total", 45.0}, {"fuel", 20.0}});
    s.planet(1).set("stock", Dict{{"iron", 4.5}});
    const std::string text = to_json(s.data());

    sector back;
    back.restore(parse_json(text).value);
    // Comparing the text covers all saved fields at once, including the unfinished station and the
    // stock.
    EXPECT_EQ(to_json(back.data()), text);
    EXPECT_EQ(back.bot_count, 2);
    // The restored sector owns its lists: changing the source later reaches nothing.
    const Value source = parse_json(text).value;
    sector copy;
    copy.restore(source);
    // The lookup returns the source's own dictionary, so this write would show in the restored
    // sector if restore had kept a reference to it.
    get_dict(get_array(source.as_dict(), "planets").at(1).as_dict(), "stock").set("iron", 99.0);
    get_array(source.as_dict(), "incoming").push_back(1);
    EXPECT_DOUBLE_EQ(get_float(get_dict(copy.planet(1), "stock"), "iron", 0), 4.5);
    EXPECT_EQ(copy.incoming.size(), 1u);
}

TEST(SectorSave, PartialAndOddBlocks) {
    const sector fresh;
    {
        sector s;
        // Values unlike the defaults are set first. The block below lacks these fields, and the
        // checks show that restore puts the defaults back instead of leaving the old values.
        s.elapsed = 50.0;
        s.bot_count = 4;
        s.incoming.push_back(1);
        // One saved planet for four: it is laid over the defaults of world 0, so its fuel stays
        // 80, and the other worlds become as new.
        s.restore(Dict{{"planets", Array{Dict{{"owned", true}}}}});
        EXPECT_TRUE(get_bool(s.planet(0), "owned", false));
        EXPECT_DOUBLE_EQ(get_float(s.planet(0), "fuel", 0), 80.0);
        EXPECT_TRUE(get_bool(s.planet(0), "orbital_station", false));  // from "settlement"
        EXPECT_EQ(to_json(s.planet(3)), to_json(fresh.planet(3)));
        EXPECT_DOUBLE_EQ(s.elapsed, 0.0);
        EXPECT_EQ(s.bot_count, 3);
        EXPECT_TRUE(s.incoming.empty());
    }
    {
        // Not a map: nothing changes.
        sector s;
        s.elapsed = 50.0;
        s.restore(Value(7));
        EXPECT_DOUBLE_EQ(s.elapsed, 50.0);
    }
    {
        // Position decides which planet an entry belongs to. The 5 is skipped but keeps its place,
        // so the next entry still goes to world 1, and entries past the fourth are dropped.
        Array saved;
        saved.push_back(5);  // not a map: skipped
        saved.push_back(Dict{{"settlement", false}, {"secret", 1}, {"fuel", 3}});
        saved.push_back(Dict{{"settlement", true}, {"orbital_station", false}});
        saved.push_back(Dict{{"settlement", true}});
        saved.push_back(Dict{{"owned", true}});  // a fifth planet: ignored
        saved.push_back(Dict{{"owned", true}});
        sector s;
        // A negative clock is raised to 0, and a count of 7.0 is cut to 4 factions.
        s.restore(Dict{{"planets", saved}, {"elapsed", -4.0}, {"bot_count", 7.0}});
        EXPECT_EQ(to_json(s.planet(0)), to_json(fresh.planet(0)));
        // Without a saved station field the settlement decides: false for world 1, true for world
        // 3. A field that is present wins, so world 2 has a settlement but no station.
        EXPECT_FALSE(get_bool(s.planet(1), "orbital_station", true));
        EXPECT_FALSE(has(s.planet(1), "secret"));
        EXPECT_TRUE(s.planet(1).get("fuel").is_int());  // the saved type is kept
        EXPECT_FALSE(get_bool(s.planet(2), "orbital_station", true));
        EXPECT_TRUE(get_bool(s.planet(3), "orbital_station", false));
        EXPECT_EQ(s.planets.size(), 4u);
        EXPECT_DOUBLE_EQ(s.elapsed, 0.0);
        EXPECT_EQ(s.bot_count, 4);
    }
    // A count of 0 is raised to 1, 2.9 loses its fraction and becomes 2, and text that is no
    // number gives the default of 3.
    for (const auto& [given, expected] :
         {std::pair{Value(0), 1}, std::pair{Value(2.9), 2}, std::pair{Value("many"), 3}}) {
        sector s;
        s.restore(Dict{{"bot_count", given}});
        EXPECT_EQ(s.bot_count, expected);
    }
}

}  // namespace
}  // namespace vortana
