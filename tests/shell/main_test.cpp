/*
 * Runs the game's main scene inside a scene tree, with a manual clock, a recording host and a
 * temporary folder, and checks what each session start, key press, button and frame does to it.
 * The fixture builds the scene from launch options; a test then calls its methods, emits its
 * events or steps frames, and reads back public fields, child nodes and files on disk. Flight,
 * combat, launch and remote steps are replaced by recorders, so their order and time steps can be
 * compared. Removed nodes can stay alive until a frame has been stepped, which is why several
 * tests step one before checking that something is gone.
 */
#include "shell/main.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/planet_planner.hpp"
#include "online/online_client.hpp"
#include "services/app_updater.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "engine/audio.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "shell/game_alarms.hpp"
#include "shell/localization.hpp"
#include "shell/match_result.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/tutorial.hpp"
#include "support/fake_android_bridge.hpp"
#include "support/quiet_log.hpp"

namespace vortana {
namespace {

// Records what the scene asks of its window and process instead of doing it, so a quit or a full
// screen switch becomes a value a test can compare after the call returns.
class FakeHost : public ClientHost {
  public:
    void set_title(const std::string& title) override { titles.push_back(title); }
    void toggle_fullscreen() override { ++fullscreen_toggles; }
    void quit(int code) override { exits.push_back(code); }
    // The path is recorded even when the shot is refused. The error text is written only on
    // refusal, so a caller must then pass a real string to receive it.
    bool screenshot(const std::string& path, std::string* error) override {
        shots.push_back(path);
        if (refuse_shots) *error = "no frame";
        return !refuse_shots;
    }
    std::vector<std::string> titles;
    std::vector<std::string> shots;
    bool refuse_shots = false;
    int fullscreen_toggles = 0;
    std::vector<int> exits;
};

// The scene with its later units' places watched.
class WatchedMain : public main {
  public:
    using main::main;
    std::vector<double> flights, fights;
    // The hull that a pretended arena reports. A negative value means there is nothing to report,
    // and the campaign's own mission_hull is then left alone.
    double arena_hull = -1.0;
    std::vector<std::int64_t> launches, remotes;

  protected:
    void _advance_flight(double dt) override { flights.push_back(dt); }
    void _process_combat(double dt) override { fights.push_back(dt); }
    void _take_arena_state() override {
        if (arena_hull >= 0.0) campaign->mission_hull = arena_hull;
    }
    void _launch_order(std::int64_t index, const std::string& mode, const Dict& cargo,
                       bool allow_short_fuel) override {
        (void)mode, (void)cargo;
        // The sign carries the fuel flag, so one list holds both facts: order 2 with the flag off
        // is stored as 2, order 3 with it on as -3. Index 0 would look the same either way, so
        // tests use positive indexes.
        launches.push_back(allow_short_fuel ? -index : index);
    }
    void _resume_remote(std::int64_t index) override { remotes.push_back(index); }
};

// The first button under `root`, depth-first, with this caption.
Button* find_button(Node& root, std::string_view caption) {
    // A child is tested before its own descendants, and root itself is never tested. The caption
    // must match exactly, so the text to look for depends on the language in use. Null means that
    // no button matched.
    for (Node* n : root.children()) {
        if (auto* b = dynamic_cast<Button*>(n); b && b->caption() == caption) return b;
        if (Button* inner = find_button(*n, caption)) return inner;
    }
    return nullptr;
}

class MainTest : public test::ShellTest {
  protected:
    // The default arguments make a testing session, which may save without an account; passing an
    // empty list gives an ordinary session. The tree owns the scene, so the returned reference and
    // scene_ end when tree_ is replaced. The options point at the fixture's own clock and host,
    // which lets a test steer or read them after the start.
    WatchedMain& start(std::vector<std::string> args = {"--script", "scripts/test_shell.json"},
                       BuildTags tags = {}, AudioBackend* audio = nullptr) {
        LaunchOptions options;
        options.audio = audio;
        options.args = std::move(args);
        options.tags = std::move(tags);
        options.clock = &clock_;
        options.host = &host_;
        options.android = android_;
        scene_ = tree_->root().add_child(std::make_unique<WatchedMain>(*localization_, options));
        return *scene_;
    }
    // The scene on its colony screen, entered as a testing session's script does.
    WatchedMain& start_on_game_screen() {
        WatchedMain& scene = start();
        scene._enter_game();
        screen_ = scene.hangar.usable();
        return scene;
    }
    // The clock has to move before the tick, because the timer measures the frame from that same
    // clock. The other way round, the step would get the time of the call before.
    void frame(double seconds) {
        clock_.advance_seconds(seconds);
        tree_->step(timer_.tick());
    }
    // The save path that belongs to a script named test_shell.json, whatever folder it is in.
    // Sessions started with other arguments save elsewhere, so their tests read
    // campaign->save_path instead.
    std::string save() const { return at("Kayitlar/bootstrap-test_shell.json"); }

