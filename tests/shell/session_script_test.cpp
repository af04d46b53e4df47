/*
 * Drives scripted client sessions from text to effect, first through the parser alone and then
 * against a live scene. The parsing tests write script files into a temporary folder and compare
 * the resulting command list or error text. The running tests parse a script, build the scene with
 * `start`, hand the commands to a `session_script` and let `run` alternate a tree step with a
 * script step. What the script does then shows in two places: the scene's own state, and the lists
 * kept by the recording host. The clock and the host belong to the fixture, so the scene and the
 * script act on the same host.
 */
#include "shell/session_script.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "shell/main.hpp"
#include "shell/shell_fixture.hpp"
#include "support/quiet_log.hpp"

namespace vortana {
namespace {

using Op = session_script::Op;

// Stands in for the window: calls whose effect a test checks are appended to a list in order, so a
// test sees how often they came as well as with what value.
class RecordingHost : public ClientHost {
  public:
    void set_title(const std::string&) override {}
    void toggle_fullscreen() override {}
    void quit(int code) override { exits.push_back(code); }
    bool screenshot(const std::string& path, std::string* error) override {
        // The path is recorded before the refusal is decided, so a refused screenshot still
        // appears in `shots`. The error text is written only on refusal.
        shots.push_back(path);
        if (refuse) *error = "no frame";
        return !refuse;
    }
    void capture_mouse(bool captured) override { captures.push_back(captured); }
    std::vector<int> exits;
    std::vector<std::string> shots;
    std::vector<bool> captures;
    bool refuse = false;
};

class SessionScriptTest : public test::ShellTest {
  protected:
    // Builds the scene only; the script named here is not run by this helper, and the test must
    // still pass its parsed commands to `run`. The tree owns the returned scene. The options point
    // at fixture members, which is sound because `TearDown` resets the tree before those members
    // are destroyed.
    main& start(const std::string& script_name) {
        LaunchOptions options;
        options.args = {"--script", script_name};
        options.clock = &clock_;
        options.host = &host_;
        return *tree_->root().add_child(std::make_unique<main>(*localization_, options));
    }
    // Frames of `dt` after each of which the script runs, as the client's loop does.
    void run(session_script& script, main& scene, int frames, double dt = 1.0 / 60.0) {
        // The loop ends as soon as the script has finished, so `frames` is an upper limit and a
        // test may ask for more than the script needs.
        for (int i = 0; i < frames && !script.finished(); ++i) {
            tree_->step(dt);
            script.after_frame(scene, *localization_, host_, dt);
        }
    }

