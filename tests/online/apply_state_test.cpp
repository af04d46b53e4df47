// A team view applied to the client's mirror: the step order, whole restores against list
// replacement, the costly rebuilds only when their inputs changed, and the screen's updates.
#include "online/apply_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "campaign/colony_worlds.hpp"
#include "online/client_screen.hpp"
#include "online/online_campaign.hpp"
#include "online/online_delta.hpp"
#include "online/online_match.hpp"
#include "online/online_score_view.hpp"
#include "online/client_fakes.hpp"
#include "online/online_fixture.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

using Steps = std::vector<std::string>;

// Applies views to a small client: a campaign, a score view and a screen that writes down its
// calls. The two source views are taken from one match once for the whole suite; each test works
// on deep copies of them, with its own campaign and its own held state.
class ApplyStateTest : public ::testing::Test {
  protected:
    // The home view is taken before the match is moved on, the other one after planet 0 has been
    // reached.
    static void SetUpTestSuite() {
        auto match = std::make_unique<online_match>(test::test_clock());
        test::set_up(*match, 2, 0);
        home_ = new Dict(plain(match->view(0, -1)));
        test::reach(*match, 0, 0);
        other_ = new Dict(plain(match->view(0, 0)));
    }
    static void TearDownTestSuite() {
        delete home_;
        delete other_;
    }
    // As the decoder hands it over.
    static Dict plain(const Dict& view) { return online_delta::unwire(online_delta::wire(view)); }

    void SetUp() override {
        target_.campaign = &campaign_;
        target_.ledger = &ledger_;
        target_.room_code = "R42";
        // apply_state() gets a borrowed pointer while the fixture keeps ownership. Until the first
        // view has been applied screen_ is null, and each further build replaces the screen and
        // its counters.
        target_.build_game = [this]() -> ClientScreen* {
            screen_ = std::make_unique<test::RecordingScreen>(calls_);
            return screen_.get();
        };
        // Receives the name of each step as it runs, which lets the tests compare order and not
        // just results.
        target_.probe = [this](std::string_view step) { steps_.emplace_back(step); };
    }

    // Deep, because a Dict shares its contents when copied: a change to a nested list would
    // otherwise reach the suite's view and every later test.
    static Dict home() { return home_->duplicate_deep(); }
    static Dict other() { return other_->duplicate_deep(); }
    // Shares its contents with the view, so writing to the result changes the view itself. The
    // tests use this to edit a model in place.
    static Dict model_of(const Dict& view) { return get_dict(view, "model"); }

    // Returns the steps of this one call. The log of screen calls is not cleared, so a test that
    // reads it has to empty it first. Views that should be refused must go to apply_state()
    // directly, since this helper expects success.
    Steps apply(const Dict& view) {
        steps_.clear();
        EXPECT_TRUE(apply_state(held_, target_, view));
        return steps_;
    }
    static bool ran(const Steps& steps, std::string_view step) {
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }
    // The planet must have a world already, so call this after a view of it has been applied.
    colony_model& model(std::int64_t planet) { return *campaign_.worlds->find(planet)->model; }

    online_campaign campaign_{test::test_clock()};
    online_score_view ledger_;
    // What one apply leaves for the next. With a fresh one, the next view counts as the first
    // again.
    AppliedState held_;
    StateTarget target_;
    // Made before any screen exists and shared with each one built, so the log carries on when a
    // screen is replaced.
    std::shared_ptr<std::vector<std::string>> calls_ = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<test::RecordingScreen> screen_;
    Steps steps_;

    static inline Dict* home_ = nullptr;
    static inline Dict* other_ = nullptr;
};