    // Must stay declared before timer_, which is built with a reference to it; members are
    // initialised in the order of their declaration.
    ManualClock clock_{0, 1'800'000'000.0};
    FrameTimer timer_{clock_};
    FakeHost host_;
    AndroidBridge* android_ = nullptr;
    WatchedMain* scene_ = nullptr;
    colony_ui* screen_ = nullptr;
};

TEST_F(MainTest, TheCommandLineAndTheBuildDecideTheSession) {
    struct Case {
        std::vector<std::string> args;
        BuildTags tags;
        bool testing;
        std::string save;  // relative to the temporary folder
        std::string title;
        std::string language;  // empty: the service keeps its own
    };
    const std::string title = std::string("VORTANA • ") + VORTANA_VERSION;
    // The version is spelled out here and again in the start-up test, while the plain title takes
    // it from VORTANA_VERSION. A change of that macro does not reach these two texts.
    const std::string check = "VORTANA • 0.20.0 • DENEME";
    // The script's name decides by its last path part, with either kind of slash: it must begin
    // with test_, so demo_test_.json does not count. Only the last extension is dropped, which
    // turns test_win.script.txt into bootstrap-test_win.script.json. A --script with nothing after
    // it is ignored. A QA tag makes a testing session without any script, while --visual-check
    // alone does not, though its save file wins over the one named after a script.
    const std::vector<Case> cases = {
        {{}, {}, false, "user/vortana/giris-bekleniyor.json", title, ""},
        {{"--script", "qa/test_first_frame.json"},
         {},
         true,
         "Kayitlar/bootstrap-test_first_frame.json",
         title,
         ""},
        {{"--script", "C:\\runs\\test_win.script.txt"},
         {},
         true,
         "Kayitlar/bootstrap-test_win.script.json",
         title,
         ""},
        {{"--script", "test_plain"}, {}, true, "Kayitlar/bootstrap-test_plain.json", title, ""},
        {{"--script", "scripts/demo_test_.json"},
         {},
         false,
         "user/vortana/giris-bekleniyor.json",
         title,
         ""},
        {{"test_x.json", "--script"}, {}, false, "user/vortana/giris-bekleniyor.json", title, ""},
        {{}, {BuildTags::QA}, true, "Kayitlar/komutan-v05.json", title, ""},
        {{"--script", "test_qa.json"},
         {BuildTags::MOBILE_QA},
         true,
         "Kayitlar/bootstrap-test_qa.json",
         title,
         ""},
        {{"--visual-check"},
         {},
         false,
         "Kayitlar/gorsel-deneme-v05.json",
         check,
         "Kayitlar/gorsel-deneme-dil.cfg"},
        {{"--script", "test_a.json", "--visual-check"},
         {},
         true,
         "Kayitlar/gorsel-deneme-v05.json",
         check,
         "Kayitlar/gorsel-deneme-dil.cfg"},
    };
    for (const Case& c : cases) {
        const SessionPlan plan = SessionPlan::decide(c.args, c.tags);
        const std::string what = c.args.empty() ? "no arguments" : c.args.front();
        EXPECT_EQ(plan.testing_session, c.testing) << what;
        EXPECT_EQ(plan.save_path, at(c.save)) << what;
        EXPECT_EQ(plan.title, c.title) << what;
        // The empty case is compared with an empty string rather than at(""), since a plan that
        // leaves the language service alone carries no path at all.
        EXPECT_EQ(plan.language_settings_path, c.language.empty() ? "" : at(c.language)) << what;
    }
}

TEST_F(MainTest, AndroidBuildsMakeTheUpdaterAndMonitorOutsideTestingSessions) {
    struct Case {
        std::vector<std::string> args;
        BuildTags tags;
        bool bridge;
        bool made;
        bool monitoring;
    };
    const std::vector<std::string> script = {"--script", "scripts/test_shell.json"};
    // The updater needs both the Android tag and a bridge; a testing session still gets one, but
    // it does not check by itself. That is why the second and third rows differ from the first
    // only in the last column.
    const std::vector<Case> cases = {
        {{}, {BuildTags::ANDROID}, true, true, true},
        {script, {BuildTags::ANDROID}, true, true, false},  // a testing session
        {{}, {BuildTags::ANDROID, BuildTags::MOBILE_QA}, true, true, false},
        {{}, {BuildTags::ANDROID}, false, false, false},  // no platform to update through
        {{}, {}, true, false, false},                     // not an Android build
    };
    test::FakeAndroidBridge bridge;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.tags.has(BuildTags::MOBILE_QA)) + " " +
                     testing::PrintToString(c.args.size()) + " " + testing::PrintToString(c.bridge));
        // Dropping the old tree first ends the previous row's scene with its children, so the
        // search below cannot meet an updater made for an earlier row.
        tree_ = std::make_unique<SceneTree>();
        android_ = c.bridge ? &bridge : nullptr;
        WatchedMain& scene = start(c.args, c.tags);
        // The updater is looked for among the scene's direct children as well as through the
        // scene's own member, so both the node in the tree and the reference to it are checked.
        // The menu's update button has to appear under the same condition.
        app_updater* updater = nullptr;
        for (Node* n : scene.children())
            if (auto* u = dynamic_cast<app_updater*>(n)) updater = u;
        EXPECT_EQ(updater != nullptr, c.made);
        EXPECT_EQ(scene.app_updater != nullptr, c.made);
        EXPECT_EQ(scene.main_menu->content()->find_child("CheckUpdates", true) != nullptr, c.made);
        if (updater) {
            EXPECT_EQ(updater->automatic_monitoring(), c.monitoring);
            EXPECT_EQ(updater->installed_version_code(), 57);
        }
    }
}

