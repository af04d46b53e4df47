/*
 * Drives walking_paths through rebuild, which takes buildings, lakes and villages as three arrays,
 * and holds its answers against geometry worked out by hand. Map coordinates run from 0 up to but
 * not including 128, and the lattice has two points per unit, so lattice point (i, j) stands at (i
 * / 2, j / 2). A walk comes back as an Array of coordinate pairs that ends at the goal, and an
 * empty Array means there is no walk. No walking_paths object is shared between tests, so their
 * order does not matter.
 */
#include "simulation/walking_paths.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vortana {
namespace {

// Serves for buildings and villages alike: rebuild tells them apart by the argument they arrive
// in, not by a field.
Dict at(double x, double y) {
    return Dict{{"x", x}, {"y", y}};
}

// Corners go in order around the shore, and the first is not repeated at the end.
Dict lake(std::initializer_list<Vec2> points) {
    Array polygon;
    for (Vec2 p : points)
        polygon.push_back(pair(p.x, p.y));
    return Dict{{"building", 1}, {"polygon", polygon}};
}

Vec2 waypoint(const Array& path, std::size_t i) {
    return point_of_pair(path.at(i));
}

// Follows the walk from its start through the waypoints but leaves out the last leg, the one onto
// the goal: three waypoints give legs 0 and 1. Writing the bound as i + 1 < size also keeps an
// empty path from wrapping the unsigned size, though it then checks nothing, so callers assert a
// minimum length first.
void expect_walk_is_clear(const walking_paths& w, Vec2 from, const Array& path) {
    Vec2 previous = from;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vec2 p = waypoint(path, i);
        EXPECT_TRUE(w.segment_clear(previous, p)) << "leg " << i;
        previous = p;
    }
}

// The upper bound is exclusive: 127.99 is on the map and 128.0 is not. NaN has to be refused as
// well, which works only if the range is written as comparisons that must hold, since every
// ordered comparison with NaN is false.
TEST(WalkingPaths, BeforeTheFirstRebuildTheWholeMapIsWalkable) {
    walking_paths w;
    EXPECT_TRUE(w.walkable({0.0, 0.0}));
    EXPECT_TRUE(w.walkable({127.99, 64.0}));
    EXPECT_FALSE(w.walkable({-0.01, 5.0}));
    EXPECT_FALSE(w.walkable({128.0, 5.0}));
    EXPECT_FALSE(w.walkable({5.0, 128.0}));
    EXPECT_FALSE(w.walkable({NAN, 5.0}));
    const Array p = w.path({1.0, 1.0}, {9.0, 4.0});
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(waypoint(p, p.size() - 1), (Vec2{9.0, 4.0}));
}

TEST(WalkingPaths, EndsInsideObstaclesOrOffTheMapHaveNoPath) {
    walking_paths w;
    // The building's circle reaches between 0.9 and 1.1 from its centre, as (20.9, 20) is refused
    // below and (21.1, 20) accepted.
    w.rebuild(Array{at(20, 20)}, Array{lake({{40, 40}, {44, 40}, {44, 44}, {40, 44}})},
              Array{at(60, 60)});
    struct Case {
        const char* name;
        Vec2 a, b;
    };
    for (const Case& c :
         {Case{"start in building", {20.5, 20.5}, {10, 10}},
          Case{"end in building", {10, 10}, {20.9, 20.0}}, Case{"end in lake", {10, 10}, {42, 42}},
          Case{"start in village side circle", {58.0, 59.0}, {10, 10}},
          Case{"end off the map", {10, 10}, {130, 10}},
          Case{"start off the map", {-1, 10}, {10, 10}}}) {
        EXPECT_TRUE(w.path(c.a, c.b).empty()) << c.name;
    }
    // Just outside the building's circle is fine.
    EXPECT_FALSE(w.path({10, 10}, {21.1, 20.0}).empty());
}

TEST(WalkingPaths, WalksAroundABuildingWithClearLegsEndingAtTheGoal) {
    walking_paths w;
    // The straight line from (17, 20) to (24, 21) passes (20, 20.43), inside the first building's
    // circle, so the walk has to bend.
    w.rebuild(Array{at(20, 20), at(21, 21)}, Array{}, Array{});
    const Vec2 a{17.0, 20.0}, b{24.0, 21.0};
    const Array p = w.path(a, b);
    ASSERT_GE(p.size(), 2U);
    EXPECT_EQ(waypoint(p, p.size() - 1), b);
    EXPECT_NE(waypoint(p, 0), a);  // the start itself is never a waypoint
    expect_walk_is_clear(w, a, p);
    for (const Value& v : p)
        EXPECT_TRUE(w.walkable(point_of_pair(v)));
}