TEST_F(ApplyStateTest, StepsRunInTheirOrderWholeFirstThenListByList) {
    const Steps first = apply(home());
    EXPECT_EQ(first, (Steps{"home", "snapshot", "world", "restore", "labor", "stock", "ranking",
                            "bots", "lasers", "research", "bind", "technology", "build_game",
                            "captures", "hand_campaign", "attack_alarm", "recenter",
                            "orbit_station", "status", "view_choice", "flights", "warp",
                            "arrival"}));
    ASSERT_TRUE(screen_);
    // The banner learns the captures made before it was built before it watches for new ones.
    EXPECT_TRUE(calls_->at(0).starts_with("screen reset_captures:"));
    EXPECT_EQ(calls_->at(1), "screen observe_captures");
    EXPECT_TRUE(held_.started);
    EXPECT_EQ(held_.selected_planet, -1);

    // The same planet again: "replace_fields" and "vision" take the place of "restore",
    // "build_game" and "recenter" drop out, and "prune_selection" comes in. "lakes" and "paths"
    // are missing because the buildings are the same.
    const Steps later = apply(home());
    EXPECT_EQ(later, (Steps{"home", "snapshot", "world", "replace_fields", "vision", "labor",
                            "stock", "ranking", "bots", "lasers", "research", "bind",
                            "technology", "captures", "hand_campaign", "prune_selection",
                            "attack_alarm", "orbit_station", "status", "view_choice", "flights",
                            "warp", "arrival"}));
    // The campaign points at the very model kept in its worlds, not at a copy of it.
    EXPECT_EQ(campaign_.colony_model_ptr.get(), &model(-1));
}