TEST_F(MainTest, StartUpEndsOnTheMenuWithTheSessionApplied) {
    // Both switches are given on purpose: the script makes the session a testing one, and the
    // visual check still chooses the save file, the language file and the title.
    WatchedMain& scene = start({"--script", "test_shell.json", "--visual-check"});
    EXPECT_TRUE(scene.testing_session);
    EXPECT_EQ(scene.campaign->save_path, at("Kayitlar/gorsel-deneme-v05.json"));
    EXPECT_EQ(localization_->settings_path, at("Kayitlar/gorsel-deneme-dil.cfg"));
    EXPECT_EQ(host_.titles, std::vector<std::string>{"VORTANA • 0.20.0 • DENEME"});
    ASSERT_NE(scene.main_menu, nullptr);
    EXPECT_TRUE(scene.menu_shown());
    EXPECT_EQ(scene.main_menu->canvas_layer()->depth(), main::PANEL_LAYER);
    EXPECT_TRUE(scene.main_menu->error_text.empty());
    // A testing session has no portal, so the menu shows its signed-in controls.
    EXPECT_NE(scene.main_menu->content()->find_child("RankedBots"), nullptr);

    // Changing the language writes the settings file at once. The write must land in the visual
    // check's own file and leave the ordinary dil.cfg untouched, which holds only if the path was
    // redirected during start-up.
    localization_->set_language("en");
    EXPECT_TRUE(file_exists(at("Kayitlar/gorsel-deneme-dil.cfg")));
    EXPECT_FALSE(file_exists(at("Kayitlar/dil.cfg")));
}

TEST_F(MainTest, OnlineButtonsOpenTheOnlinePanelAndItsLeaveBringsTheMenuBack) {
    WatchedMain& scene = start();
    for (const char* name : {"HumanMixedGame", "RankedBots"}) {
        SCOPED_TRACE(name);
        auto* b = scene.main_menu->content()->find_child_as<Button>(name, true);
        ASSERT_NE(b, nullptr);
        b->press();
        // The handle gives a general node, so the cast also proves that the real online panel was
        // opened and not some placeholder.
        auto* panel = dynamic_cast<online_client*>(scene.online_panel.usable());
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(scene.main_menu->is_visible());
        // The ranked button opens on a new bot match, the online button on the room menu.
        const bool ranked = std::string_view(name) == "RankedBots";
        EXPECT_EQ(panel->bot_start_count > 0, ranked);
        EXPECT_EQ(panel->menu_shown(), !ranked);
        // A second press while it is open opens nothing more.
        scene.main_menu->online_requested.emit();
        // The signal is emitted directly because the menu is hidden by now. Getting the same
        // pointer back shows that the open panel was kept instead of being replaced by a second
        // one.
        EXPECT_EQ(scene.online_panel.usable(), panel);
        panel->leave();
        frame(0.1);
        EXPECT_FALSE(scene.online_panel.usable());
        EXPECT_TRUE(scene.menu_shown());
    }
}

TEST_F(MainTest, ButtonsOfWhatIsNotBuiltYetSaySo) {
    WatchedMain& scene = start();
    // The bot count chosen is offered again by the next menu.
    auto* count = scene.main_menu->content()->find_child_as<OptionButton>("BotCount", true);
    ASSERT_NE(count, nullptr);
    // Option 1 is the second entry and stands for two bots. The menu built on the next line is a
    // separate object, so the choice has to be kept outside the menu that made it.
    count->choose(1);
    EXPECT_EQ(main_menu(*localization_, {}).selected_bots, 2);

    // The colony screen's flight map button opens its flight planner.
    scene._enter_game();
    colony_ui& ui = *scene.hangar.usable();
    ui.open_planner();
    ASSERT_NE(ui.flight_planner, nullptr);
    EXPECT_TRUE(ui.flight_planner->is_shown_in_tree());
}

TEST_F(MainTest, ALostSaveStartsWithTheDefeatLine) {
    {
        campaign lost;
        lost.save_path = save();
        // Defeat is recomputed from the colonies at load, never read from the save: the save
        // must hold no colony centre of the player.
        Array& buildings = lost.colony().buildings;
        // Walking from the end keeps the indexes still to come valid after an erase. With three
        // buildings it visits 2, 1 and 0; with none, the test fails before the decrement matters
        // and the body never runs.
        for (std::size_t i = buildings.size(); i-- > 0;) {
            if (get_string_view(buildings[i].as_dict(), "kind", "") == "habitat")
                buildings.erase(i);
        }
        ASSERT_TRUE(lost.save_progress());
    }
    WatchedMain& scene = start();
    ASSERT_TRUE(scene.campaign->game_over);
    EXPECT_EQ(scene.main_menu->error_text,
              "Son Koloni Merkeziniz kaybedilmiş. Bu kayıt yenilgiyle sona erdi; yeni oyun "
              "başlatın.");
    // The defeat line is expected as the last child of the menu's content, so a control added
    // after it would break this check.
    const Node* last = scene.main_menu->content()->children().back();
    ASSERT_NE(dynamic_cast<const Label*>(last), nullptr);
    EXPECT_EQ(dynamic_cast<const Label*>(last)->text(), scene.main_menu->error_text);
}