// Two buildings placed corner to corner leave lattice points that touch only diagonally:
// the walk must step around, never diagonally between two solid points.
TEST(WalkingPaths, LatticeStepsNeverCutACorner) {
    walking_paths w;
    w.rebuild(Array{at(30, 30), at(32, 32), at(34, 30)}, Array{}, Array{});
    // The straight line between these ends, x + y = 62, runs 1.41 from each of the three centres
    // and so threads between the circles.
    const Vec2 a{28.0, 34.0}, b{35.0, 27.0};
    const Array p = w.path(a, b);
    ASSERT_GE(p.size(), 3U);
    expect_walk_is_clear(w, a, p);
    const GridPathfinder& g = w.grid();
    int diagonals = 0;
    // The step onto the goal is left out, because a goal need not be a lattice point.
    for (std::size_t k = 0; k + 2 < p.size(); ++k) {
        const Vec2 u = waypoint(p, k), v = waypoint(p, k + 1);
        // Doubling turns a coordinate into its lattice index, 30.5 into 61, and rounding absorbs
        // any floating-point error.
        const int i0 = static_cast<int>(std::lround(u.x * 2)),
                  j0 = static_cast<int>(std::lround(u.y * 2));
        const int i1 = static_cast<int>(std::lround(v.x * 2)),
                  j1 = static_cast<int>(std::lround(v.y * 2));
        // Waypoints follow each other one lattice step at a time, so the corner check below sees
        // every step between them.
        ASSERT_LE(std::abs(i1 - i0), 1);
        ASSERT_LE(std::abs(j1 - j0), 1);
        // A diagonal step from (i0, j0) to (i1, j1) squeezes between (i1, j0) and (i0, j1), so
        // both of these must be free.
        if (i0 != i1 && j0 != j1) {
            ++diagonals;
            EXPECT_FALSE(g.is_solid(i1, j0)) << "cut at " << u.x << "," << u.y;
            EXPECT_FALSE(g.is_solid(i0, j1)) << "cut at " << u.x << "," << u.y;
        }
    }
    // Without a diagonal step the corner checks above would never have run and the test would
    // prove nothing.
    EXPECT_GT(diagonals, 0);
}

// A sliver of lake lies between lattice points, so the lattice sees no water there but the
// exact test does: the whole walk is dropped rather than cut short.
TEST(WalkingPaths, PathWhoseLatticeLegFailsTheExactTestIsDropped) {
    walking_paths w;
    // The sliver keeps 0.24 from the lattice columns at x = 10 and x = 10.5, more than the width
    // of the shore band, so neither column is marked solid.
    w.rebuild(Array{}, Array{lake({{10.24, 9.0}, {10.26, 9.0}, {10.26, 11.0}, {10.24, 11.0}})},
              Array{});
    EXPECT_FALSE(w.grid().is_solid(20, 20));  // (10, 10) and (10.5, 10) stay free
    EXPECT_FALSE(w.grid().is_solid(21, 20));
    EXPECT_FALSE(w.segment_clear({10.0, 10.0}, {10.5, 10.0}));
    // Both ends are walkable, so the empty result comes from the leg that crosses the sliver, not
    // from a refused start or goal.
    EXPECT_TRUE(w.path({9.0, 10.0}, {12.0, 10.0}).empty());
}

TEST(WalkingPaths, PointBesideAShoreSnapsToAFreeLatticePointFurtherOut) {
    walking_paths w;
    w.rebuild(Array{}, Array{lake({{20, 20}, {22, 20}, {22, 22}, {20, 22}})}, Array{});
    // This point is 0.05 off the shore: walkable by the exact test, yet its nearest lattice point,
    // (22, 21), is solid. The snap therefore has to move on to (22.5, 21), which is lattice point
    // (45, 42).
    const Vec2 p{22.05, 21.0};
    ASSERT_TRUE(w.walkable(p));
    EXPECT_TRUE(w.grid().is_solid(44, 42));  // (22, 21) lies on the shore
    const GridPoint s = w.snap_point(p);
    ASSERT_GE(s.x, 0);
    EXPECT_FALSE(w.grid().is_solid(s));
    EXPECT_EQ(s, (GridPoint{45, 42}));
    const Array path = w.path(p, {30.0, 21.0});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(waypoint(path, 0), (Vec2{22.5, 21.0}));
}

// Start and goal both round to lattice point (20, 20), so the search has no step to take. That
// point still becomes a waypoint unless the walker already stands on it.
TEST(WalkingPaths, ShortWalkOnOneLatticePoint) {
    walking_paths w;
    // From a point off the lattice: the lattice point, then the goal.
    Array p = w.path({10.1, 10.1}, {10.2, 10.0});
    ASSERT_EQ(p.size(), 2U);
    EXPECT_EQ(waypoint(p, 0), (Vec2{10.0, 10.0}));
    EXPECT_EQ(waypoint(p, 1), (Vec2{10.2, 10.0}));
    // From the lattice point itself: only the goal.
    p = w.path({10.0, 10.0}, {10.2, 10.0});
    ASSERT_EQ(p.size(), 1U);
    EXPECT_EQ(waypoint(p, 0), (Vec2{10.2, 10.0}));
    // From and to the same lattice point: the goal alone.
    p = w.path({10.0, 10.0}, {10.0, 10.0});
    ASSERT_EQ(p.size(), 1U);
}

