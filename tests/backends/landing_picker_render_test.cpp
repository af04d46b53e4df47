// The landing picker over a rival colony's world through the OpenGL canvas offscreen with the
// generated art: the review picture <build>/art-review/landing-picker.png, with the towers'
// ranges shaded, the destination list and a landing point marked near the rival colony.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/review_rig.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/landing_picker.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

// A rival colony around (64, 58) with three towers, and a few people at work.
void settle_rival(colony_model& m) {
    const Cell center{64, 58};
    const auto rival = [&](std::string_view kind, int dx, int dy) {
        Dict b = m.add_building(kind, {center.x + dx, center.y + dy}, true);
        b.set("owner", "enemy");
        return b;
    };
    rival("habitat", 0, 0);
    rival("house", -4, -3);
    rival("house", 4, -4);
    rival("house", -5, 3);
    rival("farm", 5, 3);
    rival("ranch", 0, 6);
    rival("oxygen_plant", -8, 0);
    rival("tech_center", 8, 0);
    rival("aa_tower", -3, -8);
    rival("aa_tower", 7, 7);
    rival("aa_tower", -9, 7);
    rival("launch_pad", 3, -9);
    for (int i = 0; i < 6; ++i) {
        Dict p = m.add_person(i % 2 ? "worker" : "soldier",
                              {center.x - 3.0 + i * 1.3, center.y + 2.0 + (i % 3)});
        p.set("owner", "enemy");
    }
}

TEST(LandingPickerRender, RivalWorldReviewPicture) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("landing picker"));
    Control::set_default_font(rig.font);
    {
        campaign c{campaign::Options{81021, false, &test::test_clock()}};
        c.worlds->ensure_home(c);
        WorldRecord& world = c.worlds->ensure_world(c, 1);
        settle_rival(*world.model);
        c.mission_active = true;
        c.current_location = 1;

        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        SceneTree tree;
        landing_picker& picker = tree.root().emplace_child<landing_picker>(art);
        picker.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        picker.initialize(c, 1);
        picker.map->build_atlas(*rig.textures);
        picker.layout();
        picker.focus_destination({64, 58});
        ASSERT_TRUE(picker.chosen_valid);
        picker.map->center_on({62.0, 60.0});
        picker.layout();
        picker.layout();
        rig.draw(picker);
        ASSERT_NO_FATAL_FAILURE(rig.save("landing-picker.png"));
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
