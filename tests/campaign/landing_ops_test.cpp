#include "campaign/landing_ops.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/translation.hpp"
#include "surface_ships.hpp"

namespace vortana {
namespace {

using test::SurfaceShips;

constexpr Cell FIRST_PAD{10, 13};  // the pad every new sector world starts with

// A flight of the active ship (1) with escorts 3 and 4 in orbit over sector world 1, watched
// from home.
struct Approach : SurfaceShips {
    WorldRecord* target = nullptr;
    Approach() {
        target = &c.worlds->ensure_world(c, 1);
        c.mission_active = true;
        c.convoy_flights = Array{Dict{{"id", 3}, {"type", "scout"}, {"hp", 60.0}},
                                 Dict{{"id", 4}, {"type", "cargo"}, {"hp", 90.0}}};
    }
    colony_model& world() { return *target->model; }
    landing_ops& rules() { return *c.worlds->landing; }
    void settle() { world().add_building("habitat", {30, 30}, false); }
    Cell site(std::int64_t id) {
        Cell cell{-1, -1};
        landing_ops::site_of(c, id, cell);
        return cell;
    }
    // A cell whose whole neighbourhood of landing candidates is open desert.
    Cell open_ground() {
        for (int y = 10; y < 118; ++y) {
            for (int x = 10; x < 118; ++x) {
                bool open = true;
                for (int dx = -8; dx <= 8 && open; dx += 4) {
                    for (int dy = -8; dy <= 8 && open; dy += 4)
                        open = landing_ops::valid(world(), {x + dx, y + dy});
                }
                if (open) return {x, y};
            }
        }
        ADD_FAILURE() << "no open ground";
        return {};
    }
};

TEST(LandingPlatform, HomeAndSettledWorldsNeedPads) {
    Approach h;
    EXPECT_TRUE(h.rules().needs_platform(h.c, -1));
    EXPECT_FALSE(h.rules().needs_platform(h.c, 1));
    EXPECT_FALSE(h.rules().needs_platform(h.c, 2));  // no record yet
    h.settle();                                      // an unfinished centre counts
    EXPECT_TRUE(h.rules().needs_platform(h.c, 1));
    h.world().buildings.back().as_dict().set("hp", 0.0);
    EXPECT_FALSE(h.rules().needs_platform(h.c, 1));
}

TEST(LandingPlan, TwoFreePadsRefuseThreeShipsButTakeTwo) {
    Approach h;
    h.settle();
    h.world().add_building("launch_pad", {40, 30}, true);
    h.world().add_building("launch_pad", {60, 60}, false);  // unfinished: not free
    ASSERT_EQ(h.rules().free_pads(h.c, 1).size(), 2u);
    EXPECT_EQ(landing_ops::fleet_size(h.c), 3);

    EXPECT_FALSE(h.rules().plan(h.c, 1, {40, 30}));
    EXPECT_EQ(h.world().note, tr("İniş için boş platform gerekiyor. Bir gemiyi kaldırın veya Boş "
                                 "Kalkış İniş Platformu üretin."));
    EXPECT_TRUE(h.c.landing_sites.empty());
    EXPECT_FALSE(h.rules().ensure_plan(h.c, 1));

    h.c.convoy_flights.at(0).as_dict().set("hp", 0.0);
    ASSERT_TRUE(h.rules().plan(h.c, 1, {40, 30}));
    // The pad nearest the chosen cell goes to the active ship.
    EXPECT_EQ(h.site(1), (Cell{40, 30}));
    EXPECT_EQ(h.site(4), FIRST_PAD);
    EXPECT_EQ(h.c.landing_sites.size(), 2u);
    EXPECT_TRUE(h.rules().ensure_plan(h.c, 1));

    // Only a pad is a landing place on a platform world.
    const Dict sites = h.c.landing_sites.duplicate_deep();
    EXPECT_FALSE(h.rules().plan(h.c, 1, {50, 50}));
    EXPECT_EQ(h.world().note, tr("İniş için su, maden ve binalardan uzak, boş bir alan seçin."));
    EXPECT_TRUE(h.c.landing_sites == sites);
}

TEST(LandingPlan, AKeptPlanIsMadeAgainWhenItsPadIsTaken) {
    Approach h;
    h.settle();
    h.c.convoy_flights = Array{};
    const Dict second = h.world().add_building("launch_pad", {40, 30}, true);
    ASSERT_TRUE(h.rules().plan(h.c, 1, FIRST_PAD));
    EXPECT_EQ(h.site(1), FIRST_PAD);
    EXPECT_TRUE(h.rules().ensure_plan(h.c, 1));

    // A ship parks on the planned pad: the plan moves to the first free pad.
    h.target->ships.push_back(
        Dict{{"id", 9},
             {"type", "scout"},
             {"fuel", 0.0},
             {"hold", Dict{}},
             {"pad_id", get_int(h.world().building_at(FIRST_PAD), "id", -1)}});
    EXPECT_TRUE(h.rules().ensure_plan(h.c, 1));
    EXPECT_EQ(h.site(1), cell_of(second));
}

TEST(LandingPlan, OpenGroundCandidatesKeepTheirOrderAndSpacing) {
    Approach h;
    const Cell at = h.open_ground();
    // Block the first candidate for the second ship.
    h.world().add_building("house", {at.x - 4, at.y - 4}, true);
    ASSERT_TRUE(h.rules().plan(h.c, 1, at));
    EXPECT_EQ(h.site(1), at);
    EXPECT_EQ(h.site(3), (Cell{at.x - 4, at.y}));
    EXPECT_EQ(h.site(4), (Cell{at.x - 4, at.y + 4}));

    Approach free;
    const Cell open = free.open_ground();
    ASSERT_TRUE(free.rules().plan(free.c, 1, open));
    EXPECT_EQ(free.site(3), (Cell{open.x - 4, open.y - 4}));
    EXPECT_EQ(free.site(4), (Cell{open.x - 4, open.y}));
    // Open ground needs no pads: any plan, or none, will do.
    EXPECT_TRUE(free.rules().ensure_plan(free.c, 1));
}

TEST(LandingPlan, OpenGroundRefusesACellNearBuildingsOrAShipsPad) {
    Approach h;
    const Cell at = h.open_ground();
    struct Case {
        const char* name;
        Cell cell;
        bool valid;
    };
    const Case cases[] = {
        {"open desert", at, true},
        {"the map's margin", {1, at.y}, false},
        {"the last row inside the margin", {at.x, 125}, false},
        {"the world's pad", FIRST_PAD, true},
        {"beside the world's pad", {FIRST_PAD.x + 2, FIRST_PAD.y}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(landing_ops::valid(h.world(), k.cell), k.valid) << k.name;

    // A ship on the world's pad keeps its surroundings clear, unless it is out on a sortie.
    h.target->ships.push_back(
        Dict{{"id", 9},
             {"type", "scout"},
             {"fuel", 0.0},
             {"hold", Dict{}},
             {"pad_id", get_int(h.world().building_at(FIRST_PAD), "id", -1)}});
    EXPECT_FALSE(h.rules().available(h.c, 1, FIRST_PAD));
    h.target->ships.back().as_dict().set("local_sortie", true);
    EXPECT_TRUE(h.rules().available(h.c, 1, FIRST_PAD));

    // Three ships where every candidate but the chosen cell is built over.
    for (int dx = -8; dx <= 8; dx += 4) {
        for (int dy = -8; dy <= 8; dy += 4) {
            if (dx != 0 || dy != 0) h.world().add_building("house", {at.x + dx, at.y + dy}, true);
        }
    }
    h.c.landing_sites = Dict{{"1", pair(5.0, 5.0)}};
    EXPECT_FALSE(h.rules().plan(h.c, 1, at));
    EXPECT_EQ(h.world().note,
              tr("Bu iniş alanında bütün filoya yer yok; daha geniş bir alan seçin."));
    EXPECT_EQ(h.site(1), (Cell{5, 5}));
}

TEST(LandingPad, AShipOnOpenGroundMakesAFieldPad) {
    Approach h;
    const Cell at = h.open_ground();
    ASSERT_TRUE(h.rules().plan(h.c, 1, at));
    const std::size_t before = h.world().buildings.size();
    const std::int64_t pad = landing_ops::pad_for(h.c, h.world(), 1);
    ASSERT_GE(pad, 0);
    const Dict made = h.world().get_building(pad);
    EXPECT_EQ(get_string(made, "kind", ""), "launch_pad");
    EXPECT_GE(get_float(made, "progress", 0.0), 1.0);
    EXPECT_TRUE(get_bool(made, "field_pad", false));
    EXPECT_EQ(cell_of(made), at);
    // Asked again, the same pad; a ship without a site has none.
    EXPECT_EQ(landing_ops::pad_for(h.c, h.world(), 1), pad);
    EXPECT_EQ(h.world().buildings.size(), before + 1);
    EXPECT_EQ(landing_ops::pad_for(h.c, h.world(), 77), -1);
}

}  // namespace
}  // namespace vortana
