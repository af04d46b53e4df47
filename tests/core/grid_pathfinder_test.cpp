/*
 * Tests a grid path search against costs worked out by hand and against a separate, plain Dijkstra
 * search. Maps are built from rows of text or from seeded random numbers, and a returned path is
 * walked step by step to prove it legal and to add up its cost. Many queries run with component
 * labels on and off, because labels may save work on hopeless queries but must not change an
 * answer. The remaining tests alter walls, cell size and trial walls and check that labels and
 * paths follow.
 */
#include "core/grid_pathfinder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "core/pcg32.hpp"

namespace vortana {
namespace {

const double sqrt2 = std::sqrt(2.0);

// Rows of '#' (solid) and '.' (free), top row first.
GridPathfinder make_grid(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size());
    // The width comes from the first row, so the other rows must be at least as long. An empty
    // list gives a 0 by 0 grid.
    const int w = h == 0 ? 0 : static_cast<int>(rows[0].size());
    GridPathfinder grid(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            grid.set_solid(x, y, rows[y][x] == '#');
    }
    return grid;
}

// Checks every step of a path against the grid's rules and returns its cost in steps.
double checked_cost(const GridPathfinder& grid, const std::vector<GridPoint>& path) {
    // Counts in steps, so the result matches last_cost() just while the cell size is 1. An empty
    // path and a path of one point both cost 0. A broken rule is reported with EXPECT, since
    // gtest's fatal ASSERT forms cannot be used in a function that returns a value.
    double cost = 0.0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const GridPoint p = path[i];
        EXPECT_FALSE(grid.is_solid(p)) << "solid point " << p.x << "," << p.y;
        if (i == 0) continue;
        const GridPoint q = path[i - 1];
        const int dx = p.x - q.x;
        const int dy = p.y - q.y;
        EXPECT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx != 0 || dy != 0))
            << "not a neighbour step at " << i;
        if (dx != 0 && dy != 0) {
            EXPECT_TRUE(grid.diagonal()) << "diagonal step in four-neighbour mode at " << i;
            // A diagonal passes between two cells that share a side with both its ends, and both
            // must be free. Going from (2,1) to (1,2), these are (1,1) and (2,2).
            EXPECT_FALSE(grid.is_solid(q.x + dx, q.y) || grid.is_solid(q.x, q.y + dy))
                << "corner cut between " << q.x << "," << q.y << " and " << p.x << "," << p.y;
            cost += sqrt2;
        } else {
            cost += 1.0;
        }
    }
    return cost;
}

// Plain Dijkstra over the same step rules, written separately; infinity when unreachable.
double reference_cost(const GridPathfinder& grid, GridPoint from, GridPoint to) {
    const double inf = std::numeric_limits<double>::infinity();
    // Points outside the grid count as solid, so this also keeps the indexing below in range, and
    // an empty grid returns here.
    if (grid.is_solid(from) || grid.is_solid(to)) return inf;
    const int w = grid.width();
    std::vector<double> dist(static_cast<std::size_t>(w * grid.height()), inf);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    // Cells are numbered row by row: in a grid 5 wide, (3,2) is 2 * 5 + 3 = 13. The loop turns the
    // number back with % and /.
    dist[from.y * w + from.x] = 0.0;
    queue.push({0.0, from.y * w + from.x});
    while (!queue.empty()) {
        const auto [d, at] = queue.top();
        queue.pop();
        // The queue cannot lower the cost of an entry it holds, so a cheaper route pushes the cell
        // again. The older, dearer entry surfaces later and is dropped here.
        if (d > dist[at]) continue;
        const int x = at % w;
        const int y = at / w;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const bool diag = dx != 0 && dy != 0;
                if (diag && !grid.diagonal()) continue;
                // This must come before m is computed: a neighbour beyond the edge counts as
                // solid, and in a flat index it would otherwise land in the next row or outside
                // dist.
                if (grid.is_solid(x + dx, y + dy)) continue;
                if (diag && (grid.is_solid(x + dx, y) || grid.is_solid(x, y + dy))) continue;
                const int m = (y + dy) * w + x + dx;
                const double nd = d + (diag ? sqrt2 : 1.0);
                if (nd < dist[m]) {
                    dist[m] = nd;
                    queue.push({nd, m});
                }
            }
        }
    }
    // Still infinity if the search never reached the goal. The queue is drained completely, with
    // no early stop at the goal, which keeps the reference simple.
    return dist[to.y * w + to.x];
}

