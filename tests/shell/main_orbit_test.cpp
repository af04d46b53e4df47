// The main scene around the orbital arena: the pointer held for mouse look only while a fight
// is flown, focus loss, and the panel's arena buttons in the new language.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "engine/input_event.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "shell/localization.hpp"
#include "shell/main.hpp"
#include "shell/mobile_flight_controls.hpp"
#include "shell/shell_fixture.hpp"

namespace vortana {
namespace {

class CapturingHost : public ClientHost {
  public:
    void set_title(const std::string&) override {}
    void toggle_fullscreen() override {}
    void quit(int) override {}
    bool screenshot(const std::string&, std::string*) override { return true; }
    void capture_mouse(bool captured) override { captures.push_back(captured); }
    std::vector<bool> captures;
};

class MainOrbit : public test::ShellTest {
  protected:
    main& start(BuildTags tags = {}, bool touch = false) {
        LaunchOptions options;
        options.args = {"--script", "scripts/test_orbit.json"};
        options.tags = std::move(tags);
        options.clock = &clock_;
        options.host = &host_;
        options.touch_screen = touch;
        main& scene = *tree_->root().add_child(std::make_unique<main>(*localization_, options));
        scene._enter_game();
        return scene;
    }
    // A fight in the home world's orbit, as an arrival there starts it.
    void fight(main& scene) {
        scene.campaign->mission_active = true;
        scene.campaign->mission_target = -1;
        scene.campaign->mission_mode = "attack";
        scene._setup_orbit();
        ASSERT_TRUE(scene.playing);
    }
    Button* column_button(main& scene, const std::string& name) {
        return scene.get_node_as<Button>("PanelLayer/CenteredPanel/Margin/Column/" + name);
    }
    void frame() { tree_->step(1.0 / 60.0); }

    ManualClock clock_{0, 1'800'000'000.0};
    CapturingHost host_;
};

TEST_F(MainOrbit, ThePointerIsHeldOnlyWhileAFightIsFlown) {
    main& scene = start();
    frame();
    EXPECT_TRUE(host_.captures.empty());  // the colony screen keeps the pointer free
    fight(scene);
    EXPECT_EQ(host_.captures, std::vector<bool>{true});
    EXPECT_TRUE(scene.mouse_captured());

    // Escape pauses: the panel needs the pointer.
    tree_->push_input(key_press(KeyCode::escape));
    EXPECT_TRUE(scene.panel_shown());
    EXPECT_EQ(host_.captures, (std::vector<bool>{true, false}));
    frame();
    EXPECT_EQ(host_.captures.size(), 2U);  // frames repeat nothing

    // The battle button resumes and holds it again.
    scene.battle_button->pressed.emit();
    EXPECT_TRUE(scene.playing);
    EXPECT_EQ(host_.captures.back(), true);

    // Focus lost in flight: keys let go, the fight pauses, the pointer is free.
    tree_->push_input(key_press(KeyCode::w));
    tree_->push_input(mouse_press({640, 360}));
    ASSERT_TRUE(scene.held.forward);
    ASSERT_TRUE(scene.held.fire);
    scene.focus_lost();
    EXPECT_FALSE(scene.held.forward);
    EXPECT_FALSE(scene.held.fire);
    EXPECT_FALSE(scene.playing);
    EXPECT_EQ(scene.panel_title_key, "DURAKLATILDI");
    EXPECT_FALSE(scene.mouse_captured());
    EXPECT_EQ(host_.captures.back(), false);

    // Back to the colony screen after resuming: free again.
    scene.battle_button->pressed.emit();
    ASSERT_TRUE(scene.mouse_captured());
    scene._refresh_surface();
    EXPECT_FALSE(scene.mouse_captured());
    EXPECT_EQ(host_.captures.back(), false);
}

TEST_F(MainOrbit, AndroidNeverHoldsThePointerAndFocusLossLiftsEveryFinger) {
    BuildTags android;
    android.add(BuildTags::ANDROID);
    main& scene = start(android);
    fight(scene);
    frame();
    EXPECT_TRUE(host_.captures.empty());
    ASSERT_NE(scene.touch_flight, nullptr);
    ASSERT_TRUE(scene.touch_flight->is_visible());

    // A finger on "▲" and one on fire; the window loses the focus before either lifts.
    // "▲" is the pad's second button: 18 + 74 from the left, 174 above the bottom, 68 square.
    tree_->push_input(TouchEvent{.finger = 0, .pressed = true, .position = {126.0F, 580.0F}});
    ASSERT_EQ(scene.arena.mobile_motion, (Vec3{0, 0, -1}));
    scene.focus_lost();
    EXPECT_EQ(scene.arena.mobile_motion, (Vec3{0, 0, 0}));
    EXPECT_FALSE(scene.playing);
    // The finger's cancelled release arriving afterwards leaves nothing behind.
    tree_->push_input(TouchEvent{.finger = 0, .pressed = false, .canceled = true});
    scene.battle_button->pressed.emit();
    frame();
    EXPECT_EQ(scene.arena.mobile_motion, (Vec3{0, 0, 0}));
}

TEST_F(MainOrbit, ALanguageSwitchRecaptionsThePanelsArenaButtons) {
    main& scene = start();
    fight(scene);
    tree_->push_input(key_press(KeyCode::escape));
    localization_->set_language("en");
    struct Case {
        const char* name;
        const char* caption;
    };
    for (const Case c : {Case{"BattleButton", "CONTINUE"},
                         Case{"LandButton", "LAND ON THE PLANET'S SURFACE"},
                         Case{"RefuelReturn", "RETURN TO THE HOME COLONY"},
                         Case{"QuitButton", "QUIT GAME"}}) {
        Button* b = column_button(scene, c.name);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->caption(), c.caption) << c.name;
    }
    // A finished fight offers the way back to the orbit base, in the language of the moment.
    scene.arena.finished = true;
    localization_->set_language("tr");
    EXPECT_EQ(scene.battle_button->caption(), "YÖRÜNGE ÜSSÜNE DÖN");
    EXPECT_EQ(scene.quit_panel_button->caption(), "OYUNDAN ÇIK");
}

}  // namespace
}  // namespace vortana
