// The developed colony drawn through the OpenGL canvas offscreen with the generated art: the
// review picture <build>/art-review/colony-map.png with a skirmish's laser bolts (infantry, the
// tower and the scout in the air), and the frame's draw calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "backends/review_rig.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "developed_colony.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

// Builds a developed colony, stages a fight on it and draws one frame offscreen into a picture.
// Shots are written into the colony model as lines and beams, and stepping the map's links turns
// them into bolts in flight. The order matters: the ground and tower shots are stepped first until
// enough bolts fly, then the scout's shot is added and stepped briefly, and only then is the map
// drawn. The draw call count is read after that frame.
TEST(ColonyMapRender, DevelopedColonyReviewPicture) {
    ReviewRig rig;
    // Comes before the rig is opened, so a machine without what it needs skips the test instead of
    // failing it.
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    // An assertion inside a helper returns from the helper alone; this wrapper makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(rig.open("map"));
    {
        campaign c{campaign::Options{81021, false, &test::test_clock()}};
        const developed::Colony colony = developed::develop(c);
        // Created after the rig and inside the inner block, so the art and the map are destroyed
        // while the rig's textures still exist.
        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        colony_map map(art);
        map.set_font(rig.font);
        map.campaign = &c;
        map.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        map.build_atlas(*rig.textures);
        ASSERT_NE(map.atlas(), nullptr);
        map.center_on(c.colony().home_position());
        map.selected_building = colony.tech_center;
        map.selected_people = colony.builders;
        map.set_placement("house");
        map.hover = colony.preview_site;
        map.clock = 1.3;
        map.prepare_redraw();

        // The first raiders in sight and the soldiers nearest to them trade fire.
        colony_model& m = c.colony();
        for (const Value& v : m.attackers) {
            const Dict* ap = v.dict_ptr();
            if (!ap) continue;
            const Dict& a = *ap;
            // Five pairs of shooters at most, each adding a line in both directions.
            if (m.laser_lines.size() == 5) break;
            // Raiders on cells the colony does not know are passed over.
            if (!m.known(round_to_cell(point_of(a)))) continue;
            const Dict* nearest = nullptr;
            // A linear search for the closest soldier. The strict comparison keeps the earlier one
            // on a tie, and one soldier may be picked for several raiders.
            for (const Value& pv : m.people) {
                const Dict* p = pv.dict_ptr();
                if (!p || get_string_view(*p, "role", "") != "soldier") continue;
                if (!nearest ||
                    distance(point_of(*p), point_of(a)) < distance(point_of(*nearest), point_of(a)))
                    nearest = p;
            }
            // Without a soldier for this raider there is none for the others either, so the search
            // stops.
            if (!nearest) break;
            const Array from = pair(get_float(*nearest, "x", 0), get_float(*nearest, "y", 0));
            const Array to = pair(get_float(a, "x", 0), get_float(a, "y", 0));
            // The soldier's shot carries the soldier's id; the reversed line below carries the
            // raider's uid.
            m.laser_lines.push_back(Array{from, to, get_int(*nearest, "id", -1)});
            m.hostile_laser_lines.push_back(Array{to, from, get_int(a, "uid", -1)});
        }
        // With no pair found, the steps below would have no ground fire to turn into bolts.
        ASSERT_FALSE(m.laser_lines.empty());
        // The tower nearest to the enemy cargo ship shoots at it.
        const Dict& cargo = *m.defense.transports.at(0).dict_ptr();
        // The same nearest search as for the soldiers, over the aa_tower buildings.
        const Dict* tower = nullptr;
        for (const Value& v : m.buildings) {
            const Dict* b = v.dict_ptr();
            if (!b || get_string_view(*b, "kind", "") != "aa_tower") continue;
            if (!tower || distance(point_of(*b), point_of(cargo)) <
                              distance(point_of(*tower), point_of(cargo)))
                tower = b;
        }
        ASSERT_NE(tower, nullptr);
        m.defense.beams.push_back(
            Dict{{"from", pair(get_float(*tower, "x", 0), get_float(*tower, "y", 0))},
                 {"to", pair(get_float(cargo, "x", 0), get_float(cargo, "y", 0))},
                 {"lift", get_float(cargo, "height_m", 0)}});
        // A reference, so the clock and the bolts read in the loop are the ones process()
        // advances.
        laser_bursts& lasers = map.links().lasers();
        // Steps on while the clock is below 0.6 or fewer than four bolts fly. The cap of 120
        // frames at 1/60 second is two seconds, so a fight without bolts fails the check below
        // instead of looping forever.
        for (int frame = 0; frame < 120 && (lasers.clock() < 0.6 || lasers.bolts().size() < 4);
             ++frame)
            map.links().process(1.0 / 60.0);
        EXPECT_GE(lasers.bolts().size(), 4U);
        // The scout's shot at the raiders, a tenth of a second into its flight.
        const Dict& scout = *m.air.missions.at(0).dict_ptr();
        const Dict& raider = *m.attackers.at(0).dict_ptr();
        m.air.beams.push_back(
            Dict{{"from", pair(get_float(scout, "x", 0), get_float(scout, "y", 0))},
                 {"to", pair(get_float(raider, "x", 0), get_float(raider, "y", 0))},
                 {"lift", get_float(scout, "height", 0)},
                 {"target_lift", 15.0},
                 {"team", "player"},
                 {"source_id", -1},
                 {"shot", 1}});
        // Six steps of 1/60 second make that tenth; the bolts already in flight move on by the
        // same amount.
        for (int frame = 0; frame < 6; ++frame)
            map.links().process(1.0 / 60.0);

        rig.draw(map);
        GlCanvas& canvas = *rig.canvas;
        EXPECT_LE(canvas.draw_calls(), 10U);
        std::printf("colony map frame: %zu draw calls, %zu vertices\n", canvas.draw_calls(),
                    canvas.vertex_count());
        // Recorded as test properties, so the counts also appear in GoogleTest's report file.
        RecordProperty("draw_calls", static_cast<int>(canvas.draw_calls()));
        RecordProperty("vertices", static_cast<int>(canvas.vertex_count()));
        ASSERT_NO_FATAL_FAILURE(rig.save("colony-map.png"));
    }
}

}  // namespace
}  // namespace vortana