TEST(GridPathfinder, NewGridIsFreeAndOutsideCountsAsSolid) {
    GridPathfinder grid(5, 3);
    EXPECT_EQ(grid.width(), 5);
    EXPECT_EQ(grid.height(), 3);
    EXPECT_TRUE(grid.diagonal());
    EXPECT_TRUE(grid.use_components());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_FALSE(grid.is_solid(x, y));
    }
    // One point just past each of the four edges. Writing there is refused with false, even when
    // the requested state is free.
    for (const GridPoint p :
         {GridPoint{-1, 0}, GridPoint{0, -1}, GridPoint{5, 0}, GridPoint{0, 3}}) {
        EXPECT_FALSE(grid.in_bounds(p));
        EXPECT_TRUE(grid.is_solid(p));
        EXPECT_FALSE(grid.set_solid(p.x, p.y, false));
    }
    EXPECT_TRUE(grid.set_solid(4, 2, true));
    EXPECT_TRUE(grid.is_solid(4, 2));
    grid.fill_solid(true);
    EXPECT_TRUE(grid.is_solid(0, 0));
    grid.fill_solid(false);
    EXPECT_FALSE(grid.is_solid(4, 2));
}

TEST(GridPathfinder, BadSizesGiveAnEmptyGridThatFindsNothing) {
    std::vector<std::string> warnings;
    LogSink previous = set_log_sink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::warning) warnings.emplace_back(text);
    });
    GridPathfinder negative(-4, 7);
    // Each side alone is acceptable as an int, but the cell count would be 2^40, far more than 32
    // bits hold.
    GridPathfinder huge(1 << 20, 1 << 20);
    // The sink refers to the local warnings list, so it is taken out as soon as both grids exist.
    // The count at the end therefore covers the two constructions and nothing the queries may log.
    set_log_sink(previous);

    for (GridPathfinder* grid : {&negative, &huge}) {
        EXPECT_EQ(grid->width() * grid->height(), 0);
        EXPECT_TRUE(grid->is_solid(0, 0));
        EXPECT_FALSE(grid->set_solid(0, 0, false));
        // Start and goal are equal, yet there is no path, because (0,0) lies outside an empty
        // grid.
        EXPECT_TRUE(grid->find_path({0, 0}, {0, 0}).empty());
        EXPECT_FALSE(grid->same_component({0, 0}, {0, 0}));
    }
    // Two grids of bad size, but one warning between them.
    EXPECT_EQ(warnings.size(), 1U);
}

// The two points touch only at a corner, so the sqrt(2) shortcut between them is forbidden.
TEST(GridPathfinder, DiagonalStepNeverCutsACorner) {
    GridPathfinder grid = make_grid({
        "....",
        ".#..",
        "..#.",
        "....",
    });
    for (const bool labels : {true, false}) {
        grid.set_use_components(labels);
        const auto path = grid.find_path({2, 1}, {1, 2});
        ASSERT_FALSE(path.empty());
        // The cheapest legal way round is (3,1), (3,2), (3,3), (2,3), (1,3), (1,2): six straight
        // steps. Each diagonal that would shorten it touches one of the two solid cells.
        EXPECT_NEAR(checked_cost(grid, path), 6.0, 1e-9);
        EXPECT_NEAR(grid.last_cost(), 6.0, 1e-9);
    }

    // A point whose only way out is a diagonal past two solid neighbours is shut in.
    GridPathfinder corner = make_grid({
        ".#.",
        "#..",
        "...",
    });
    // Both straight neighbours of (0,0) are solid, so the labels separate it from (1,1) although
    // the cells touch at a corner.
    EXPECT_FALSE(corner.same_component({0, 0}, {1, 1}));
    for (const bool labels : {true, false}) {
        corner.set_use_components(labels);
        EXPECT_TRUE(corner.find_path({0, 0}, {1, 1}).empty());
        EXPECT_TRUE(corner.find_path({2, 2}, {0, 0}).empty());
    }
}

