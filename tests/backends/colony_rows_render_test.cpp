// The colony screen's two-line rows and its attack line drawn through the OpenGL canvas
// offscreen: the workers' build choices, the technology center's research rows, and the attack
// line placed where the host puts it, at the top of the map below the headline. The review
// pictures <build>/art-review/colony-screen-build-rows.png, colony-screen-research-rows.png and
// colony-screen-attack.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/review_rig.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_attack_alert.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/colony_views.hpp"
#include "developed_colony.hpp"
#include "engine/scene_tree.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

// The rects of every button under `node` whose caption has two lines.
void two_line_rows(const Node& node, std::vector<const Button*>& out) {
    for (const Node* child : node.children()) {
        if (const auto* b = dynamic_cast<const Button*>(child);
            b && b->is_shown() && b->caption().find('\n') != std::string::npos)
            out.push_back(b);
        two_line_rows(*child, out);
    }
}

TEST(ColonyRowsRender, BuildAndResearchRowsAndTheAttackLine) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("colony rows"));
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
        const Vec2 focus = point_of(c.colony().get_building(colony.tech_center));
        // Scrolled so the first two-line row opens the visible column.
        const auto shoot = [&](const char* name) {
            tree.step(0.5);
            ui.layout();
            ui.layout();
            std::vector<const Button*> rows;
            two_line_rows(*ui.actions, rows);
            ASSERT_FALSE(rows.empty()) << name;
            ScrollBox& scroll = *ui.action_scroll();
            scroll.set_offset({0, rows.front()->rect().top() - scroll.rect().top() - 40.0F});
            ui.layout();
            for (const Button* row : rows) {
                // Each row is tall enough for its two lines and no wider than the drawer.
                EXPECT_GE(row->rect().size.y, row->minimum_size().y) << row->caption();
                EXPECT_LE(row->rect().right(), ui.context_drawer->rect().right()) << row->caption();
            }
            ui.map_view->center_on(focus + Vec2{-4.0, 2.0});
            ui.map_view->prepare_redraw();
            rig.draw(ui);
            ASSERT_NO_FATAL_FAILURE(rig.save(name));
        };

        ui.select_idle_role("worker");
        ASSERT_FALSE(ui.map_view->selected_people.empty());
        shoot("colony-screen-build-rows.png");

        ui.map_view->selected_people.clear();
        ui.map_view->selected_person = -1;
        ui.map_view->selected_building = colony.tech_center;
        ui.rebuild_actions();
        shoot("colony-screen-research-rows.png");

        // The attack line as the host lays it: its dark box at the screen's banner slot.
        auto& box = ui.emplace_child<Panel>("AttackBox", Color{0.0F, 0.0F, 0.0F, 0.72F});
        auto& line = box.emplace_child<Label>(
            "AttackLine", colony_attack_alert::banner_text({colony_ui::world_name(-1)}));
        line.set_font_size(20.0F);
        line.set_color(colony_attack_alert::BANNER_COLOR);
        line.set_outline({2.0F, Color::black()});
        c.oxygen = 0.0;  // a labour warning below it
        tree.step(0.2);
        constexpr Point PAD{14.0F, 6.0F};
        const Point size = line.minimum_size() + PAD * 2.0F;
        const Rect slot = ui.banner_slot();
        box.set_rect({{slot.left() + (slot.size.x - size.x) * 0.5F, slot.top()}, size});
        line.set_rect({box.position() + PAD, line.minimum_size()});
        ui.banner_height = size.y;
        ui.queue_layout();
        ui.layout();
        ui.layout();
        box.set_rect({{slot.left() + (slot.size.x - size.x) * 0.5F, slot.top()}, size});
        line.set_rect({box.position() + PAD, line.minimum_size()});
        const auto* headline = ui.find_child_as<Control>("Headline", true);
        ASSERT_NE(headline, nullptr);
        EXPECT_GE(box.rect().top(), headline->rect().bottom());
        ui.map_view->center_on(focus + Vec2{-4.0, 2.0});
        rig.draw(ui);
        ASSERT_NO_FATAL_FAILURE(rig.save("colony-screen-attack.png"));
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
