// The AI seat's raids: troops board a cargo ship, the convoy leaves only once they are aboard,
// and the targets rotate through the opponents, nearest first.
#include <gtest/gtest.h>

#include <vector>

#include "campaign/fleet_ops.hpp"
#include "online/online_ai.hpp"
#include "online/online_fixture.hpp"

namespace vortana {
namespace {

using test::first_of;
using test::model;
using test::team;

// Two humans (homes -1 and Aster) and a bot on Kora (planet 1) with a cargo ship on a pad.
class Raids : public ::testing::Test {
  protected:
    void SetUp() override {
        test::set_up(match, 2, 1);
        ASSERT_TRUE(match.activate(2, 1));
        colony_model& m = kora();
        const Cell home = round_to_cell(m.home_position());
        const Dict pad = m.add_building("launch_pad", Cell{home.x + 8, home.y + 6});
        for (int i = 0; i < 2; ++i)
            m.add_person("soldier", Vec2{home.x + 3.5 + i, home.y + 3.5});
        WorldRecord& record = *team(match, 2).worlds->find(1);
        record.ships.push_back(Dict{{"id", 9},
                                    {"type", "cargo"},
                                    {"fuel", 20.0},
                                    {"hold", Dict{}},
                                    {"pad_id", get_int(pad, "id", -1)}});
        fleet_ops::normalize(record);
        match.players.at(2).raid = online_ai::RAID_SECONDS;
        match.ai_flights.dispatch = [this](std::int64_t t, const std::vector<std::int64_t>& ids,
                                           std::int64_t target, Cell cell) {
            sent.push_back({t, ids, target, cell});
            // Nobody leaves while a passenger is still walking to the ship.
            for (const Value& p : passengers())
                if (!get_bool(kora().get_person(p.as_int(-1)), "aboard", false)) return false;
            return true;
        };
    }
    colony_model& kora() { return model(match, 2, 1); }
    Array passengers() {
        return get_array(fleet_ops::get_ship(*team(match, 2).worlds->find(1), 9), "passengers");
    }
    struct Sent {
        std::int64_t team;
        std::vector<std::int64_t> ids;
        std::int64_t target;
        Cell cell;
    };
    online_match match{test::test_clock()};
    std::vector<Sent> sent;
};

TEST_F(Raids, WalkingTroopsDelayTheRaidWithoutNewBoarders) {
    EXPECT_FALSE(online_ai::raid(match, 2));
    const Array boarded = passengers().duplicate();
    ASSERT_FALSE(boarded.empty());
    EXPECT_LE(boarded.size(), online_ai::RAID_TROOPS);
    ASSERT_FALSE(sent.empty());
    // The nearest opponent first, landing off its home position; the cargo ship alone.
    EXPECT_EQ(sent.front().target, 0);
    EXPECT_EQ(sent.front().ids, std::vector<std::int64_t>{9});
    const Cell aster = round_to_cell(model(match, 1, 0).home_position());
    EXPECT_EQ(sent.front().cell, (Cell{aster.x + 10, aster.y + 8}));

    // A soldier who arrives later is not boarded into the waiting ship.
    const Vec2 home = kora().home_position();
    kora().add_person("soldier", Vec2{home.x + 2.5, home.y + 5.5});
    EXPECT_FALSE(online_ai::raid(match, 2));
    EXPECT_EQ(passengers(), boarded);
    EXPECT_GE(match.players.at(2).raid, online_ai::RAID_SECONDS);

    for (const Value& p : boarded)
        kora().get_person(p.as_int(-1)).set("aboard", true);
    EXPECT_TRUE(online_ai::raid(match, 2));
    EXPECT_DOUBLE_EQ(match.players.at(2).raid, 0.0);
    EXPECT_EQ(match.players.at(2).raid_target_cursor, 1);
}

TEST_F(Raids, TargetsRotateFromTheCursor) {
    match.players.at(2).raid_target_cursor = 1;
    online_ai::raid(match, 2);
    ASSERT_FALSE(sent.empty());
    // Opponents nearest first: team 1 (Aster), then team 0 (world -1).
    EXPECT_EQ(sent.front().target, -1);
}

TEST_F(Raids, NoRaidWithoutFlightRules) {
    match.ai_flights = AiFlights{};
    EXPECT_FALSE(online_ai::raid(match, 2));
    EXPECT_TRUE(passengers().empty());
}

// Team 2, a bot on Kora (planet 1), between bot team 1 on Aster (one hop) and the human team 0
// on world -1 (two hops, which need engine and reactor 2).
TEST(AiRange, AimsAtTheNearestHumanBeforeANearerBot) {
    struct Case {
        const char* name;
        bool human_defeated;
        std::int64_t staff;
    };
    for (const Case& c : {Case{"a human stands", false, 2}, Case{"only bots left", true, 1}}) {
        SCOPED_TRACE(c.name);
        online_match match{test::test_clock()};
        test::set_up(match, 1, 2);
        match.players.at(0).defeated = c.human_defeated;
        ASSERT_TRUE(match.activate(2, 1));
        colony_model& m = model(match, 2, 1);
        const Cell home = round_to_cell(m.home_position());
        const Dict centre = m.add_building("tech_center", Cell{home.x - 8, home.y + 6});
        online_ai::advance_range(match, 2);
        EXPECT_EQ(get_int(m.get_building(get_int(centre, "id", -1)), "ai_staff_target", 0),
                  c.staff);
    }
}

}  // namespace
}  // namespace vortana