TEST(GridPathfinder, FindsCheapestPathOnHandMadeGrids) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        GridPoint from;
        GridPoint to;
        bool diagonal;
        double cost;
    };
    const std::vector<std::string> open(5, ".....");
    const std::vector<std::string> wall_with_gap = {
        ".......", ".......", "###.###", ".......", ".......",
    };
    const std::vector<std::string> serpentine = {
        ".....", "####.", ".....", ".####", ".....",
    };
    const std::vector<std::string> maze = {
        "..#.....", "..#.##..", "..#..#..", "....##..", "###.....", "...#.##.", ".#...#..",
    };
    // In the gap map the cell (3,2) has walls on both sides, so it must be entered and left
    // straight. From (0,0) to (3,1) takes two straight steps and one diagonal, the passage takes
    // two more, and the far side mirrors the near one: 6 + 2 * sqrt2. In the serpentine the
    // diagonals at the wall ends would cut corners, so both modes cost 4 + 2 + 4 + 2 + 4 = 16.
    const std::vector<Case> cases = {
        {"open diagonal", open, {0, 0}, {4, 4}, true, 4 * sqrt2},
        {"open mixed", open, {0, 0}, {4, 2}, true, 2 + 2 * sqrt2},
        {"open backwards", open, {4, 3}, {1, 0}, true, 3 * sqrt2},
        {"open four", open, {0, 0}, {4, 4}, false, 8.0},
        {"gap", wall_with_gap, {0, 0}, {0, 4}, true, 6 + 2 * sqrt2},
        {"gap four", wall_with_gap, {0, 0}, {0, 4}, false, 10.0},
        {"serpentine", serpentine, {0, 0}, {4, 4}, true, 16.0},
        {"serpentine four", serpentine, {0, 0}, {4, 4}, false, 16.0},
        // Down the left room, across row 3 and up column 3.
        {"maze", maze, {0, 0}, {4, 0}, true, 8 + sqrt2},
        {"maze four", maze, {0, 0}, {4, 0}, false, 10.0},
        // Round the solid (1,6) by straight steps only: both diagonals would cut its corner.
        {"maze bottom", maze, {0, 6}, {2, 6}, true, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridPathfinder grid = make_grid(c.rows);
        grid.set_diagonal(c.diagonal);
        // The expected cost is held against the reference first, so an error in the table is told
        // apart from an error in the search under test.
        ASSERT_NEAR(reference_cost(grid, c.from, c.to), c.cost, 1e-9) << "table entry is wrong";
        for (const bool labels : {true, false}) {
            grid.set_use_components(labels);
            const auto path = grid.find_path(c.from, c.to);
            // Fatal, because front() and back() below need a path that is not empty.
            ASSERT_GE(path.size(), 2U);
            EXPECT_EQ(path.front(), c.from);
            EXPECT_EQ(path.back(), c.to);
            EXPECT_NEAR(checked_cost(grid, path), c.cost, 1e-9);
            EXPECT_NEAR(grid.last_cost(), c.cost, 1e-9);
        }
    }
}