TEST_F(MainTest, LongFramesAreCappedButTheAutosaveCountsRealTime) {
    WatchedMain& scene = start_on_game_screen();
    // One second of real time moves the sector by at most 0.2, so after five frames elapsed is 1.0
    // while save_clock is 5.0. The save is due only once the clock is above five, hence no file
    // yet; the sixth frame brings it to 6, writes the save and resets the clock to zero.
    for (int n = 1; n <= 5; ++n) {
        frame(1.0);
        EXPECT_NEAR(scene.campaign->sector_state.elapsed, 0.2 * n, 1e-9);
        EXPECT_DOUBLE_EQ(scene.save_clock, n);
    }
    EXPECT_FALSE(file_exists(save()));
    frame(1.0);  // the sixth frame of one second passes five
    EXPECT_TRUE(file_exists(save()));
    EXPECT_DOUBLE_EQ(scene.save_clock, 0.0);

    scene.playing = true;
    frame(1.0);
    frame(0.01);
    // Combat has a tighter limit than the sector: a frame of 1.0 arrives as 0.05, while 0.01 is
    // below the limit and passes unchanged.
    EXPECT_EQ(scene.fights, (std::vector<double>{0.05, 0.01}));
    scene.travel_phase = "outbound";  // a voyage comes before the fight and ends the frame
    frame(1.0);
    // The voyage step gets the wider limit of 0.2. The fight list staying at two entries, with
    // playing still true, shows that the voyage ended the frame before combat.
    EXPECT_EQ(scene.flights, std::vector<double>{0.2});
    EXPECT_EQ(scene.fights.size(), 2U);
}

TEST_F(MainTest, NothingAdvancesBehindTheMenuOrWithoutAGameScreen) {
    WatchedMain& scene = start_on_game_screen();
    // Both a fight and a voyage are set up, so the visible menu is the one thing that can hold the
    // frame back. The autosave clock must stand still as well.
    scene.main_menu->set_visible(true);
    scene.playing = true;
    scene.travel_phase = "outbound";
    frame(1.0);
    EXPECT_DOUBLE_EQ(scene.campaign->sector_state.elapsed, 0.0);
    EXPECT_DOUBLE_EQ(scene.save_clock, 0.0);
    EXPECT_TRUE(scene.flights.empty());

    // The colony screen hidden and no other game screen in use: only the voyage place runs.
    scene.main_menu->set_visible(false);
    screen_->set_visible(false);
    scene.playing = false;
    scene.travel_phase.clear();
    frame(1.0);
    EXPECT_DOUBLE_EQ(scene.campaign->sector_state.elapsed, 0.0);

    // An open online panel stops the whole step.
    screen_->set_visible(true);
    // A plain node is enough here: the scene stops because the handle is usable, not because of
    // what kind of panel it holds.
    Node& online = scene.emplace_child<Node>("OnlinePanel");
    scene.online_panel = online.handle();
    frame(1.0);
    EXPECT_DOUBLE_EQ(scene.campaign->sector_state.elapsed, 0.0);
}

TEST_F(MainTest, InputIsRoutedByWhatIsShown) {
    WatchedMain& scene = start_on_game_screen();
    scene.main_menu->set_visible(true);
    // The menu swallows keys the scene would otherwise act on.
    for (KeyCode key : {KeyCode::escape, KeyCode::f11, KeyCode::l}) {
        // push_input tells whether something took the key. That no save appears afterwards shows
        // that Esc was stopped at the menu and did not reach the colony screen's save and leave.
        EXPECT_TRUE(tree_->push_input(key_press(key))) << key_name(key);
    }
    EXPECT_FALSE(file_exists(save()));
    EXPECT_TRUE(scene.menu_shown());

    // Esc on the colony screen saves and shows the menu.
    scene.main_menu->set_visible(false);
    EXPECT_TRUE(tree_->push_input(key_press(KeyCode::escape)));
    EXPECT_TRUE(file_exists(save()));
    EXPECT_FALSE(screen_->is_visible());
    EXPECT_TRUE(scene.menu_shown());

    // F11 switches full screen only while a fight is played.
    scene.main_menu->set_visible(false);
    // Three events are sent and one toggle is expected: the first comes while no fight is played,
    // the second switches, and the third is a key repeat, which must not switch back while the key
    // is held.
    tree_->push_input(key_press(KeyCode::f11));
    scene.playing = true;
    tree_->push_input(key_press(KeyCode::f11));
    tree_->push_input(KeyEvent{.key = KeyCode::f11, .pressed = true, .echo = true});
    EXPECT_EQ(host_.fullscreen_toggles, 1);

    // With the online panel open no key reaches the scene.
    Node& online = scene.emplace_child<Node>("OnlinePanel");
    scene.online_panel = online.handle();
    scene.main_menu->set_visible(true);
    // The menu is visible too, and on its own it would have taken this key. A false result shows
    // that the panel is asked about before the menu. Playing is still true, so the F11 that
    // follows would toggle if it got through.
    EXPECT_FALSE(tree_->push_input(key_press(KeyCode::escape)));
    tree_->push_input(key_press(KeyCode::f11));
    EXPECT_EQ(host_.fullscreen_toggles, 1);
}

