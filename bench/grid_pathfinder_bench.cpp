// Searches on the 256 x 256 walking lattice: a cross-map path, and an unreachable goal with and
// without component labels.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/grid_pathfinder.hpp"

namespace {

using vortana::GridPathfinder;
using vortana::GridPoint;

constexpr int lattice = 256;
constexpr GridPoint cross_start{3, 3};
constexpr GridPoint cross_goal{244, 246};
constexpr GridPoint ring_center{200, 56};
constexpr int ring_radius = 6;

// A fixed LCG keeps the map the same on every build without depending on the game's generator.
struct Lcg {
    std::uint64_t state;
    std::uint32_t next(std::uint32_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33U) % bound;
    }
};

void clear_square(GridPathfinder& grid, GridPoint c, int r) {
    for (int y = c.y - r; y <= c.y + r; ++y) {
        for (int x = c.x - r; x <= c.x + r; ++x)
            grid.set_solid(x, y, false);
    }
}

// Circular blobs like building footprints, a few long walls with gaps like lake shores, and a
// closed ring around ring_center.
GridPathfinder make_lattice() {
    GridPathfinder grid(lattice, lattice, 0.5);
    Lcg lcg{0x5eedULL};
    for (int i = 0; i < 220; ++i) {
        const int cx = static_cast<int>(lcg.next(lattice));
        const int cy = static_cast<int>(lcg.next(lattice));
        const int r = 2 + static_cast<int>(lcg.next(6));
        for (int y = cy - r; y <= cy + r; ++y) {
            for (int x = cx - r; x <= cx + r; ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) grid.set_solid(x, y, true);
            }
        }
    }
    // Each wall: fixed line, span along it, and one four-point gap at a seeded place.
    struct Wall {
        bool horizontal;
        int at;
        int from;
        int to;
    };
    for (const Wall& w : {Wall{true, 64, 0, 180}, Wall{false, 128, 100, 256},
                          Wall{true, 190, 150, 256}, Wall{false, 40, 90, 230}}) {
        const int gap = w.from + 8 + static_cast<int>(lcg.next(w.to - w.from - 16));
        for (int i = w.from; i < w.to; ++i) {
            if (i >= gap && i < gap + 4) continue;
            for (int t = 0; t < 2; ++t) {
                if (w.horizontal) {
                    grid.set_solid(i, w.at + t, true);
                } else {
                    grid.set_solid(w.at + t, i, true);
                }
            }
        }
    }
    clear_square(grid, ring_center, ring_radius + 2);
    for (int i = -ring_radius; i <= ring_radius; ++i) {
        grid.set_solid(ring_center.x + i, ring_center.y - ring_radius, true);
        grid.set_solid(ring_center.x + i, ring_center.y + ring_radius, true);
        grid.set_solid(ring_center.x - ring_radius, ring_center.y + i, true);
        grid.set_solid(ring_center.x + ring_radius, ring_center.y + i, true);
    }
    clear_square(grid, cross_start, 2);
    clear_square(grid, cross_goal, 2);
    return grid;
}

void BM_GridPathfinderCrossMap(benchmark::State& state) {
    GridPathfinder grid = make_lattice();
    grid.set_diagonal(state.range(0) != 0);
    if (grid.find_path(cross_start, cross_goal).empty()) {
        state.SkipWithError("the lattice has no cross-map path");
        return;
    }
    for (auto _ : state) {
        auto path = grid.find_path(cross_start, cross_goal);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["expanded"] = static_cast<double>(grid.last_expanded());
    state.counters["cost"] = grid.last_cost();
}
BENCHMARK(BM_GridPathfinderCrossMap)
    ->ArgName("diagonal")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

void BM_GridPathfinderUnreachable(benchmark::State& state) {
    GridPathfinder grid = make_lattice();
    grid.set_use_components(state.range(0) != 0);
    if (!grid.find_path(cross_start, ring_center).empty()) {
        state.SkipWithError("the ring is not closed");
        return;
    }
    for (auto _ : state) {
        auto path = grid.find_path(cross_start, ring_center);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["expanded"] = static_cast<double>(grid.last_expanded());
}
BENCHMARK(BM_GridPathfinderUnreachable)
    ->ArgName("labels")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

// The price of a change: one point toggled, then the labels rebuilt by the next query.
void BM_GridPathfinderRelabel(benchmark::State& state) {
    GridPathfinder grid = make_lattice();
    bool solid = false;
    for (auto _ : state) {
        solid = !solid;
        grid.set_solid(128, 1, solid);
        benchmark::DoNotOptimize(grid.same_component(cross_start, cross_goal));
    }
}
BENCHMARK(BM_GridPathfinderRelabel)->Unit(benchmark::kMicrosecond);

}  // namespace
