/*
 * Builds whole colony_model worlds and checks what a seed produces and how the ground then
 * behaves: deposits, villages, terrain, vision, lakes and shared navigation. Tests of generation
 * go through made, which calls setup, while the others start from a bare model, replace its
 * villages and place just what they need. Dicts act as handles onto the model's entries, so
 * setting a field on a returned building changes the world. Where lakes matter to walking,
 * rebuild_lakes comes first and rebuild_paths after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/clock.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// With a nonzero seed, a match of 0 leaves layout_seed at 0 and gives the corner layout. A nonzero
// match becomes layout_seed and gives the large layout.
std::unique_ptr<colony_model> made(std::int64_t seed, std::int64_t match = 0) {
    auto m = std::make_unique<colony_model>(test_clock());
    m->setup(seed, match);
    return m;
}

// Copies the deposits into plain tuples that compare by value, in stored order, so two worlds
// match only if the order matches too. A missing coordinate becomes -1, which the on_map checks
// then catch.
std::vector<std::tuple<std::string, int, int>> deposit_list(const colony_model& m) {
    std::vector<std::tuple<std::string, int, int>> out;
    for (const Value& v : m.deposits) {
        const Dict& d = *v.dict_ptr();
        out.emplace_back(get_string(d, "kind", ""), get_int(d, "x", -1), get_int(d, "y", -1));
    }
    return out;
}

// Keeps the stored order, so comparing two worlds also compares which village comes first.
std::vector<Vec2> village_points(const colony_model& m) {
    std::vector<Vec2> out;
    for (const Value& v : m.natives.villages)
        out.push_back(point_of(*v.dict_ptr()));
    return out;
}

TEST(WorldLayout, CornerLayoutKeepsTheStartColonyInTheCorner) {
    auto m = made(81021);
    EXPECT_EQ(m->layout_seed, 0);
    EXPECT_EQ(m->world_seed, 81021);
    const Dict center = m->building_at({8, 8});
    // Stops here if nothing is anchored on the cell, as the checks below read the centre's fields.
    ASSERT_FALSE(center.empty());
    EXPECT_EQ(get_string(center, "kind", ""), "habitat");
    EXPECT_DOUBLE_EQ(get_float(center, "max_hp", 0.0), 1988.0);
    EXPECT_EQ(get_string(m->building_at({10, 13}), "kind", ""), "launch_pad");
    EXPECT_EQ(m->people.size(), 21U);

    int start_area = 0;
    std::set<std::pair<int, int>> cells;
    for (const auto& [kind, x, y] : deposit_list(*m)) {
        // insert reports false in second when the cell is already taken, which is how two deposits
        // on one cell show up.
        EXPECT_TRUE(cells.insert({x, y}).second) << "two deposits on " << x << "," << y;
        EXPECT_TRUE(occupancy_grid::on_map({x, y}));
        if (x <= 16 && y <= 14) ++start_area;
    }
    EXPECT_LE(start_area, 8);
    EXPECT_GE(start_area, 6);
    EXPECT_GT(m->deposits.size(), 60U);  // 63 outer blocks, minus any collision

    // Every person stands on a free cell of the grid, none on a building.
    for (const Value& v : m->people) {
        const Cell c = cell_of(*v.dict_ptr());
        EXPECT_FALSE(m->nav->blocked(c)) << c.x << "," << c.y;
    }
    EXPECT_EQ(m->note,
              "2011 • Kızıl gezegene hoş geldiniz. İlk adım: boş bir köşeye Su Üretim "
              "Tesisi kurun.");
}

TEST(WorldLayout, SameSeedGivesTheSameWorld) {
    // The first pair has match 0 and covers the corner layout; the other two cover the large one.
    for (auto [seed, match] : {std::pair{81021, 0}, std::pair{5, 777}, std::pair{99, 12}}) {
        auto a = made(seed, match);
        auto b = made(seed, match);
        EXPECT_EQ(deposit_list(*a), deposit_list(*b)) << seed;
        EXPECT_EQ(village_points(*a), village_points(*b)) << seed;
        EXPECT_EQ(a->home_position(), b->home_position());
    }
    // A generator that ignored its seed would pass the loop above, so neighbouring seeds must also
    // differ.
    EXPECT_NE(deposit_list(*made(81021)), deposit_list(*made(81022)));
}

TEST(WorldLayout, LargeLayoutInvariantsHoldForManySeeds) {
    for (std::int64_t seed = 1; seed <= 40; ++seed) {
        auto m = made(seed, 1000 + seed);
        // Adds the seed to any failure message from this pass of the loop.
        SCOPED_TRACE(seed);
        EXPECT_EQ(m->layout_seed, 1000 + seed);
        const Cell center = m->layout_center();
        EXPECT_EQ(get_string(m->building_at(center), "kind", ""), "habitat");
        // Home is the point of the centre's cell, so the two must move together when the layout
        // changes.
        EXPECT_EQ(m->home_position(), to_point(center));
        ASSERT_EQ(m->deposits.size(), 72U);
        for (const auto& [kind, x, y] : deposit_list(*m)) {
            EXPECT_TRUE(occupancy_grid::on_map({x, y}));
        }
        const std::vector<Vec2> villages = village_points(*m);
        // Must stop the test on failure, since villages[0] and villages[1] are read below.
        ASSERT_EQ(villages.size(), 2U);
        for (Vec2 v : villages) {
            // Villages keep 15 from the centre, 8 from (10, 13), and 18 from each other. The
            // limits are inclusive.
            EXPECT_GE(distance(v, to_point(center)), 15.0);
            EXPECT_GE(distance(v, {10, 13}), 8.0);
        }
        EXPECT_GE(distance(villages[0], villages[1]), 18.0);
        int discovered = 0;
        for (const Value& v : m->natives.villages)
            discovered += get_bool(*v.dict_ptr(), "discovered", false);
        EXPECT_EQ(discovered, 1);
    }
}

// The seed is picked at run time, so the test can check only that it is not 0, that the layout
// uses it too, and that the deposit count is that of the large layout.
TEST(WorldLayout, SeedZeroPicksASeedAndTheLargeLayout) {
    auto m = made(0);
    EXPECT_NE(m->world_seed, 0);
    EXPECT_EQ(m->layout_seed, m->world_seed);
    EXPECT_EQ(m->deposits.size(), 72U);
}

TEST(WorldLayout, OuterDepositsAreAddedOnce) {
    auto m = made(81021);
    const std::size_t before = m->deposits.size();
    // setup has already placed the outer deposits, so calling this again must leave the count
    // alone.
    m->generate_outer_deposits();
    EXPECT_EQ(m->deposits.size(), before);
}

TEST(WorldLayout, TerrainAndFootprint) {
    auto m = made(81021);
    const Dict d = m->deposits.at(0).as_dict();
    const Cell c = cell_of(d);
    const std::string kind = get_string(d, "kind", "");
    // The first deposit's kind depends on the seed, so the expected terrain is derived from it.
    // Any kind not named here is taken for uranium.
    const std::string expected = kind == "iron_mine"   ? "iron"
                                 : kind == "quarry"    ? "stone"
                                 : kind == "gold_mine" ? "gold"
                                                       : "uranium";
    EXPECT_EQ(m->terrain(c), expected);
    // Cells off the map get an answer instead of an index into the grids: x = 128 is the first
    // column outside.
    EXPECT_EQ(m->terrain({128, 5}), "outside");
    EXPECT_EQ(m->terrain({5, -1}), "outside");
    EXPECT_FALSE(m->known({128, 5}));
    EXPECT_FALSE(m->seen({-1, 5}));
    // The anchor comes first, then right, left, below and above, with y growing downwards. The
    // vectors compare in order, so a change of order fails as well.
    EXPECT_EQ(colony_model::footprint({5, 6}),
              (std::vector<Cell>{{5, 6}, {6, 6}, {4, 6}, {5, 7}, {5, 5}}));
    // The anchor counts; the rest of the footprint does not.
    EXPECT_TRUE(m->building_at({9, 8}).empty());
    // (9, 8) is the cell to the right of the centre's anchor at (8, 8), so walking is blocked
    // there although building_at finds nothing.
    EXPECT_TRUE(m->nav->blocked({9, 8}));
}

TEST(WorldLayout, VisionReachesExactlyTheRadius) {
    colony_model m(test_clock());
    m.natives.villages = Array{};
    m.add_building("habitat", {60, 60});
    m.update_vision();
    EXPECT_TRUE(m.seen({60, 70}));  // 10 cells straight below the centre
    EXPECT_FALSE(m.seen({60, 71}));
    EXPECT_TRUE(m.seen({66, 68}));  // 36 + 64 = 100
    // 49 + 64 = 113, past the squared radius of 100.
    EXPECT_FALSE(m.seen({67, 68}));
    EXPECT_TRUE(m.known({60, 70}));
    const std::int64_t revision = m.exploration_revision;
    // The revision goes up by one for each newly explored cell, so in a fresh model it equals the
    // number of explored cells.
    EXPECT_EQ(revision, static_cast<std::int64_t>(m.explored_cells().size()));
    // A second pass over the same sources finds nothing new and must not raise the revision.
    m.update_vision();
    EXPECT_EQ(m.exploration_revision, revision);

    // A source that leaves clears what only it saw, but exploration stays.
    m.buildings = Array{};
    // Sight is worked out afresh from the sources present now, whereas explored cells are only
    // ever added to.
    m.update_vision();
    EXPECT_FALSE(m.seen({60, 70}));
    EXPECT_TRUE(m.known({60, 70}));
}

TEST(WorldLayout, VisionSourcesByKind) {
    colony_model m(test_clock());
    // A discovered village sees 3 cells around itself.
    m.natives.villages = Array{Dict{{"id", 1}, {"x", 100}, {"y", 100}, {"discovered", true}}};
    m.add_building("aa_tower", {20, 20});
    // The false leaves the house unfinished, which cuts its sight to 3 cells.
    m.add_building("house", {40, 40}, false);
    Dict enemy = m.add_building("house", {80, 20});
    // The owner is set through the returned handle, so it reaches the building the model holds.
    enemy.set("owner", "enemy");
    m.add_person("soldier", {60, 100});
    m.add_person("worker", {20, 100});
    m.add_person("pilot", {100, 20}).set("aboard", true);
    // Each mission's ship is a source of its own.
    m.air.missions.push_back(Dict{{"ship", 4}, {"x", 10.0}, {"y", 60.0}});
    m.air.missions.push_back(Dict{{"ship", 5}, {"x", 120.0}, {"y", 60.0}});
    m.update_vision();
    struct Case {
        // edge is the last cell lit straight below a source and beyond is the next one down, so
        // each pair fixes a radius exactly: (20, 32) and (20, 33) give the tower at (20, 20) a
        // radius of 12.
        Cell edge, beyond;
    };
    for (const Case& c :
         {Case{{20, 32}, {20, 33}}, Case{{40, 43}, {40, 44}}, Case{{100, 103}, {100, 104}},
          Case{{60, 107}, {60, 108}}, Case{{20, 106}, {20, 107}}, Case{{10, 68}, {10, 69}},
          Case{{120, 68}, {120, 69}}}) {
        EXPECT_TRUE(m.seen(c.edge)) << c.edge.x << "," << c.edge.y;
        EXPECT_FALSE(m.seen(c.beyond)) << c.beyond.x << "," << c.beyond.y;
    }
    EXPECT_FALSE(m.seen({80, 20}));   // enemy buildings see nothing for us
    EXPECT_FALSE(m.seen({100, 20}));  // nor do people aboard a ship
}

TEST(WorldLayout, LakePlanSkipsEdgesAndAvoidsObstacles) {
    // Obstacles pile up on this one model through the test, each ruling out the next place in
    // turn: right, below, left, above, all 2.7 from the plant. Moving a step would change the
    // results after it.
    colony_model m(test_clock());
    m.natives.villages = Array{};
    // Open ground: the first candidate, to the right.
    EXPECT_EQ(m.lake_plan({50, 50}), (Vec2{52.7, 50.0}));
    // Too near the right edge for the right lake: the one below.
    EXPECT_EQ(m.lake_plan({125, 50}), (Vec2{125.0, 52.7}));
    // A building where the right lake would be: below instead.
    m.add_building("house", {53, 50});
    EXPECT_EQ(m.lake_plan({50, 50}), (Vec2{50.0, 52.7}));
    // A deposit below as well: to the left.
    m.deposits.push_back(Dict{{"kind", "quarry"}, {"x", 50}, {"y", 53}});
    EXPECT_EQ(m.lake_plan({50, 50}), (Vec2{47.3, 50.0}));
    // A village near the left lake: above.
    m.natives.villages.push_back(Dict{{"id", 1}, {"x", 44}, {"y", 50}});
    EXPECT_EQ(m.lake_plan({50, 50}), (Vec2{50.0, 47.3}));
    // Another plant's lake near that one: the diagonal places all touch the house or the
    // village, so nothing is left.
    Dict other = m.add_building("water_plant", {58, 40});
    // Setting the lake fields by hand gives this plant a lake at (50, 45), 2.3 from the last free
    // place at (50, 47.3).
    other.set("lake_x", 50.0);
    other.set("lake_y", 45.0);
    EXPECT_FALSE(m.lake_plan({50, 50}).has_value());
    // A building anchored on the plant's own cell never blocks its lake.
    colony_model own(test_clock());
    own.natives.villages = Array{};
    own.add_building("water_plant", {50, 50});
    EXPECT_EQ(own.lake_plan({50, 50}), (Vec2{52.7, 50.0}));
    // Hemmed in on every side: no lake.
    colony_model tight(test_clock());
    tight.natives.villages = Array{Dict{{"id", 1}, {"x", 70}, {"y", 70}}};
    // Even the place furthest from the village among the four straight ones, (70, 74.7), is only
    // 4.7 from it and is refused, while (50, 47.3) was accepted above at 6.6 from the village at
    // (44, 50).
    EXPECT_FALSE(tight.lake_plan({70, 72}).has_value());
}

TEST(WorldLayout, CompletedWaterPlantMakesALakeThatBlocksAndGreens) {
    colony_model m(test_clock());
    m.natives.villages = Array{};
    // Keeps a handle to the plant, through which the lake position and green radius written by the
    // model are read back below.
    Dict plant = m.add_building("water_plant", {50, 50});
    Dict& p = plant;
    m.add_person("worker", {52.7, 50.0});  // where the lake will be
    // The lake has to exist before the paths are rebuilt, or nav and walking would know nothing of
    // it.
    m.rebuild_lakes();
    m.rebuild_paths();
    ASSERT_EQ(m.lake_shapes.size(), 1U);
    // On open ground the lake takes the first place to the right, 50 + 2.7, and the plant stores
    // its position.
    EXPECT_DOUBLE_EQ(get_float(p, "lake_x", 0.0), 52.7);
    EXPECT_TRUE(m.is_water({52.7, 50.0}));
    EXPECT_EQ(m.terrain({53, 50}), "water");
    EXPECT_TRUE(m.nav->blocked({53, 50}));
    EXPECT_FALSE(m.walking->walkable({52.7, 50.0}));
    EXPECT_TRUE(m.near_water({55, 50}));
    // Being in the water does not count as near it: (53, 50) is lake, while (55, 50) is dry ground
    // beside it.
    EXPECT_FALSE(m.near_water({53, 50}));

    m.evacuate_water_tiles();
    const Dict person = m.people.at(0).as_dict();
    EXPECT_FALSE(m.is_water(point_of(person)));
    EXPECT_FALSE(m.nav->blocked(cell_of(person)));
    // Four cells along both axes is about 5.7 away, so a limit of 6 takes in any cell up to four
    // rings from (53, 50).
    EXPECT_LE(distance(point_of(person), {53.0, 50.0}), 4.0 * 1.5);

    // Greening: fertility needs age, spreads 1 cell per 24 s, capped by level.
    EXPECT_DOUBLE_EQ(m.fertility_at({52.7, 50.0}), 0.0);
    // In 45 s the radius grows from 1.5 by 45 / 24 = 1.875 to 3.375.
    m.green_step(p, 45.0);
    EXPECT_DOUBLE_EQ(m.fertility_at({52.7, 50.0}), 1.0);
    EXPECT_NEAR(get_float(p, "green_radius", 0.0), 1.5 + 45.0 / 24.0, 1e-9);
    // These steps would add 100 cells of radius, far beyond the cap of 6.5 for this plant.
    for (int i = 0; i < 100; ++i)
        m.green_step(p, 24.0);
    EXPECT_DOUBLE_EQ(get_float(p, "green_radius", 0.0), 6.5);
    EXPECT_DOUBLE_EQ(m.fertility_at({52.7 + 6.5, 50.0}), 0.0);
    // Fertility stays above 0.9 at 4.5 from the lake's centre and reaches 0 at 6.5, so it fades
    // only towards the rim.
    EXPECT_GT(m.fertility_at({52.7 + 4.5, 50.0}), 0.9);
}

TEST(WorldLayout, PersonWithNoFreeRingStaysInTheWater) {
    colony_model m(test_clock());
    m.natives.villages = Array{};
    m.add_building("water_plant", {50, 50});
    m.rebuild_lakes();
    m.rebuild_paths();
    Dict p = m.add_person("worker", {10, 10});
    p.set("x", 52.7);
    p.set("y", 50.0);
    // Blocks at least 10 cells on every side of the person, more than the search for a free cell
    // covers.
    for (int y = 40; y <= 60; ++y) {
        for (int x = 40; x <= 65; ++x)
            m.nav->set_blocked({x, y}, true);
    }
    m.evacuate_water_tiles();
    // p still refers to the model's person, so an unchanged x shows that nobody was moved.
    EXPECT_DOUBLE_EQ(get_float(p, "x", 0.0), 52.7);
}

TEST(WorldLayout, NavigationDelegateSharesGridsAndPaths) {
    auto world = std::make_shared<colony_model>(test_clock());
    world->setup(81021);
    colony_model faction(test_clock());
    faction.natives.villages = Array{};
    // The delegate must be in place before rebuild_paths, which then takes over the world's grids.
    faction.navigation_delegate = world;
    faction.rebuild_paths();
    // Comparing the pointers shows that both models use the very same objects and not equal
    // copies.
    EXPECT_EQ(faction.walking.get(), world->walking.get());
    EXPECT_EQ(faction.nav.get(), world->nav.get());
    // The faction has no buildings of its own, so only the shared grid can block (8, 8).
    EXPECT_FALSE(faction.walking->walkable({8.0, 8.0}));  // the world's own centre blocks
}

}  // namespace
}  // namespace vortana