TEST_F(MainTest, ClosingKeepsTheFlightAndSavesOnlyWhenAllowed) {
    struct Case {
        const char* what;
        bool testing;
        bool arena_here;
        double saved_hull;  // < 0: nothing saved
    };
    // The arena always offers 42 and the campaign always holds 77. The arena's value may be taken
    // only when arena_campaign is this very campaign; otherwise a hull from another battle would
    // overwrite the saved one.
    const std::vector<Case> cases = {
        {"no arena this run: the saved hull stays", true, false, 77.0},
        {"the arena of this campaign", true, true, 42.0},
        {"no account may save", false, true, -1.0},
    };
    for (const Case& c : cases) {
        tree_ = std::make_unique<SceneTree>();
        // All rows share one temporary folder. A file left by an earlier row would be loaded by
        // the next scene, or would make the row that expects no save fail.
        remove_file(save());
        remove_file(at("user/vortana/giris-bekleniyor.json"));
        WatchedMain& scene = c.testing ? start() : start({});
        scene.campaign->mission_active = true;
        scene.campaign->mission_target = 0;
        scene.campaign->mission_hull = 77.0;
        scene.arena_hull = 42.0;
        if (c.arena_here) scene.arena_campaign = scene.campaign;
        scene.close_requested();

        const std::string path = scene.campaign->save_path;
        if (c.saved_hull < 0.0) {
            EXPECT_FALSE(file_exists(path)) << c.what;
            continue;
        }
        // Reading the file into a fresh campaign checks what reached the disk, not what the scene
        // still has in memory.
        campaign reread;
        reread.save_path = path;
        reread.load_progress();
        EXPECT_TRUE(reread.mission_active) << c.what;
        EXPECT_DOUBLE_EQ(reread.mission_hull, c.saved_hull) << c.what;
    }
}

TEST_F(MainTest, TheMenusExitQuitsWithoutSaving) {
    WatchedMain& scene = start();
    scene.main_menu->exit_requested.emit();
    // Unlike the colony screen's own exit button, which saves before it quits, the menu's exit
    // leaves the disk alone.
    EXPECT_EQ(host_.exits, std::vector<int>{0});
    EXPECT_FALSE(file_exists(save()));
}

TEST_F(MainTest, ThePanelDetailFollowsItsTitle) {
    struct Case {
        const char* title;
        const char* turkish;
        const char* english;
    };
    const std::vector<Case> cases = {
        {"DURAKLATILDI", "Savaş bekliyor. Devam etmek için düğmeye basın.",
         "The battle is waiting. Press the button to continue."},
        {"GEMİ KAYBEDİLDİ", "İmha: 4\nGemi etkisiz", "Destroyed: 4\nThe ship is disabled."},
        {"GÖREV TAMAMLANDI",
         "İmha: 4 • Toplanan malzeme: 10\nÜs ödülü: 130 demir, 45 taş, 17.0 uranyum.",
         "Base reward: 130 iron, 45 stone, 17.0 uranium."},
        {"BİLİNMEYEN", "", ""},
    };
    for (const Case& c : cases) {
        const std::string turkish = main::panel_detail(c.title, 4, 10);
        // The expected text may be just a part of the detail, as in the English row for a finished
        // mission. An empty text is found in any string, so for the unknown title the emptiness
        // check below is the one that decides.
        EXPECT_NE(turkish.find(c.turkish), std::string::npos) << c.title << ": " << turkish;
        EXPECT_EQ(turkish.empty(), *c.turkish == '\0') << c.title;
        localization_->set_language("en");
        const std::string english = main::panel_detail(c.title, 4, 10);
        EXPECT_NE(english.find(c.english), std::string::npos) << c.title << ": " << english;
        // The language is shared by all rows, so it has to go back to Turkish before the next row
        // reads its Turkish text.
        localization_->set_language("tr");
    }
}