TEST(GridPathfinder, EndsThatAreSolidOrOutsideGiveNoPath) {
    GridPathfinder grid = make_grid({
        "...",
        ".#.",
        "...",
    });
    // Covers a solid start, a solid goal, both at the same solid cell, and points outside the grid
    // at either end or at both.
    const std::vector<std::pair<GridPoint, GridPoint>> ends = {
        {{1, 1}, {0, 0}}, {{0, 0}, {1, 1}},  {{1, 1}, {1, 1}}, {{-1, 0}, {2, 2}},
        {{0, 0}, {3, 0}}, {{0, 0}, {0, -1}}, {{0, 3}, {0, 3}},
    };
    for (const bool labels : {true, false}) {
        grid.set_use_components(labels);
        for (const auto& [from, to] : ends) {
            EXPECT_TRUE(grid.find_path(from, to).empty())
                << from.x << "," << from.y << " -> " << to.x << "," << to.y;
            // The ends are rejected before any cell is expanded, with labels on or off. A negative
            // last_cost() marks that no path was found, as 0 is the true cost of staying in place.
            EXPECT_EQ(grid.last_expanded(), 0U);
            EXPECT_LT(grid.last_cost(), 0.0);
        }
    }

    const auto same = grid.find_path({2, 0}, {2, 0});
    // Start equal to goal, on a free cell, gives a path of that one point, not an empty one.
    EXPECT_EQ(same, (std::vector<GridPoint>{{2, 0}}));
    EXPECT_EQ(grid.last_cost(), 0.0);
}

TEST(GridPathfinder, UnreachableGoalIsRefusedAtOnceWithTheSameAnswer) {
    GridPathfinder grid(32, 32);
    // A closed ring around (20, 20); the goal inside it is free but cut off.
    for (int i = 16; i <= 24; ++i) {
        // Each pass sets one cell on each of the four sides, so the corners are set twice. The
        // ring spans 9 by 9 cells and leaves a free room of 7 by 7.
        grid.set_solid(i, 16, true);
        grid.set_solid(i, 24, true);
        grid.set_solid(16, i, true);
        grid.set_solid(24, i, true);
    }
    const GridPoint start{1, 1};
    const GridPoint goal{20, 20};
    EXPECT_FALSE(grid.same_component(start, goal));

    EXPECT_TRUE(grid.find_path(start, goal).empty());
    EXPECT_EQ(grid.last_expanded(), 0U);

    // Without labels the search learns the same thing only by draining the outside.
    grid.set_use_components(false);
    EXPECT_TRUE(grid.find_path(start, goal).empty());
    // The search expands each free cell outside the ring once: 1024 cells less the 81 of the ring
    // and its room, which is 943.
    EXPECT_EQ(grid.last_expanded(), 32U * 32U - 9U * 9U);
    EXPECT_LT(grid.last_cost(), 0.0);

    // Reachable queries are never refused.
    grid.set_use_components(true);
    EXPECT_FALSE(grid.find_path(goal, {23, 17}).empty());
    EXPECT_GT(grid.last_expanded(), 0U);
}

TEST(GridPathfinder, LabelsFollowWallsOpenedAndClosed) {
    GridPathfinder grid(9, 5);
    // The wall fills column 4 from top to bottom and cuts the field in two.
    for (int y = 0; y < 5; ++y)
        grid.set_solid(4, y, true);
    const GridPoint left{0, 2};
    const GridPoint right{8, 2};
    EXPECT_FALSE(grid.same_component(left, right));
    EXPECT_TRUE(grid.find_path(left, right).empty());

    // Queries have already been answered at this point, so labels left over from them would still
    // say the sides are apart.
    grid.set_solid(4, 4, false);
    EXPECT_TRUE(grid.same_component(left, right));
    const auto through = grid.find_path(left, right);
    ASSERT_FALSE(through.empty());
    // The opened cell is the single crossing, so a valid path has to contain it.
    EXPECT_NE(std::find(through.begin(), through.end(), GridPoint{4, 4}), through.end());

    // The reverse change: closing a cell can split a component, and the refusal without expansion
    // shows that the labels took notice.
    grid.set_solid(4, 4, true);
    EXPECT_FALSE(grid.same_component(left, right));
    EXPECT_TRUE(grid.find_path(left, right).empty());
    EXPECT_EQ(grid.last_expanded(), 0U);

    grid.fill_solid(false);
    EXPECT_TRUE(grid.same_component(left, right));
    // With the wall gone, the two points lie eight straight steps apart in one row.
    EXPECT_NEAR(checked_cost(grid, grid.find_path(left, right)), 8.0, 1e-9);

    grid.fill_solid(true);
    grid.set_solid(0, 0, false);
    grid.set_solid(1, 0, false);
    EXPECT_TRUE(grid.same_component({0, 0}, {1, 0}));
    // The point left is still solid after the fill, and a solid cell shares no component with a
    // free one.
    EXPECT_FALSE(grid.same_component({0, 0}, left));
    EXPECT_EQ(grid.find_path({0, 0}, {1, 0}).size(), 2U);
}

