// The team view: what one team sees of one planet, filtered to the cells it has explored, and
// the team-wide figures beside it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/json.hpp"
#include "online/online_fixture.hpp"
#include "online/online_flights.hpp"
#include "online/online_team_view.hpp"

namespace vortana {
namespace {

using test::model;
using test::reach;
using test::team;

void explore(colony_model& m, Vec2 at) {
    const Cell c = round_to_cell(at);
    m.explored[static_cast<std::size_t>(c.y) * colony_model::MAP_SIZE +
               static_cast<std::size_t>(c.x)] = 1;
}

bool lists_key(const Array& rows, std::string_view field, std::string_view value) {
    return !test::first_of(rows, field, value).empty();
}

// Team 0 lives on Mars (-1), team 1 on Aster (0), the bot on Kora (1); team 0 has reached
// Aster, so its model of Aster mirrors team 1's colony there.
class TeamViews : public ::testing::Test {
  protected:
    void SetUp() override {
        test::set_up(match, 2, 1);
        reach(match, 0, 0);
        match.sync_proxies();
    }
    Array list(const TeamView& v, Key key) { return get_array(get_dict(v, "model"), key); }

    online_match match{test::test_clock()};
};

TEST_F(TeamViews, UnexploredProxiesAndRaidersAreHiddenOwnRowsAreNot) {
    colony_model& aster = model(match, 0, 0);
    Dict proxy_pad, proxy_other;
    for (const Value& v : aster.buildings) {
        const Dict b = v.as_dict();
        if (!has(b, "net_key")) continue;
        (get_string_view(b, "kind", "") == "launch_pad" ? proxy_pad : proxy_other) = b;
    }
    ASSERT_FALSE(proxy_pad.empty());
    ASSERT_FALSE(proxy_other.empty());
    ASSERT_FALSE(aster.known(cell_of(proxy_pad)));
    // Team 0's own pad far from anything it explored, a raider in the dark and one in sight.
    const Dict own = aster.add_building("launch_pad", {100, 100});
    Dict dark{{"x", 110.2}, {"y", 20.4}, {"hp", 10.0}, {"kind", "raider"}};
    Dict lit{{"x", 60.4}, {"y", 61.4}, {"hp", 10.0}, {"kind", "raider"}};
    explore(aster, point_of(lit));
    aster.attackers.push_back(dark);
    aster.attackers.push_back(lit);
    aster.defense.transports.push_back(Dict{{"id", 70}, {"x", 110.0}, {"y", 20.0}});

    TeamView v = match.view(0, 0);
    ASSERT_FALSE(v.empty());
    const Array buildings = list(v, "buildings");
    bool own_seen = false;
    for (const Value& b : buildings) {
        EXPECT_FALSE(has(b.as_dict(), "net_key")) << "an unexplored proxy hidden";
        own_seen = own_seen || get_int(b.as_dict(), "id", -1) == get_int(own, "id", -2);
    }
    EXPECT_TRUE(own_seen);
    const Array attackers = list(v, "attackers");
    ASSERT_EQ(attackers.size(), 1u);
    EXPECT_DOUBLE_EQ(get_float(attackers[0].as_dict(), "x", 0.0), 60.4);
    // The shown raider got a uid, and so did the hidden one in the live model.
    EXPECT_TRUE(has(attackers[0].as_dict(), "uid"));
    EXPECT_TRUE(has(aster.attackers[0].as_dict(), "uid"));
    EXPECT_TRUE(list(v, "air_transports").empty());

    // Once the pad proxy's cell is explored, it shows; the other proxy stays hidden.
    explore(aster, point_of(proxy_pad));
    v = match.view(0, 0);
    EXPECT_TRUE(lists_key(list(v, "buildings"), "net_key", get_string(proxy_pad, "net_key", "")));
    EXPECT_FALSE(
        lists_key(list(v, "buildings"), "net_key", get_string(proxy_other, "net_key", "")));
}

TEST_F(TeamViews, AWalkingPersonIsMovingWithAnEmptyPathAndTheModelKeepsItsPath) {
    colony_model& home = model(match, 0, -1);
    Dict walker = home.add_person("worker", {20.0, 20.0});
    walker.set("path", Array{pair(21.0, 20.0), pair(22.0, 20.0)});
    const std::int64_t id = get_int(walker, "id", -1);

    const TeamView v = match.view(0, -1);
    bool found = false;
    for (const Value& p : list(v, "people")) {
        const Dict row = p.as_dict();
        EXPECT_TRUE(get_array(row, "path").empty());
        if (get_int(row, "id", -1) != id) {
            EXPECT_FALSE(get_bool(row, "moving", true));
            continue;
        }
        found = true;
        EXPECT_TRUE(get_bool(row, "moving", false));
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(get_array(home.get_person(id), "path").size(), 2u);
    // A query: a second call in the same step gives the same record.
    EXPECT_EQ(match.view(0, -1), v);
}

TEST_F(TeamViews, TeamWideFields) {
    match.elapsed = 42.0;
    match.players.at(1).ai_controlled = true;
    match.players.at(1).offline_seconds = 12.0;
    match.latest_note[0] = "not";
    // The ledger's conquests of the team itself, a founding and another team's conquest not.
    match_ownership& ledger = team(match, 0).ownership;
    ledger.record("capture:2:1:5", "bot_conquest", 0, 1, 5, 10.0);
    ledger.record("capture:0:0:6", "human_conquest", 1, 0, 6, 11.0);
    ledger.record("foundation:0:3", "colony_founded", 0, 0, 3, 12.0);
    match.last_capture.set(
        "0", Dict{{"key", "notice:0:5:1"}, {"kind", "center_captured"}, {"planet", 0}});
    // Team 1 is shooting on Aster, where team 0 has explored the start of one of its lines.
    colony_model& theirs = model(match, 1, 0);
    theirs.laser_lines.push_back(Array{pair(30.0, 31.0), pair(32.0, 33.0), 17});
    theirs.laser_lines.push_back(Array{pair(90.0, 91.0), pair(92.0, 93.0), 18});
    theirs.air.beams.push_back(
        Dict{{"from", pair(30.0, 31.0)}, {"to", pair(35.0, 35.0)}, {"lift", 0.5}});
    explore(model(match, 0, 0), {30.0, 31.0});
    model(match, 0, 0).attack_warning = online_match::ATTACK_WARNING;
    // A flight row as an older room wrote it: no group, no departure.
    match.flights.push_back(Dict{{"id", 9},
                                 {"team", 0},
                                 {"origin", -1},
                                 {"target", 0},
                                 {"ship", Dict{{"id", 4}, {"type", "cargo"}}},
                                 {"remaining", 3.0},
                                 {"total", 20.0},
                                 {"phase", "travel"}});
    match.flights.push_back(Dict{{"id", 10}, {"team", 1}, {"ship", Dict{}}});

    const TeamView v = match.view(0, 0);
    EXPECT_EQ(get_int(v, "team", -9), 0);
    EXPECT_EQ(get_int(v, "planet", -9), 0);
    EXPECT_EQ(get_int(v, "home", -9), -1);
    EXPECT_DOUBLE_EQ(get_float(v, "elapsed", 0.0), 42.0);
    EXPECT_EQ(get_int(v, "winner", -9), -1);
    EXPECT_EQ(get_string(v, "name", ""), "P0");
    EXPECT_EQ(get_string(v, "note", ""), "not");
    EXPECT_EQ(get_array(v, "planets"), (Array{-1, 0}));
    EXPECT_EQ(get_array(v, "viewable_planets"), (Array{-1}));
    EXPECT_EQ(get_array(v, "attack_locations"), (Array{0}));
    EXPECT_EQ(team(match, 0).worlds->current, 0);

    const Array laser = get_array(v, "laser");
    ASSERT_EQ(laser.size(), 1u);
    EXPECT_EQ(
        laser[0].as_dict(),
        (Dict{{"a", pair(30.0, 31.0)}, {"b", pair(32.0, 33.0)}, {"id", "1:17"}, {"enemy", true}}));
    const Array air = get_array(v, "air_laser");
    ASSERT_EQ(air.size(), 1u);
    EXPECT_DOUBLE_EQ(get_float(air[0].as_dict(), "bh", 0.0), 15.0);
    EXPECT_EQ(get_string(air[0].as_dict(), "profile", ""), "ship");
    EXPECT_EQ(get_string(air[0].as_dict(), "shot", ""), "1:0");
    EXPECT_EQ(get_string(air[0].as_dict(), "source_id", ""), "1:-1");

    const Array flights = get_array(v, "flights");
    ASSERT_EQ(flights.size(), 1u);
    const Dict f = flights[0].as_dict();
    EXPECT_EQ(get_int(f, "group", -1), 9);
    EXPECT_EQ(get_int(f, "ship_id", -1), 4);
    EXPECT_EQ(get_string(f, "ship_type", ""), "cargo");
    EXPECT_FALSE(get_bool(f, "choose_on_arrival", true));
    EXPECT_DOUBLE_EQ(get_float(f, "depart_x", 0.0), OnlineFlight::UNKNOWN_DEPARTURE);

    const Array conquests = get_array(v, "conquests");
    ASSERT_EQ(conquests.size(), 2u);
    EXPECT_EQ(conquests[0].as_dict(),
              (Dict{{"key", match_ownership::canonical_key("capture:2:1:5")},
                    {"kind", "bot_conquest"},
                    {"planet", 1}}));
    EXPECT_EQ(get_string(conquests[1].as_dict(), "key", ""), "notice:0:5:1");

    const Array factions = get_array(v, "factions");
    ASSERT_EQ(factions.size(), 3u);
    EXPECT_FALSE(has(factions[0].as_dict(), "ai_controlled"));
    EXPECT_FALSE(has(factions[0].as_dict(), "offline_seconds"));
    EXPECT_TRUE(get_bool(factions[1].as_dict(), "ai_controlled", false));
    EXPECT_DOUBLE_EQ(get_float(factions[1].as_dict(), "offline_seconds", 0.0), 12.0);
    EXPECT_TRUE(get_bool(factions[2].as_dict(), "bot", false));
    EXPECT_TRUE(has(get_dict(v, "orbit_station"), "available"));
    EXPECT_TRUE(has(v, "ranking"));
    EXPECT_TRUE(has(v, "stock"));
}

// The view made with the copies of the last views, against one made with none.
class RememberedViews : public TeamViews {
  protected:
    std::string fresh(std::int64_t t, std::int64_t planet) {
        TeamViewMemory kept = std::move(match.view_memory);
        match.view_memory = TeamViewMemory();
        const std::string made = to_json(match.view(t, planet));
        match.view_memory = std::move(kept);
        return made;
    }
    static std::size_t shared_rows(const TeamView& a, const TeamView& b, Key list) {
        const Array x = get_array(get_dict(a, "model"), list);
        const Array y = get_array(get_dict(b, "model"), list);
        std::size_t shared = 0;
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
            shared += x[i].identical(y[i]) ? 1 : 0;
        return shared;
    }
};

// Over play and edits of every kind a model sees, the view that shares the last view's copies
// is the view made afresh, to the text; and it does share what did not change.
TEST_F(RememberedViews, ShareWhatDidNotChangeAndEqualViewsMadeAfresh) {
    colony_model& home = model(match, 0, -1);
    WorldRecord& record = *team(match, 0).worlds->find(-1);
    if (record.ships.empty()) record.ships.push_back(Dict{{"id", 1}, {"hp", 100.0}});
    std::size_t shared_people = 0, shared_buildings = 0, shared_ships = 0;
    TeamView last = match.view(0, -1);
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        match.tick(0.05);
        switch (step % 5) {
            case 0:  // a field changed through the row's own calls
                home.buildings[0].as_dict().set("hp", 10.0 + step);
                record.ships[0].as_dict().set("hp", 50.0 + step);
                break;
            case 1:  // rows touched without a change: their marks move, their contents do not
                for (Value& v : home.people)
                    (void)v.as_dict().find("x");
                (void)record.ships[0].as_dict().find("hp");
                break;
            case 2:  // a row made anew with the same contents
                home.buildings[1] = home.buildings[1].duplicate_deep();
                record.ships = record.ships.duplicate_deep();
                break;
            case 3:  // a person gone, a list entry in a row changed in place
                if (!home.people.empty()) home.people.erase(0);
                get_array(home.people[0].as_dict(), "path").push_back(pair(1.0, 2.0));
                record.ships.push_back(Dict{{"id", 100 + step}, {"hp", 1.0}});
                break;
            default:  // a cell explored
                home.explored[static_cast<std::size_t>(step)] = 1;
                break;
        }
        const TeamView now = match.view(0, -1);
        EXPECT_EQ(to_json(now), fresh(0, -1));
        shared_people += shared_rows(last, now, "people");
        shared_buildings += shared_rows(last, now, "buildings");
        shared_ships += last.get("ships").identical(now.get("ships")) ? 1 : 0;
        last = now;
    }
    EXPECT_GT(shared_people, 0u);
    EXPECT_GT(shared_buildings, 0u);
    EXPECT_GT(shared_ships, 0u);
}

// The copies are only as good as the marks: a row changed behind them (through a reference
// taken before the view marked it) keeps its old copy, and the check above is what catches it.
TEST_F(RememberedViews, ARowChangedBehindItsMarksIsWhatTheCheckCatches) {
    colony_model& home = model(match, 0, -1);
    Dict row = home.buildings[0].as_dict();
    Value& hp = *row.find("hp");
    match.view(0, -1);
    hp = 3.0;
    EXPECT_NE(to_json(match.view(0, -1)), fresh(0, -1));
    row.set("hp", 4.0);
    EXPECT_EQ(to_json(match.view(0, -1)), fresh(0, -1));
}

// A caller that changes a part of its view (the landing preview marks reserved pads) does not
// change the next views: a copy changed since it was made is not handed out again.
TEST_F(RememberedViews, APartChangedByItsCallerIsNotHandedOutAgain) {
    TeamView first = match.view(0, -1);
    Array buildings = get_array(get_dict(first, "model"), "buildings");
    ASSERT_FALSE(buildings.empty());
    buildings[0].as_dict().set("landing_reserved", true);
    get_array(get_dict(first, "model"), "explored").push_back(-5);
    get_array(first, "ships").push_back(Dict{{"id", 77}});
    const TeamView next = match.view(0, -1);
    EXPECT_EQ(to_json(next), fresh(0, -1));
    EXPECT_FALSE(
        has(get_array(get_dict(next, "model"), "buildings").at(0).as_dict(), "landing_reserved"));
}

TEST_F(TeamViews, AnUnknownTeamOrAnUnreachedWorldGivesAnEmptyMap) {
    EXPECT_TRUE(match.view(7, -1).empty());
    EXPECT_TRUE(match.view(0, 3).empty());
    EXPECT_TRUE(match.view(0, 9).empty());
    EXPECT_EQ(team(match, 0).worlds->records.size(), 2u);
}

}  // namespace
}  // namespace vortana
