// The landing picker through the OpenGL canvas offscreen with the generated art: the review
// pictures <build>/art-review/landing-picker.png (a rival colony's world with the towers'
// ranges shaded, the destination list and a landing point marked near the colony) and
// landing-picker-pads-en.png (in English, over a settled world whose pads are all taken, with
// the long status line and a refused choice).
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
    // The buildings and people below are placed as offsets from this cell; the first test focuses
    // the same cell.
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
    // Even numbers give soldiers and odd ones workers, strung out in a slanting line: person 0
    // stands at (61.0, 60.0) and person 5 at (67.5, 62.0).
    for (int i = 0; i < 6; ++i) {
        Dict p = m.add_person(i % 2 ? "worker" : "soldier",
                              {center.x - 3.0 + i * 1.3, center.y + 2.0 + (i % 3)});
        p.set("owner", "enemy");
    }
}

TEST(LandingPickerRender, RivalWorldReviewPicture) {
    ReviewRig rig;
    // An empty string means the rig has what it needs. Otherwise the test is skipped with the
    // reason, not failed.
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("landing picker"));
    // The default font is shared by all controls and outlives this test, so it is set back to null
    // at the end.
    Control::set_default_font(rig.font);
    {
        campaign c{campaign::Options{81021, false, &test::test_clock()}};
        c.worlds->ensure_home(c);
        WorldRecord& world = c.worlds->ensure_world(c, 1);
        settle_rival(*world.model);
        c.mission_active = true;
        // The same world index goes to ensure_world, to current_location and to the picker's
        // initialize. Change one and the picker no longer opens over the world settled above.
        c.current_location = 1;

        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        SceneTree tree;
        // The tree owns the picker, and this reference is good only while the tree lives.
        landing_picker& picker = tree.root().emplace_child<landing_picker>(art);
        picker.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        picker.initialize(c, 1);
        picker.map->build_atlas(*rig.textures);
        picker.layout();
        // The centre of the rival colony. The assertion below makes sure that a landing point was
        // really accepted, since the picture is meant to show one.
        picker.focus_destination({64, 58});
        ASSERT_TRUE(picker.chosen_valid);
        // Only the framing of the picture moves here. It comes after the focus so that this view
        // is the one drawn.
        picker.map->center_on({62.0, 60.0});
        picker.layout();
        picker.layout();
        rig.draw(picker);
        ASSERT_NO_FATAL_FAILURE(rig.save("landing-picker.png"));
    }
    {
        // Declared ahead of the catalogue and the locale change, so it is constructed before
        // either happens and destroyed last in this block, after the picker and the campaign.
        ScopedTranslations keep;
        ASSERT_TRUE(
            load_catalogue_file("en", VORTANA_SOURCE_DIR "/assets/i18n/en.json", &rig.error))
            << rig.error;
        set_locale("en");
        campaign c{campaign::Options{81021, false, &test::test_clock()}};
        c.worlds->ensure_home(c);
        WorldRecord& world = c.worlds->ensure_world(c, 1);
        colony_model& m = *world.model;
        m.add_building("habitat", {24, 22}, true);
        m.add_building("house", {19, 19}, true);
        m.add_building("farm", {28, 18}, true);
        const Dict second = m.add_building("launch_pad", {17, 25}, true);
        // One ship for each of two places: ship 8 gets the id of the building at (10, 13), ship 9
        // that of the launch pad added above at (17, 25). With both taken, the click below has to
        // be refused. An id that cannot be read becomes -1.
        world.ships.push_back(Dict{{"id", 8},
                                   {"type", "scout"},
                                   {"fuel", 0.0},
                                   {"pad_id", get_int(m.building_at({10, 13}), "id", -1)}});
        world.ships.push_back(Dict{
            {"id", 9}, {"type", "cargo"}, {"fuel", 0.0}, {"pad_id", get_int(second, "id", -1)}});
        c.mission_active = true;
        c.current_location = 1;

        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        SceneTree tree;
        landing_picker& picker = tree.root().emplace_child<landing_picker>(art);
        picker.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        picker.initialize(c, 1);
        picker.map->build_atlas(*rig.textures);
        picker.layout();
        picker.map->center_on({18.0, 20.0});
        // The click is given as a screen position, so the cell is projected first. This has to
        // follow center_on, because the projection depends on where the map is looking.
        picker.click_at(picker.map->project({21.0, 26.0}));
        // The opposite of the first picture: an accepted choice here would make the refusal text
        // below untrue.
        ASSERT_FALSE(picker.chosen_valid);
        // The world's longest refusal, as the destination list first showed it.
        picker.label->set_text(
            tr("Boş platform yok. Bir gemiyi havalandırın veya yeni platform kurun; filonuz "
               "yörüngede bekler."));
        picker.layout();
        picker.layout();
        rig.draw(picker);
        ASSERT_NO_FATAL_FAILURE(rig.save("landing-picker-pads-en.png"));
    }
    // Takes the rig's font away from the controls before the rig goes out of scope, so later tests
    // do not start with it.
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