TEST_F(MainTest, BackupNamesCarryTheUnixTime) {
    // A whole second gets no suffix. Otherwise the digits of the fraction follow a hyphen, so .25
    // ends in -25 and .5 in -5, and two backups within one second can have different names.
    EXPECT_EQ(main::backup_name(1'800'000'000.0), "komutan-1800000000.json");
    EXPECT_EQ(main::backup_name(1'800'000'000.25), "komutan-1800000000-25.json");
}

TEST_F(MainTest, ANewCampaignBacksUpTheOldSaveFirst) {
    WatchedMain& scene = start();
    scene.campaign->account_id = 7;
    scene.campaign->iron = 1234;
    ASSERT_TRUE(scene.campaign->save_progress());
    const std::string old_save = read_file(save()).value_or("");
    // This copy shares ownership and keeps the old campaign alive, so a new one cannot happen to
    // get the same address and make the comparison below meaningless.
    const auto old_campaign = scene.campaign;
    clock_.set_unix_time(1'800'000'000.5);

    // Nine bots are asked for and four are expected, so the count is held to an upper limit. The
    // account number passes to the new campaign, while iron goes from 1234 to the starting 240.
    scene._start_new_campaign(9);
    EXPECT_NE(scene.campaign, old_campaign);
    EXPECT_EQ(scene.campaign->account_id, 7);
    EXPECT_EQ(scene.campaign->sector_state.bot_count, 4);
    EXPECT_EQ(scene.campaign->save_path, save());
    EXPECT_FALSE(scene.menu_shown());
    // The old text was read before the start, so the equality shows that the backup holds the save
    // as it was and not the new campaign written over it.
    EXPECT_EQ(read_file(at("Kayitlar/Yedekler/komutan-1800000000-5.json")).value_or(""), old_save);
    campaign reread;
    reread.save_path = save();
    reread.load_progress();
    EXPECT_DOUBLE_EQ(reread.iron, 240.0);

    // Without a save there is nothing to back up.
    remove_file(save());
    // The start must succeed with no file to copy and must write a new save itself, so a save that
    // does not exist is not treated as a failed backup.
    scene._start_new_campaign(2);
    EXPECT_EQ(scene.campaign->sector_state.bot_count, 2);
    EXPECT_TRUE(file_exists(save()));
}

TEST_F(MainTest, AFailedBackupKeepsTheOldCampaign) {
    WatchedMain& scene = start();
    ASSERT_TRUE(scene.campaign->save_progress());
    const std::string old_save = read_file(save()).value_or("");
    // A plain file now has the folder's name, so the folder cannot be made and the copy fails. The
    // scene must find this out before it replaces anything: campaign, save file and menu all have
    // to be as they were.
    write_file_atomic(at("Kayitlar/Yedekler"), "a file where the folder goes");
    const auto old_campaign = scene.campaign;

    scene._start_new_campaign(3);
    EXPECT_EQ(scene.campaign, old_campaign);
    EXPECT_EQ(read_file(save()).value_or(""), old_save);
    EXPECT_TRUE(scene.menu_shown());
    EXPECT_EQ(scene.main_menu->error_text, "Mevcut kayıt yedeklenemedi; yeni oyun başlatılmadı.");
    const auto* last = dynamic_cast<const Label*>(scene.main_menu->content()->children().back());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(), scene.main_menu->error_text);
}

TEST_F(MainTest, OnlyAnAccountThatMaySaveStartsANewCampaign) {
    // Without a script or a QA tag the session waits for a sign-in, and until then the campaign
    // may not save. Starting a new one must therefore change neither memory nor disk.
    WatchedMain& scene = start({});
    const auto old_campaign = scene.campaign;
    scene._start_new_campaign(2);
    EXPECT_EQ(scene.campaign, old_campaign);
    EXPECT_FALSE(file_exists(scene.campaign->save_path));
}

TEST_F(MainTest, EnteringTheGameShowsTheColonyScreenOnlyForAnAccountThatMaySave) {
    WatchedMain& ordinary = start({});
    // The colony screen already exists after start-up and is only hidden. Entering the game shows
    // it, so a refused entry must leave both it and the menu as they were.
    ASSERT_TRUE(ordinary.hangar.usable());
    EXPECT_EQ(ordinary.hangar.usable()->canvas_layer()->depth(), 1);
    EXPECT_FALSE(ordinary.hangar.usable()->is_visible());
    ordinary._enter_game();
    EXPECT_TRUE(ordinary.menu_shown());
    EXPECT_FALSE(ordinary.hangar.usable()->is_visible());

    // This ends the first scene, so the reference named ordinary must not be used from here on.
    tree_ = std::make_unique<SceneTree>();
    WatchedMain& scene = start();
    scene.playing = true;
    scene._enter_game();
    EXPECT_FALSE(scene.menu_shown());
    EXPECT_FALSE(scene.playing);
    ASSERT_TRUE(scene.hangar.usable());
    EXPECT_TRUE(scene.hangar.usable()->is_visible());
    EXPECT_EQ(scene.hangar.usable()->campaign, scene.campaign.get());
    EXPECT_TRUE(scene.game_screens_live());

    // During a voyage the colony screen comes back with the flight still under way.
    scene.hangar.usable()->set_visible(false);
    scene.main_menu->set_visible(true);
    scene.campaign->mission_active = true;
    scene.travel_phase = "outbound";
    scene._enter_game();
    EXPECT_TRUE(scene.hangar.usable()->is_visible());
    // Entering clears playing, as checked above, but must not clear travel_phase, or returning
    // from the menu would cancel a voyage on its way.
    EXPECT_EQ(scene.travel_phase, "outbound");
}

TEST_F(MainTest, TheColonyScreensEventsReachTheScene) {
    WatchedMain& scene = start_on_game_screen();
    screen_->order_requested.emit(2, "outbound", Dict{});
    screen_->unsafe_order_requested.emit(3, "outbound", Dict{});
    screen_->remote_requested.emit(5);
    // The second order came through the unsafe signal, so it was launched with short fuel allowed
    // and is recorded as -3.
    EXPECT_EQ(scene.launches, (std::vector<std::int64_t>{2, -3}));
    EXPECT_EQ(scene.remotes, std::vector<std::int64_t>{5});

    // A world switch makes a new screen; the old one goes at the frame's end.
    const NodeHandle<colony_ui> old = scene.hangar;
    // The signal is emitted by the very screen that gets replaced, so that screen has to outlive
    // the call. For this reason old is a handle that can report expiry, and screen_ must not be
    // used after the next frame.
    screen_->world_changed.emit();
    colony_ui* fresh = scene.hangar.usable();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old.get());
    EXPECT_TRUE(fresh->is_visible());
    frame(0.01);
    EXPECT_TRUE(old.expired());

    // The new screen's events are connected again: its own exit button saves and leaves.
    fresh->remote_requested.emit(1);
    EXPECT_EQ(scene.remotes, (std::vector<std::int64_t>{5, 1}));
    Button* leave = find_button(*fresh, "KAYDET VE ÇIK");
    ASSERT_NE(leave, nullptr);
    // The frames so far are far too short for the autosave, so a file found after the press can
    // come only from the exit button.
    EXPECT_FALSE(file_exists(save()));
    leave->press();
    EXPECT_EQ(host_.exits, std::vector<int>{0});
    EXPECT_TRUE(file_exists(save()));
}

TEST_F(MainTest, AnArrivalSelectsTheActiveShipOnTheNewScreen) {
    WatchedMain& scene = start_on_game_screen();
    scene.playing = true;
    // With true the new screen's map selects the campaign's active ship. Without it the next
    // screen starts with no ship selected, which is -1, so a selection does not carry over from
    // one screen to the next.
    scene._refresh_surface(true);
    EXPECT_FALSE(scene.playing);
    EXPECT_EQ(scene.hangar.usable()->map_view->selected_ship_id, scene.campaign->active_ship_id);
    scene._refresh_surface();
    EXPECT_EQ(scene.hangar.usable()->map_view->selected_ship_id, -1);
}

TEST_F(MainTest, ANewCampaignGetsItsOwnColonyScreen) {
    WatchedMain& scene = start();
    const NodeHandle<colony_ui> old = scene.hangar;
    scene._start_new_campaign(3);
    colony_ui* ui = scene.hangar.usable();
    ASSERT_NE(ui, nullptr);
    EXPECT_NE(ui, old.get());
    // The screen holds a plain pointer to its campaign and does not own it. Keeping the old screen
    // after the campaign was replaced would leave that pointer behind, so the two have to change
    // together.
    EXPECT_EQ(ui->campaign, scene.campaign.get());
    EXPECT_TRUE(ui->is_visible());
    // The old screen pointed at the replaced campaign: it must be gone before anything runs it.
    frame(0.05);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(scene.campaign->sector_state.bot_count, 3);
}

TEST_F(MainTest, ALanguageSwitchShowsThePanelAgainWithItsDetail) {
    WatchedMain& scene = start_on_game_screen();
    // A fight: the colony screen is hidden, so Esc pauses instead of leaving for the menu.
    screen_->set_visible(false);
    scene.playing = true;
    tree_->push_input(key_press(KeyCode::escape));
    ASSERT_TRUE(scene.panel_shown());
    EXPECT_EQ(scene.panel_title_key, "DURAKLATILDI");

    localization_->set_language("en");
    EXPECT_TRUE(scene.panel_shown());
    // The key stays in Turkish whatever the language is. It is the name from which the shown title
    // and the detail are worked out again at each switch, so storing the translated title would
    // break the lookup.
    EXPECT_EQ(scene.panel_title_key, "DURAKLATILDI");
    const auto* title = scene.get_node_as<Label>("PanelLayer/CenteredPanel/Margin/Column/Title");
    const auto* detail = scene.get_node_as<Label>("PanelLayer/CenteredPanel/Margin/Column/Detail");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(title->text(), "PAUSED");
    EXPECT_EQ(detail->text(), "The battle is waiting. Press the button to continue.");

    // The colony screen answers the same switch with its own rebuild.
    EXPECT_NE(find_button(*scene.hangar.usable(), "SAVE AND QUIT"), nullptr);

    // A title the panel does not know comes back with an empty detail.
    scene._show_panel("BİLİNMEYEN BAŞLIK", "eski metin");
    // The labels found earlier are read again after this switch, so the panel changes its texts
    // but keeps its nodes. The old detail text goes, since the detail is worked out from the title
    // and not remembered.
    localization_->set_language("tr");
    EXPECT_EQ(title->text(), "BİLİNMEYEN BAŞLIK");
    EXPECT_EQ(detail->text(), "");
}

TEST_F(MainTest, EveryMapOfTheColonyScreenGetsTheScenesSound) {
    NullAudioBackend backend;
    test::QuietLog quiet;  // the temporary installation holds no sound files
    WatchedMain& scene = start({"--script", "test_shell.json"}, {}, &backend);
    EXPECT_EQ(&scene.audio(), &backend);
    // The map is looked up anew on each call, because a language switch or a new campaign puts
    // another one in its place and a stored reference would point at the old map.
    const auto has_sound = [&] {
        colony_map& map = *scene.hangar.usable()->map_view;
        return map.links().audio() != nullptr && map.links().voice() != nullptr;
    };
    EXPECT_TRUE(has_sound());
    // The language switch builds a new map; so does a new campaign's screen.
    localization_->set_language("en");
    EXPECT_TRUE(has_sound());
    scene._start_new_campaign(2);
    EXPECT_TRUE(has_sound());

    // Headless runs without a backend keep their maps silent.
    tree_ = std::make_unique<SceneTree>();
    // The earlier tree is gone by now, and with it the scene that used the local backend. This
    // start passes no backend, so the links must hold null.
    WatchedMain& silent = start();
    EXPECT_EQ(silent.hangar.usable()->map_view->links().audio(), nullptr);
}

// ---- Alarms and the end of the match ----

TEST_F(MainTest, AnAttackedWorldShowsTheAttackLineWhileTheScreensAreLive) {
    WatchedMain& scene = start_on_game_screen();
    frame(0.1);
    ASSERT_NE(scene.attack_label.usable(), nullptr);
    EXPECT_FALSE(scene.attack_label.usable()->is_visible());
    scene.campaign->colony().attack_warning = 10.0;
    frame(0.1);
    const Label* line = scene.attack_label.usable();
    EXPECT_TRUE(line->is_visible());
    EXPECT_TRUE(line->text().starts_with("SALDIRI ALTINDAYIZ! • "));
    // The full interval right after the first alarmed frame shows that the siren has just sounded
    // and its waiting time was set anew.
    EXPECT_DOUBLE_EQ(scene.alarms->attack_cooldown, game_alarms::SIREN_INTERVAL);
    // Behind the menu nothing is updated: the siren is not repeated and the line stays.
    scene.main_menu->set_visible(true);
    frame(13.0);
    EXPECT_DOUBLE_EQ(scene.alarms->attack_cooldown, game_alarms::SIREN_INTERVAL);
}

TEST_F(MainTest, TheAttackLineLiesOverTheMapClearOfTheHeadlineAndTheWarning) {
    WatchedMain& scene = start_on_game_screen();
    scene.campaign->colony().attack_warning = 10.0;
    scene.campaign->oxygen = 0.0;  // a labour warning too
    // The rectangles mean something only after layout, so each round steps a frame and then lays
    // out what the frame queued.
    for (int i = 0; i < 3; ++i) {
        frame(0.1);
        Control::layout_queued(*scene_);
    }
    const Label* line = scene.attack_label.usable();
    ASSERT_TRUE(line && line->is_visible());
    const auto* box = dynamic_cast<const Control*>(line->parent());
    ASSERT_NE(box, nullptr);
    // The comparison is strict, so boxes that merely touch do not overlap: one that ends at 10 and
    // another that starts at 10 are accepted.
    const auto overlap = [](const Rect& a, const Rect& b) {
        return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
               b.top() < a.bottom();
    };
    colony_ui& ui = *scene.hangar.usable();
    const auto* headline = ui.find_child_as<Control>("Headline", true);
    const auto* toolbar = ui.toolbar;
    const auto* warning = ui.find_child_as<Label>("LaborWarning", true);
    ASSERT_TRUE(headline && warning && warning->is_visible());
    EXPECT_FALSE(overlap(box->rect(), headline->rect()));
    EXPECT_FALSE(overlap(box->rect(), toolbar->rect()));
    EXPECT_FALSE(overlap(box->rect(), warning->rect()));
    // Only the top left corner of the box is tested against the map; its size is not.
    EXPECT_TRUE(ui.map_view->rect().contains(box->rect().position));
}

TEST_F(MainTest, DefeatHidesTheColonyShowsThePanelAndTheSummaryOnce) {
    WatchedMain& scene = start_on_game_screen();
    frame(0.1);
    // 3725.9 seconds are one hour, two minutes and five seconds, with the fraction dropped. The
    // next frame must not add its 0.1 first: about 3726 seconds would read 01:02:06.
    scene.campaign->sector_state.elapsed = 3725.9;
    scene.campaign->game_over = true;
    frame(0.1);
    EXPECT_FALSE(scene.hangar.usable()->is_visible());
    EXPECT_TRUE(scene.panel_shown());
    EXPECT_EQ(scene.panel_title_key, "YENİLDİNİZ");
    ASSERT_NE(scene.defeat_menu_button(), nullptr);
    EXPECT_TRUE(scene.defeat_menu_button()->is_visible());
    EXPECT_TRUE(file_exists(save()));
    match_result* summary = scene.match_result_panel.usable();
    ASSERT_NE(summary, nullptr);
    EXPECT_FALSE(summary->won);
    EXPECT_EQ(summary->value_text("seconds"), "01:02:05");
    // Called again, as the frame step and _enter_game do, it keeps the one summary.
    scene._show_defeat();
    scene.show_match_summary(false);
    EXPECT_EQ(scene.match_result_panel.usable(), summary);

    Button* back = summary->find_child_as<Button>("ResultMainMenu", true);
    ASSERT_NE(back, nullptr);
    // The button sits inside the summary that it closes. The handle stops being usable at once,
    // but the node may leave the tree only with the next frame, after which summary and back must
    // not be used.
    back->press();
    EXPECT_FALSE(scene.panel_shown());
    EXPECT_TRUE(scene.menu_shown());
    EXPECT_EQ(scene.match_result_panel.usable(), nullptr);
    frame(0.1);
    EXPECT_EQ(scene_->find_child_as<match_result>("MatchResult", true), nullptr);
}

TEST_F(MainTest, VictoryKeepsTheColonyUnderThePanelAndSilencesTheAttack) {
    WatchedMain& scene = start_on_game_screen();
    scene.campaign->colony().attack_warning = 10.0;
    frame(0.1);
    ASSERT_TRUE(scene.attack_label.usable()->is_visible());
    scene._show_victory();
    EXPECT_TRUE(scene.hangar.usable()->is_visible());
    EXPECT_EQ(scene.panel_title_key, "KAZANDINIZ");
    // The world still counts as attacked, since attack_warning was not cleared. The line and the
    // siren must therefore be stopped by the victory itself.
    EXPECT_FALSE(scene.attack_label.usable()->is_visible());
    EXPECT_FALSE(scene.alarms->attack_siren().playing());
    ASSERT_NE(scene.match_result_panel.usable(), nullptr);
    EXPECT_TRUE(scene.match_result_panel.usable()->won);
    // The defeat button of the panel leads to the menu as well.
    scene.defeat_menu_button()->press();
    EXPECT_TRUE(scene.menu_shown());
}

TEST_F(MainTest, TheMenusTutorialButtonOpensTheTutorialInATestingSession) {
    WatchedMain& scene = start();
    Button* button = find_button(*scene.main_menu, "ÖĞRETİCİ • NASIL OYNANIR?");
    ASSERT_NE(button, nullptr);
    button->press();
    ASSERT_NE(scene.tutorial_panel.usable(), nullptr);
    EXPECT_EQ(scene.tutorial_panel.usable()->page, 0);
    frame(0.1);
    // The clock has moved after one frame, so the open tutorial is stepped by the tree even though
    // no game screen has been entered.
    EXPECT_GT(scene.tutorial_panel.usable()->scenes.clock, 0.0);
    scene.tutorial_panel.usable()->close_tutorial();
    frame(0.1);
    EXPECT_EQ(scene.tutorial_panel.usable(), nullptr);
}

}  // namespace
}  // namespace vortana
