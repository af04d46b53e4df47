// The QA runtime on the headless main scene: the mode choice, the staged run with its checks,
// report and lines, the Android touch and update-bridge checks through the fake bridge, and the
// placement review.
#include "qa/qa_runtime.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/project_settings.hpp"
#include "services/app_updater.hpp"
#include "shell/main.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/tutorial.hpp"
#include "simulation/colony_model.hpp"
#include "support/fake_android_bridge.hpp"
#include "support/quiet_log.hpp"

namespace vortana {
namespace {

using Mode = qa_runtime::Mode;

// Rows with two parameters fix the order of choice: tutorial before colony, colony before orders,
// heading before labor, labor before surface, surface before online. The values count too:
// qa_tutorial and qa_colony work when empty, while "yes" for qa_heading and "true" for qa_online
// fall through to the staged run. On the mobile build qa_heading still wins, but qa_labor gives
// way to the placement review.
TEST(QaRuntimeMode, FirstMatchWins) {
    struct Case {
        BuildTags tags;
        const char* query;  // null: no page
        Mode mode;
    };
    const BuildTags qa{BuildTags::QA};
    const BuildTags mobile{BuildTags::ANDROID, BuildTags::MOBILE_QA};
    const std::vector<Case> cases = {
        {qa, nullptr, Mode::staged_run},
        {qa, "qa_tutorial=&qa_colony=ship", Mode::tutorial},
        {qa, "qa_orders=1&qa_colony=", Mode::colony_preview},
        {qa, "qa_orders=cargo", Mode::orders_preview},
        {qa, "qa_heading=1&qa_labor=1", Mode::heading_preview},
        {qa, "qa_heading=yes", Mode::staged_run},
        {mobile, "qa_labor=1", Mode::placement_review},
        {mobile, "qa_heading=1", Mode::heading_preview},
        {qa, "qa_labor=1&qa_surface=1", Mode::labor},
        {qa, "qa_surface=1&qa_online=1", Mode::surface_preview},
        {qa, "qa_online=1", Mode::online_preview},
        {qa, "qa_online=true&qa_screen=victory", Mode::staged_run},
    };
    for (const Case& c : cases) {
        const page_params params = c.query ? page_params::from_query(c.query) : page_params();
        EXPECT_EQ(qa_runtime::choose(c.tags, params), c.mode) << (c.query ? c.query : "(none)");
    }
}

// Takes the place of the window and keeps what the runtime asks of it. quit() only notes the code,
// so a test can prove that the program was not ended, and screenshot() leaves a small file at the
// path as a real one would.
class RecordingHost : public ClientHost {
  public:
    void set_title(const std::string&) override {}
    void toggle_fullscreen() override {}
    void quit(int code) override { exits.push_back(code); }
    bool screenshot(const std::string& path, std::string*) override {
        std::ofstream(path) << "png";
        shots.push_back(path);
        return true;
    }
    void after_draw(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    // The frame's drawing ends.
    void drawn() {
        // The list is moved out before it is run. A job that queues another one then adds it to
        // the emptied list, where it waits for the next frame, and the loop does not walk a vector
        // that is growing.
        auto now = std::move(jobs);
        jobs.clear();
        for (auto& job : now)
            job();
    }
    std::vector<std::string> shots;
    std::vector<std::function<void()>> jobs;
    std::vector<int> exits;
};

class QaRuntimeTest : public test::ShellTest {
  protected:
    // The QA build's scene with the runtime made as start-up's last step, then put in the tree.
    qa_runtime& start(BuildTags tags, const char* query = nullptr,
                      std::function<void(main&)> before_runtime = nullptr) {
        LaunchOptions options;
        options.args = {};
        options.tags = tags;
        options.clock = &clock_;
        options.host = &host_;
        options.android = android_;
        options.downloader = downloader_for_updater_;
        qa_runtime::Setup setup;
        setup.tags = tags;
        if (query) setup.params = page_params::from_query(query);
        setup.host = &host_;
        setup.out = [this](std::string_view line) { out_.emplace_back(line); };
        setup.err = [this](std::string_view line) { err_.emplace_back(line); };
        // before_runtime runs inside the callback, when the scene can already be searched but the
        // runtime does not exist yet. That is the moment to place files that the runtime's checks
        // will read.
        options.qa_runtime = [this, setup, before_runtime](main& scene) {
            if (before_runtime) before_runtime(scene);
            runtime_ = &qa_runtime::install(scene, setup);
        };
        scene_ = tree_->root().add_child(std::make_unique<main>(*localization_, options));
        return *runtime_;
    }
    // Takes seconds, not a number of frames. Adding 0.05 again and again leaves a rounding error,
    // and the 1e-9 keeps a sum that lands just below the end from giving one step too many:
    // frames(0.1) is two steps. drawn() comes after the step, so work put off until after drawing
    // runs within the same frame.
    void frames(double seconds, double dt = 0.05) {
        for (double t = 0.0; t < seconds - 1e-9; t += dt) {
            clock_.advance_seconds(dt);
            tree_->step(dt);
            host_.drawn();
        }
    }
    // Compared with the runtime's own failure counter, this shows that each counted failure was
    // also printed on the error output.
    int fail_lines() const {
        int n = 0;
        for (const std::string& line : err_)
            n += line.starts_with(qa_runtime::FAIL_LINE) ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines_starting(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : out_)
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }
    // The whole line has to match, prefix and label. A label that the runtime does not use also
    // gives false, so the labels in the tests must stay the same as the ones it prints.
    bool failed(std::string_view label) const {
        for (const std::string& line : err_)
            if (line == std::string(qa_runtime::FAIL_LINE) + std::string(label)) return true;
        return false;
    }

