// The match: set-up by seats, activation, shared stations, presence and the fixed step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/translation.hpp"
#include "online/online_fixture.hpp"

namespace vortana {
namespace {

using test::model;
using test::team;

// Seats become teams in order: the humans are teams 0 and 1 with homes -1 and 0, and the bot is
// team 2 with home 1. Each team has a campaign of its own, so the loop checks all three sectors
// separately.
TEST(MatchSetup, TwoHumansAndABotTakeMarsAsterAndKora) {
    online_match match{test::test_clock()};
    test::set_up(match, 2, 1);
    ASSERT_EQ(match.players.size(), 3u);
    struct Expect {
        std::int64_t home;
        const char* name;
        std::int64_t account;
        bool bot;
    };
    // The index is the team number. The bot has account 0, and its campaign must carry the same
    // value.
    const Expect expected[] = {{-1, "P0", 100, false}, {0, "P1", 101, false}, {1, "Bot 1", 0, true}};
    for (std::int64_t t = 0; t < 3; ++t) {
        const MatchPlayer& p = match.players.at(t);
        const Expect& e = expected[t];
        SCOPED_TRACE(t);
        EXPECT_EQ(p.home, e.home);
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.account, e.account);
        EXPECT_EQ(p.campaign->account_id, e.account);
        EXPECT_EQ(p.bot, e.bot);
        EXPECT_EQ(match.controlled_by_ai(t), e.bot);
        campaign& c = *p.campaign;
        EXPECT_EQ(c.worlds->current, e.home);
        // The count is 2 in each sector, including the humans' own, although just one seat in this
        // match belongs to a bot.
        EXPECT_EQ(c.sector_state.bot_count, 2);
        // Aster and Kora are settlements in every sector, Kora a bot's.
        const Dict aster = c.sector_state.planet(0), kora = c.sector_state.planet(1);
        EXPECT_TRUE(get_bool(aster, "settlement", false));
        EXPECT_FALSE(get_bool(aster, "bot", true));
        EXPECT_TRUE(get_bool(kora, "settlement", false));
        EXPECT_TRUE(get_bool(kora, "bot", false));
        for (const std::int64_t other : {2, 3})
            EXPECT_FALSE(get_bool(c.sector_state.planet(other), "settlement", true));
        // The home record: the start colony, the starting stock and scout 1 on its pad.
        ASSERT_EQ(c.worlds->records.size(), 1u);
        const WorldRecord& home = *c.worlds->find(e.home);
        EXPECT_TRUE(home.colonized);
        EXPECT_DOUBLE_EQ(get_float(home.stock, "iron", 0.0), 240.0);
        EXPECT_DOUBLE_EQ(get_float(home.stock, "food", 0.0), 150.0);
        ASSERT_EQ(home.ships.size(), 1u);
        const Dict scout = home.ships[0].as_dict();
        EXPECT_EQ(get_int(scout, "id", -1), 1);
        EXPECT_EQ(get_string(scout, "type", ""), "scout");
        // The two fallbacks differ on purpose: if pad_id were missing, -1 would be compared with
        // -2 and the check would fail instead of passing by accident.
        EXPECT_EQ(get_int(home.model->get_building(get_int(scout, "pad_id", -1)), "id", -1),
                  get_int(scout, "pad_id", -2));
        EXPECT_EQ(home.model->world_index, e.home);
        EXPECT_EQ(home.model->faction_id, t);
        EXPECT_TRUE(home.model->online_authority && home.model->suppress_replies);
        for (const Value& v : home.model->buildings) {
            // Buildings that carry a net_key are left out of the ownership check, which covers the
            // team's own buildings.
            if (has(v.as_dict(), "net_key")) continue;
            // The owner is the team's number in the match, while original_owner_id is 0 for every
            // team. For team 2 the pair is therefore 2 and 0.
            EXPECT_EQ(get_int(v.as_dict(), "owner_id", -1), t);
            EXPECT_EQ(get_int(v.as_dict(), "original_owner_id", -1), 0);
        }
        // Inside its own campaign each team is listed under the key "0", whatever its number in
        // the match. For team 2 this entry therefore reads "bot".
        EXPECT_EQ(get_string(get_dict(c.ownership.teams, "0"), "kind", ""), e.bot ? "bot" : "human");
    }
    // Without a room id: no layout seed, the default terrain seed base.
    EXPECT_EQ(model(match, 1, 0).layout_seed, 0);
    EXPECT_EQ(model(match, 1, 0).world_seed, online_worlds::world_seed(81021, 0));
}

// Three members and two bots make three players, not five: the members share team 0 under the name
// P0, and the bots follow as teams 1 and 2 with homes 0 and 1.
TEST(MatchSetup, CooperativeMembersShareTeamZero) {
    online_match match{test::test_clock()};
    test::set_up(match, 3, 2, true);
    ASSERT_EQ(match.players.size(), 3u);
    EXPECT_TRUE(match.cooperative);
    EXPECT_EQ(match.players.at(0).name, "P0");
    EXPECT_EQ(match.players.at(1).name, "Bot 1");
    EXPECT_EQ(match.players.at(1).home, 0);
    EXPECT_EQ(match.players.at(2).name, "Bot 2");
    EXPECT_EQ(match.players.at(2).home, 1);
    EXPECT_EQ(team(match, 0).sector_state.bot_count, 2);
}

TEST(MatchSetup, RoomIdSeedsTheLayoutThroughFnv1a) {
    struct Case {
        const char* text;
        std::uint32_t hash;
    };
    for (const Case& k : {Case{"", 2166136261u}, Case{"a", 0xe40c292cu}, Case{"foobar", 0xbf9cf968u}})
        EXPECT_EQ(online_match::room_hash(k.text), k.hash) << k.text;
    online_match match{test::test_clock()};
    // The room id has to be set before set-up, because the worlds take their layout seed from it
    // there.
    match.room_id = "foobar";
    test::set_up(match, 1, 1);
    // The hash is 3214735720, more than a signed 32-bit integer can hold. The seed must keep it as
    // a positive 64-bit value. Both teams' worlds get the same seed, so the room shares one
    // layout.
    EXPECT_EQ(model(match, 1, 0).layout_seed, std::int64_t{0xbf9cf968u});
    EXPECT_EQ(model(match, 0, -1).layout_seed, std::int64_t{0xbf9cf968u});
}

TEST(MatchActivate, OnlyReachedWorldsOfKnownTeams) {
    online_match match{test::test_clock()};
    test::set_up(match, 2, 0);
    campaign& c = team(match, 0);
    // Planet 2 has not been reached yet. The refused call must leave the current world at -1 and
    // must not create a record for planet 2 as a side effect.
    EXPECT_FALSE(match.activate(0, 2));
    EXPECT_EQ(c.worlds->current, -1);
    EXPECT_EQ(c.worlds->find(2), nullptr);
    // Team 5 does not exist in a match of two, and team 0 has no record for planet 4; both are
    // refused.
    EXPECT_FALSE(match.activate(5, -1));
    EXPECT_FALSE(match.activate(0, 4));
    test::reach(match, 0, 2);
    ASSERT_TRUE(match.activate(0, 2));
    EXPECT_EQ(c.worlds->current, 2);
    // Activation moves two things together: the current world number and the campaign's model
    // pointer, which must point at that world's model.
    EXPECT_EQ(c.colony_model_ptr, c.worlds->find(2)->model);
}

TEST(MatchPresence, AwayForSixtySecondsHandsTheSeatToTheAi) {
    online_match match{test::test_clock()};
    test::set_up(match, 2, 1);
    // Team 1 is present and team 0 is not, so the time is added to team 0 alone. At 59.9 seconds
    // it is still just under the limit.
    match.update_presence({1}, 59.9);
    EXPECT_FALSE(match.controlled_by_ai(0));
    EXPECT_FALSE(match.controlled_by_ai(1));
    // A second match is used so that the absence starts from zero; on the first one the 59.9
    // seconds would be added to it.
    online_match at_sixty{test::test_clock()};
    test::set_up(at_sixty, 2, 1);
    // The limit is inclusive: exactly 60.0 seconds is enough.
    at_sixty.update_presence({1}, 60.0);
    EXPECT_TRUE(at_sixty.controlled_by_ai(0));
    // A message from the team brings it back at once.
    at_sixty.update_presence({0, 1}, 0.05);
    EXPECT_FALSE(at_sixty.controlled_by_ai(0));
    EXPECT_DOUBLE_EQ(at_sixty.players.at(0).offline_seconds, 0.0);
    // A bot stays the AI's; a negative frame counts nothing; after a winner nothing changes.
    EXPECT_TRUE(at_sixty.controlled_by_ai(2));
    at_sixty.update_presence({}, -5.0);
    EXPECT_DOUBLE_EQ(at_sixty.players.at(0).offline_seconds, 0.0);
    // The 120 seconds are twice the limit and would hand team 0 over if presence were still
    // counted after a win.
    at_sixty.winner = 1;
    at_sixty.update_presence({}, 120.0);
    EXPECT_FALSE(at_sixty.controlled_by_ai(0));
}

TEST(MatchStations, AStationFinishedByOneTeamShowsInEverySector) {
    online_match match{test::test_clock()};
    test::set_up(match, 2, 1);
    EXPECT_FALSE(team(match, 2).sector_state.has_station(2));
    // Team 1's construction job, exported after its command.
    campaign& builder = team(match, 1);
    // The campaign first takes in the shared stations, then gets its job, and the export carries
    // the job back to the match. An import after the edit would bring back the shared state
    // without the job.
    match.station_import(builder);
    // With 0.01 seconds remaining, one tick of 0.05 finishes the job. The fuel of 20 given here is
    // what the finished station holds in every team's sector.
    builder.sector_state.planet(2).set("station_build",
                                       Dict{{"remaining", 0.01}, {"total", 45.0}, {"fuel", 20.0}});
    match.station_export(builder);
    match.tick(0.05);
    for (std::int64_t t = 0; t < 3; ++t) {
        const Dict planet = team(match, t).sector_state.planet(2);
        EXPECT_TRUE(team(match, t).sector_state.has_station(2)) << t;
        EXPECT_DOUBLE_EQ(get_float(planet, "fuel", 0.0), 20.0) << t;
        EXPECT_TRUE(get_dict(planet, "station_build").empty()) << t;
    }
    // The working copies are copies: a team's edit reaches nobody until it is exported.
    team(match, 0).sector_state.planet(0).set("fuel", 1.0);
    // No export follows the edit, so the shared station must not take on the value 1.0.
    EXPECT_NE(match.stations.at(0).fuel, 1.0);
}

// One human and one bot, with a probe that notes the name of each step. It is attached after
// set-up, so the list holds just what the ticks do.
class MatchTick : public ::testing::Test {
  protected:
    void SetUp() override {
        test::set_up(match, 1, 1);
        match.step_probe = [this](std::string_view step) { steps.emplace_back(step); };
    }
    online_match match{test::test_clock()};
    std::vector<std::string> steps;
};

TEST_F(MatchTick, RunsItsStepsInOrder) {
    match.tick(0.05);
    // These steps run once per world. Both teams have just their home, so the block appears once
    // after each "team" entry.
    const std::vector<std::string> world = {"colony", "economy", "fleet", "air", "natives", "stores"};
    std::vector<std::string> expected = {"technology", "sync_proxies", "stations", "damage_refs",
                                         "team"};
    expected.insert(expected.end(), world.begin(), world.end());
    expected.insert(expected.end(), {"research", "team"});
    // Team 1 is a bot: its arrivals land and its AI takes its turn.
    expected.insert(expected.end(), world.begin(), world.end());
    // The bot's arrivals come before its research and its AI turn after it. The steps from
    // "transfer_damage" on run once for the whole match, after both teams are done, and
    // "technology" runs a second time near the end.
    expected.insert(expected.end(), {"ai_arrivals", "research", "ai", "transfer_damage",
                                     "clear_destroyed", "captures", "flights", "winner",
                                     "technology", "bind"});
    EXPECT_EQ(steps, expected);
    EXPECT_DOUBLE_EQ(match.elapsed, 0.05);
    // The match clock and the clock of each team's sector advance by the same frame.
    EXPECT_DOUBLE_EQ(team(match, 1).sector_state.elapsed, 0.05);
    // The "damage_refs" step belongs to the tick, and its list must be empty again once the tick
    // ends.
    EXPECT_TRUE(match.damage_refs.empty());
}

TEST_F(MatchTick, DoesNothingOnceThereIsAWinner) {
    match.tick(0.05);
    // The winner is set after one normal tick, so there is a known state to compare with: the
    // elapsed time must stay at 0.05 and no step may run.
    match.winner = 0;
    steps.clear();
    const Dict people = model(match, 0, -1).data();
    match.tick(0.05);
    EXPECT_TRUE(steps.empty());
    EXPECT_DOUBLE_EQ(match.elapsed, 0.05);
    EXPECT_EQ(model(match, 0, -1).data().get("people"), people.get("people"));
}

TEST_F(MatchTick, KeepsEachTeamsWorldInView) {
    // With a second world the tick has more than the home to work through. Afterwards the current
    // world and the model pointer must be back at home, or later code reading through them would
    // act on planet 2.
    test::reach(match, 0, 2);
    match.tick(0.05);
    EXPECT_EQ(team(match, 0).worlds->current, -1);
    EXPECT_EQ(team(match, 0).colony_model_ptr, team(match, 0).worlds->find(-1)->model);
}

// Notes are compared by their source text, in whichever language they were written.
TEST(MatchNotes, LatestNoteIsFoundInBothLanguages) {
    ScopedTranslations keep;
    std::string error;
    ASSERT_TRUE(load_catalogue_file("en", VORTANA_SOURCE_DIR "/assets/i18n/en.json", &error))
        << error;
    const char* unreachable =
        "Hedefe ulaşılamıyor: güzergâh kapandı; birlik için yeni bir yol veya hedef seçin.";
    const char* fuel = "Saldırı yakıtı tükendi; gemi ayrılmış dönüş rezerviyle platformuna dönüyor.";
    // The source texts are Turkish and the loaded catalogue is English, so the same checks run
    // once on untranslated and once on translated notes.
    for (const char* locale : {"tr", "en"}) {
        ScopedLocale language(locale);
        SCOPED_TRACE(locale);
        // The prefix is passed as source text. Under "en" the translated note does not start with
        // these Turkish words, so the match has to go through the catalogue.
        EXPECT_TRUE(online_match::note_begins(tr(unreachable), "Hedefe ulaşılamıyor:"));
        EXPECT_TRUE(online_match::note_is(tr(fuel), fuel));
        // A different note must not match, which rules out a comparison that accepts any known
        // text.
        EXPECT_FALSE(online_match::note_is(tr(unreachable), fuel));
        // A note written in the other language still counts.
        {
            ScopedLocale other(std::string_view(locale) == "tr" ? "en" : "tr");
            EXPECT_TRUE(online_match::note_begins(tr(unreachable), "Hedefe ulaşılamıyor:"));
        }

        // The sortie step runs out of attack fuel: its note becomes the team's latest note.
        online_match match{test::test_clock()};
        test::set_up(match, 1, 0);
        WorldRecord& home = *team(match, 0).worlds->find(-1);
        Dict scout = home.ships[0].as_dict();
        scout.set("fuel", 0.0);
        scout.set("local_sortie", true);
        team(match, 0).worlds->bind(team(match, 0), -1);
        // The pad's position serves as both the ship's place and its home, so the mission starts
        // right at its own platform.
        const Vec2 pad = point_of(home.model->get_building(get_int(scout, "pad_id", -1)));
        home.model->air.missions.push_back(Dict{{"ship", 1},
                                                {"type", "scout"},
                                                {"phase", "outbound"},
                                                {"attack_fuel_reserve", 0.0},
                                                {"x", pad.x},
                                                {"y", pad.y},
                                                {"home_x", pad.x},
                                                {"home_y", pad.y},
                                                {"height", 65.0}});
        match.tick(0.05);
        ASSERT_TRUE(match.latest_note.contains(0));
        // The stored note is compared with the translation in the language in force during the
        // tick, so this checks the Turkish text in one round and the English in the other.
        EXPECT_EQ(match.latest_note.at(0), tr(fuel));
    }
}

}  // namespace
}  // namespace vortana
