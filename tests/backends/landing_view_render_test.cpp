// The landing view as the player sees it: the fleet halfway down onto a defended world, the
// towers' beams and the enemy warships' fire, the hull bars and the caption. Review picture:
// art-review/landing-view.png.
#include <gtest/gtest.h>

#include <memory>

#include "backends/review_rig.hpp"
#include "colony_screen/colony_map.hpp"
#include "landing_scene.hpp"
#include "shell/landing_view.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

TEST(LandingViewRender, TheFleetComingDownUnderFire) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("landing"));
    Control::set_default_font(rig.font);
    {
        landing_scene::Fleet f = landing_scene::make(test::test_clock());
        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        landing_view view(*f.c, landing_scene::TARGET, "landing",
                          {static_cast<float>(ReviewRig::W), static_cast<float>(ReviewRig::H)},
                          art, rig.textures.get());
        view.map().set_font(rig.font);
        for (int i = 0; i < 40; ++i) {
            landing_scene::frame(*f.c, 190.0, 1.0 / 60.0);
            view.sync(*f.c);
            view.map().process(1.0 / 60.0);
        }
        EXPECT_LT(f.c->mission_hull, 100.0);
        EXPECT_FALSE(view.proxy().colony().defense.beams.empty());
        view.map().takeoff_progress = 190.0 / 350.0;
        view.show_percent(46);
        view.map().prepare_redraw();
        rig.draw(view);
        ASSERT_NO_FATAL_FAILURE(rig.save("landing-view.png"));
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