    test::QuietLog quiet_;
    ManualClock clock_{0, 1'800'000'000.0};
    RecordingHost host_;
    // Android builds: the platform the scene's updater works through.
    AndroidBridge* android_ = nullptr;
    FileDownloader* downloader_for_updater_ = nullptr;
    main* scene_ = nullptr;
    qa_runtime* runtime_ = nullptr;
    std::vector<std::string> out_, err_;
};

TEST_F(QaRuntimeTest, TheStagedRunBuildsTheColonyChecksAndReports) {
    qa_runtime& qa = start({BuildTags::QA});
    ASSERT_EQ(qa.mode(), Mode::staged_run);
    EXPECT_TRUE(scene_->testing_session);
    EXPECT_FALSE(scene_->frame_work);
    EXPECT_FALSE(scene_->menu_shown());
    ASSERT_EQ(qa.game, scene_);

    // The QA colony as the scene's campaign, shown on its colony screen.
    const campaign& c = *scene_->campaign;
    EXPECT_EQ(c.save_path, join_path(user_data_dir(), "qa-runtime-colony.json"));
    EXPECT_EQ(c.resource("gold"), 500.0);
    const colony_model& m = *c.colony_model_ptr;
    std::vector<std::string> kinds;
    for (const Value& v : m.buildings)
        kinds.push_back(get_string(v.as_dict(), "kind", ""));
    // Only the last seven buildings are compared, in the order they were added, so whatever the
    // colony held before them does not matter. The iterator arithmetic needs at least seven
    // buildings to be there.
    const std::vector<std::string> tail(kinds.end() - 7, kinds.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"water_plant", "oxygen_plant", "quarry", "iron_mine",
                                              "house", "tech_center", "farm"}));
    ASSERT_EQ(m.attackers.size(), 1U);
    EXPECT_EQ(get_int(m.attackers[0].as_dict(), "uid", 0), 10001);
    const Dict unit = m.get_person(qa.unit_id);
    EXPECT_EQ(get_string(unit, "role", ""), "worker");
    EXPECT_EQ(get_float(unit, "x", 0.0), 7.0);
    ASSERT_TRUE(scene_->hangar.usable());
    EXPECT_TRUE(scene_->hangar.usable()->is_visible());
    EXPECT_EQ(qa.checks, 6);  // the asset checks; headless, the art and sounds are absent

    // The steps bracket the two changes of stage. Stepping begins after 0.75 s and by 0.85 s; the
    // run is still going at 3.75 s and is finished at 3.95 s. A change to the runtime's delays has
    // to be carried over to these numbers.
    frames(0.75);
    EXPECT_EQ(qa.stage, qa_runtime::WAITING);
    frames(0.1);
    EXPECT_EQ(qa.stage, qa_runtime::STEPPING);
    frames(2.9);
    EXPECT_EQ(qa.stage, qa_runtime::STEPPING);
    EXPECT_TRUE(lines_starting(qa_runtime::COMPLETE_LINE).empty());
    frames(0.2);
    EXPECT_EQ(qa.stage, qa_runtime::FINISHED);