    ManualClock clock_{0, 1'800'000'000.0};
    RecordingHost host_;
};

TEST_F(SessionScriptTest, ParsesEveryCommandWithIncludesBesideTheirFile) {
    ASSERT_TRUE(make_dirs(at("scripts/parts")));
    write_file_atomic(at("scripts/parts/test_start.txt"), "new_campaign 3  # three bots\n");
    // One file mixes the awkward forms: a comment line, a blank line, a carriage return after the
    // include, and a trailing comment inside the included file. The include path is relative to
    // the including file, so it leads to scripts/parts.
    write_file_atomic(at("scripts/test_run.txt"),
                      "# a run\n\ninclude parts/test_start.txt\r\n"
                      "enter_game\nframes 10\nseconds 2.5\nlanguage en\n"
                      "screenshot art-review/shot.png\nquit 3\n");
    const session_script::Parsed parsed = session_script::load(at("scripts/test_run.txt"));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // The include leaves no command of its own. The included `new_campaign` takes its place at
    // index 0, which shifts `enter_game` to 1 and `frames` to 2.
    const std::vector<Op> ops = {Op::new_campaign, Op::enter_game, Op::frames, Op::seconds,
                                 Op::language,     Op::screenshot, Op::quit};
    ASSERT_EQ(parsed.commands.size(), ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i)
        EXPECT_EQ(parsed.commands[i].op, ops[i]) << i;
    EXPECT_EQ(parsed.commands[0].number, 3);
    EXPECT_EQ(parsed.commands[2].number, 10);
    EXPECT_DOUBLE_EQ(parsed.commands[3].seconds, 2.5);
    EXPECT_EQ(parsed.commands[4].text, "en");
    EXPECT_EQ(parsed.commands[5].text, "art-review/shot.png");
    EXPECT_EQ(parsed.commands[6].number, 3);
}

TEST_F(SessionScriptTest, RefusesAMistakeWithItsLine) {
    struct Case {
        const char* text;
        const char* error;  // a part of the message
    };
    // The numeric cases sit on or past the limits: 0 is one below the smallest bot count, 256 one
    // above the largest exit code. "2x" shows that a number with trailing text is refused as a
    // whole, and "nan" and "1e9" that a readable number can still be out of bounds.
    const std::vector<Case> cases = {
        {"frames 5\nfly_home\n", "test_x.txt:2: unknown command \"fly_home\""},
        {"new_campaign\n", "new_campaign needs an argument"},
        {"new_campaign 0\n", "bot count from 1 to 4"},
        {"new_campaign three\n", "bot count from 1 to 4"},
        {"frames -1\n", "frames needs a whole number"},
        {"frames 2x\n", "frames needs a whole number"},
        {"seconds nan\n", "seconds needs a number"},
        {"seconds 1e9\n", "seconds needs a number"},
        {"language de\n", "\"tr\" or \"en\""},
        {"enter_game now\n", "takes no argument"},
        {"quit 256\n", "exit code from 0 to 255"},
        {"include missing.txt\n", "cannot read"},
        {"orbit_fight\n", "orbit_fight needs an argument"},
        {"orbit_fight -2\n", "orbit_fight needs a number"},
    };
    for (const Case& c : cases) {
        const session_script::Parsed parsed = session_script::parse(c.text, at("test_x.txt"));
        EXPECT_FALSE(parsed.ok()) << c.text;
        // One mistake empties the whole list. In the first case "frames 5" is valid, yet it is not
        // kept, so a caller cannot run half of a broken script.
        EXPECT_TRUE(parsed.commands.empty()) << c.text;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos)
            << c.text << " -> " << parsed.error;
    }
    EXPECT_FALSE(session_script::load(at("none/test_gone.txt")).ok());

    // A folder is neither a script nor a part of one.
    ASSERT_TRUE(make_dirs(at("test_dir/parts")));
    EXPECT_FALSE(session_script::load(at("test_dir")).ok());
    // The second argument is the script's own path, which need not exist when the text is passed
    // in directly. Its folder is where includes are looked up, so "parts" here means the folder
    // made above.
    const session_script::Parsed parsed = session_script::parse("include parts\n", at("test_dir/x"));
    EXPECT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error.find("cannot read"), std::string::npos) << parsed.error;
}

TEST_F(SessionScriptTest, AScriptThatIncludesItselfIsRefused) {
    // The file is valid line by line; only the nesting limit stops it from including itself
    // without end.
    write_file_atomic(at("test_loop.txt"), "frames 1\ninclude test_loop.txt\n");
    const session_script::Parsed parsed = session_script::load(at("test_loop.txt"));
    EXPECT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error.find("nest too deep"), std::string::npos) << parsed.error;
}

TEST_F(SessionScriptTest, TheShippedScriptLeavesThePlayerOnANewColonyScreen) {
    const std::string shipped =
        std::string(VORTANA_SOURCE_DIR) + "/assets/scripts/test_local_campaign.txt";
    session_script::Parsed parsed = session_script::load(shipped);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    main& scene = start(shipped);
    ASSERT_TRUE(scene.testing_session);
    session_script script(std::move(parsed.commands));
    run(script, scene, 3);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(scene.menu_shown());
    ASSERT_TRUE(scene.hangar.usable());
    EXPECT_TRUE(scene.hangar.usable()->is_visible());
    EXPECT_EQ(scene.campaign->sector_state.bot_count, 3);
    EXPECT_TRUE(file_exists(at("Kayitlar/bootstrap-test_local_campaign.json")));
    // The player plays on: the script neither quits nor saves again.
    EXPECT_TRUE(host_.exits.empty());
}