TEST(WalkingPaths, WalledInGoalHasNoPath) {
    walking_paths w;
    Array ring;
    // Buildings stand every 30 degrees on a circle of radius 3, rounded to whole cells: i = 3
    // gives (64, 67).
    for (int i = 0; i < 12; ++i) {
        const double angle = i * 3.14159265358979 / 6.0;
        ring.push_back(
            at(std::round(64 + 3 * std::cos(angle)), std::round(64 + 3 * std::sin(angle))));
    }
    w.rebuild(ring, Array{}, Array{});
    // The middle itself must be walkable, or the empty path would only show that the goal was
    // refused.
    ASSERT_TRUE(w.walkable({64.0, 64.0}));
    EXPECT_TRUE(w.path({10.0, 10.0}, {64.0, 64.0}).empty());
}

// The band is about 0.1 wide: 0.09 from the edge counts as near water and 0.11 does not.
TEST(WalkingPaths, NearWaterCountsTheShoreBand) {
    const std::vector<Vec2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_TRUE(walking_paths::near_water({1.0, 1.0}, square));
    EXPECT_TRUE(walking_paths::near_water({2.09, 1.0}, square));
    EXPECT_FALSE(walking_paths::near_water({2.11, 1.0}, square));
    EXPECT_FALSE(walking_paths::near_water({2.0, 2.2}, square));
}

TEST(WalkingPaths, RebuildReplacesEveryObstacle) {
    walking_paths w;
    w.rebuild(Array{at(20, 20)}, Array{}, Array{at(50, 50)});
    // One building and one village make four circles between them.
    EXPECT_EQ(w.circles().size(), 4U);
    EXPECT_FALSE(w.walkable({20, 20}));
    w.rebuild(Array{}, Array{}, Array{});
    EXPECT_TRUE(w.circles().empty());
    EXPECT_TRUE(w.walkable({20, 20}));
    // Lattice point (40, 40) is (20, 20) on the map, so the old marks must be gone from the
    // lattice as well as from the circles.
    EXPECT_FALSE(w.grid().is_solid(40, 40));
}

// The per-cell lists and the row-wise lake marking must give exactly what testing every
// circle and every lake edge gives: obstacles near cell borders, the map's edge, a concave
// lake, a lake reaching off the map and two lakes sharing a cell.
TEST(WalkingPaths, CellListsAgreeWithTestingEveryObstacle) {
    walking_paths w;
    // Two circles hang over the map's edge, and 33.999 lies just short of a cell border. The first
    // two lakes meet in the cells at x = 44, and the last has only two corners, so it encloses
    // nothing.
    w.rebuild(Array{at(20, 20), at(20.5, 21.0), at(0.2, 0.3), at(127.9, 64), at(33.0, 33.999)},
              Array{lake({{40, 40}, {44, 40}, {44, 44}, {42, 42.2}, {40, 44}}),
                    lake({{44.3, 41}, {47, 41}, {47, 43}, {44.3, 43}}),
                    lake({{120.5, 100.25}, {130, 100.25}, {130, 104}, {120.5, 104}}),
                    lake({{70, 70}, {71, 70.05}})},
              Array{at(60, 60)});
    // Works from the circles and lakes that w itself holds, so it checks how they are looked up,
    // not how they were made. A point exactly on a circle's rim is walkable, since the comparison
    // is strict.
    const auto brute_walkable = [&w](Vec2 p) {
        if (!(p.x >= 0.0 && p.y >= 0.0 && p.x < walking_paths::SIZE && p.y < walking_paths::SIZE))
            return false;
        for (const walking_paths::Circle& c : w.circles()) {
            if (distance_squared(p, c.center) < c.radius * c.radius) return false;
        }
        for (const auto& polygon : w.lakes()) {
            if (walking_paths::inside_polygon(p, polygon)) return false;
        }
        return true;
    };
    // Counting gives one failure at the end instead of one for each lattice point.
    int disagreements = 0;
    for (int j = 0; j < walking_paths::LATTICE; ++j) {
        for (int i = 0; i < walking_paths::LATTICE; ++i) {
            const Vec2 p{static_cast<double>(i) / walking_paths::SCALE,
                         static_cast<double>(j) / walking_paths::SCALE};
            // Lattice points are tested with near_water, which includes the shore band, while
            // walkable uses the bare polygon. A point close to the shore can therefore be solid on
            // the lattice and still be walkable.
            bool solid = false;
            for (const walking_paths::Circle& c : w.circles())
                solid = solid || distance_squared(p, c.center) < c.radius * c.radius;
            for (const auto& polygon : w.lakes())
                solid = solid || walking_paths::near_water(p, polygon);
            if (solid != !w.lattice_free(i, j)) ++disagreements;
            // Points between the lattice points as well.
            const Vec2 q = p + Vec2{0.173, 0.311};
            if (w.walkable(q) != brute_walkable(q)) ++disagreements;
        }
    }
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace vortana
