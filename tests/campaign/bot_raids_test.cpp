/*
 * Drives faction raids by hand and checks each stage: a launch from the faction's pad, the flight,
 * the landing at the player's home and the trip back. A Raid object builds a campaign and gives
 * one faction a fixed cargo ship, escort and crew. From there, bots.launch turns ships into
 * entries in bots.flights, flight_tick moves these along and hands arrivals to the target's air
 * defence, and ships put in the departed list are picked up by the next flight_tick. The last part
 * plays thirty minutes of campaign twice through produce and compares the two saves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/bot_colonies.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/json.hpp"
#include "faction_rows.hpp"
#include "simulation/air_defense.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::first_of;
using test::id_of;

// A ship keeps its id when it moves from the faction's ship list into a flight, so flight_of can
// still find it by these numbers.
constexpr std::int64_t CARGO = 50;
constexpr std::int64_t ESCORT = 51;

// A campaign with its factions (planets 0, 1 and 3); the player's only centre is at home.
struct Raid {
    std::unique_ptr<campaign> c;
    // Borrowed from the campaign in c, so it must not be used after c is gone.
    faction_colony* bot = nullptr;
    std::int64_t cargo_pilot = -1;
    std::int64_t escort_pilot = -1;
    // Ids in the order the soldiers were added, which is also their order of distance from the
    // pad. The tests rely on it: the first two are the ones expected to board.
    std::vector<std::int64_t> troops;

    // The worlds and factions must exist before find is called, as bot points at one of them. The
    // planet picks the faction, and with it the number of hops to the player.
    explicit Raid(std::int64_t planet = 0) {
        c = std::make_unique<campaign>(campaign::Options{81021, false, &test::test_clock()});
        c->worlds->ensure_home(*c);
        c->bots.ensure(*c);
        bot = c->bots.find(planet);
    }
    colony_model& m() { return *bot->model; }
    // World -1 is the player's home, the same number that a raid carries as its target.
    colony_model& home() { return *c->worlds->find(-1)->model; }
    Dict pad() { return first_of(m().buildings, "kind", "launch_pad"); }
    Vec2 near_pad(double dx) { return point_of(pad()) + Vec2{dx, 3.0}; }

    // Setting the flag on the returned Dict reaches the person in the model, because copies of a
    // Dict share their contents. The spoiling steps further down depend on the same thing.
    Dict person(std::string_view role, Vec2 at, bool aboard) {
        Dict p = m().add_person(role, at);
        p.set("aboard", aboard);
        return p;
    }
    // Only the raid's ships: a cargo ship with its pilot aboard and an escort whose pilot is not.
    void ready(double cargo_fuel, std::size_t troop_count = 3, double escort_fuel = 10.0) {
        // A clock above zero blocks a raid. Neither launch nor the model ticks in try_turns run it
        // down, so it has to be cleared here.
        bot->raid_left = 0.0;
        // Soldiers from the start of the campaign would also count as boarders, so they go first.
        // After this the faction has exactly troop_count troops.
        std::erase_if(m().people.items(), [](const Value& v) { return is_troop(v.as_dict()); });
        cargo_pilot = id_of(person("pilot", near_pad(0.0), true));
        // One unit from the cargo pilot and not aboard, so this pilot has to walk to the ship
        // during try_turns.
        escort_pilot = id_of(person("pilot", near_pad(1.0), false));
        for (std::size_t i = 0; i < troop_count; ++i)
            troops.push_back(id_of(person("soldier", near_pad(-1.0 - i), false)));
        const std::int64_t pad_id = id_of(pad());
        // Replaces the whole ship list, so no ship from the start of the campaign can join the
        // raid. The default escort fuel of 10 is 2 more than a one-hop raid costs.
        bot->ships = Array{
            Dict{{"id", CARGO}, {"type", "cargo"}, {"pad_id", pad_id}, {"pilot", cargo_pilot},
                 {"passengers", Array{}}, {"fuel", cargo_fuel}, {"hp", 160.0}, {"max_hp", 160.0}},
            Dict{{"id", ESCORT}, {"type", "scout"}, {"pad_id", pad_id}, {"pilot", escort_pilot},
                 {"passengers", Array{}}, {"fuel", escort_fuel}, {"hp", 100.0}, {"max_hp", 100.0}}};
    }
    // AI turns with the faction's people walking in between; true once a raid started.
    bool try_turns(int turns = 40) {
        // A failed launch is followed by 20 ticks of 0.1, so 2 seconds of walking per turn and 80
        // seconds over the default 40 turns. Only the faction's own model is ticked, not the
        // flights, so a raid that has just started still has its full flight time when this
        // returns.
        for (int i = 0; i < turns; ++i) {
            if (c->bots.launch(*c, *bot)) return true;
            for (int s = 0; s < 20; ++s)
                m().tick(0.1);
        }
        return false;
    }
    // Gives an empty Dict when no flight carries the ship, which the tests read as "did not
    // leave".
    Dict flight_of(std::int64_t ship_id) {
        for (const Value& v : c->bots.flights) {
            const Dict f = v.as_dict();
            if (get_int(get_dict(f, "ship"), "id", -1) == ship_id) return f;
        }
        return {};
    }
};

TEST(BotRaids, FlightTimeFuelAndReachByHopsAndEngine) {
    struct Case {
        std::int64_t planet, engine;
        double fuel;
        bool raids;
        double seconds;
    };
    // The rows fit a cost of 2 x (3 + hops) fuel and a time of (30 + 15 x hops) / (1 + 0.1 x
    // (engine - 1)) seconds. For planet 3 with engine 4 that is four hops: 2 x (3 + 4) = 14 fuel
    // and 90 / 1.3 seconds. The rows at 7.9 and 9.9 sit just under the cost.
    const std::vector<Case> cases = {
        {0, 1, 8.0, true, 45.0},          // one hop: 2 x (3 + 1) fuel
        {0, 1, 7.9, false, 0.0},          // not enough for the way back
        {1, 1, 10.0, false, 0.0},         // two hops are out of an engine 1's reach
        {1, 2, 10.0, true, 60.0 / 1.1},   // two hops at engine 2
        {1, 2, 9.9, false, 0.0},
        {3, 4, 14.0, true, 90.0 / 1.3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "planet " << k.planet << " engine " << k.engine
                                        << " fuel " << k.fuel);
        Raid r(k.planet);
        r.bot->engine = k.engine;
        r.ready(k.fuel);
        EXPECT_EQ(r.try_turns(), k.raids);
        const Dict flight = r.flight_of(CARGO);
        if (!k.raids) {
            EXPECT_TRUE(flight.empty());
            continue;
        }
        ASSERT_FALSE(flight.empty());
        const Dict ship = get_dict(flight, "ship");
        // The fallback of 99 differs from the expected -1, so a flight without a target fails here
        // instead of passing by chance.
        EXPECT_EQ(get_int(flight, "target", 99), -1);
        EXPECT_EQ(get_string(flight, "phase", ""), "outbound");
        EXPECT_NEAR(get_float(flight, "remaining", 0.0), k.seconds, 1e-9);
        EXPECT_NEAR(get_float(flight, "total", 0.0), k.seconds, 1e-9);
        EXPECT_NEAR(get_float(ship, "journey_seconds", 0.0), k.seconds, 1e-9);
        // Each row that raids loads exactly the cost, so an empty tank at departure shows that the
        // way back is charged up front.
        EXPECT_NEAR(get_float(ship, "fuel", -1.0), 0.0, 1e-9);
    }
}

TEST(BotRaids, ARaidTakesThePilotAndExactlyTwoTroopsAndAnEscortWhosePilotWalks) {
    Raid r;
    r.ready(8.0, 4);
    ASSERT_TRUE(r.try_turns());
    // The launch itself winds the clock up again, from 0 to 120.
    EXPECT_DOUBLE_EQ(r.bot->raid_left, 120.0);
    EXPECT_TRUE(r.bot->ships.empty()) << "cargo ship and escort both left";

    const Dict ship = get_dict(r.flight_of(CARGO), "ship");
    const Array crew = get_array(ship, "crew");
    ASSERT_EQ(crew.size(), 3u);
    // The pilot is first in the crew and the troops follow in boarding order, so index 0 is left
    // out of the boarded list below.
    EXPECT_EQ(id_of(crew[0].as_dict()), r.cargo_pilot);
    std::vector<std::int64_t> boarded;
    for (std::size_t i = 0; i < crew.size(); ++i) {
        EXPECT_TRUE(get_bool(crew[i].as_dict(), "aboard", false));
        if (i > 0) boarded.push_back(id_of(crew[i].as_dict()));
    }
    EXPECT_EQ(boarded, (std::vector<std::int64_t>{r.troops[0], r.troops[1]}));
    // Whoever flies is taken out of the colony's people, so nobody exists both on the ground and
    // in a ship. The two soldiers left over stay behind.
    for (std::int64_t id : {r.cargo_pilot, r.troops[0], r.troops[1], r.escort_pilot})
        EXPECT_TRUE(r.m().get_person(id).empty()) << id;
    EXPECT_FALSE(r.m().get_person(r.troops[2]).empty());
    EXPECT_FALSE(r.m().get_person(r.troops[3]).empty());
    EXPECT_EQ(get_int(ship, "owner_id", -1), r.bot->faction_id);
    EXPECT_EQ(get_int(ship, "origin", -9), 0);
    EXPECT_EQ(get_int(ship, "bot_ship", -1), CARGO);
    EXPECT_EQ(get_int(ship, "bot_faction", -1), 0);
    EXPECT_EQ(get_int(ship, "source_ship_id", -1), CARGO);

    const Dict escort = get_dict(r.flight_of(ESCORT), "ship");
    ASSERT_FALSE(escort.empty());
    EXPECT_EQ(get_array(escort, "crew").size(), 1u);
    EXPECT_EQ(id_of(get_array(escort, "crew")[0].as_dict()), r.escort_pilot);
    // The escort pays the same 8 fuel as the cargo ship: 10 - 8 = 2.
    EXPECT_DOUBLE_EQ(get_float(escort, "fuel", -1.0), 2.0);
    EXPECT_DOUBLE_EQ(get_float(escort, "journey_seconds", 0.0), 45.0);
    EXPECT_EQ(get_int(escort, "source_ship_id", -1), ESCORT);

    // Neither ship nor a boarder is still drawn on the faction's world.
    const colony_model& world = *r.c->worlds->find(0)->model;
    EXPECT_TRUE(test::mirror_of(world.defense.transports, "bot_ship", CARGO).empty());
    EXPECT_TRUE(test::mirror_of(world.attackers, "bot_source", r.troops[0]).empty());
    EXPECT_EQ(r.c->colony().note, "Aster gerçek kolonisinden bir nakliye filosu gönderdi.");
}

TEST(BotRaids, NoRaidWithoutEveryCondition) {
    // Each case breaks one condition of a setup that would otherwise raid. In "two troops" the
    // last person in the list is the third soldier, since ready adds soldiers after the pilots.
    // Two are left, so a raid asks for three troops although only two board.
    const std::vector<std::pair<std::string, void (*)(Raid&)>> cases = {
        {"clock still running", [](Raid& r) { r.bot->raid_left = 0.1; }},
        {"two troops", [](Raid& r) { r.m().people.items().erase(r.m().people.items().end() - 1); }},
        {"pilot not aboard", [](Raid& r) { r.m().get_person(r.cargo_pilot).set("aboard", false); }},
        {"defeated", [](Raid& r) { r.bot->defeated = true; }},
        {"no living player centre",
         [](Raid& r) {
             for (const Value& v : r.home().buildings) {
                 // The Dict shares its contents with the building, so setting hp here really
                 // brings the centre down.
                 Dict b = v.as_dict();
                 if (get_string_view(b, "kind", "") == "habitat") b.set("hp", 0.0);
             }
         }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        Raid r;
        r.ready(8.0);
        spoil(r);
        EXPECT_FALSE(r.try_turns(5));
        EXPECT_TRUE(r.c->bots.flights.empty());
    }
    // An escort is wanted but not required. With 7.9 fuel it cannot pay the 8 for the trip, and
    // the cargo ship leaves without it.
    Raid no_escort;
    no_escort.ready(8.0, 3, 7.9);
    ASSERT_TRUE(no_escort.try_turns());
    EXPECT_EQ(no_escort.c->bots.flights.size(), 1u) << "the raid flies alone";
}

TEST(BotRaids, ABoarderLostOnTheWayIsReplacedAndTheFactionStillRaids) {
    Raid r;
    r.ready(8.0, 4);
    r.m().note = "";
    // The first call picks the boarders and gives them their walking job, then returns false until
    // they are aboard. Later calls carry on from that state.
    ASSERT_FALSE(r.c->bots.launch(*r.c, *r.bot)) << "boarders are still walking";
    const Dict cargo = r.bot->ships[0].as_dict();
    ASSERT_EQ(get_array(cargo, "passengers").size(), 2u);
    EXPECT_EQ(get_string(r.m().get_person(r.troops[0]), "job", ""), "raid_board");
    // Removes a chosen boarder on the way, which leaves the ship's passenger list naming somebody
    // who no longer exists.
    std::erase_if(r.m().people.items(),
                  [&](const Value& v) { return id_of(v.as_dict()) == r.troops[0]; });
    ASSERT_TRUE(r.try_turns());
    std::vector<std::int64_t> boarded;
    for (const Value& v : get_array(get_dict(r.flight_of(CARGO), "ship"), "crew"))
        boarded.push_back(id_of(v.as_dict()));
    // The second soldier keeps his place and the third fills the gap, so the crew is the pilot,
    // then troops 1 and 2.
    EXPECT_EQ(boarded, (std::vector<std::int64_t>{r.cargo_pilot, r.troops[1], r.troops[2]}));
}

TEST(BotRaids, ARaidLandsItsTroopsAndItsShipsComeHome) {
    Raid r;
    r.ready(8.0);
    ASSERT_TRUE(r.try_turns());
    colony_model& home = r.home();
    // 44.9 of the 45 seconds leaves the ships just short of arrival, and the next 0.2 takes them
    // over it.
    r.c->bots.flight_tick(*r.c, 44.9);
    EXPECT_TRUE(home.defense.transports.empty());
    r.c->bots.flight_tick(*r.c, 0.2);
    EXPECT_TRUE(r.c->bots.flights.empty());
    // On arrival the flight entries are gone and the ships are transports of the home's air
    // defence. The cargo ship comes in to land while the scout stays in its own escort phase.
    const Dict over = first_of(home.defense.transports, "type", "cargo");
    ASSERT_FALSE(over.empty());
    EXPECT_EQ(get_string(over, "phase", ""), "landing");
    EXPECT_EQ(get_string(first_of(home.defense.transports, "type", "scout"), "phase", ""), "escort");
    EXPECT_DOUBLE_EQ(get_float(over, "height_m", 0.0), 180.0);
    EXPECT_DOUBLE_EQ(get_float(over, "lift", 0.0), 1.0);
    EXPECT_EQ(get_int(over, "level", -1), r.m().local_level("tech_center"));
    // The landing cell is asked of the air defence again, so the test holds wherever the home's
    // buildings stand.
    const Cell landing = air_defense::landing_cell(home, "player");
    EXPECT_EQ(cell_of(over).x, landing.x);
    EXPECT_EQ(cell_of(over).y, landing.y);
    EXPECT_DOUBLE_EQ(home.attack_warning, 6.0);

    // The air defence lands the troops and lets both ships go; they fly home.
    for (int i = 0; i < 1000 && !home.defense.transports.empty(); ++i)
        air_defense::tick(home, 0.1);
    int landed = 0;
    for (const Value& v : home.attackers)
        landed += get_int(v.as_dict(), "owner_id", -1) == r.bot->faction_id;
    EXPECT_EQ(landed, 2);
    ASSERT_EQ(home.defense.departed.size(), 2u);
    // A step of zero seconds turns the departed ships into return flights without using up flight
    // time, so the full 45 seconds still lie ahead.
    r.c->bots.flight_tick(*r.c, 0.0);
    EXPECT_TRUE(home.defense.departed.empty());
    ASSERT_EQ(r.c->bots.flights.size(), 2u);
    EXPECT_EQ(get_string(r.flight_of(CARGO), "phase", ""), "returning");
    EXPECT_FALSE(r.flight_of(CARGO).has("total"));
    r.c->bots.flight_tick(*r.c, 45.0);
    ASSERT_EQ(r.bot->ships.size(), 2u);
    // Landing at home undoes the launch: the crew list is gone from the ship, the pilot is an id
    // again, and the person is back in the colony, still aboard.
    const Dict back = first_of(r.bot->ships, "type", "cargo");
    EXPECT_EQ(get_int(back, "pilot", -1), r.cargo_pilot);
    EXPECT_TRUE(get_array(back, "passengers").empty());
    EXPECT_FALSE(back.has("crew"));
    EXPECT_FALSE(get_bool(back, "orbiting", true));
    EXPECT_TRUE(get_bool(r.m().get_person(r.cargo_pilot), "aboard", false));
    EXPECT_TRUE(r.m().get_person(r.troops[0]).empty()) << "the troops stay on the target";
}

TEST(BotRaids, FlightsOfDepartedShipsDefeatedFactionsAndCapturedOnes) {
    Raid r;
    colony_model& home = r.home();
    const std::int64_t pilot = id_of(r.person("pilot", r.near_pad(0.0), true));
    // A deep copy is needed because a plain Dict would share its contents with the person removed
    // on the next line. The pilot then exists only in the crew of the ships built below.
    const Dict pilot_copy = r.m().get_person(pilot).duplicate_deep();
    std::erase_if(r.m().people.items(), [&](const Value& v) { return id_of(v.as_dict()) == pilot; });
    // Each ship gets its own deep copy of the pilot, so a change to one crew cannot show up in
    // another.
    const auto departed = [&](std::int64_t id, std::int64_t origin) {
        return Dict{{"id", id},         {"type", "cargo"},  {"origin", origin},
                    {"source_ship_id", id}, {"hp", 90.0},   {"max_hp", 160.0},
                    {"fuel", 4.0},      {"crew", Array{pilot_copy.duplicate_deep()}}};
    };
    // Three origins for three outcomes: planet 0 has a standing faction, planet 1 has one that is
    // defeated below, and planet 2 has none. Only ship 60 gets a flight.
    home.defense.departed = Array{departed(60, 0), departed(61, 1), departed(62, 2)};
    r.c->bots.find(1)->defeated = true;
    r.c->bots.flight_tick(*r.c, 0.0);
    ASSERT_EQ(r.c->bots.flights.size(), 1u) << "only a standing faction's ship flies home";
    EXPECT_DOUBLE_EQ(get_float(r.flight_of(60), "remaining", 0.0), 45.0);
    r.c->bots.flight_tick(*r.c, 44.0);
    EXPECT_TRUE(find_ship(r.bot->ships, 60).empty());
    r.c->bots.flight_tick(*r.c, 1.0);
    EXPECT_EQ(get_int(find_ship(r.bot->ships, 60), "pilot", -1), pilot);

    // A flight whose faction fell without a capture is lost; a captured one reaches the player.
    Raid fallen;
    // No captured_by is set here, and that is the one thing that separates this flight from the
    // one the player receives at the end.
    fallen.c->bots.flights.push_back(Dict{{"origin", 0}, {"target", -1}, {"remaining", 1.0},
                                          {"ship", departed(70, 0)}, {"phase", "outbound"}});
    fallen.bot->defeated = true;
    // Half of the remaining second is still to go, so the flight is dropped on the way and not on
    // arrival.
    fallen.c->bots.flight_tick(*fallen.c, 0.5);
    EXPECT_TRUE(fallen.c->bots.flights.empty());

    // A flight to a world that does not exist, as a damaged save may hold, is dropped.
    Raid lost;
    // With nothing remaining the flight is due on the first tick, so the missing world 77 has to
    // be dealt with at once. It must not be created either.
    lost.c->bots.flights.push_back(Dict{{"origin", 0}, {"target", 77}, {"remaining", 0.0},
                                        {"ship", departed(72, 0)}, {"phase", "outbound"},
                                        {"captured_by", 0}});
    lost.c->bots.flight_tick(*lost.c, 0.5);
    EXPECT_TRUE(lost.c->bots.flights.empty());
    EXPECT_EQ(lost.c->worlds->find(77), nullptr);

    Raid taken;
    WorldRecord& player = *taken.c->worlds->find(-1);
    const std::size_t ships_before = player.ships.size();
    const std::size_t people_before = player.model->people.size();
    taken.c->bots.flights.push_back(Dict{{"origin", 0}, {"target", -1}, {"remaining", 1.0},
                                         {"ship", departed(71, 0)}, {"phase", "outbound"},
                                         {"captured_by", 0}});
    taken.bot->defeated = true;
    // The captured flight keeps its own time: nothing reaches the player after the first half
    // second, and the ship arrives with the second.
    taken.c->bots.flight_tick(*taken.c, 0.5);
    EXPECT_EQ(player.ships.size(), ships_before);
    taken.c->bots.flight_tick(*taken.c, 0.5);
    EXPECT_TRUE(taken.c->bots.flights.empty());
    ASSERT_EQ(player.ships.size(), ships_before + 1);
    const Dict received = player.ships[player.ships.size() - 1].as_dict();
    EXPECT_EQ(get_string(received, "type", ""), "cargo");
    EXPECT_DOUBLE_EQ(get_float(received, "hp", 0.0), 90.0);
    EXPECT_EQ(player.model->people.size(), people_before + 1);
    // Looks the pilot up by the id stored in the received ship, which shows that ship and person
    // were added together and still match.
    EXPECT_EQ(get_string(player.model->get_person(get_int(received, "pilot", -1)), "role", ""),
              "pilot");
}

}  // namespace
}  // namespace vortana

namespace vortana {
namespace {

// Thirty minutes of a new campaign against the three factions, with what they grew and how
// often they raided, by the same figures as the campaign benchmark. The steps are the client's
// longest campaign frame, so the sanitizer build plays it in a few minutes.
struct Played {
    // The whole campaign as JSON, so two runs can be compared in full and not just by the counts
    // below.
    std::string save;
    std::int64_t raids = 0;
    std::size_t buildings_start = 0, buildings_end = 0, people_start = 0, people_end = 0,
                ships_start = 0, ships_end = 0;
};

// Thirty minutes at this step make 1800 / 0.2 = 9000 calls of produce.
constexpr double STEP = 0.2;

Played play_thirty_minutes() {
    auto c = std::make_unique<campaign>(campaign::Options{81021, false, &test::test_clock()});
    c->worlds->ensure_home(*c);
    c->produce(STEP);
    Played p;
    // Adds to its arguments instead of setting them, which works because the fields of Played
    // start at zero. The sums run over all entries in bots.colonies, defeated or not.
    const auto count = [&](std::size_t& buildings, std::size_t& people, std::size_t& ships) {
        for (const auto& e : c->bots.colonies) {
            buildings += e.faction->model->buildings.size();
            people += e.faction->model->people.size();
            ships += e.faction->ships.size();
        }
    };
    count(p.buildings_start, p.people_start, p.ships_start);
    std::vector<double> clocks;
    for (int i = 0; i < static_cast<int>(30 * 60 / STEP); ++i) {
        c->produce(STEP);
        for (std::size_t k = 0; k < c->bots.colonies.size(); ++k) {
            const double left = c->bots.colonies[k].faction->raid_left;
            // A raid is seen from outside as a jump of the raid clock, for example from 0 up to
            // 120. The margin of 1.0 keeps small rises from counting. A faction seen for the first
            // time has no earlier value, so it only gets its clock stored.
            if (k < clocks.size() && left > clocks[k] + 1.0) ++p.raids;
            if (k >= clocks.size()) clocks.push_back(left);
            clocks[k] = left;
        }
    }
    count(p.buildings_end, p.people_end, p.ships_end);
    p.save = to_json(c->save_data());
    return p;
}

TEST(BotCampaign, ThirtyMinutesAgainstThreeBotsGrowRaidAndReplayTheSame) {
    const Played first = play_thirty_minutes();
    RecordProperty("raids", static_cast<int>(first.raids));
    RecordProperty("buildings", std::to_string(first.buildings_start) + " -> " +
                                    std::to_string(first.buildings_end));
    RecordProperty("people", std::to_string(first.people_start) + " -> " +
                                 std::to_string(first.people_end));
    RecordProperty("ships", std::to_string(first.ships_start) + " -> " +
                                std::to_string(first.ships_end));
    EXPECT_GT(first.buildings_end, first.buildings_start);
    EXPECT_GT(first.people_end, first.people_start);
    EXPECT_GT(first.ships_end, first.ships_start);
    EXPECT_GE(first.raids, 1);
    const Played second = play_thirty_minutes();
    EXPECT_EQ(second.raids, first.raids);
    // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both long save texts on a
    // mismatch.
    EXPECT_TRUE(first.save == second.save) << "the same seed played the same campaign";
}

}  // namespace
}  // namespace vortana
