// The online campaign variants: founding a colony, worlds first reached, landing rules and the
// ownership ledger of a client's mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "campaign/fleet_ops.hpp"
#include "online/online_campaign.hpp"
#include "online/online_fixture.hpp"
#include "online/online_landing.hpp"
#include "online/online_score_view.hpp"

namespace vortana {
namespace {

using test::model;
using test::reach;
using test::team;

// One human team and no bots. c, m and pad are read from match, so they are filled in only after
// set_up has built the team.
class FoundColony : public ::testing::Test {
  protected:
    void SetUp() override {
        test::set_up(match, 1, 0);
        c = &team(match, 0);
        m = c->colony_model_ptr.get();
        // The team has lost its home centre: it may found a new one there.
        std::erase_if(m->buildings.items(), [](const Value& v) { return is_center(v.as_dict()); });
        pad = cell_of(test::first_of(m->buildings, "kind", "launch_pad"));
    }
    // Forgets the whole map, then marks a square of side 2 * radius + 1 around the pad: radius 2
    // leaves 25 known cells, radius 10 leaves 441. Nothing is clipped, so the pad must stand at
    // least radius cells from each edge.
    void explore_within(int radius) {
        std::fill(m->explored.begin(), m->explored.end(), std::uint8_t{0});
        for (int dx = -radius; dx <= radius; ++dx)
            for (int dy = -radius; dy <= radius; ++dy)
                m->explored[static_cast<std::size_t>(pad.y + dy) * colony_model::MAP_SIZE +
                            static_cast<std::size_t>(pad.x + dx)] = 1;
    }
    online_match match{test::test_clock()};
    campaign* c = nullptr;
    colony_model* m = nullptr;
    Cell pad;
};

TEST_F(FoundColony, SearchesRingsFromThreeAroundThePadAndPays) {
    explore_within(10);
    const double iron = c->iron;
    ASSERT_TRUE(c->worlds->found_colony(*c));
    Dict center = test::first_of(m->buildings, "kind", "habitat");
    ASSERT_FALSE(center.empty());
    const Cell site = cell_of(center);
    // The larger of the two offsets is the ring number: a site at (+3, -1) from the pad lies on
    // ring 3.
    EXPECT_EQ(std::max(std::abs(site.x - pad.x), std::abs(site.y - pad.y)), 3);
    EXPECT_LT(get_float(center, "progress", 1.0), 1.0);
    EXPECT_DOUBLE_EQ(c->iron, iron - 25.0);
    EXPECT_TRUE(c->worlds->find(-1)->colonized);
    // The first worker on foot builds it.
    const Dict worker = test::first_of(m->people, "role", "worker");
    // The fallbacks differ (-1 and -2), so two missing fields cannot pass as a match.
    EXPECT_EQ(get_int(worker, "target", -1), get_int(center, "id", -2));
    // A centre of its own standing there: refused silently.
    m->note = "x";
    // center shares its row with m->buildings, so this finishes the centre in the model itself.
    // The note was set to a marker first, so a refusal that wrote a message would show.
    center.set("progress", 1.0);
    EXPECT_FALSE(c->worlds->found_colony(*c));
    EXPECT_EQ(m->note, "x");
}

TEST_F(FoundColony, NeverTakesRingsOneAndTwoAndPaysNothingWithoutASite) {
    // Only rings 0 to 2 are known now. The refusal shows that the near rings are not offered and
    // that unexplored ring 3 is not used in their place.
    explore_within(2);
    const Dict stock = colony_worlds::stock(*c);
    EXPECT_FALSE(c->worlds->found_colony(*c));
    EXPECT_EQ(m->note, "Koloni merkezi için yakında boş zemin bulunamadı.");
    // The whole stock is compared, not iron alone, so a charge in another resource would show too.
    EXPECT_EQ(colony_worlds::stock(*c), stock);
    EXPECT_TRUE(test::first_of(m->buildings, "kind", "habitat").empty());
}

TEST_F(FoundColony, PeopleAboardDoNotCount) {
    explore_within(10);
    // Sets the flag in place. The rows stay in people, so found_colony has to read the flag and
    // cannot just count roles.
    const auto board = [this](std::string_view role) {
        for (Value& v : m->people)
            if (get_string_view(v.as_dict(), "role", "") == role) v.as_dict().set("aboard", true);
    };
    board("elite");
    EXPECT_FALSE(c->worlds->found_colony(*c));
    EXPECT_EQ(m->note, "Yeni Koloni Merkezi için bu gezegene en az 1 Elit İnsan getirmelisiniz.");
    // The elites are still aboard at this point, yet the next note asks for a worker: the worker
    // is checked before the elite.
    board("worker");
    EXPECT_FALSE(c->worlds->found_colony(*c));
    EXPECT_EQ(m->note, "Koloni kurmak için yüzeyde bir işçi gerekiyor.");
}

TEST(OnlineWorlds, WorldsFirstReachedShareTheirSeedsAcrossTeamsAndStartEmpty) {
    online_match match{test::test_clock()};
    match.room_id = "room-7";
    test::set_up(match, 3, 0);
    // Team 1 lives on Aster; teams 0 and 2 reach it later.
    const colony_model& home = model(match, 1, 0);
    for (const std::int64_t t : {0, 2}) {
        const colony_model& m = reach(match, t, 0);
        EXPECT_EQ(m.world_seed, home.world_seed) << t;
        EXPECT_EQ(m.layout_seed, std::int64_t{online_match::room_hash("room-7")});
        EXPECT_EQ(m.deposits, home.deposits);
        ASSERT_EQ(m.natives.villages.size(), home.natives.villages.size());
        for (std::size_t i = 0; i < m.natives.villages.size(); ++i)
            EXPECT_EQ(point_of(m.natives.villages[i].as_dict()),
                      point_of(home.natives.villages[i].as_dict()));
        // Team 1's colony stands on this planet, but sync_proxies is not called after reach, so
        // none of it is mirrored here yet.
        EXPECT_TRUE(m.buildings.empty());
        EXPECT_TRUE(m.people.empty());
        EXPECT_EQ(std::count(m.explored.begin(), m.explored.end(), 0), std::ptrdiff_t{128 * 128});
        EXPECT_EQ(m.faction_id, t);
        EXPECT_EQ(m.world_index, 0);
        EXPECT_TRUE(m.online_authority && m.suppress_replies);
    }
}

TEST(OnlineWorlds, SaveFoldsTheLiveWorldIntoItsRecordAndWritesNothing) {
    online_campaign c(test::test_clock());
    EXPECT_TRUE(c.bots.initialized);
    EXPECT_TRUE(c.worlds->online_found());
    EXPECT_NE(dynamic_cast<online_landing*>(c.worlds->landing.get()), nullptr);
    // Ties the home record to the live model. Iron is then changed on the campaign only, so
    // finding 12 in the record's stock shows that save_progress carried it over.
    c.worlds->records[-1].model = c.colony_model_ptr;
    c.iron = 12.0;
    EXPECT_TRUE(c.save_progress());
    EXPECT_DOUBLE_EQ(get_float(c.worlds->find(-1)->stock, "iron", 0.0), 12.0);
    EXPECT_TRUE(c.save_path.empty());
}

// Team 0 sees Aster through its own model, where team 1's pads appear as proxies: one occupied,
// one free. The free pad is added before sync_proxies, because that call is what brings its proxy
// into aster.
class OnlineLanding : public ::testing::Test {
  protected:
    void SetUp() override {
        test::set_up(match, 2, 0);
        aster = &reach(match, 0, 0);
        // Team 1's start pad holds its scout; a second pad of its own stands free.
        colony_model& home = model(match, 1, 0);
        free_pad = home.add_building("launch_pad", fleet_ops::find_pad_site(home));
        match.sync_proxies();
    }
    // The proxy is looked up by a key made of the owning team, the planet and the pad's id in team
    // 1's own model.
    Dict free_pad_proxy() {
        return test::by_key(aster->buildings,
                            online_match::identity_key(1, 0, get_int(free_pad, "id", -1), "b"));
    }
    Dict free_pad;
    online_match match{test::test_clock()};
    colony_model* aster = nullptr;
};

TEST_F(OnlineLanding, QueriesAboutAWorldNeverReachedAddNoRecord) {
    campaign& c = team(match, 0);
    const std::size_t records = c.worlds->records.size();
    EXPECT_FALSE(c.worlds->landing->needs_platform(c, 2));
    c.worlds->landing->available(c, 2, {60, 60});
    EXPECT_EQ(c.worlds->records.size(), records);
    EXPECT_EQ(c.worlds->find(2), nullptr);
    // Open ground of the world it would get: the same answer once it is reached.
    const bool before = c.worlds->landing->available(c, 2, {64, 70});
    reach(match, 0, 2);
    // Compared with the earlier answer and not with a fixed one: what matters is that the query
    // foresaw the world that reach then creates.
    EXPECT_EQ(c.worlds->landing->available(c, 2, {64, 70}), before);
}

TEST_F(OnlineLanding, AnotherTeamsFreePadIsTakenAReservedOneIsNot) {
    campaign& c = team(match, 0);
    const Dict taken = test::first_of(aster->buildings, "kind", "launch_pad");
    EXPECT_FALSE(c.worlds->landing->available(c, 0, cell_of(taken)));
    Dict pad = free_pad_proxy();
    ASSERT_EQ(get_string_view(pad, "owner", ""), "enemy");
    EXPECT_TRUE(c.worlds->landing->available(c, 0, cell_of(pad)));
    // pad shares its row with aster, so this flag is the only difference between the accepted
    // query above and the refused one below.
    pad.set("landing_reserved", true);
    EXPECT_FALSE(c.worlds->landing->available(c, 0, cell_of(pad)));
    EXPECT_FALSE(c.worlds->landing->plan(c, 0, cell_of(pad)));
    EXPECT_EQ(aster->note, "Platform dolu, hasarlı, tamamlanmamış veya başka bir inişe ayrılmış.");
}

TEST_F(OnlineLanding, AnUnfinishedCenterOfItsOwnAlreadyNeedsAPad) {
    campaign& c = team(match, 0);
    EXPECT_FALSE(c.worlds->landing->needs_platform(c, 0));
    const Cell open{64, 100};
    // Shows that the ground itself is fit, so the later refusal of the same cell comes from the
    // unfinished habitat and not from the terrain.
    ASSERT_TRUE(landing_ops::valid(*aster, open));
    EXPECT_TRUE(c.worlds->landing->available(c, 0, open));
    aster->add_building("habitat", {70, 110}, false);
    EXPECT_TRUE(c.worlds->landing->needs_platform(c, 0));
    EXPECT_FALSE(c.worlds->landing->available(c, 0, open));
    // Home holds a centre of its own: pads only.
    EXPECT_TRUE(c.worlds->landing->needs_platform(c, -1));
}

TEST_F(OnlineLanding, PlanRecordsTheActiveShipAlone) {
    campaign& c = team(match, 0);
    // Ship 5 in the convoy must get no landing site: the result holds the single key "1", a ship
    // id as text, with the pad's x and y.
    c.convoy_flights = Array{Dict{{"id", 5}, {"hp", 100.0}}};
    const Cell pad = cell_of(free_pad_proxy());
    ASSERT_TRUE(c.worlds->landing->plan(c, 0, pad));
    EXPECT_EQ(c.landing_sites,
              (Dict{{"1", Array{std::int64_t{pad.x}, std::int64_t{pad.y}}}}));
}

TEST(OnlineScoreView, TheRoomsFiguresOnceAppliedElseTheLocalTeamZero) {
    online_score_view view;
    view.register_team(0, "human", -1);
    view.record("foundation:-1:1", "colony_founded", 0, -1, 1, 0.0);
    view.record("foundation:0:4", "colony_founded", 3, 0, 4, 0.0);
    // Team 3 is asked for, but until set_stats is called the answer is team 0's. The qualified
    // call goes straight to the base class, past the view's own summary.
    EXPECT_EQ(view.summary(3).colonies_built, view.match_ownership::summary(0).colonies_built);
    OwnershipSummary ranking;
    ranking.bot_colonies = 2;
    view.set_stats(ranking);
    EXPECT_EQ(view.summary(0).bot_colonies, 2);
    EXPECT_EQ(view.summary(7).colonies_built, 0);
}

}  // namespace
}  // namespace vortana