TEST_F(ApplyStateTest, LakesAndPathsAreRebuiltOnlyWhenTheBuildingsLayoutChanged) {
    Dict base = home();
    // No ships: binding the world gives a ship whose pad is gone a new one.
    base.set("ships", Array{});
    Array buildings = get_array(model_of(base), "buildings");
    ASSERT_GE(buildings.size(), 2U);
    // Left half built so that one of the rows below has a building to complete.
    buildings[1].dict_ptr()->set("progress", 0.5);
    apply(base);
    const std::int64_t revision = model(-1).exploration_revision;

    struct Row {
        const char* name;
        std::function<void(Dict& model)> change;
        // Expected for both "lakes" and "paths", which always run together here; explored stands
        // for "explored_marks" and is independent of them.
        bool rebuilds;
        bool explored;
    };
    const std::vector<Row> rows = {
        {"nothing changed", [](Dict&) {}, false, false},
        {"a person moved",
         [](Dict& m) {
             // The Dict taken from the list shares its contents with the view, so setting x here
             // moves the person in the view to be applied.
             Dict p = get_array(m, "people")[0].as_dict();
             p.set("x", get_float(p, "x", 0.0) + 1.0);
         },
         false, false},
        {"one more explored cell",
         [](Dict& m) {
             Array cells = get_array(m, "explored").duplicate();
             cells.push_back(5);
             m.set("explored", cells);
         },
         false, true},
        {"a building was completed",
         [](Dict& m) { get_array(m, "buildings")[1].dict_ptr()->set("progress", 1.0); }, true,
         false},
        {"a building moved",
         [](Dict& m) {
             Dict b = get_array(m, "buildings")[0].as_dict();
             b.set("x", get_float(b, "x", 0.0) + 3.0);
         },
         true, false},
        {"a building vanished",
         [](Dict& m) {
             Array rest = get_array(m, "buildings").duplicate();
             rest.resize(rest.size() - 1);
             m.set("buildings", rest);
         },
         true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each change against the first state: put it back first.
        apply(base.duplicate_deep());
        Dict next = base.duplicate_deep();
        Dict m = model_of(next);
        row.change(m);
        // Read after the base state was put back, because taking back the previous row's explored
        // cells may itself have raised the number.
        const std::int64_t before = model(-1).exploration_revision;
        const Steps steps = apply(next);
        EXPECT_EQ(ran(steps, "lakes"), row.rebuilds);
        EXPECT_EQ(ran(steps, "paths"), row.rebuilds);
        EXPECT_EQ(ran(steps, "explored_marks"), row.explored);
        // The planet stays the same throughout, so even a rebuild must come from replacing lists,
        // not from a whole restore.
        EXPECT_FALSE(ran(steps, "restore"));
        EXPECT_EQ(model(-1).buildings.size(), get_array(m, "buildings").size());
        if (row.explored) {
            EXPECT_EQ(model(-1).exploration_revision, before + 1);
            EXPECT_TRUE(model(-1).explored[5]);
        }
    }
    EXPECT_GE(model(-1).exploration_revision, revision);
}

TEST_F(ApplyStateTest, ExploredMarksTakeOnlyCellsOnTheGrid) {
    apply(home());
    Dict next = home();
    // The grid has 16384 cells, numbered 0 to 16383. The entries -1 and 16384 lie just outside,
    // "x" is no number and 1e300 fits no index, so 7 and 16383 remain and the count is 2. Marks
    // from the view before must not survive either.
    model_of(next).set("explored", Array{-1, 7, 16384, "x", 16383, 1e300});
    apply(next);
    const colony_model& m = model(-1);
    EXPECT_EQ(std::count(m.explored.begin(), m.explored.end(), 1), 2);
    EXPECT_TRUE(m.explored[7]);
    EXPECT_TRUE(m.explored[16383]);
}

TEST_F(ApplyStateTest, APlanetChangeRestoresWholeClearsTheSelectionAndRecentersLater) {
    apply(home());
    // In order: the selected ships, the single ship, the selected people and the single person,
    // with -1 for none.
    screen_->chosen = {{1}, 1, {}, -1};
    calls_->clear();
    const Steps steps = apply(other());
    EXPECT_TRUE(ran(steps, "restore"));
    EXPECT_FALSE(ran(steps, "prune_selection"));
    EXPECT_TRUE(ran(steps, "recenter"));
    EXPECT_TRUE(screen_->chosen.ships.empty());
    EXPECT_EQ(campaign_.colony_model_ptr.get(), &model(0));
    // Two frames later, on the first own building or (8, 8) on a world without one.
    step_centering(held_, screen_.get());
    EXPECT_TRUE(screen_->centered.empty());
    step_centering(held_, screen_.get());
    ASSERT_EQ(screen_->centered.size(), 1U);
    EXPECT_EQ(screen_->centered[0], (Vec2{8.0, 8.0}));

    // Back home and away again before the frames passed: no centring on a planet left behind.
    apply(home());
    // Uses up one of the two frames the home centring waits for, so it is still pending when the
    // planet changes again.
    step_centering(held_, screen_.get());
    apply(other());
    held_.selected_planet = -1;  // as if the home world came back in between
    step_centering(held_, screen_.get());
    step_centering(held_, screen_.get());
    // Still the one from before: a pending centring is dropped when the selected planet is no
    // longer the one it was asked for.
    EXPECT_EQ(screen_->centered.size(), 1U);
}

TEST_F(ApplyStateTest, TheSelectionKeepsOnlyShipsAndPeopleStillThere) {
    Dict base = home();
    base.set("ships", Array{Dict{{"id", 2}, {"type", "scout"}}, Dict{{"id", 3}, {"type", "cargo"}}});
    apply(base);
    const std::int64_t person = get_int(get_array(model_of(base), "people")[0].as_dict(), "id", -1);
    // Ship 1 and person 999 are not in the view. Both lists lose them, and the single ship and
    // single person, which were the missing ones, move on to those that remain: ship 2 and the
    // real person.
    screen_->chosen = {{1, 2}, 1, {999, person}, 999};
    calls_->clear();
    apply(base.duplicate_deep());
    EXPECT_EQ(screen_->chosen.ships, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(screen_->chosen.ship, 2);
    EXPECT_EQ(screen_->chosen.people, (std::vector<std::int64_t>{person}));
    EXPECT_EQ(screen_->chosen.person, person);
    EXPECT_TRUE(ran(*calls_, "screen rebuild_actions"));
    // Something is still selected, so the drawer stays open and just has its actions rebuilt.
    EXPECT_FALSE(ran(*calls_, "screen hide_context_drawer"));

    // The single selected ship counts when the list is empty; losing the last closes the drawer.
    screen_->chosen = {{}, 3, {}, -1};
    Dict gone = base.duplicate_deep();
    gone.set("ships", Array{});
    calls_->clear();
    apply(gone);
    EXPECT_EQ(screen_->chosen.ship, -1);
    EXPECT_TRUE(ran(*calls_, "screen hide_context_drawer"));
}

// Each row is applied twice, so a summary count of 1 also shows that the second view does not open
// it again. Winner 0 is the viewing team itself, and being defeated outranks any winner.
TEST_F(ApplyStateTest, TheStatusAndTheSummaryFollowTheResultOnce) {
    struct Row {
        const char* name;
        std::int64_t winner;
        bool defeated;
        const char* status;
        int summaries;
        bool victory;
    };
    const std::vector<Row> rows = {
        {"running", -1, false, "ODA R42 • P0", 0, false},
        {"won", 0, false, "KAZANDINIZ", 1, true},
        {"another team won", 1, false, "MAÇ SONA ERDİ", 1, false},
        {"defeated while others play", -1, true,
         "Kolonileriniz ele geçirildi; maç sizin için sona erdi.", 1, false},
        {"defeated wins over the result", 1, true,
         "Kolonileriniz ele geçirildi; maç sizin için sona erdi.", 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting afresh makes the next view build a new screen, so the summary count and the
        // victory flag begin again for each row.
        held_ = AppliedState{};
        Dict v = home();
        v.set("winner", row.winner);
        v.set("defeated", row.defeated);
        apply(v);
        apply(v.duplicate_deep());
        EXPECT_EQ(screen_->status, row.status);
        EXPECT_EQ(screen_->summaries, row.summaries);
        EXPECT_EQ(screen_->victory, row.victory);
    }
}

TEST_F(ApplyStateTest, DeparturesAndOneWarpOverlayPerGroup) {
    apply(home());
    Dict v = home();
    v.set("flights",
          Array{Dict{{"id", 1}, {"group", 7}, {"origin", -1}, {"target", 2}, {"total", 10.0},
                     {"remaining", 2.5}, {"choose_on_arrival", true}, {"ship_type", "cargo"},
                     {"depart_x", 20.0}, {"depart_y", 30.0}, {"phase", "travel"}},
                Dict{{"id", 2}, {"origin", -1}, {"target", 2}, {"total", 10.0}, {"remaining", 8.0}},
                Dict{{"id", 3}, {"origin", 1}, {"target", -1}, {"total", 10.0}, {"remaining", 9.0}}});
    // Three flights, each 10 s long. The first has flown 7.5 s and is past its departure. The
    // second has flown 2 s of the 4, which gives progress 0.5, and as it names neither place nor
    // type it falls back to 8 and "scout". The third has flown just 1 s but started from another
    // planet.
    apply(v);
    // Only the flight from the viewed planet in its first 4 s departs.
    ASSERT_EQ(screen_->departures.size(), 1U);
    const Dict d = screen_->departures[0].as_dict();
    EXPECT_DOUBLE_EQ(get_float(d, "progress", -1.0), 0.5);
    EXPECT_EQ(get_float(d, "x", 0.0), 8.0);
    EXPECT_EQ(get_string(d, "type", ""), "scout");
    EXPECT_TRUE(screen_->flight_shown);
    EXPECT_DOUBLE_EQ(screen_->flight_progress, 75.0);
    // The time comes from the flight that arrives first, with its 2.5 s rounded up to 3; the count
    // covers all three flights.
    EXPECT_EQ(screen_->flight_text, "3 gemi yolda • 3 sn kaldı");
    EXPECT_TRUE(screen_->warp_open);
    EXPECT_DOUBLE_EQ(screen_->warp_seconds, 2.5);
    EXPECT_EQ(screen_->warp_title, "P2");
    EXPECT_EQ(held_.warp_group, 7);

    // As if the player had closed it. The group is remembered in held_, so the same flights must
    // not open it again.
    screen_->warp_open = false;
    apply(v.duplicate_deep());
    EXPECT_FALSE(screen_->warp_open);

    Dict landed = home();
    landed.set("flights", Array{Dict{{"id", 1}, {"phase", "choose_landing"}, {"total", 10.0},
                                     {"remaining", 0.0}}});
    apply(landed);
    EXPECT_EQ(screen_->flight_text, "Filo hedefe ulaştı • İniş yeri seçin.");
    EXPECT_TRUE(screen_->choose_landing);
    // With no flights left, the panel and the departures of the earlier views have to go.
    apply(home());
    EXPECT_FALSE(screen_->flight_shown);
    EXPECT_TRUE(screen_->departures.empty());
}

TEST_F(ApplyStateTest, LasersNotesStationsAndNewCaptures) {
    apply(home());
    Dict v = other();
    v.set("note", "Demir → 40");
    // The enemy flag sorts the beams into two lists. The third beam has no usable start point and
    // is left out, so each list ends up with one.
    v.set("laser", Array{Dict{{"a", Array{1, 2}}, {"b", Array{3, 4}}, {"id", "1:5"}, {"enemy", true}},
                         Dict{{"a", Array{1, 2}}, {"b", Array{3, 4}}, {"id", "0:6"}, {"enemy", false}},
                         Dict{{"a", "bad"}, {"b", Array{3, 4}}}});
    v.set("air_laser", Array{Dict{{"a", Array{1, 2}}, {"b", Array{3, 4}}, {"ah", 40.0}, {"bh", 1.0},
                                  {"shot", 9}, {"source_id", "1:3"}, {"enemy", true}}});
    // The fuel is shown with one decimal, 12.3. The station is also noted on planet 0, the one
    // being viewed.
    v.set("orbit_station", Dict{{"available", true}, {"fuel", 12.34}});
    // Three factions make two bots, as one of them is not counted.
    v.set("factions", Array{Dict{}, Dict{}, Dict{}});
    apply(v);
    colony_model& m = model(0);
    EXPECT_EQ(m.note, "Demir : 40");
    ASSERT_EQ(m.hostile_laser_lines.size(), 1U);
    ASSERT_EQ(m.laser_lines.size(), 1U);
    EXPECT_EQ(m.hostile_laser_lines[0].as_array().at(2).as_string(""), "1:5");
    ASSERT_EQ(m.air.beams.size(), 1U);
    const Dict beam = m.air.beams[0].as_dict();
    EXPECT_EQ(get_string(beam, "team", ""), "enemy");
    // The shot number arrives as an integer and is kept as text.
    EXPECT_EQ(get_string(beam, "shot", ""), "9");
    EXPECT_EQ(get_float(beam, "lift", 0.0), 40.0);
    EXPECT_TRUE(screen_->refuel_shown);
    EXPECT_EQ(screen_->refuel_caption, "YÖRÜNGEDEN YAKIT AL • 12.3");
    EXPECT_TRUE(get_bool(campaign_.sector_state.planets[0].as_dict(), "orbital_station", false));
    EXPECT_EQ(campaign_.sector_state.bot_count, 2);

    // Makes the screen report a capture from observe_captures(). The actions and the map must then
    // be renewed directly after that call, in this order.
    screen_->new_capture = true;
    calls_->clear();
    apply(v.duplicate_deep());
    const auto at = std::find(calls_->begin(), calls_->end(), "screen observe_captures");
    ASSERT_NE(at, calls_->end());
    EXPECT_EQ(*(at + 1), "screen rebuild_actions");
    EXPECT_EQ(*(at + 2), "screen redraw_map");
}

TEST_F(ApplyStateTest, AViewOfTheWrongShapeChangesNothingOrIsReadTolerantly) {
    Dict far = home();
    far.set("planet", 99);
    // Refused before anything is touched: the held state is not started and no world is created
    // for the planet.
    EXPECT_FALSE(apply_state(held_, target_, far));
    EXPECT_FALSE(held_.started);
    EXPECT_TRUE(campaign_.worlds->find(99) == nullptr);

    apply(home());
    Dict odd = home();
    Dict m = model_of(odd);
    // One of the four entries survives. The first two are no Dicts and 1e30 is too large for an
    // id, while the last has a good id and its unreadable x does not cost it its place.
    m.set("buildings", Array{1, "x", Dict{{"id", 1e30}}, Dict{{"id", 5}, {"x", "far"}}});
    m.set("people", "none");
    m.set("next_id", -4);
    m.set("labor_efficiency", "fast");
    odd.set("ships", "nope");
    odd.set("flights", Array{3, Dict{{"total", "a"}, {"remaining", Dict{}}}});
    odd.set("air_laser", Array{Dict{{"a", Array{"x", 1}}, {"b", 2}}});
    odd.set("ranking", Array{});
    odd.set("elapsed", -5);
    // Odd values do not make the whole view fail. Each falls back on its own: a list of the wrong
    // type counts as empty, next_id is raised to 1, the efficiency becomes 1 and a negative
    // elapsed time becomes 0.
    EXPECT_TRUE(apply_state(held_, target_, odd));
    const colony_model& mm = model(-1);
    EXPECT_EQ(mm.buildings.size(), 1U);
    EXPECT_TRUE(mm.people.empty());
    EXPECT_EQ(mm.next_id, 1);
    EXPECT_EQ(mm.labor_efficiency, 1.0);
    EXPECT_TRUE(mm.air.beams.empty());
    EXPECT_EQ(campaign_.sector_state.elapsed, 0.0);
}

}  // namespace
}  // namespace vortana
