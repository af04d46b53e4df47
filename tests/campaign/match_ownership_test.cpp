/*
 * Checks a ledger of ownership events: how string keys are normalised, how a key is kept from
 * counting twice, how events add up to a score preview, and how a saved ledger is read back. The
 * earlier tests feed a bare ledger by hand through record(). The later ones use Scan, which sets
 * up a campaign with one emptied sector world, places buildings, runs the colony scan and reads
 * the keys back in the order they were recorded. Events and buildings are dictionaries held by
 * reference, so a test can alter one after fetching it.
 */
#include "campaign/match_ownership.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/json.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// Keys come back in ledger order, so a test can check the order of recording as well as the
// content. The fallback -9 matches neither the home world (-1) nor a sector index, which keeps an
// event without a planet out of the result.
std::vector<std::string> keys_on(const match_ownership& ledger, std::int64_t planet) {
    std::vector<std::string> keys;
    for (const Value& v : ledger.events) {
        const Dict e = v.as_dict();
        if (get_int(e, "planet", -9) == planet) keys.push_back(get_string(e, "key", ""));
    }
    return keys;
}

TEST(OwnershipKeys, WholeNumbersAreCanonicalOnlyInTheNumberedKinds) {
    struct Case {
        const char* key;
        const char* canonical;
    };
    // A whole number written as a decimal loses its ".0" in native, foundation, achievement and
    // capture keys, so 5.0 read from a save and a plain 5 meet in one key. Parts such as 5.5, nan
    // or an empty part stay as they are, and so do center and human-colony keys.
    const Case cases[] = {
        {"native:0:5.0", "native:0:5"},
        {"native:0.0:5", "native:0:5"},
        {"foundation:-1.0:12", "foundation:-1:12"},
        {"achievement:2:7.0:launch_pad", "achievement:2:7:launch_pad"},
        {"capture:1:0:81021:3.0:1.0:0", "capture:1:0:81021:3:1:0"},
        {"native:0:5.5", "native:0:5.5"},
        {"native:0:nan", "native:0:nan"},
        {"native:0:", "native:0:"},
        {"center:0:5.0:1:0", "center:0:5.0:1:0"},
        {"human-colony:1:0:81021:3.0:2", "human-colony:1:0:81021:3.0:2"},
        {"plain", "plain"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(match_ownership::canonical_key(k.key), k.canonical) << k.key;
    EXPECT_EQ(match_ownership::make_key({"center", std::int64_t{0}, std::int64_t{5}}),
              "center:0:5");
}

TEST(OwnershipRecord, EachKeyOnce) {
    match_ownership ledger;
    EXPECT_TRUE(ledger.record("native:0:5", "native_conquest", 0, 0, 5, -3.0, 0.5));
    // The key folds to native:0:5, which is taken, so the call returns false and the first event
    // keeps its figures.
    EXPECT_FALSE(ledger.record("native:0:5.0", "native_conquest", 0, 0, 5, 10.0));
    // Center keys are not folded, so 5.0 here and 5 on the next call make two separate events.
    EXPECT_TRUE(ledger.record("center:0:5.0:1:0", "center_captured", 0, 0, 5, 1.0));
    EXPECT_TRUE(ledger.record("center:0:5:1:0", "center_captured", 0, 0, 5, 1.0));
    ASSERT_EQ(ledger.events.size(), 3u);
    // The first call passed a clock of -3 and a difficulty of 0.5, which are stored as 0 and 1.
    // The previous owner was left out and is stored as -1.
    const Dict first = ledger.events.at(0).as_dict();
    EXPECT_EQ(get_int(first, "revision", 0), 1);
    EXPECT_DOUBLE_EQ(get_float(first, "elapsed", -1.0), 0.0);
    EXPECT_DOUBLE_EQ(get_float(first, "difficulty", 0.0), 1.0);
    EXPECT_EQ(get_int(first, "previous_owner", 0), -1);
    // Three events from four calls: the refused duplicate does not advance the revision.
    EXPECT_EQ(ledger.revision, 3);
}

TEST(OwnershipScore, BasePointsTimesDifficultyAndTheEarlyFactor) {
    struct Case {
        const char* name;
        const char* kind;
        double seconds, difficulty;
        std::int64_t team;
        double score;
    };
    // The early factor is 2 at clock 0 and 1.5 at 600 seconds. A founding thus brings 100 * 2 =
    // 200 or 100 * 1.5 = 150, and a bot colony at difficulty 2 brings 400 * 2 * 2 = 1600. A
    // reclaimed colony brings nothing, nor does an event owned by a team other than the one asked
    // for.
    const Case cases[] = {
        {"founded at 0", "colony_founded", 0.0, 1.0, 0, 200.0},
        {"founded at 600", "colony_founded", 600.0, 1.0, 0, 150.0},
        {"a bot colony at difficulty 2", "bot_conquest", 0.0, 2.0, 0, 1600.0},
        {"a village", "native_conquest", 600.0, 1.0, 0, 225.0},
        {"a human colony", "human_conquest", 0.0, 1.0, 0, 1200.0},
        {"a reclaimed colony", "colony_reclaimed", 0.0, 1.0, 0, 0.0},
        {"another team's gain", "bot_conquest", 0.0, 1.0, 1, 0.0},
    };
    for (const Case& k : cases) {
        match_ownership ledger;
        ledger.record("capture:1:x", k.kind, k.team, 1, 3, k.seconds, k.difficulty);
        EXPECT_DOUBLE_EQ(ledger.summary(0).score_preview, k.score) << k.name;
    }

    match_ownership ledger;
    ledger.record("foundation:0:1", "colony_founded", 0, 0, 1, 0.0);
    ledger.record("foundation:0:9", "colony_founded", 0, 0, 9, 0.0);
    ledger.record("foundation:2:4", "colony_founded", 0, 2, 4, 0.0);
    ASSERT_TRUE(ledger.record("achievement:0:1:house", "building_completed", 0, 0, 1, 600.0));
    // The record() call above carries no points, so they are written into the stored event
    // afterwards. This works because last_event() hands out the event itself, not a copy.
    ledger.last_event().set("points", 20);
    ledger.building_level_total = 10;
    ledger.level_seconds = 600.0;
    const OwnershipSummary s = ledger.summary(0);
    EXPECT_EQ(s.colonies_built, 3);
    EXPECT_EQ(s.distinct_planets, 2);
    EXPECT_EQ(s.building_achievements, 1);
    EXPECT_EQ(s.building_level_total, 10);
    // Three foundings at clock 0, then 20 points * 1.5 = 30, then 10 levels * 25 * 1.5 = 375.
    EXPECT_DOUBLE_EQ(s.score_preview, 3 * 200.0 + 30.0 + 375.0);
    // The level part counts whatever team is asked for.
    EXPECT_DOUBLE_EQ(ledger.summary(3).score_preview, 375.0);
}

TEST(OwnershipRestore, DedupesRenumbersAndSurvivesOddFigures) {
    // Of five entries three survive: the second repeats the first one's key once 5.0 is folded to
    // 5, and the bare string is not an event. The saved revisions 4, 12 and 13 become 1, 2 and 3,
    // and the saved total of 40 gives way to the number of events kept.
    const JsonResult saved = parse_json(R"({
        "teams": {"0": {"kind": "human", "home_planet": -1}},
        "events": [
            {"revision": 4, "key": "native:0:5.0", "kind": "native_conquest", "owner": 0.0,
             "planet": 0.0, "entity": 5.0, "elapsed": "soon", "difficulty": 1},
            {"revision": 9, "key": "native:0:5", "kind": "native_conquest", "owner": 0},
            {"revision": 12, "key": "achievement:0:1:farm", "kind": "building_completed",
             "owner": 0, "points": "many", "elapsed": 0, "building_kind": "farm"},
            "not an event",
            {"revision": 13, "key": "foundation:0:1", "kind": "colony_founded", "owner": 0,
             "elapsed": -600, "difficulty": "hard"}
        ],
        "seen": {"stale": true}, "revision": 40,
        "building_level_total": 2.0, "level_seconds": "late", "older_block": [1, 2]
    })");
    ASSERT_TRUE(saved.ok()) << saved.error;
    match_ownership ledger;
    ledger.restore(saved.value);
    ASSERT_EQ(ledger.events.size(), 3u);
    EXPECT_EQ(ledger.revision, 3);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(get_int(ledger.events.at(i).as_dict(), "revision", 0), std::int64_t(i + 1));
    const Dict first = ledger.events.at(0).as_dict();
    EXPECT_EQ(get_string(first, "key", ""), "native:0:5");
    EXPECT_TRUE(first.get("owner").is_int());
    EXPECT_EQ(get_int(first, "entity", 0), 5);
    EXPECT_EQ(get_string(first, "elapsed", ""), "soon");  // kept as saved
    // The farm was saved without a previous owner. The lookup falls back to 0, so reading -1
    // proves that restore filled the field in.
    EXPECT_EQ(get_int(ledger.events.at(1).as_dict(), "previous_owner", 0), -1);
    // The seen keys are rebuilt from the kept events, so a key known from the save is refused
    // again.
    EXPECT_FALSE(ledger.record("native:0:5", "native_conquest", 0, 0, 5, 0.0));

    // Figures that are not numbers count as their defaults: the village at clock 0, the farm
    // without points, the colony at clock 0 and difficulty 1, the levels at clock 0.
    const OwnershipSummary s = ledger.summary(0);
    EXPECT_DOUBLE_EQ(s.score_preview, 300.0 + 0.0 + 200.0 + 2 * 25.0 * 2.0);

    const Dict out = ledger.data();
    EXPECT_TRUE(out.get("older_block") == (Array{1, 2}));
    EXPECT_EQ(get_dict(out, "seen").size(), 3u);
    EXPECT_FALSE(get_dict(out, "seen").has("stale"));
    match_ownership again;
    again.restore(out);
    EXPECT_EQ(to_json(again.data()), to_json(out));
}

// ---------------------------------------------------------------------------------------------
// The colony scan

// Sector world 2 made bare: no buildings but what a test adds, at clock 0.
struct Scan {
    campaign c{campaign::Options{81021, false, &test_clock()}};
    WorldRecord* world = nullptr;
    Scan() {
        c.worlds->ensure_home(c);
        // Points at the campaign's own record, so buildings and ships added through it are the
        // ones the scan reads.
        world = &c.worlds->ensure_world(c, 2);
        world->model->buildings = Array{};
    }
    colony_model& m() { return *world->model; }
    // Returns the new building's id, which the expected foundation and achievement keys contain.
    std::int64_t center(Cell at) { return get_int(m().add_building("habitat", at), "id", -1); }
    void core_around(Cell at) {
        static constexpr const char* CORE[] = {"water_plant", "oxygen_plant", "iron_mine",
                                               "quarry",      "uranium_mine", "gold_mine",
                                               "farm",        "ranch",        "house",
                                               "tech_center", "fuel_depot",   "launch_pad"};
        int i = 0;
        for (const char* kind : CORE) {
            // Two rows of six, running from 10 cells left of the centre up to its own column, 5
            // and 8 cells below it. Around {52, 20} the eighth kind, ranch, lands on {44, 28}.
            m().add_building(kind, {at.x - 10 + 2 * (i % 6), at.y + 5 + 3 * (i / 6)});
            ++i;
        }
    }
    std::vector<std::string> keys() { return keys_on(c.ownership, 2); }
};

TEST(OwnershipScan, CentersWithin32CellsAreOneColony) {
    Scan h;
    const std::int64_t first = h.center({20, 20});
    h.center({51, 20});  // 31 cells on: the same colony
    h.c.ownership.scan_colonies(h.c);
    EXPECT_EQ(h.keys(), (std::vector<std::string>{"foundation:2:" + std::to_string(first)}));

    // 32 cells from the first: a colony of its own, founded only with every core kind.
    Scan far;
    far.center({20, 20});
    const std::int64_t second = far.center({52, 20});
    far.c.ownership.scan_colonies(far.c);
    // The first colony needed no core buildings, but the second centre has none yet and is left
    // out.
    EXPECT_EQ(far.keys().size(), 1u);
    far.core_around({70, 40});  // out of its reach
    far.c.ownership.scan_colonies(far.c);
    EXPECT_EQ(far.keys().size(), 1u);
    far.core_around({52, 20});
    far.c.ownership.scan_colonies(far.c);
    const std::vector<std::string> keys = far.keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "foundation:2:" + std::to_string(second)), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(),
                         "achievement:2:" + std::to_string(second) + ":tech_center"),
              1);
}

