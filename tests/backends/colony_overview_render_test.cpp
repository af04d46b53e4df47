// The developed colony's screen with the overview drawer open and the map's minimap, drawn
// through the OpenGL canvas offscreen: the review pictures <build>/art-review/colony-overview.png,
// colony-overview-lists.png (the drawer scrolled to its end) and colony-minimap.png (the minimap
// alone).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/review_rig.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_minimap.hpp"
#include "colony_screen/colony_ui.hpp"
#include "developed_colony.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

TEST(ColonyOverviewRender, DrawerOpenWithTheMinimap) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("overview"));
    Control::set_default_font(rig.font);
    {
        campaign c{campaign::Options{81021, false, &test::test_clock()}};
        developed::develop(c);
        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        colony_ui ui(art, test::test_clock());
        ui.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        ui.initialize(c);
        ui.map_view->build_atlas(*rig.textures);
        ui.toggle_overview();
        ui.process(0.2);
        // Wrapping rows report their height for the width of the previous pass.
        ui.layout();
        ui.layout();
        ui.map_view->center_on(c.colony().home_position());
        colony_minimap& mini = *ui.map_view->minimap;
        int frames = 0;
        do {
            mini.process(1.0 / 60.0);
        } while (mini.painting() && ++frames < 100);
        ASSERT_FALSE(mini.painting());
        ASSERT_TRUE(mini.terrain_texture().valid());
        mini.redraw();
        ui.map_view->prepare_redraw();

        Image shot;
        const auto shoot = [&](const char* name) {
            rig.draw(ui);
            ASSERT_NO_FATAL_FAILURE(rig.save(name, &shot));
        };
        shoot("colony-overview.png");
        const Rect at = mini.rect();
        const Image inset = shot.crop({static_cast<int>(at.left()), static_cast<int>(at.top()),
                                       static_cast<int>(at.size.x), static_cast<int>(at.size.y)});
        ASSERT_TRUE(inset.save_png(
            join_path(join_path(rig.root, "art-review"), "colony-minimap.png"), &rig.error))
            << rig.error;

        // The drawer scrolled to its end: the lists, the ship line and the ship builds.
        auto* scroll = dynamic_cast<ScrollBox*>(ui.overview_drawer->children().front());
        ASSERT_NE(scroll, nullptr);
        scroll->set_offset({0.0F, scroll->max_offset().y});
        ui.layout();
        shoot("colony-overview-lists.png");
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
