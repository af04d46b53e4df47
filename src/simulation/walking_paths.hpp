// Walking on a world: a lattice of half cells with obstacle circles around buildings and
// villages and lake outlines, an exact walkability test, and the path search every walking
// order uses. It owns no records and saves nothing; it is rebuilt from the world.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/grid_pathfinder.hpp"
#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class walking_paths {
  public:
    static constexpr int SCALE = 2;   // lattice points per cell along each axis
    static constexpr int SIZE = 128;  // cells along each axis
    static constexpr int LATTICE = SIZE * SCALE;

    struct Circle {
        Vec2 center;
        double radius;
    };

    walking_paths();

    // Replaces every obstacle from the buildings, the lake shapes (their "polygon") and the
    // villages, and recomputes the lattice.
    void rebuild(const Array& buildings, const Array& water, const Array& villages);

    bool walkable(Vec2 p) const;
    // A building's circle at `centre` tried without a rebuild: walkable, snap_point and
    // reachable see it until end_trial. False, with nothing changed, when it might split the
    // walkable ground (then only a rebuild can tell).
    bool begin_trial(Vec2 center);
    void end_trial();
    // Whether a walk from a to b exists by the lattice's components: both walkable and their
    // snapped points joined.
    bool reachable(Vec2 a, Vec2 b) const;
    bool segment_clear(Vec2 a, Vec2 b) const;
    // The free lattice point a walk at p starts or ends on; (-1, -1) when there is none.
    GridPoint snap_point(Vec2 p) const;
    // Waypoints [x, y] from a to b, ending with b; empty when there is no path.
    Array path(Vec2 a, Vec2 b);

    static bool near_water(Vec2 p, const std::vector<Vec2>& polygon);
    static bool inside_polygon(Vec2 p, const std::vector<Vec2>& polygon);
    static std::vector<Vec2> polygon_of(const Value& points);
    static void bounds(const std::vector<Vec2>& polygon, Vec2& min, Vec2& max);

    const std::vector<Circle>& circles() const { return circles_; }
    const std::vector<std::vector<Vec2>>& lakes() const { return lakes_; }
    // The lattice itself, for tests and for searches that need the raw grid.
    const GridPathfinder& grid() const { return grid_; }
    bool lattice_free(int i, int j) const { return !grid_.is_solid(i, j); }

  private:
    static Vec2 position_of(GridPoint g) {
        return {static_cast<double>(g.x) / SCALE, static_cast<double>(g.y) / SCALE};
    }
    bool has_free_orthogonal(int i, int j) const;
    // The lattice points strictly inside a circle, clamped to the lattice.
    static std::vector<GridPoint> lattice_inside(const Circle& c);

    struct Box {
        Vec2 min, max;
        bool contains(Vec2 p) const {
            return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
        }
    };

    GridPathfinder grid_;
    std::vector<Circle> circles_;
    std::optional<Circle> trial_;
    std::vector<std::vector<Vec2>> lakes_;
    // Each lake's bounding box, so that the exact test skips lakes far from the point.
    std::vector<Box> lake_boxes_;
    // The circles and lake boxes that reach into each whole cell, so the exact test looks at
    // a few only: one list per cell, `start` holding SIZE * SIZE + 1 offsets into `items`.
    struct CellIndex {
        std::vector<std::uint32_t> start = std::vector<std::uint32_t>(SIZE * SIZE + 1, 0);
        std::vector<std::uint32_t> items;
        void build(const std::vector<Box>& boxes);
    };
    CellIndex circle_cells_;
    CellIndex lake_cells_;
    // Marks the lattice points in or beside one lake, a row at a time.
    void mark_lake(std::size_t k);
};

}  // namespace vortana
