// Captures of fallen colony centres, the defeat of a team left without one, the hand-over of
// what it still holds, and the winner.
#include <gtest/gtest.h>

#include <string>

#include "online/online_captures.hpp"
#include "online/online_fixture.hpp"
#include "simulation/colony_accounts.hpp"

namespace vortana {
namespace {

using test::first_of;
using test::model;
using test::reach;
using test::team;

// Team 1 lives on Aster (planet 0) and team 0 has reached it; team 0 is the attacker.
class Captures : public ::testing::Test {
  protected:
    void SetUp() override {
        test::set_up(match, 2, 0);
        reach(match, 0, 0);
        match.sync_proxies();
    }
    colony_model& aster(std::int64_t t) { return model(match, t, 0); }
    Dict home_centre() { return first_of(aster(1).buildings, "kind", "habitat"); }
    // The home centre brought down to `share` of its hit points by `attacker`.
    Dict fell(double share, std::int64_t attacker = 0) {
        Dict centre = home_centre();
        centre.set("hp", share * get_float(centre, "max_hp", 0.0));
        centre.set("last_attacker_team", attacker);
        return centre;
    }
    online_match match{test::test_clock()};
};

TEST_F(Captures, FallsAtATenthToAnotherTeamOnly) {
    struct Case {
        const char* name;
        double share;
        std::int64_t attacker;
        bool captured;
    };
    const Case cases[] = {
        {"exactly a tenth", 0.10, 0, true},
        {"a tenth and a little", 0.10 + 1e-9, 0, false},
        {"last hit by natives", 0.05, -1, false},
        {"last hit by its own team", 0.05, 1, false},
        {"last hit by a team not in the match", 0.05, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::int64_t id = get_int(fell(c.share, c.attacker), "id", -1);
        online_captures::tick(match);
        EXPECT_EQ(aster(1).get_building(id).empty(), c.captured);
        EXPECT_EQ(match.players.at(1).defeated, c.captured);
    }
}

TEST_F(Captures, ASecondColonyOnTheWorldStaysWithTheLoser) {
    colony_model& loser = aster(1);
    Dict second = loser.add_building("habitat", Cell{100, 100});
    const Dict settler = loser.add_person("worker", Vec2{100.5, 103.5});
    const Dict soldier = first_of(loser.people, "role", "soldier");
    const Dict centre = fell(0.10);
    const std::int64_t old_id = get_int(centre, "id", -1);
    const std::string origin = get_string(centre, "colony_origin", std::to_string(old_id));
    const std::string before = online_match::identity_key(1, 0, old_id, "b");
    ASSERT_FALSE(test::by_key(aster(0).buildings, before).empty());

    online_captures::tick(match);

    // The captor's model holds the centre at a quarter of its hit points, as its own.
    Dict taken = first_of(aster(0).buildings, "previous_enemy_key", before);
    ASSERT_FALSE(taken.empty());
    EXPECT_FALSE(has(taken, "net_key"));
    EXPECT_DOUBLE_EQ(get_float(taken, "hp", 0.0), 0.25 * get_float(taken, "max_hp", 0.0));
    EXPECT_FALSE(has(taken, "last_attacker_team"));
    EXPECT_EQ(get_int(taken, "owner_id", -1), 0);
    EXPECT_EQ(get_int(taken, "original_owner_id", -1), 2);
    EXPECT_EQ(get_string(taken, "owner", ""), "player");
    // Its mirror is gone; the loser now sees it as the captor's.
    EXPECT_TRUE(test::by_key(aster(0).buildings, before).empty());
    EXPECT_FALSE(test::by_key(aster(1).buildings,
                              online_match::identity_key(0, 0, get_int(taken, "id", -1), "b"))
                     .empty());

    // The colony's soldier went along, idle; the second colony and its settler stayed.
    Dict moved = first_of(aster(0).people, "role", "soldier");
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(get_int(moved, "owner_id", -1), 0);
    EXPECT_EQ(get_string(moved, "job", ""), "idle");
    EXPECT_EQ(get_string(moved, "home_colony", ""), get_string(taken, "colony_id", "?"));
    EXPECT_TRUE(aster(1).get_person(get_int(soldier, "id", -1)).empty());
    EXPECT_FALSE(aster(1).get_building(get_int(second, "id", -1)).empty());
    EXPECT_FALSE(aster(1).get_person(get_int(settler, "id", -1)).empty());
    EXPECT_FALSE(match.players.at(1).defeated);
    EXPECT_EQ(online_captures::owned_centres(match, 1), 1);
    EXPECT_EQ(online_captures::owned_centres(match, 0), 2);

    // The scout on the colony's pad changed hands with a new id of the captor's.
    const WorldRecord& won = *team(match, 0).worlds->find(0);
    ASSERT_EQ(won.ships.size(), 1u);
    EXPECT_EQ(get_string(won.ships.at(0).as_dict(), "type", ""), "scout");
    EXPECT_TRUE(team(match, 1).worlds->find(0)->ships.empty());

    // Notice, ledger and sentence; the world is not the captor's while a centre stands.
    const Dict notice = get_dict(match.last_capture, "0");
    EXPECT_EQ(get_string(notice, "kind", ""), "center_captured");
    EXPECT_EQ(get_string(notice, "key", ""),
              "notice:0:" + std::to_string(get_int(taken, "id", -1)) + ":0");
    const Dict event = first_of(team(match, 0).ownership.events, "key", "capture:1:0:" + origin);
    EXPECT_EQ(get_string(event, "kind", ""), "human_conquest");
    EXPECT_EQ(get_int(event, "entity", -1), get_int(taken, "id", -2));
    EXPECT_FALSE(match.latest_note[0].empty());
    EXPECT_FALSE(get_bool(team(match, 0).sector_state.planet(0), "owned", false));
    EXPECT_EQ(match.winner, -1);
}

TEST_F(Captures, TheLastCentreDefeatsAndHandsEverythingOverInTheSameStep) {
    // Team 1 also holds a world with a ship, and has a flight in space.
    colony_model& far = reach(match, 1, 1);
    const Dict worker = far.add_person("worker", Vec2{60.5, 60.5});
    team(match, 1).worlds->find(1)->ships.push_back(
        Dict{{"id", 7}, {"type", "cargo"}, {"fuel", 4.0}, {"hold", Dict{}}});
    match.flights.push_back(Dict{{"id", 1},
                                 {"team", 1},
                                 {"target", 2},
                                 {"destination_pad", 7},
                                 {"remaining", 30.0},
                                 {"total", 30.0}});
    const double iron = get_float(team(match, 1).worlds->find(0)->stock, "iron", 0.0);
    ASSERT_GT(iron, 0.0);
    fell(0.05);

    match.tick(0.05);

    EXPECT_TRUE(match.players.at(1).defeated);
    EXPECT_EQ(match.winner, 0);
    EXPECT_EQ(online_captures::owned_centres(match, 1), 0);
    EXPECT_EQ(get_int(match.flights.at(0).as_dict(), "team", -1), 0);
    // The pad was one of the loser's model.
    EXPECT_EQ(get_int(match.flights.at(0).as_dict(), "destination_pad", 0), -1);
    // Its other world: the worker and the ship are the captor's, under new ids.
    WorldRecord* won = team(match, 0).worlds->find(1);
    ASSERT_NE(won, nullptr);
    EXPECT_FALSE(first_of(won->model->people, "role", "worker").empty());
    EXPECT_TRUE(far.get_person(get_int(worker, "id", -1)).empty());
    ASSERT_EQ(won->ships.size(), 1u);
    EXPECT_NE(get_int(won->ships.at(0).as_dict(), "id", -1), 7);
    EXPECT_TRUE(team(match, 1).worlds->find(1)->ships.empty());
    // Stocks: nothing is left with the loser, the captor holds its colony's.
    for (const auto& [index, record] : team(match, 1).worlds->records)
        EXPECT_DOUBLE_EQ(get_float(record.stock, "iron", 0.0), 0.0) << index;
    EXPECT_DOUBLE_EQ(team(match, 1).resource("iron"), 0.0);
    EXPECT_GT(get_float(team(match, 0).worlds->find(0)->stock, "iron", 0.0), 0.9 * iron);
    EXPECT_TRUE(get_bool(team(match, 0).sector_state.planet(0), "owned", false));
    // Nobody of the loser's is left anywhere, and the proxies agree.
    for (const Value& v : aster(1).people)
        EXPECT_TRUE(has(v.as_dict(), "net_key"));
}

TEST(Winner, OnlyTheLastTeamStandingWins) {
    online_match match{test::test_clock()};
    test::set_up(match, 1, 2);
    online_captures::check_winner(match);
    EXPECT_EQ(match.winner, -1);
    match.players.at(0).defeated = true;
    online_captures::check_winner(match);
    EXPECT_EQ(match.winner, -1);
    match.players.at(1).defeated = true;
    online_captures::check_winner(match);
    EXPECT_EQ(match.winner, 2);
}

}  // namespace
}  // namespace vortana
