// Review pictures of the online client's own overlays, drawn offscreen.
#include <gtest/gtest.h>

#include "online/warp_travel.hpp"
#include "review_rig.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

// Draws the warp overlay alone, without a scene tree or client, and saves the picture.
TEST(OnlineRender, WarpOverlayHalfway) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("online"));
    Control::set_default_font(rig.font);
    {
        warp_travel overlay;
        overlay.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        overlay.initialize("Aster", 3.0);
        // One step of 1.4 against the 3.0 given to initialize is about 47 percent, so the picture
        // shows the warp under way rather than an end state.
        overlay.process(1.4);
        rig.draw(overlay);
        ASSERT_NO_FATAL_FAILURE(rig.save("warp-travel.png"));
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