    const std::vector<std::string> complete = lines_starting(qa_runtime::COMPLETE_LINE);
    ASSERT_EQ(complete.size(), 1U);
    // The line is a fixed prefix followed by JSON. Cutting the prefix off gives the report, and
    // further down the same text must equal the written report file byte for byte.
    const JsonResult line = parse_json(complete[0].substr(qa_runtime::COMPLETE_LINE.size()));
    ASSERT_TRUE(line.ok());
    const Dict report = line.value.as_dict();
    // Six checks were made by the start and two more during the run, 8 in all. The failures are
    // compared with the printed lines and not with zero, because the asset checks depend on art
    // and sounds that a headless run lacks. The default of -1 makes a missing field fail.
    EXPECT_EQ(get_int(report, "checks", 0), 8);
    EXPECT_EQ(get_int(report, "failures", -1), fail_lines());
    EXPECT_EQ(get_string(report, "platform", ""), "Linux");
    EXPECT_EQ(get_string(report, "version", ""), VORTANA_VERSION);
    EXPECT_TRUE(has(report, "lasers"));
    const std::optional<std::string> file = read_file(qa_runtime::output_path("qa-runtime.json"));
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, complete[0].substr(qa_runtime::COMPLETE_LINE.size()));
    EXPECT_EQ(host_.shots, std::vector<std::string>{qa_runtime::output_path("qa-runtime.png")});
    // The soldiers fire at the one attacker all along: the bolts are counted and bounded.
    EXPECT_FALSE(failed("exported moving laser bursts"));
    EXPECT_FALSE(failed("bounded projectile pool"));

