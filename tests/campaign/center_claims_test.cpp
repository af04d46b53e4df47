#include <gtest/gtest.h>

#include <memory>

#include "campaign/bot_colonies.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "faction_rows.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::first_of;
using test::id_of;
using test::test_clock;

// A campaign with its factions, viewing the home world whose centre an enemy has just taken.
struct Claim {
    std::unique_ptr<campaign> c;
    Dict center;

    explicit Claim(std::int64_t attacker) {
        c = std::make_unique<campaign>(campaign::Options{81021, false, &test_clock()});
        c->worlds->ensure_home(*c);
        c->bots.ensure(*c);
        center = first_of(home().buildings, "kind", "habitat");
        take(center, attacker);
    }
    static void take(Dict& b, std::int64_t attacker) {
        b.set("owner", "enemy");
        b.set("captured", true);
        b.set("hp", 0.25 * get_float(b, "max_hp", 0.0));
        b.set("last_attacker_team", attacker);
    }
    colony_model& home() { return c->colony(); }
    WorldRecord& record() { return *c->worlds->find(-1); }
    Cell at(int dx, int dy) const { return {cell_of(center).x + dx, cell_of(center).y + dy}; }
};

TEST(CenterClaims, TheOnlyCenterTakenByNativesGoesWholeToTeamOne) {
    Claim k(-1);
    k.c->iron = 100.0;
    k.home().training.push_back(Dict{{"role", "worker"}, {"progress", 0.0}});
    const std::size_t people = k.home().people.size();
    const std::size_t events = k.c->ownership.events.size();
    k.c->bots.claim_player_centres(*k.c);

    const faction_colony* bot = k.c->bots.find(-1);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->faction_id, 1);
    EXPECT_EQ(bot->center, cell_of(k.center));
    EXPECT_DOUBLE_EQ(bot->iron, 100.0);
    EXPECT_DOUBLE_EQ(k.c->iron, 0.0);
    EXPECT_TRUE(k.home().people.empty());
    EXPECT_EQ(bot->model->people.size(), people);
    EXPECT_TRUE(k.home().training.empty());
    EXPECT_EQ(bot->model->training.size(), 1U);
    EXPECT_TRUE(k.record().ships.empty());
    ASSERT_EQ(bot->ships.size(), 1U);
    EXPECT_TRUE(get_array(bot->ships.at(0).as_dict(), "passengers").empty());

    // The world's centre is now the copy of the faction's, which keeps a quarter of its hp.
    EXPECT_EQ(get_int(k.center, "bot_faction", 0), -1);
    EXPECT_EQ(get_int(k.center, "owner_id", 0), 1);
    EXPECT_TRUE(get_bool(k.center, "ownership_done", false));
    const Dict copy = bot->model->get_building(get_int(k.center, "bot_source", -1));
    EXPECT_EQ(get_string(copy, "owner", ""), "player");
    EXPECT_FALSE(copy.has("captured"));
    EXPECT_DOUBLE_EQ(get_float(copy, "hp", 0.0), 0.25 * get_float(copy, "max_hp", 0.0));
    EXPECT_EQ(get_int(copy, "original_owner_id", -1), 0);
    // Its people are enemy units of the world now.
    EXPECT_EQ(k.home().attackers.size() + 1, people);  // the ship's pilot stays aboard

    ASSERT_EQ(k.c->ownership.events.size(), events + 1);
    const Dict event = k.c->ownership.last_event();
    EXPECT_EQ(get_string(event, "kind", ""), "human_conquest");
    EXPECT_EQ(get_string(event, "key", "").rfind("human-colony:-1:", 0), 0U);
    EXPECT_EQ(get_int(event, "owner", -1), 1);
    EXPECT_EQ(get_int(event, "entity", -1), id_of(k.center));

    // Handed over once: a second pass changes nothing.
    const std::size_t buildings = bot->model->buildings.size();
    k.c->bots.claim_player_centres(*k.c);
    EXPECT_EQ(bot->model->buildings.size(), buildings);
    EXPECT_EQ(k.c->ownership.events.size(), events + 1);
}

