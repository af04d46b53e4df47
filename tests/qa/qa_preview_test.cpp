// The local preview pages on the headless main scene, chosen by page parameters as in a web
// build: what each stages, what its parameter changes, its line, and that it stays as staged.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "engine/http.hpp"
#include "online/online_campaign.hpp"
#include "online/online_client.hpp"
#include "online/online_game_screen.hpp"
#include "shell/match_result.hpp"
#include "qa/qa_colony_preview.hpp"
#include "qa/qa_heading_preview.hpp"
#include "qa/qa_online_preview.hpp"
#include "qa/qa_orders_preview.hpp"
#include "qa/qa_runtime.hpp"
#include "shell/main.hpp"
#include "shell/shell_fixture.hpp"
#include "simulation/colony_model.hpp"
#include "support/quiet_log.hpp"

namespace vortana {
namespace {

// Holds one main scene started from a page query, with its printed lines kept in out_ and err_.
// The clock and the HTTP client move forward only through frames(), so the tests count frames
// instead of waiting for real time.
class QaPreviewTest : public test::ShellTest {
  protected:
    // The runtime is not built here: the scene calls the qa_runtime callback while it is made or
    // added to the tree, and that call fills runtime_. The return line depends on it having run by
    // then. The reference stays good until the test replaces tree_.
    qa_runtime& start(const char* query) {
        LaunchOptions options;
        options.tags = {BuildTags::QA};
        options.clock = &clock_;
        // Every service call the pages could make would go here.
        options.http = &http_;
        options.service_host = "https://service.test";
        qa_runtime::Setup setup;
        setup.tags = options.tags;
        setup.params = page_params::from_query(query);
        setup.out = [this](std::string_view line) { out_.emplace_back(line); };
        setup.err = [this](std::string_view line) { err_.emplace_back(line); };
        // setup is captured by copy because the callback is stored in the options and run by the
        // scene, while the local variable ends with this function.
        options.qa_runtime = [this, setup](main& scene) {
            runtime_ = &qa_runtime::install(scene, setup);
        };
        scene_ = tree_->root().add_child(std::make_unique<main>(*localization_, options));
        return *runtime_;
    }
    // Searches the runtime's direct children and returns the first one of the asked type. Null
    // means that the query staged some other page, which is how the colony test shows that no
    // orders page was built beside it.
    template <class Page>
    Page* page() const {
        for (Node* n : runtime_->children())
            if (auto* p = dynamic_cast<Page*>(n)) return p;
        return nullptr;
    }
    // n counts frames, not seconds: frames(60) is 6 s at the default step and frames(70, 1.0) is
    // 70 s. The clock moves first, so the replies and the scene's step of a frame already see its
    // new time.
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) {
            clock_.advance_seconds(dt);
            http_.poll();
            tree_->step(dt);
        }
    }
    void TearDown() override {
        // No page sends a request to the service host.
        EXPECT_TRUE(http_.sent.empty());
        test::ShellTest::TearDown();
    }

