// A voyage as the player sees it: the colony screen with the ship lifting off its pad and the
// mission banner over the map, three seconds into the take-off, then the orbit's buttons after
// the arrival. Review pictures: art-review/voyage-banner.png and voyage-orbit-buttons.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "backends/review_rig.hpp"
#include "campaign/campaign.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "shell/localization.hpp"
#include "shell/main.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

class VoyageRender : public test::TempFolderTest {};

TEST_F(VoyageRender, TheBannerOverTheColonyDuringTakeOff) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("voyage"));
    Control::set_default_font(rig.font);
    // The testing session's save goes to this test's own folder, never to the build's.
    set_install_dir_override(root_.string());
    ::setenv("XDG_DATA_HOME", at("user").c_str(), 1);
    {
        ScopedTranslations translations;
        Localization::Options made;
        made.catalogue_path = std::string(VORTANA_SOURCE_DIR) + "/assets/i18n/en.json";
        Localization localization(made);
        localization.settings_path = at("dil.cfg");
        ManualClock clock{0, 1'800'000'000.0};
        FrameTimer timer{clock};
        LaunchOptions options;
        options.args = {"--script", "scripts/test_voyage_render.json"};
        options.clock = &clock;
        options.art = std::make_shared<colony_art>(*rig.textures, rig.root);
        options.textures = rig.textures.get();
        options.asset_root = rig.root;
        SceneTree tree;
        main& scene = *tree.root().add_child(std::make_unique<main>(localization, options));
        scene._enter_game();
        scene._launch_order(0, "travel", Dict{}, false);
        ASSERT_EQ(scene.travel_phase, "takeoff") << scene.campaign->colony().note;
        for (int i = 0; i < 24; ++i) {
            clock.advance_seconds(0.125);
            tree.step(timer.tick());
        }
        colony_ui& ui = *scene.hangar.usable();
        ui.map_view->set_font(rig.font);
        // As the client lays out every frame: twice, for the wrapped texts' heights.
        Control::layout_queued(tree.root());
        Control::layout_queued(tree.root());
        ui.map_view->prepare_redraw();
        rig.draw(tree.root());
        ASSERT_NO_FATAL_FAILURE(rig.save("voyage-banner.png"));

        // Arrived: the heads-up display with the ship button and the landing button (the 3D
        // arena behind them is the renderer's, not drawn here).
        for (int i = 0; i < 2000 && !scene.travel_phase.empty(); ++i) {
            clock.advance_seconds(0.2);
            tree.step(timer.tick());
        }
        ASSERT_TRUE(scene.playing);
        clock.advance_seconds(0.05);
        tree.step(timer.tick());  // the frame that shows the landing button
        Control::layout_queued(tree.root());
        Control::layout_queued(tree.root());
        rig.draw(tree.root());
        ASSERT_NO_FATAL_FAILURE(rig.save("voyage-orbit-buttons.png"));
    }
    ::unsetenv("XDG_DATA_HOME");
    set_install_dir_override(std::nullopt);
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
