// Flights between worlds: the quote, dispatch, the step with its landings, the landing choice,
// the pads every team shares, viewing and the orbital refuel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "campaign/fleet_ops.hpp"
#include "campaign/travel_rules.hpp"
#include "core/translation.hpp"
#include "online/online_flight_plan.hpp"
#include "online/online_flights.hpp"
#include "online/online_fixture.hpp"

namespace vortana {
namespace {

using test::model;
using test::reach;
using test::team;

// Team 0 lives on Mars (-1), team 1 on Aster (0), the bot on Kora (1).
class Flights : public ::testing::Test {
  protected:
    void SetUp() override { test::set_up(match, 2, 1); }

    // The pointer from find is dereferenced unchecked, so the team must already have a record of
    // that planet: its home world, one prepared with reach, or one its flight has landed on.
    WorldRecord& record(std::int64_t t, std::int64_t planet) {
        return *team(match, t).worlds->find(planet);
    }
    // A ship of that type on a new pad of the team's world in view, its pilot aboard.
    std::int64_t add_ship(std::int64_t t, std::string_view type, double fuel = 20.0,
                          int passengers = 0) {
        // Puts a complete ship into the world the team is viewing, skipping the building and
        // boarding steps of play. Ship and people refer to each other both ways: the row holds the
        // ids of the pilot and passengers, and their rows carry the ship's id in assigned_ship or
        // board_ship. A test that changes one side must keep the other in step.
        campaign& c = team(match, t);
        // The ship is appended to the stored record, so that edit sits between commit and the bind
        // of the same world at the end. Keep this order when adding steps.
        c.worlds->commit(c);
        WorldRecord& r = record(t, c.worlds->current);
        colony_model& m = *r.model;
        const Dict pad = m.add_building("launch_pad", fleet_ops::find_pad_site(m));
        const std::int64_t id = c.worlds->next_ship_id++;
        Dict pilot = m.add_person("pilot", point_of(pad));
        pilot.set("job", "pilot");
        pilot.set("assigned_ship", id);
        pilot.set("aboard", true);
        Array aboard;
        for (int i = 0; i < passengers; ++i) {
            Dict p = m.add_person("worker", point_of(pad));
            p.set("aboard", true);
            p.set("job", "passenger");
            p.set("board_ship", id);
            aboard.push_back(get_int(p, "id", -1));
        }
        r.ships.push_back(Dict{{"id", id},
                               {"type", type},
                               {"fuel", fuel},
                               {"hp", 100.0},
                               {"max_hp", 100.0},
                               {"pad_id", get_int(pad, "id", -1)},
                               {"pilot", get_int(pilot, "id", -1)},
                               {"passengers", aboard},
                               {"hold", Dict{}}});
        c.worlds->bind(c, c.worlds->current);
        return id;
    }
    // The team's flights, in list order.
    std::vector<Dict> flights_of(std::int64_t t) {
        // The vector is fixed when the call returns, so flights that start or land later don't
        // change it; call again after a tick.
        std::vector<Dict> out;
        for (const Value& v : match.flights)
            if (get_int(v.as_dict(), "team", -1) == t) out.push_back(v.as_dict());
        return out;
    }
    void run(double seconds) {
        // The 1e-9 margin absorbs rounding left by repeated subtraction, so no extra tick is run.
        // run(0.05) gives one tick, run(0.1) two and run(12.5) 250.
        for (double left = seconds; left > 1e-9; left -= 0.05)
            match.tick(0.05);
    }
    // Time in space passes for every flight without stepping the worlds.
    void skip(double seconds) {
        for (Value& v : match.flights) {
            // A copied Dict still refers to the same row, so setting the field here changes the
            // flight in the match without writing it back. The tests rely on this wherever they
            // set a field through a copy.
            Dict f = v.as_dict();
            // The floor is one tick's length, so skipping never completes a flight itself; the
            // next match.tick does. With 10 seconds left, skip(3.0) leaves 7.0 and skip(44.0)
            // leaves 0.05.
            f.set("remaining", std::max(0.05, get_float(f, "remaining", 0.0) - seconds));
        }
    }
    // The huge skip brings every flight down to the 0.05 floor, and the single tick then uses that
    // up. Flights either land in this tick or enter a waiting phase.
    void arrive() {
        skip(1.0e9);
        run(0.05);
    }
    std::string note(std::int64_t t) { return match.latest_note[t]; }