    test::QuietLog quiet_;
    ManualClock clock_{0, 1'800'000'000.0};
    OverrideHttpClient http_;
    // The tree owns the scene. Both pointers dangle once a test replaces tree_ and become usable
    // again when start() has run.
    main* scene_ = nullptr;
    qa_runtime* runtime_ = nullptr;
    std::vector<std::string> out_, err_;
};

TEST_F(QaPreviewTest, TheColonyPageSelectsTheCenterOrTheScoutAndNeverFinishesItsResearch) {
    struct Case {
        const char* query;
        bool ship;
    };
    // An empty value and "center" both select the center. The ship row also carries qa_orders, so
    // it shows that the colony page wins when both parameters are given.
    for (const Case& c : {Case{"qa_colony=", false}, Case{"qa_colony=ship&qa_orders=1", true},
                          Case{"qa_colony=center", false}}) {
        SCOPED_TRACE(c.query);
        // A new tree drops the former case's scene, and clearing out_ lets the comparison of the
        // whole list below see this case's lines alone. The HTTP client is shared, so the check in
        // TearDown covers all the cases.
        tree_ = std::make_unique<SceneTree>();
        out_.clear();
        qa_runtime& qa = start(c.query);
        ASSERT_EQ(qa.mode(), qa_runtime::Mode::colony_preview);
        EXPECT_FALSE(qa.running());
        EXPECT_EQ(qa.game, nullptr);
        auto* p = page<qa_colony_preview>();
        ASSERT_TRUE(p && p->ui && p->campaign);
        EXPECT_EQ(page<qa_orders_preview>(), nullptr);
        EXPECT_TRUE(scene_->testing_session);
        EXPECT_FALSE(scene_->frame_work);
        EXPECT_FALSE(scene_->menu_shown());
        EXPECT_TRUE(p->ui->compact_layout);
        EXPECT_EQ(out_, std::vector<std::string>{"COLONY WEB QA READY: no external connections"});

        const colony_model& m = p->campaign->colony();
        // Looks the center up by its id and not by its place in the list. If the id is missing,
        // the empty Dict makes the kind and level checks fail with readable values instead of
        // stopping the test.
        const Dict center = [&] {
            for (const Value& v : m.buildings)
                if (get_int(v.as_dict(), "id", -1) == p->center_id) return v.as_dict();
            return Dict();
        }();
        EXPECT_EQ(get_string(center, "kind", ""), "tech_center");
        EXPECT_EQ(get_int(center, "level", 0), 7);
        int elites = 0;
        for (const Value& v : m.people)
            elites += get_string(v.as_dict(), "role", "") == "elite" ? 1 : 0;
        EXPECT_GE(elites, 7);
        EXPECT_TRUE(m.natives.villages.empty());
        EXPECT_EQ(p->campaign->resource("uranium"), 3000.0);

        const colony_map& map = *p->ui->map_view;
        // The map holds a single selected ship and a list of selected ships. Both are checked,
        // since they are separate fields and have to agree.
        if (c.ship) {
            EXPECT_EQ(map.selected_ship_id, 1);
            EXPECT_EQ(map.selected_ship_ids, std::vector<std::int64_t>{1});
        } else {
            EXPECT_EQ(map.selected_building, p->center_id);
        }
        EXPECT_TRUE(p->ui->context_drawer->is_visible());

        // 65 s of research left; seventy seconds of frames leave it running at its floor.
        frames(70, 1.0);
        // Seventy steps of 1 s are more than the 65 s left, so a countdown that was not held would
        // have run out. The entry must still be queued, and its remaining time must be exactly the
        // floor.
        ASSERT_EQ(p->campaign->research_queue.size(), 1U);
        EXPECT_DOUBLE_EQ(get_float(p->campaign->research_queue[0].as_dict(), "remaining", 0.0),
                         qa_colony_preview::MIN_REMAINING);
    }
}

TEST_F(QaPreviewTest, TheOrdersPageStagesTwoCargoShipsAndOpensThePlannerUnlessCargo) {
    for (const char* value : {"1", "cargo"}) {
        SCOPED_TRACE(value);
        tree_ = std::make_unique<SceneTree>();
        out_.clear();
        start((std::string("qa_orders=") + value).c_str());
        auto* p = page<qa_orders_preview>();
        ASSERT_TRUE(p && p->ui && p->campaign && p->client);
        // Inside the online client's game screen, which never steps.
        ASSERT_TRUE(p->client->screen);
        // The cast is unchecked and relies on the client's screen being an online_game_screen.
        // Comparing the pointers shows that the page's ui is the one inside that screen and not a
        // second colony screen.
        EXPECT_EQ(p->ui, static_cast<online_game_screen&>(*p->client->screen).ui());
        EXPECT_EQ(p->client->room, "YEREL-QA");
        EXPECT_FALSE(p->client->is_processing());
        EXPECT_EQ(p->campaign->home_planet, qa_orders_preview::PLANET);
        const WorldRecord& kora = p->campaign->worlds->records.at(qa_orders_preview::PLANET);
        const Dict loaded = find_ship(kora.ships, 20);
        const Dict empty = find_ship(kora.ships, 21);
        EXPECT_EQ(get_float(get_dict(loaded, "hold"), "fuel", 0.0), 160.0);
        // The defaults are picked so that a missing field fails: the loaded ship's pilot falls
        // back to the refused -1, and the empty ship's pilot falls back to 0 where -1 is wanted.
        EXPECT_NE(get_int(loaded, "pilot", -1), -1);
        EXPECT_EQ(get_int(empty, "pilot", 0), -1);
        EXPECT_EQ(get_float(empty, "fuel", 0.0), 16.0);
        EXPECT_EQ(p->campaign->active_ship_id, 20);
        const colony_map& map = *p->ui->map_view;
        EXPECT_EQ(map.selected_ship_id, 20);
        EXPECT_EQ(map.selected_ship_ids, (std::vector<std::int64_t>{20, 21}));
        const bool open = std::string(value) != "cargo";
        // A planner that was not built and one that is hidden count the same here, so the cargo
        // page passes with either. For the other value it has to exist and be visible.
        EXPECT_EQ(p->ui->planner && p->ui->planner->is_visible(), open);
        if (open) {
            EXPECT_EQ(p->ui->planner_selected, -1);
        }
        ASSERT_EQ(out_.size(), 1U);
        EXPECT_EQ(out_[0], qa_orders_preview::READY_LINE);
        EXPECT_FALSE(scene_->frame_work);
    }
}

// This page uses the scene's own campaign and colony screen, so the checks read them from scene_
// and need the page object only to exist.
TEST_F(QaPreviewTest, TheHeadingPageHoversEightWarshipsInEveryHeading) {
    qa_runtime& qa = start("qa_heading=1");
    ASSERT_EQ(qa.mode(), qa_runtime::Mode::heading_preview);
    EXPECT_FALSE(qa.running());
    ASSERT_TRUE(page<qa_heading_preview>());
    campaign& c = *scene_->campaign;
    const colony_model& m = c.colony();
    EXPECT_TRUE(m.attackers.empty());
    ASSERT_EQ(m.air.missions.size(), 8U);
    // The ships stand in two rows of four, each turned 45 degrees further than the one before. For
    // i = 5 that gives ship 105 at x = 9 + 4 * 1 = 13 and y = 13 + 5 * 1 = 18 with heading 5 * pi
    // / 4. The row i / 4 is an integer division and has to happen before the cast to double.
    for (std::size_t i = 0; i < 8; ++i) {
        const Dict mission = m.air.missions[i].as_dict();
        EXPECT_EQ(get_int(mission, "ship", 0), 100 + static_cast<std::int64_t>(i));
        EXPECT_EQ(get_float(mission, "x", 0.0), 9.0 + 4.0 * static_cast<double>(i % 4));
        EXPECT_EQ(get_float(mission, "y", 0.0), 13.0 + 5.0 * static_cast<double>(i / 4));
        EXPECT_DOUBLE_EQ(get_float(mission, "heading", -1.0),
                         static_cast<double>(i) * std::numbers::pi / 4.0);
    }
    const colony_ui& ui = *scene_->hangar.usable();
    EXPECT_EQ(ui.map_view->selected_ship_ids.size(), 8U);
    EXPECT_EQ(ui.map_view->selected_ship_id, 100);
    EXPECT_EQ(ui.map_view->zoom, 2.0);
    EXPECT_FALSE(ui.map_view->show_help);
    EXPECT_EQ(c.sector_state.bot_count, 3);
    // score_summary is a callback that may be unset, so it is checked before the call on the next
    // line.
    ASSERT_TRUE(ui.score_summary);
    EXPECT_EQ(ui.score_summary(c).building_achievements, 43);
    EXPECT_TRUE(out_.empty());
    // The staged run does not start: no report however long the page shows.
    frames(60);
    EXPECT_TRUE(out_.empty());
}

TEST_F(QaPreviewTest, TheOnlinePageStagesALocalMatchAndItsChosenEndScreen) {
    struct Case {
        const char* query;
        const char* loading;  // the loading overlay's text, "" hidden
        int summaries;        // match result screens shown
        bool victory;
    };
    // The rows differ only in qa_screen. The loading row expects the overlay and no result screen,
    // victory and defeat expect one result screen each, and summary expects neither, the same as
    // the row without qa_screen.
    for (const Case& c : {Case{"qa_online=1", "", 0, false},
                          Case{"qa_online=1&qa_screen=loading", "Oyun hazırlanıyor…", 0, false},
                          Case{"qa_online=1&qa_screen=victory", "", 1, true},
                          Case{"qa_online=1&qa_screen=defeat", "", 1, false},
                          Case{"qa_online=1&qa_screen=summary", "", 0, false}}) {
        SCOPED_TRACE(c.query);
        tree_ = std::make_unique<SceneTree>();
        out_.clear();
        qa_runtime& qa = start(c.query);
        ASSERT_EQ(qa.mode(), qa_runtime::Mode::online_preview);
        auto* p = page<qa_online_preview>();
        ASSERT_TRUE(p && p->client);
        EXPECT_EQ(p->transport, nullptr);
        online_client& client = *p->client;
        EXPECT_EQ(client.room, "YEREL-QA");
        ASSERT_TRUE(client.screen) << "the local match's state builds the game screen";
        EXPECT_FALSE(scene_->frame_work);
        EXPECT_FALSE(scene_->menu_shown());
        EXPECT_FALSE(scene_->hangar.usable()->is_visible());
        // Team 0's home on Mars with the two plants and 500 of everything.
        const colony_model& m = client.campaign.colony();
        int plants = 0;
        for (const Value& v : m.buildings) {
            const std::string kind = get_string(v.as_dict(), "kind", "");
            // The conditional binds looser than ||, so this adds 1 when the kind is either of the
            // two plants.
            plants += kind == "water_plant" || kind == "oxygen_plant" ? 1 : 0;
        }
        EXPECT_EQ(plants, 2);
        EXPECT_EQ(client.campaign.resource("iron"), 500.0);
        EXPECT_TRUE(out_.empty()) << "the line waits two frames";

        // The frames are stepped one at a time to fix the moment of the line: nothing after the
        // first, one line after the second. The map height between the two compared ends of the
        // line is left open.
        frames(1);
        EXPECT_TRUE(out_.empty());
        frames(1);
        ASSERT_EQ(out_.size(), 1U);
        EXPECT_TRUE(out_[0].starts_with("LOCAL ONLINE UI: map height=")) << out_[0];
        EXPECT_TRUE(out_[0].ends_with(" viewport=(1280, 720) no external requests")) << out_[0];
        // An id of 0 or more is required first, so that the selection compared below is a worker
        // who was found and not a placeholder.
        ASSERT_GE(p->worker_id, 0);
        auto& game = static_cast<online_game_screen&>(*client.screen);
        EXPECT_EQ(game.ui()->map_view->selected_people, std::vector<std::int64_t>{p->worker_id});
        EXPECT_EQ(client.loading_text(), c.loading);
        // Result screens are counted among the client's direct children. won keeps its starting
        // false when there is none, which is why it is compared only after one has been counted.
        int summaries = 0;
        bool won = false;
        for (Node* n : client.children()) {
            if (auto* r = dynamic_cast<match_result*>(n)) {
                ++summaries;
                won = r->won;
            }
        }
        EXPECT_EQ(summaries, c.summaries);
        if (summaries > 0) {
            EXPECT_EQ(won, c.victory);
        }
        // The page stays as staged, with no connection and no service call.
        frames(30);
        EXPECT_EQ(out_.size(), 1U);
        EXPECT_FALSE(client.peer);
    }
}

}  // namespace
}  // namespace vortana