// Four-connected labels must agree with what the search can reach in either neighbour mode,
// and the search must be optimal and identical with labels on or off.
TEST(GridPathfinder, MatchesReferenceSearchOnRandomGrids) {
    // The fixed seed gives the same maps and queries in each run, so a failure can be repeated.
    Pcg32 rng(20240611);
    for (int round = 0; round < 12; ++round) {
        const int w = 10 + static_cast<int>(rng.bounded(20));
        const int h = 6 + static_cast<int>(rng.bounded(20));
        // Runs from 0.15 to 0.40 in six steps, each used in two of the twelve rounds, so the maps
        // go from mostly open to heavily broken up.
        const double density = 0.15 + 0.05 * (round % 6);
        GridPathfinder labelled(w, h);
        GridPathfinder plain(w, h);
        plain.set_use_components(false);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Drawn once per cell and given to both grids, which must have identical walls for
                // their paths to be comparable.
                const bool solid = rng.randf() < density;
                labelled.set_solid(x, y, solid);
                plain.set_solid(x, y, solid);
            }
        }
        for (const bool diagonal : {true, false}) {
            labelled.set_diagonal(diagonal);
            plain.set_diagonal(diagonal);
            for (int q = 0; q < 40; ++q) {
                // The ends are picked without regard to walls, so solid ends and equal ends occur
                // among the queries too.
                const GridPoint a{static_cast<int>(rng.bounded(w)),
                                  static_cast<int>(rng.bounded(h))};
                const GridPoint b{static_cast<int>(rng.bounded(w)),
                                  static_cast<int>(rng.bounded(h))};
                SCOPED_TRACE(testing::Message()
                             << "round " << round << " diagonal " << diagonal << " " << a.x << ","
                             << a.y << " -> " << b.x << "," << b.y);
                const double expected = reference_cost(labelled, a, b);
                const auto path = labelled.find_path(a, b);
                // Holds in both modes because a diagonal is allowed just when both cells beside it
                // are free. It can then be replaced by two straight steps, so diagonals never join
                // regions that straight steps leave apart.
                EXPECT_EQ(labelled.same_component(a, b), std::isfinite(expected));
                // Compares point by point, not just by cost: among equally cheap paths the search
                // has to choose the same one with and without labels.
                EXPECT_EQ(path, plain.find_path(a, b));
                if (!std::isfinite(expected)) {
                    EXPECT_TRUE(path.empty());
                    continue;
                }
                ASSERT_FALSE(path.empty());
                EXPECT_EQ(path.front(), a);
                EXPECT_EQ(path.back(), b);
                EXPECT_NEAR(checked_cost(labelled, path), expected, 1e-9);
            }
        }
    }
}

