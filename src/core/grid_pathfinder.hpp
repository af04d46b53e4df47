// A* over a rectangular grid of solid or free points, with eight neighbours that never cut a
// corner and connected-component labels that refuse hopeless searches at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vortana {

struct GridPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// Not thread-safe: a search reuses the per-point arrays, and labels are rebuilt lazily.
class GridPathfinder {
  public:
    // Larger grids are refused (the grid becomes 0 by 0) so that a bad size cannot exhaust memory.
    static constexpr std::int64_t max_points = std::int64_t{1} << 24;

    // Every point starts free. Negative sizes count as 0; a cell_size that is not a positive
    // finite number counts as 1.
    GridPathfinder(int width, int height, double cell_size = 1.0);

    int width() const { return width_; }
    int height() const { return height_; }
    bool in_bounds(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool in_bounds(GridPoint p) const { return in_bounds(p.x, p.y); }

    // False (and nothing changes) for a point outside the grid.
    bool set_solid(int x, int y, bool solid);
    // Outside the grid counts as solid.
    bool is_solid(int x, int y) const;
    bool is_solid(GridPoint p) const { return is_solid(p.x, p.y); }
    void fill_solid(bool solid);

    // Eight neighbours when on (the default), four when off.
    void set_diagonal(bool on) { diagonal_ = on; }
    bool diagonal() const { return diagonal_; }

    // World length of one straight step; only scales last_cost(), never changes a path.
    // False (and nothing changes) unless positive and finite.
    bool set_cell_size(double size);
    double cell_size() const { return cell_size_; }

    // When on (the default), a search between different components returns at once.
    void set_use_components(bool on) { use_components_ = on; }
    bool use_components() const { return use_components_; }

    // Whether a path joins a and b; false when either is solid or outside the grid.
    // Labels are 4-connected: without corner cuts, a diagonal step always has a free
    // orthogonal detour, so the components are the same in both neighbour modes.
    bool same_component(GridPoint a, GridPoint b) const;

    // A trial wall: makes the free ones of `points` solid and keeps the component labels true
    // without a relabelling: pockets the wall closes off nearby get labels of their own, and
    // the rest must stay joined close by. False, with nothing changed, when that cannot be
    // shown. One trial at a time; end_trial frees the points again and puts the labels back.
    bool begin_trial(const std::vector<GridPoint>& points);
    void end_trial();

    // The points of a cheapest path from `from` to `to`, both included; {from} when they are
    // equal; empty when either end is solid or outside the grid, or no path exists.
    // Among equal-cost paths the choice is fixed for a given grid.
    std::vector<GridPoint> find_path(GridPoint from, GridPoint to);

    // Nodes expanded by the last find_path (0 when it was answered without searching).
    std::size_t last_expanded() const { return last_expanded_; }
    // World-unit cost of the last path found; negative when the last search found none.
    double last_cost() const { return last_cost_; }

  private:
    struct OpenEntry {
        double f;
        std::int32_t node;
    };
    struct Node {
        double g;
        std::int32_t parent;
        // Current generation: seen; one above: closed; anything older: untouched.
        std::uint32_t stamp;
    };

    // Points are stored with a solid border one point wide, so that a neighbour step never
    // needs a bounds test.
    std::int32_t index_of(int x, int y) const { return (y + 1) * stride_ + x + 1; }
    GridPoint point_of(std::int32_t index) const {
        return {index % stride_ - 1, index / stride_ - 1};
    }
    void begin_search();
    void relabel() const;
    static bool before(const OpenEntry& a, const OpenEntry& b);
    void place(std::size_t slot, const OpenEntry& entry);
    void sift_up(std::size_t slot, OpenEntry entry);
    OpenEntry pop_best();

    int width_ = 0;
    int height_ = 0;
    int stride_ = 2;
    double cell_size_ = 1.0;
    bool diagonal_ = true;
    bool use_components_ = true;

    std::vector<std::uint8_t> solid_;

    // Component labels, 0 on solid points; rebuilt on the first query after any change.
    mutable std::vector<std::int32_t> label_;
    mutable std::vector<std::int32_t> flood_;
    mutable bool labels_dirty_ = true;
    mutable std::int32_t labels_used_ = 0;
    mutable std::uint64_t relabels_ = 0;
    std::uint64_t trial_relabels_ = 0;  // relabels_ when the trial began
    // The points a trial made solid, and those it cut off into pockets, with their labels
    // before it.
    std::vector<std::pair<std::int32_t, std::int32_t>> trial_;
    std::vector<std::pair<std::int32_t, std::int32_t>> pocket_;

    // Per-point search state, stamped by generation so a new search needs no clearing.
    std::vector<Node> nodes_;
    // Place in open_ of each seen node; apart from nodes_ so that both stay small in cache.
    std::vector<std::int32_t> slot_;
    std::uint32_t generation_ = 0;
    // Four-ary heap of seen nodes, each node at most once (its key is lowered in place), so
    // every pop is an expansion.
    std::vector<OpenEntry> open_;

    std::size_t last_expanded_ = 0;
    double last_cost_ = -1.0;
};

}  // namespace vortana