    // Nothing more happens, and the program is never ended.
    frames(2.0);
    EXPECT_EQ(lines_starting(qa_runtime::COMPLETE_LINE).size(), 1U);
    EXPECT_TRUE(host_.exits.empty());
}

// An Android QA build: the scene's own updater reads the installed package through the bridge
// and the harness's candidate beside it; synthetic fingers drive the gesture module.
class AndroidQaTest : public QaRuntimeTest {
  protected:
    // The package can be written only once the scene exists, because its path comes from the
    // scene's updater. So the work is done in the hook that runs just before the runtime is
    // installed. Without a candidate the updater is still found, but no file is written.
    qa_runtime& start_android(bool candidate) {
        android_ = &bridge_;
        downloader_for_updater_ = &downloader_;
        return start({BuildTags::ANDROID, BuildTags::QA}, nullptr, [this, candidate](main& scene) {
            for (Node* n : scene.children())
                if (auto* u = dynamic_cast<app_updater*>(n)) updater_ = u;
            if (!candidate || !updater_) return;
            const std::string apk = updater_->apk_path();
            std::filesystem::create_directories(std::filesystem::path(apk).parent_path());
            std::ofstream(apk) << "candidate package bytes";
            // The fake bridge is keyed by the absolute path, so the entry is stored under that
            // form even if apk_path() is relative. The package carries version code 57, the same
            // as the project setting below.
            bridge_.archives[std::filesystem::absolute(apk).string()] =
                AndroidPackageInfo{"org.vortana.game", 57,
                                   std::vector<std::optional<std::string>>{"cert-A"}};
        });
    }
    // A member and not a local in a test, so the version code is in place before start_android()
    // builds the scene that reads it.
    ScopedProjectSetting version_code_{"application/config/version_code", Value(57)};
    // No download is ever started here.
    class IdleDownloader final : public FileDownloader {
      public:
        std::uint64_t start(DownloadRequest, DownloadCallback) override { return 0; }
        void cancel() override {}
        std::uint64_t received() const override { return 0; }
        bool running() const override { return false; }
        void poll() override {}
    } downloader_;
    test::FakeAndroidBridge bridge_;
    app_updater* updater_ = nullptr;
};

TEST_F(AndroidQaTest, TouchAndUpdaterChecksMakeEighteen) {
    qa_runtime& qa = start_android(true);
    ASSERT_TRUE(scene_->hangar.usable()->map_view->links().touch());
    // 4.2 s are 84 frames, past the 3.95 s by which the plain staged run is known to be finished.
    frames(4.2);
    ASSERT_EQ(qa.stage, qa_runtime::FINISHED);
    // The plain run makes 8 checks, so the Android build adds 10. failures is again held against
    // the printed lines, and the labels below are the ones that must pass even in a headless run.
    EXPECT_EQ(qa.checks, 18);
    EXPECT_EQ(qa.failures, fail_lines());
    for (const char* label :
         {"Android gesture module installed", "Android bridge reads actual installed version code",
          "isolated QA update candidate is available",
          "Android validates candidate package identity and matching signing certificate",
          "Android rejects APK whose embedded version differs from manifest",
          "Android update candidate passes exact size and SHA256 checks",
          "two-finger camera gesture pans or zooms",
          "invalid touch placement keeps construction selection without spending resources"}) {
        EXPECT_FALSE(failed(label)) << label;
    }
    // The touch checks leave no placement behind.
    EXPECT_EQ(scene_->hangar.usable()->map_view->placement(), "");
}

TEST_F(AndroidQaTest, AMissingCandidateEndsTheUpdaterChecksAfterTheSecond) {
    qa_runtime& qa = start_android(false);
    frames(4.2);
    ASSERT_EQ(qa.stage, qa_runtime::FINISHED);
    // The missing package is itself a check, and a failed one. The three after it need the file
    // and are not made, so 18 - 3 = 15, while the touch checks still run.
    EXPECT_EQ(qa.checks, 15);
    EXPECT_TRUE(failed("isolated QA update candidate is available"));
    EXPECT_EQ(qa.failures, fail_lines());
}

TEST_F(QaRuntimeTest, TheMobileQaBuildShowsThePlacementReviewAndWritesNoReport) {
    qa_runtime& qa = start({BuildTags::ANDROID, BuildTags::MOBILE_QA});
    ASSERT_EQ(qa.mode(), Mode::placement_review);
    EXPECT_FALSE(qa.running());
    // One frame of 0.05 s is too early for the ready line, and the second frame prints it.
    frames(0.05);
    EXPECT_TRUE(lines_starting(qa_runtime::PLACEMENT_READY_LINE).empty());
    frames(0.05);
    EXPECT_EQ(lines_starting(qa_runtime::PLACEMENT_READY_LINE).size(), 1U);
    colony_map& map = *scene_->hangar.usable()->map_view;
    EXPECT_EQ(map.placement(), "oxygen_plant");
    EXPECT_EQ(map.selected_person, qa.unit_id);
    EXPECT_TRUE(scene_->campaign->colony().attackers.empty());
    // With the frames before, this is 5.1 s, longer than a staged run needs to finish, so a report
    // or a screenshot would have appeared by now.
    frames(5.0);
    EXPECT_TRUE(lines_starting(qa_runtime::COMPLETE_LINE).empty());
    EXPECT_TRUE(host_.shots.empty());
}

TEST_F(QaRuntimeTest, TheLaborPageEmptiesTheLifeSupportAtOnce) {
    qa_runtime& qa = start({BuildTags::QA}, "qa_labor=1");
    ASSERT_EQ(qa.mode(), Mode::labor);
    EXPECT_FALSE(qa.running());
    // No frame has been stepped, so the stocks are emptied and the labor efficiency is lowered
    // while the scene starts. Iron still at 500 shows that the other stocks were not wiped along
    // with them.
    for (const char* r : {"food", "water", "oxygen"})
        EXPECT_EQ(scene_->campaign->resource(r), 0.0) << r;
    EXPECT_EQ(scene_->campaign->resource("iron"), 500.0);
    EXPECT_LT(scene_->campaign->colony().labor_efficiency, 1.0);
}

TEST_F(QaRuntimeTest, TheTutorialPageShowsTheAskedPageOverTheHiddenScreens) {
    struct Case {
        const char* query;
        int page;
    };
    // A fraction is cut and not rounded, so 2.7 gives page 2, and text that is no number gives
    // page 0. The second row also shows that qa_colony is ignored beside qa_tutorial.
    for (const Case& c : {Case{"qa_tutorial=", 0}, Case{"qa_tutorial=2.7&qa_colony=ship", 2},
                          Case{"qa_tutorial=page", 0}}) {
        SCOPED_TRACE(c.query);
        tree_ = std::make_unique<SceneTree>();
        qa_runtime& qa = start({BuildTags::QA}, c.query);
        ASSERT_EQ(qa.mode(), Mode::tutorial);
        EXPECT_FALSE(qa.running());
        EXPECT_EQ(qa.game, nullptr);
        EXPECT_FALSE(scene_->menu_shown());
        EXPECT_FALSE(scene_->hangar.usable() && scene_->hangar.usable()->is_visible());
        tutorial* panel = nullptr;
        // The panel sits two levels down, inside a layer found by its name. The first tutorial met
        // is kept, and null after the loop means that either the layer or the panel is missing.
        for (Node* layer : scene_->children()) {
            if (layer->name() != "QaTutorialLayer") continue;
            for (Node* n : layer->children())
                panel = panel ? panel : dynamic_cast<tutorial*>(n);
        }
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->page, c.page);
    }
}

}  // namespace
}  // namespace vortana