    online_match match{test::test_clock()};
};

TEST_F(Flights, QuoteOfACargoShipAndAScoutOverTwoHops) {
    campaign& c = team(match, 0);
    c.engine = 2;
    c.reactor = 2;
    const std::int64_t cargo = add_ship(0, "cargo");
    const std::int64_t scout = add_ship(0, "scout");
    // The cargo id is given twice on purpose: a repeated ship must neither invalidate the quote
    // nor change its figures.
    const Dict q = online_flight_plan::quote(c, 1, {cargo, scout, cargo});
    EXPECT_TRUE(get_bool(q, "valid", false)) << get_string(q, "reason", "");
    EXPECT_EQ(get_int(q, "hops", 0), 2);
    // The group's time is that of its slowest ship: 60 / 1.1 = 54.55 seconds for the cargo ship
    // against 50 / 1.1 = 45.45 for the scout, which is still listed under its own id in
    // ship_seconds.
    EXPECT_NEAR(get_float(q, "seconds", 0.0), 60.0 / 1.1, 1e-9);
    EXPECT_NEAR(get_float(q, "seconds", 0.0), 54.5, 0.05);
    const Dict times = get_dict(q, "ship_seconds");
    EXPECT_NEAR(get_float(times, Key::runtime(std::to_string(scout)), 0.0), 50.0 / 1.1, 1e-9);
    EXPECT_DOUBLE_EQ(get_float(q, "out_fuel", 0.0), 5.0);
    EXPECT_DOUBLE_EQ(get_float(q, "roundtrip", 0.0), 10.0);
    EXPECT_TRUE(get_bool(q, "can_return", false));

    // The target is the same two hops away, but the lower reactor level puts it out of range. The
    // quote must pass on the travel rule's own text, and the last check makes sure that two empty
    // strings can't satisfy the comparison.
    c.reactor = 1;
    const Dict short_range = online_flight_plan::quote(c, 1, {cargo, scout});
    EXPECT_FALSE(get_bool(short_range, "valid", true));
    EXPECT_FALSE(get_bool(short_range, "in_range", true));
    EXPECT_EQ(get_string(short_range, "reason", ""), travel_rules::reason(c, -1, 1));
    EXPECT_FALSE(travel_rules::reason(c, -1, 1).empty());
}

TEST_F(Flights, QuoteErrorsComeInTheirFixedOrder) {
    campaign& c = team(match, 0);
    const std::int64_t dry = add_ship(0, "warship", 3.0);
    const std::int64_t lonely = add_ship(0, "scout");
    colony_model& m = c.colony();
    Dict pilot = m.get_person(get_int(fleet_ops::find_ship(c, lonely), "pilot", -1));
    pilot.set("aboard", false);
    struct Case {
        std::int64_t target;
        std::vector<std::int64_t> ids;
        std::vector<std::string> lines;
    };
    // Errors about the target and the selection come first, then one line per ship in the order of
    // the ids. An invalid target doesn't hide the empty selection, yet choosing the current world
    // gives just that one line, even though the ship named there is short of fuel.
    const Case cases[] = {
        {7, {}, {"Geçersiz hedef", "Önce gönderilecek gemileri seçin."}},
        {-1, {dry}, {"Zaten bu gezegendesiniz."}},
        {0, {99, dry, lonely},
         {"Gemi 99: Seçili gemi bu gezegende bulunamadı.",
          "Gemi " + std::to_string(dry) + ": Yakıt yetersiz. Mevcut 3.0 / Gerekli 4.0. Yakıt ikmali yapın.",
          "Gemi " + std::to_string(lonely) + ": Pilotun gemiye binmesini bekleyin."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target);
        const Dict q = online_flight_plan::quote(c, k.target, k.ids);
        std::string expected;
        for (const std::string& line : k.lines)
            expected += (expected.empty() ? "" : "\n") + line;
        EXPECT_EQ(get_string(q, "reason", ""), expected);
        EXPECT_FALSE(get_bool(q, "valid", true));
        EXPECT_FALSE(get_bool(q, "can_return", true));
    }
    const Dict q = online_flight_plan::quote(c, 0, {dry});
    EXPECT_EQ(get_array(q, "fuel_missing_ids"), (Array{dry}));
}

TEST_F(Flights, OverTwentyIdsAreRefusedSilentlyAndTwentyShipsFlyAsOneGroup) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(add_ship(0, i == 0 ? "cargo" : "scout"));
    std::vector<std::int64_t> too_many = ids;
    // The extra id repeats the first, so the list has 21 entries but 20 different ships. The
    // refusal shows that the limit counts entries, not distinct ships.
    too_many.push_back(ids.front());
    // Emptied so that the contains check below can tell a silent refusal from a note left by an
    // earlier step.
    match.latest_note.clear();
    EXPECT_FALSE(match.dispatch(0, too_many, 0, {64, 64}));
    EXPECT_FALSE(match.latest_note.contains(0));
    EXPECT_TRUE(match.flights.empty());

    const std::size_t people = model(match, 0, -1).people.size();
    ASSERT_TRUE(match.dispatch(0, ids, 0, {64, 64})) << note(0);
    EXPECT_EQ(note(0), "Uçuş başladı: 20 gemi • 45 saniye.");
    ASSERT_EQ(match.flights.size(), 20u);
    // The 20 pilots leave the home model with their ships, just as the ships leave the home
    // record.
    EXPECT_EQ(model(match, 0, -1).people.size(), people - 20);
    for (const Dict& f : flights_of(0)) {
        EXPECT_EQ(get_int(f, "group", -1), 1);
        EXPECT_DOUBLE_EQ(get_float(f, "total", 0.0), 45.0);
        EXPECT_EQ(get_array(f, "crew").size(), 1u);
        // Fuel is paid at departure: 20.0 less 4.0 for the single hop.
        EXPECT_DOUBLE_EQ(get_float(get_dict(f, "ship"), "fuel", 0.0), 16.0);
        EXPECT_EQ(fleet_ops::get_ship(record(0, -1), get_int(get_dict(f, "ship"), "id", -1)),
                  Dict{});
    }
    // From 45 seconds, this skip and tick leave 41.95, so 3.05 have passed and the ship is still
    // taking off. The next pair leaves 40.90, 4.10 after the start, when travel has begun.
    skip(3.0);
    run(0.05);
    EXPECT_EQ(get_string(flights_of(0).front(), "phase", ""), "takeoff");
    skip(1.0);
    run(0.05);
    EXPECT_EQ(get_string(flights_of(0).front(), "phase", ""), "travel");
    // This leaves 0.08 of the 40.90 seconds. The first tick brings it to 0.03, so all flights
    // remain; the second passes zero and lands all twenty together.
    skip(40.82);
    run(0.05);
    EXPECT_EQ(match.flights.size(), 20u);
    run(0.05);
    EXPECT_TRUE(match.flights.empty());
    EXPECT_GE(record(0, 0).ships.size(), 20u);
}

TEST_F(Flights, FieldLandingExploresBuildsAPadAndLandsOverTwelveSeconds) {
    const std::int64_t id = add_ship(0, "cargo", 20.0, 2);
    ASSERT_TRUE(match.dispatch(0, {id}, 0, {40, 40})) << note(0);
    arrive();
    ASSERT_TRUE(match.flights.empty());
    // The test never calls reach, so the flight itself must have given team 0 a record of Aster
    // before record can be used here.
    WorldRecord& aster = record(0, 0);
    colony_model& m = *aster.model;
    // Both cells lie seven steps diagonally from the landing cell {40, 40}, on opposite sides, so
    // the ground is explored around the site and not just under the ship.
    EXPECT_TRUE(m.known({33, 33}) && m.known({47, 47}));
    ASSERT_EQ(aster.ships.size(), 1u);
    const Dict ship = aster.ships[0].as_dict();
    const Dict pad = m.get_building(get_int(ship, "pad_id", -1));
    EXPECT_TRUE(get_bool(pad, "online_field", false));
    EXPECT_EQ(get_array(ship, "passengers").size(), 2u);
    const Dict pilot = m.get_person(get_int(ship, "pilot", -1));
    EXPECT_EQ(get_string(pilot, "job", ""), "pilot");
    // The two fallbacks differ, -1 against -2, so a field missing on both sides fails the
    // comparison instead of matching by accident. Other id checks here do the same.
    EXPECT_EQ(get_int(pilot, "assigned_ship", -1), get_int(ship, "id", -2));
    for (const Value& p : get_array(ship, "passengers"))
        EXPECT_EQ(get_int(m.get_person(p.as_int(-1)), "board_ship", -1), get_int(ship, "id", -2));
    ASSERT_EQ(m.air.missions.size(), 1u);
    const Dict mission = m.air.missions[0].as_dict();
    EXPECT_EQ(get_string(mission, "phase", ""), "landing");
    EXPECT_GT(get_float(mission, "height", 0.0), 150.0);
    EXPECT_TRUE(get_bool(ship, "local_sortie", false));
    // The flight has left the match's list, but the descent goes on as an air mission in the
    // colony model. Half a second beyond the twelve lets it finish and clear local_sortie; the
    // fallback of true below makes a missing flag fail.
    run(12.5);
    EXPECT_TRUE(m.air.missions.empty());
    EXPECT_FALSE(get_bool(aster.ships[0].as_dict(), "local_sortie", true));
}

// Team 0 founds a colony on Kora's neighbour world 0 in its own model: a centre and one pad.
class CentreFlights : public Flights {
  protected:
    // The base set-up must run first, because reach needs the teams it creates. The habitat makes
    // this a living colony, where ships need a pad instead of open ground.
    void SetUp() override {
        Flights::SetUp();
        colony_model& m = reach(match, 0, 0);
        m.add_building("habitat", {30, 30});
        pad = m.add_building("launch_pad", {40, 30});
    }
    // Refers to the pad's row in team 0's model, so changing its progress changes the building
    // that flights look for.
    Dict pad;
};

TEST_F(CentreFlights, ALivingCentreNeedsAFreePadAtTheCellAndOnePerShip) {
    const std::int64_t a = add_ship(0, "scout"), b = add_ship(0, "scout");
    EXPECT_FALSE(match.dispatch(0, {a}, 0, {60, 60}));
    EXPECT_EQ(note(0), "İniş için boş bir kalkış iniş platformu seçin.");
    EXPECT_FALSE(match.dispatch(0, {a, b}, 0, cell_of(pad)));
    EXPECT_EQ(note(0), "İniş için bütün filoya yetecek boş platform gerekiyor.");
    EXPECT_TRUE(match.flights.empty());
    // A refused dispatch must leave the ship at home.
    EXPECT_FALSE(fleet_ops::get_ship(record(0, -1), a).empty());

    ASSERT_TRUE(match.dispatch(0, {a}, 0, cell_of(pad)));
    EXPECT_EQ(get_int(match.flights[0].as_dict(), "destination_pad", -1), get_int(pad, "id", -2));
    // Its own flight holds the pad for every team now.
    EXPECT_TRUE(match.pad_reserved(0, 0, get_int(pad, "id", -1)));
    EXPECT_FALSE(match.dispatch(0, {b}, 0, cell_of(pad)));
}

TEST_F(CentreFlights, AFlightWaitsForItsOccupiedPadAndNeverForEver) {
    const std::int64_t a = add_ship(0, "scout"), b = add_ship(0, "scout");
    ASSERT_TRUE(match.dispatch(0, {a}, 0, cell_of(pad)));
    // The pad is rebuilt before the flight arrives.
    Dict(pad).set("progress", 0.5);
    // The pad is still there but unfinished, so the flight stays in the list as waiting_pad
    // instead of landing or being lost.
    arrive();
    ASSERT_EQ(match.flights.size(), 1u);
    EXPECT_EQ(get_string(match.flights[0].as_dict(), "phase", ""), "waiting_pad");
    EXPECT_EQ(note(0), "İniş için boş platform gerekiyor.");
    // Finished again, the pad takes it at once.
    Dict(pad).set("progress", 1.0);
    run(0.05);
    ASSERT_TRUE(match.flights.empty());
    EXPECT_EQ(get_int(record(0, 0).ships.back().as_dict(), "pad_id", -1), get_int(pad, "id", -2));
    // The pad is complete, but the first ship now stands on it, so it can't be chosen again.
    EXPECT_FALSE(match.dispatch(0, {b}, 0, cell_of(pad)));

    // Its patience spent, a flight takes the next free pad.
    const Dict spare = model(match, 0, 0).add_building("launch_pad", {50, 30});
    ASSERT_TRUE(match.dispatch(0, {b}, 0, cell_of(spare))) << note(0);
    Dict(spare).set("progress", 0.5);
    // This pad is free from the start, yet the flight first waits for the one it was promised.
    const Dict third = model(match, 0, 0).add_building("launch_pad", {60, 30});
    arrive();
    ASSERT_EQ(match.flights.size(), 1u);
    // Two ticks bring the wait to 0.02 below the limit, so the flight still holds. The third takes
    // it 0.03 past, and the flight moves to the third pad.
    Dict(match.flights[0].as_dict()).set("pad_wait", OnlineFlight::PAD_PATIENCE - 0.12);
    run(0.1);
    EXPECT_EQ(match.flights.size(), 1u);
    run(0.05);
    EXPECT_TRUE(match.flights.empty());
    EXPECT_EQ(get_int(record(0, 0).ships.back().as_dict(), "pad_id", -1), get_int(third, "id", -2));
}

TEST_F(CentreFlights, AFlightWhosePadIsNotInItsModelTakesTheNextFreePad) {
    // So it is for a flight handed to a captor: the pad was the loser's.
    const std::int64_t a = add_ship(0, "scout");
    ASSERT_TRUE(match.dispatch(0, {a}, 0, cell_of(pad)));
    match.hand_over_flights(0, 0);
    EXPECT_EQ(get_int(match.flights[0].as_dict(), "destination_pad", 0), -1);
    // An id that matches no building in the model. Unlike an unfinished pad, a missing one costs
    // no waiting: the arrival tick lands the ship on the free pad.
    Dict(match.flights[0].as_dict()).set("destination_pad", 4242);
    arrive();
    EXPECT_TRUE(match.flights.empty());
    EXPECT_EQ(get_int(record(0, 0).ships.back().as_dict(), "pad_id", -1), get_int(pad, "id", -2));
}

TEST_F(Flights, OnePadIsNeverClaimedByTwoTeams) {
    reach(match, 0, 0);
    // Must follow reach: the mirror of team 1's pad is looked up in team 0's own model of Aster,
    // which has to exist first.
    match.sync_proxies();
    // Team 1's own pad on Aster, and its mirror in team 0's model.
    const Dict real = test::first_of(model(match, 1, 0).buildings, "kind", "launch_pad");
    ASSERT_FALSE(real.empty());
    const std::string key = online_match::identity_key(1, 0, get_int(real, "id", -1), "b");
    EXPECT_EQ(match.platform_key(1, 0, get_int(real, "id", -1)), key);
    const Dict mirror = test::by_key(model(match, 0, 0).buildings, key);
    ASSERT_FALSE(mirror.empty());
    // The two models give the pad their own local ids, so teams compare pads by this shared key.
    // An id with no building gives an empty key.
    EXPECT_EQ(match.platform_key(0, 0, get_int(mirror, "id", -1)), key);
    EXPECT_EQ(match.platform_key(0, 0, 123456), "");

    // Team 0's fleet waits in orbit to choose; team 1 has a flight bound for its pad.
    const std::int64_t a = add_ship(0, "scout");
    ASSERT_TRUE(match.dispatch(0, {a}, 0, {40, 40}, true));
    skip(44.0);
    run(0.05);
    // A fleet that is still choosing holds no pad.
    EXPECT_FALSE(match.pad_reserved(0, 0, get_int(mirror, "id", -1)));
    // Built by hand, with an id and group well away from the real flight's. Its destination is
    // team 1's local id, yet the pad must count as reserved when asked through either team's id.
    OnlineFlight other;
    other.id = other.group = 50;
    other.team = 1;
    other.origin = 1;
    other.target = 0;
    other.destination_pad = get_int(real, "id", -1);
    other.remaining = other.total = 30.0;
    match.flights.push_back(other.row());
    EXPECT_TRUE(match.pad_reserved(0, 0, get_int(mirror, "id", -1)));
    EXPECT_TRUE(match.pad_reserved(1, 0, get_int(real, "id", -1)));
    const Dict waiting = flights_of(0).front();
    EXPECT_EQ(get_string(waiting, "phase", ""), "choose_landing");
    EXPECT_FALSE(match.choose_arrival(0, 1, cell_of(mirror)));
    EXPECT_EQ(note(0), "İniş için boş bir kalkış iniş platformu seçin.");
    // A refused choice leaves the fleet in orbit, so its owner can choose again.
    EXPECT_EQ(get_string(flights_of(0).front(), "phase", ""), "choose_landing");
}

TEST_F(Flights, AChooseOnArrivalFleetWaitsForItsOwnerAndIsChosenOnce) {
    const std::int64_t a = add_ship(0, "scout"), b = add_ship(0, "scout");
    ASSERT_TRUE(match.dispatch(0, {a, b}, 0, {200, -5}, true));
    // The requested cell is pulled inside the map on each axis: 200 becomes 125 and -5 becomes 2.
    EXPECT_EQ(get_array(flights_of(0)[0], "cell"), (Array{std::int64_t{125}, std::int64_t{2}}));
    arrive();
    run(0.05);
    ASSERT_EQ(flights_of(0).size(), 2u);
    for (const Dict& f : flights_of(0))
        EXPECT_EQ(get_string(f, "phase", ""), "choose_landing");
    ASSERT_TRUE(match.choose_arrival(0, 1, {60, 60})) << note(0);
    EXPECT_EQ(note(0), "İniş başladı: 2 gemi.");
    const Cell first = {static_cast<int>(get_array(flights_of(0)[0], "cell")[0].as_int(0)),
                        static_cast<int>(get_array(flights_of(0)[0], "cell")[1].as_int(0))};
    const Cell second = {static_cast<int>(get_array(flights_of(0)[1], "cell")[0].as_int(0)),
                         static_cast<int>(get_array(flights_of(0)[1], "cell")[1].as_int(0))};
    // One chosen cell serves the whole group, so the ships are spread out, at least 4 cells apart.
    EXPECT_GE(std::hypot(first.x - second.x, first.y - second.y), 4.0);
    // No tick has run since the first choice, so both flights are still listed; it is their
    // changed phase that refuses a second one.
    EXPECT_FALSE(match.choose_arrival(0, 1, {60, 60}));
    EXPECT_EQ(note(0),
              "Bu filonun iniş seçimi zaten işlenmiş veya filo artık yörüngede beklemiyor.");
    run(0.05);
    EXPECT_TRUE(match.flights.empty());
    EXPECT_EQ(record(0, 0).ships.size(), 2u);
}

TEST_F(Flights, AnAiSeatChoosesItsOwnLanding) {
    const std::int64_t a = add_ship(0, "scout");
    ASSERT_TRUE(match.dispatch(0, {a}, 0, {40, 40}, true));
    // Control passes to the AI after dispatch, so the fleet still arrives with the choice open and
    // nobody calls choose_arrival for it.
    match.players.at(0).ai_controlled = true;
    arrive();
    run(0.05);
    EXPECT_TRUE(match.flights.empty());
    ASSERT_EQ(record(0, 0).ships.size(), 1u);
    EXPECT_TRUE(get_bool(record(0, 0).ships[0].as_dict(), "ai_arrival", false));
}

TEST_F(Flights, ATeamViewsItsHomeAndWorldsWhereItHasLivingShipsOrPeople) {
    EXPECT_TRUE(match.can_view(0, -1));
    EXPECT_FALSE(match.can_view(0, 0));
    // There is no seat 7; the answer is a plain false.
    EXPECT_FALSE(match.can_view(7, -1));
    reach(match, 0, 0);
    // A record alone gives no view, nor does a ship with 0 hp; one living person is enough.
    EXPECT_FALSE(match.can_view(0, 0));
    record(0, 0).ships.push_back(Dict{{"id", 5}, {"hp", 0.0}});
    EXPECT_FALSE(match.can_view(0, 0));
    model(match, 0, 0).add_person("worker", {20.0, 20.0});
    EXPECT_TRUE(match.can_view(0, 0));
}

TEST_F(Flights, OrbitalRefuelSplitsTheStationFuelInSelectionOrder) {
    campaign& c = team(match, 1);
    const std::int64_t a = add_ship(1, "cargo", 10.0), b = add_ship(1, "cargo", 10.0);
    match.stations[0] = {8.0, true, Dict{}};
    // The first ship is filled from 10.0 to 16.0, and the second gets the remaining 2.0 of the
    // station's 8.0. The repeated id is not served twice, and the note counts two ships.
    ASSERT_TRUE(match.refuel_orbit(1, {a, b, a})) << c.colony().note;
    EXPECT_DOUBLE_EQ(get_float(fleet_ops::get_ship(record(1, 0), a), "fuel", 0.0), 16.0);
    EXPECT_DOUBLE_EQ(get_float(fleet_ops::get_ship(record(1, 0), b), "fuel", 0.0), 12.0);
    EXPECT_DOUBLE_EQ(match.stations[0].fuel, 0.0);
    EXPECT_EQ(c.colony().note, "2 gemiye 8.0 yakıt yüklendi. Yörünge deposunda 0.0 yakıt kaldı.");

    struct Case {
        std::int64_t team;
        double station_fuel;
        std::vector<std::int64_t> ids;
        const char* note;
    };
    // The order of the checks shows in the third case: the first ship is already full from the
    // refuel above, but the empty station is reported first. The last case relies on that same
    // full tank.
    const Case refusals[] = {
        {0, 50.0, {1}, "Bu gezegenin yörüngesinde yakıt istasyonu yok."},
        {1, 50.0, {}, "Yakıt ikmali için önce gemileri seçin."},
        {1, 0.0, {a}, "Yörünge istasyonunun yakıt deposu boş."},
        {1, 50.0, {a}, "Seçili gemilerin yakıt depoları zaten dolu."},
    };
    for (const Case& k : refusals) {
        SCOPED_TRACE(k.note);
        match.stations[-1] = {k.station_fuel, true, Dict{}};
        match.stations[0].fuel = k.station_fuel;
        EXPECT_FALSE(match.refuel_orbit(k.team, k.ids));
        EXPECT_EQ(team(match, k.team).colony().note, k.note);
        EXPECT_DOUBLE_EQ(match.stations[0].fuel, k.station_fuel);
    }
}

}  // namespace
}  // namespace vortana