TEST_F(SessionScriptTest, WaitsThenShootsAndQuits) {
    // Frame 1 enters the game, frames 2 to 4 are the three waited for, and the language changes
    // after the fourth. The one-second wait then takes four frames of 0.25 s.
    session_script::Parsed parsed = session_script::parse(
        "enter_game\nframes 3\nlanguage en\nseconds 1\nscreenshot shots/a.png\nquit\n",
        at("test_wait.txt"));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    main& scene = start("test_wait.txt");
    session_script script(std::move(parsed.commands));
    run(script, scene, 1);
    EXPECT_FALSE(scene.menu_shown());
    run(script, scene, 2);
    EXPECT_EQ(localization_->language, "tr");  // three frames pass first
    run(script, scene, 1);
    EXPECT_EQ(localization_->language, "en");
    run(script, scene, 3, 0.25);
    EXPECT_TRUE(host_.shots.empty());  // 0.75 s of the second
    test::QuietLog quiet;
    run(script, scene, 1, 0.25);
    // The script's relative path reaches the host as a full path under the test folder. The folder
    // exists by then although this host creates nothing.
    EXPECT_EQ(host_.shots, std::vector<std::string>{at("shots/a.png")});
    EXPECT_TRUE(dir_exists(at("shots")));
    // The screenshot and the quit both happen in the frame that completes the wait. A `quit`
    // without an argument exits with 0.
    EXPECT_EQ(host_.exits, std::vector<int>{0});
    EXPECT_TRUE(script.finished());
}

TEST_F(SessionScriptTest, AnOrbitFightIsFlownWithKeysAndMouseThenLetGo) {
    session_script::Parsed parsed = session_script::parse(
        "new_campaign 1\norbit_fight 2\nquit\n", at("test_orbit_fight.txt"));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    main& scene = start("test_orbit_fight.txt");
    session_script script(std::move(parsed.commands));
    // One frame is enough for both commands: the campaign is created and the fight begun before
    // `run` returns.
    run(script, scene, 1);
    ASSERT_TRUE(scene.playing);
    EXPECT_TRUE(scene.campaign->mission_active);
    EXPECT_EQ(scene.campaign->mission_target, -1);
    EXPECT_NE(scene.world_view(), nullptr);
    EXPECT_EQ(scene.arena.wave, 1);
    EXPECT_EQ(host_.captures, std::vector<bool>{true});
    const Quat turned_from = scene.arena.pilot_rotation;
    // Sixty frames at 1/60 s are one second, half of the two-second fight, so the keys must still
    // be held here.
    run(script, scene, 60);
    // W held flies the ship forward, the mouse sweeps the view and the gun fires.
    EXPECT_TRUE(scene.held.forward);
    EXPECT_TRUE(scene.held.fire);
    EXPECT_GT(length(scene.arena.pilot_position), 10.0F);
    // A quaternion and its negative are the same rotation, hence the absolute value. A result
    // below 0.9999 means a turn of more than about 1.6 degrees.
    EXPECT_LT(std::abs(dot(scene.arena.pilot_rotation, turned_from)), 0.9999F);
    EXPECT_FALSE(scene.arena.shots.empty());
    // Together with the earlier frames this passes 2.3 s, beyond the end of the fight, so the keys
    // must be released and the quit reached.
    run(script, scene, 80);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(scene.held.forward);
    EXPECT_FALSE(scene.held.fire);
    EXPECT_EQ(host_.exits, std::vector<int>{0});
}

TEST_F(SessionScriptTest, AFailedScreenshotEndsTheRunWithAnError) {
    session_script::Parsed parsed =
        session_script::parse("screenshot a.png\nquit\n", at("test_fail.txt"));
    ASSERT_TRUE(parsed.ok());
    main& scene = start("test_fail.txt");
    host_.refuse = true;
    session_script script(std::move(parsed.commands));
    test::QuietLog quiet;
    run(script, scene, 2);
    // Exactly one exit is expected. Had the script gone on to its own `quit` after the failure, a
    // 0 would follow the 1.
    EXPECT_EQ(host_.exits, std::vector<int>{1});
    EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace vortana
