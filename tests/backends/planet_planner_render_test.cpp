// The flight planner over the colony screen of the developed colony, drawn through the OpenGL
// canvas offscreen: a cargo ship's flight to a sector world with a stranded ship there, then
// the short-fuel confirmation. The review pictures <build>/art-review/flight-planner.png and
// flight-planner-short-fuel.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/review_rig.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/planet_planner.hpp"
#include "colony_screen/sector_chart.hpp"
#include "core/translation.hpp"
#include "developed_colony.hpp"
#include "engine/scene_tree.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

// Whether every shown control of the column lies inside the panel's width.
void expect_inside(const Control& panel, const Node& node) {
    for (const Node* child : node.children()) {
        const auto* c = dynamic_cast<const Control*>(child);
        if (!c || !c->is_visible()) continue;
        EXPECT_LE(c->rect().right(), panel.rect().right() + 0.5F) << c->name();
        EXPECT_GE(c->rect().left(), panel.rect().left() - 0.5F) << c->name();
        expect_inside(panel, *c);
    }
}

TEST(PlanetPlannerRender, ReviewPictures) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("planner"));
    ScopedLocale turkish("tr");
    Control::set_default_font(rig.font);
    {
        const auto shared =
            std::make_shared<campaign>(campaign::Options{81021, false, &test::test_clock()});
        campaign& c = *shared;
        developed::develop(c);
        // A parked cargo ship with fuel for the flight and back, armed for an attack.
        WorldRecord& record = *c.worlds->find(c.worlds->current);
        record.ships.push_back(Dict{{"id", 9}, {"type", "cargo"}, {"fuel", 12.0}});
        fleet_ops::normalize(record);
        Dict ship = fleet_ops::find_ship(c, 9);
        const Dict pad = c.colony().get_building(get_int(ship, "pad_id", -1));
        Dict pilot = c.colony().add_person("pilot", point_of(pad));
        pilot.set("assigned_ship", 9);
        pilot.set("job", "pilot");
        pilot.set("aboard", true);
        ship.set("pilot", get_int(pilot, "id", -1));
        ASSERT_TRUE(c.worlds->select_ship(c, 9));
        c.weapon = 2;
        c.armor = 2;
        c.stranded_ships.push_back(Dict{{"location", 0},
                                        {"pilot", 20},
                                        {"fuel", 0.0},
                                        {"hull", 55.0},
                                        {"captured", false}});
        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        SceneTree tree;
        colony_ui& ui = *tree.root().add_child(std::make_unique<colony_ui>(art, test::test_clock()));
        ui.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        ui.initialize(c);
        ui.map_view->build_atlas(*rig.textures);

        auto& planner = tree.root().emplace_child<planet_planner>();
        planner.art = art.get();
        planner.textures = rig.textures.get();
        planner.selected = 0;
        planner.selected_ship_ids = {9, 1};
        planner.initialize(shared);
        planner.place_on({ReviewRig::W, ReviewRig::H});
        planner.set_visible(true);

        const auto shoot = [&](const char* name) {
            tree.step(0.2);
            // Wrapping labels report their height for the width of the previous pass.
            for (int pass = 0; pass < 3; ++pass) {
                ui.layout();
                planner.layout();
            }
            ui.map_view->prepare_redraw();
            rig.draw(tree.root());
            ASSERT_NO_FATAL_FAILURE(rig.save(name));
        };
        ASSERT_NO_FATAL_FAILURE(shoot("flight-planner.png"));
        expect_inside(planner, planner);
        EXPECT_GE(planner.chart()->rect().size.y, planet_planner::CHART_HEIGHT);

        // Short of fuel for Aster, where no station could refuel the ship on its way.
        c.ship_fuel = 2.0;
        planner.refresh();
        planner.request_order("travel");
        ASSERT_TRUE(planner.confirm_dialog()->is_visible());
        ASSERT_NO_FATAL_FAILURE(shoot("flight-planner-short-fuel.png"));
        const Rect dialog = planner.confirm_dialog()->rect();
        EXPECT_GE(dialog.left(), planner.rect().left());
        EXPECT_LE(dialog.right(), planner.rect().right());
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