TEST(CenterClaims, WithASecondCenterTheNearerHalfChangesHands) {
    Claim k(4);
    k.c->iron = 100.0;
    Dict second = k.home().add_building("habitat", k.at(24, 0));
    second.set("colony_origin", get_string(k.center, "colony_origin", ""));
    const Dict worker = k.home().add_person("worker", to_point(k.at(25, 2)));
    const Dict tie = k.home().add_person("worker", to_point(k.at(12, 0)));
    // A pilot sitting in a ship on the second centre's pad, near the taken centre.
    const Dict pad = k.home().add_building("launch_pad", k.at(26, 4));
    Dict pilot = k.home().add_person("pilot", to_point(k.at(1, 1)));
    pilot.set("aboard", true);
    k.record().ships.push_back(Dict{{"id", 50},
                                    {"type", "cargo"},
                                    {"pad_id", id_of(pad)},
                                    {"pilot", id_of(pilot)},
                                    {"passengers", Array{}},
                                    {"hp", 160.0},
                                    {"max_hp", 160.0}});
    k.home().training.push_back(Dict{{"role", "worker"}, {"progress", 0.0}});
    k.c->bots.claim_player_centres(*k.c);

    const faction_colony* bot = k.c->bots.find(-1);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->faction_id, 4);
    EXPECT_EQ(get_string(k.c->ownership.teams.get("4").as_dict(), "kind", ""), "bot");
    EXPECT_DOUBLE_EQ(bot->iron, 50.0);
    EXPECT_DOUBLE_EQ(k.c->iron, 50.0);
    EXPECT_EQ(k.home().training.size(), 1U);
    EXPECT_FALSE(k.home().get_person(id_of(worker)).empty());
    EXPECT_FALSE(k.home().get_building(id_of(second)).has("bot_faction"));
    // Equal distance goes with the taken centre; a person aboard a ship that stays stays.
    EXPECT_TRUE(k.home().get_person(id_of(tie)).empty());
    EXPECT_TRUE(get_bool(k.home().get_person(id_of(pilot)), "aboard", false));
    EXPECT_FALSE(k.record().ships.empty());

    const Dict event = k.c->ownership.last_event();
    EXPECT_EQ(get_string(event, "kind", ""), "center_captured");
    EXPECT_EQ(get_string(event, "key", ""),
              "human-center:-1:" + std::to_string(id_of(k.center)) + ":4");
}

TEST(CenterClaims, ACenterAnotherTeamFelledWaitsWhileAFactionHoldsTheWorld) {
    Claim k(-1);
    // Undo the home world's fall; the centre in question is on the faction's world.
    k.center.set("owner", "player");
    k.center.erase("captured");
    faction_colony* holder = k.c->bots.find(0);
    WorldRecord& world = *k.c->worlds->find(0);
    Dict center = world.model->add_building("habitat", {holder->center.x + 40, holder->center.y});
    Claim::take(center, 7);
    const std::size_t owned = holder->model->buildings.size();
    const std::size_t events = k.c->ownership.events.size();
    k.c->bots.claim_player_centres(*k.c);

    // The holder is not the captor: nothing changes hands and no capture is credited.
    EXPECT_EQ(k.c->bots.find(0), holder);
    EXPECT_EQ(holder->model->buildings.size(), owned);
    EXPECT_FALSE(has(center, "bot_faction"));
    EXPECT_FALSE(get_bool(center, "ownership_done", false));
    EXPECT_EQ(k.c->ownership.events.size(), events);

    // Once the holder has fallen, the captor's own faction takes the centre.
    holder->defeated = true;
    k.c->bots.claim_player_centres(*k.c);
    const faction_colony* captor = k.c->bots.find(0);
    ASSERT_NE(captor, nullptr);
    EXPECT_EQ(captor->faction_id, 7);
    EXPECT_EQ(get_int(center, "bot_faction", -1), 0);
    EXPECT_EQ(get_int(center, "owner_id", -1), 7);
    EXPECT_EQ(get_int(k.c->ownership.last_event(), "owner", -1), 7);
}

}  // namespace
}  // namespace vortana