TEST(GridPathfinder, CellSizeScalesTheCostButNotThePath) {
    GridPathfinder grid = make_grid({
        "......",
        ".##...",
        "...#..",
        "......",
    });
    const auto unit = grid.find_path({0, 0}, {5, 3});
    const double unit_cost = grid.last_cost();
    EXPECT_TRUE(grid.set_cell_size(0.5));
    // Scaling all steps by one factor leaves their order by cost alone, so the same path must come
    // back.
    EXPECT_EQ(grid.find_path({0, 0}, {5, 3}), unit);
    EXPECT_NEAR(grid.last_cost(), unit_cost * 0.5, 1e-12);

    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(grid.set_cell_size(bad));
        // A refused size leaves the last good one, 0.5, in place. The constructor has no earlier
        // value to keep and falls back to 1.
        EXPECT_EQ(grid.cell_size(), 0.5);
    }
    EXPECT_EQ(GridPathfinder(2, 2, -3.0).cell_size(), 1.0);
}

// A trial wall keeps the labels true without a relabelling, refuses what it cannot show, and
// leaves the grid as it was when it ends. Every answer is checked against a fresh grid with
// the wall built for good.
TEST(GridPathfinder, TrialWallsKeepTheComponentsTrue) {
    const std::vector<std::string> rows = {
        "........................................",  //
        "..######................................",  //
        "..#....#................................",  //
        "..#....#................................",  //
        "..###.##................................",  //
        "........................................",  //
        "........................................",  //
    };
    // shown is the answer expected from begin_trial: true if the trial wall is taken up, false if
    // it is refused.
    const struct {
        const char* name;
        std::vector<GridPoint> wall;
        bool shown;
    } cases[] = {
        {"open ground", {{10, 5}, {11, 5}, {10, 6}}, true},
        {"the room's door: the room becomes a pocket", {{5, 4}}, true},
        {"a wall already solid", {{2, 1}, {3, 1}}, true},
        {"across the whole field: two open sides",
         {{11, 0}, {11, 1}, {11, 2}, {11, 3}, {11, 4}, {11, 5}, {11, 6}},
         false},
    };
    // (4,2) and (6,3) lie in the walled room, whose door is (5,4), and (5,5) is just below that
    // door. (13,6) and (39,0) are to the right of column 11, where the last case puts its wall.
    const std::vector<GridPoint> probes = {{0, 0}, {4, 2}, {6, 3}, {13, 6}, {39, 0}, {5, 5}};
    for (const auto& k : cases) {
        GridPathfinder grid = make_grid(rows);
        (void)grid.same_component({0, 0}, {0, 0});  // labels made before the trial
        GridPathfinder built = make_grid(rows);
        for (const GridPoint p : k.wall)
            built.set_solid(p.x, p.y, true);
        ASSERT_EQ(grid.begin_trial(k.wall), k.shown) << k.name;
        for (const GridPoint a : probes) {
            for (const GridPoint b : probes) {
                // A refused trial must leave the answers as if no wall had been asked for, so
                // those are compared with the plain map.
                const bool expected =
                    k.shown ? built.same_component(a, b) : make_grid(rows).same_component(a, b);
                EXPECT_EQ(grid.same_component(a, b), expected)
                    << k.name << ": " << a.x << "," << a.y << " to " << b.x << "," << b.y;
            }
        }
        // Called after a refused begin_trial as well, where it must change nothing.
        grid.end_trial();
        const GridPathfinder fresh = make_grid(rows);
        // Matters most for the wall that was solid beforehand: ending the trial has to restore
        // each cell's former state, not simply clear the listed cells.
        for (const GridPoint p : k.wall)
            EXPECT_EQ(grid.is_solid(p), fresh.is_solid(p)) << k.name;
        for (const GridPoint a : probes) {
            for (const GridPoint b : probes)
                EXPECT_EQ(grid.same_component(a, b), fresh.same_component(a, b)) << k.name;
        }
        // A path into the room needs the door, so this would fail if the trial wall at (5,4) were
        // still standing.
        EXPECT_FALSE(grid.find_path({0, 0}, {4, 2}).empty()) << k.name;
    }
}

}  // namespace
}  // namespace vortana