TEST(OwnershipScan, BuildingsScoreOnceAndShipsEarnTheShipyards) {
    Scan h;
    const std::int64_t base = h.center({20, 20});
    h.m().add_building("house", {24, 20});
    h.m().add_building("farm", {25, 25}, false);                // unfinished
    // The returned dictionary is the model's own building, so setting hp to 0 here destroys it for
    // the scan.
    Dict(h.m().add_building("quarry", {18, 24})).set("hp", 0);  // destroyed
    h.m().add_building("house", {60, 60});                      // beyond reach
    const Dict pad = h.m().add_building("launch_pad", {22, 26});
    // The cargo shipyard is no building in the model. It is earned through a cargo ship whose
    // pad_id names a launch pad of the colony.
    h.world->ships.push_back(
        Dict{{"id", 30}, {"type", "cargo"}, {"pad_id", get_int(pad, "id", -1)}});
    h.c.sector_state.elapsed = 600.0;
    h.c.ownership.scan_colonies(h.c);
    // The second scan finds the same buildings and records nothing new, so the shipyard keeps its
    // clock of 600, while level_seconds moves on to 900.
    h.c.sector_state.elapsed = 900.0;
    h.c.ownership.scan_colonies(h.c);

    const std::string id = std::to_string(base);
    EXPECT_EQ(h.keys(),
              (std::vector<std::string>{"foundation:2:" + id, "achievement:2:" + id + ":house",
                                        "achievement:2:" + id + ":launch_pad",
                                        "achievement:2:" + id + ":cargo_shipyard"}));
    const Dict shipyard = h.c.ownership.last_event();
    EXPECT_EQ(get_int(shipyard, "points", 0), 100);
    EXPECT_EQ(get_string(shipyard, "building_kind", ""), "cargo_shipyard");
    EXPECT_DOUBLE_EQ(get_float(shipyard, "elapsed", 0.0), 600.0);
    EXPECT_DOUBLE_EQ(h.c.ownership.level_seconds, 900.0);
}

TEST(OwnershipScan, TheCampaignRecordsConqueredVillagesUnderWholeNumberIds) {
    Scan h;
    Dict village = h.m().natives.villages.at(0).as_dict();
    village.set("id", 5.0);  // as a save reads it back
    village.set("status", "conquered");
    h.c.record_achievements();
    // Run twice to show that the conquered village is recorded once, under 5 and not 5.0.
    h.c.record_achievements();
    EXPECT_EQ(h.keys(), (std::vector<std::string>{"native:2:5"}));
    EXPECT_EQ(h.c.ownership.summary(0).native_villages, 1);
    // The first colony of every world counts at once, the home world's too.
    EXPECT_EQ(keys_on(h.c.ownership, -1).front().rfind("foundation:-1:", 0), 0u);
    // Every finished own building of every world counts its level.
    EXPECT_GT(h.c.ownership.building_level_total, 0);
}

}  // namespace
}  // namespace vortana
