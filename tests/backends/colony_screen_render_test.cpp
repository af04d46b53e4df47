// The colony screen of the developed colony drawn through the OpenGL canvas offscreen with the
// generated art, a technology centre selected with its actions, detail and research row, and
// the research on the map, then the capture banner over it, then a cargo ship selected with its
// actions and cargo panel: the review pictures <build>/art-review/colony-screen.png,
// colony-screen-en.png, colony-screen-capture.png, colony-screen-ship.png and
// colony-screen-ship-cargo.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/review_rig.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/capture_notice.hpp"
#include "colony_screen/cargo_panel.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/colony_views.hpp"
#include "colony_screen/ship_action_buttons.hpp"
#include "core/translation.hpp"
#include "developed_colony.hpp"
#include "engine/scene_tree.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

TEST(ColonyScreenRender, ReviewPicturesInBothLanguages) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("colony"));
    ScopedTranslations keep;
    ASSERT_TRUE(load_catalogue_file("en", VORTANA_SOURCE_DIR "/assets/i18n/en.json", &rig.error))
        << rig.error;
    Control::set_default_font(rig.font);
    {
        const auto shared =
            std::make_shared<campaign>(campaign::Options{81021, false, &test::test_clock()});
        campaign& c = *shared;
        const developed::Colony colony = developed::develop(c);
        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        SceneTree tree;
        auto made = std::make_unique<colony_ui>(art, test::test_clock());
        made->views = colony_views(shared);
        colony_ui& ui = *tree.root().add_child(std::move(made));
        ui.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        ui.initialize(c);
        ui.map_view->build_atlas(*rig.textures);
        ui.map_view->selected_building = colony.tech_center;
        ui.rebuild_actions();
        bool scroll_down = false;
        Vec2 focus = point_of(c.colony().get_building(colony.tech_center));
        const auto shoot = [&](const char* name) {
            tree.step(0.2);
            // Wrapping rows report their height for the width of the previous pass.
            ui.layout();
            ui.layout();
            if (scroll_down) {
                ScrollBox& scroll = *ui.action_scroll();
                scroll.set_offset(scroll.max_offset());
                ui.layout();
            }
            ui.map_view->center_on(focus + Vec2{-4.0, 2.0});
            ui.map_view->prepare_redraw();
            rig.draw(ui);
            ASSERT_NO_FATAL_FAILURE(rig.save(name));
        };
        shoot("colony-screen.png");
        set_locale("en");
        ui._language_changed("en");
        shoot("colony-screen-en.png");
        set_locale("tr");
        ui._language_changed("tr");
        // A colony taken while the screen shows: the banner over everything.
        c.ownership.record("capture:0:0:81021:9:1:0", "bot_conquest", 0, 0, 9, 30.0);
        ui.process(0.0);
        ui.capture_notice->process(0.1);
        shoot("colony-screen-capture.png");
        ui.capture_notice->process(capture_notice::SHOW_SECONDS + capture_notice::FADE_SECONDS);

        // A loaded cargo ship beside the scout on its sortie, both selected.
        WorldRecord& record = *c.worlds->find(c.worlds->current);
        record.ships.push_back(Dict{{"id", 9},
                                    {"type", "cargo"},
                                    {"fuel", 12.0},
                                    {"hold", Dict{{"iron", 42.0}, {"water", 12.5}}}});
        fleet_ops::normalize(record);
        ASSERT_TRUE(c.worlds->select_ship(c, 9));
        const Dict ship = fleet_ops::find_ship(c, 9);
        ui.map_view->selected_building = -1;
        ui.map_view->selected_ship_id = 9;
        ui.map_view->selected_ship_ids = {9, get_int(record.ships.at(0).as_dict(), "id", -1)};
        ui.rebuild_actions();
        focus = point_of(c.colony().get_building(get_int(ship, "pad_id", -1)));
        tree.step(0.01);  // the panel is made once it is shown
        cargo_panel* panel = ui.ship_actions->cargo.get();
        ASSERT_TRUE(panel && panel->built());
        // The column from its top (the ship actions), then scrolled to its end (the route and
        // the cargo panel): the drawer cannot hold both at 720 pixels.
        shoot("colony-screen-ship.png");
        scroll_down = true;
        shoot("colony-screen-ship-cargo.png");
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
