/*
 * Finds cheapest paths with A* on a padded grid, where each point is one index into parallel
 * arrays for solidity, component label, search node and heap place. Edits to the grid only mark
 * the labels dirty; the next query that needs them floods the free points again. A search first
 * compares the labels of both ends, then runs a four-ary heap whose entries and recorded slots
 * must move together. A trial wall patches solidity and labels in place and saves the old labels,
 * so it has to be ended before the grid is itself again.
 */
#include "core/grid_pathfinder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/log.hpp"

namespace vortana {

namespace {

constexpr double diagonal_step = 1.4142135623730951;

// Costs are in grid steps, not world units, so the cell size cannot influence which path wins.
struct Step {
    int dx;
    int dy;
    double cost;
};

// Straight steps first: four-neighbour mode and the labels use only the first four.
constexpr Step steps[8] = {
    {1, 0, 1.0},
    {0, 1, 1.0},
    {-1, 0, 1.0},
    {0, -1, 1.0},
    {1, 1, diagonal_step},
    {-1, 1, diagonal_step},
    {-1, -1, diagonal_step},
    {1, -1, diagonal_step},
};

// Straight-line distance in steps. No step covers more ground than it costs, so this never exceeds
// the real remaining cost in either neighbour mode, and a closed node need not be reopened. From
// (0,0) to (1,1) it equals one diagonal step.
double estimate(int x, int y, GridPoint goal) {
    const double dx = x - goal.x;
    const double dy = y - goal.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Children of heap slot i are 4i + 1 to 4i + 4 and the parent is (i - 1) / 4: slot 1 has children
// 5 to 8, and slot 6 leads back to 1.
constexpr std::size_t arity = 4;

bool valid_cell_size(double size) {
    return std::isfinite(size) && size > 0.0;
}

}  // namespace

// Heap order: lowest f first, ties to the lower index so that the order never depends on the
// heap's history. Bitwise operators keep it free of branches, which the heap could not predict.
bool GridPathfinder::before(const OpenEntry& a, const OpenEntry& b) {
    return (a.f < b.f) | ((a.f == b.f) & (a.node < b.node));
}

GridPathfinder::GridPathfinder(int width, int height, double cell_size) {
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    // Widened to 64 bits before multiplying, since 100000 x 100000 would overflow an int. A grid
    // of 4096 x 4096 is exactly at the limit and still accepted.
    if (std::int64_t{w} * h > max_points) {
        log_warning("grid path-finder: " + std::to_string(w) + " x " + std::to_string(h) +
                    " points is too large; the grid is left empty");
    } else {
        width_ = w;
        height_ = h;
    }
    if (valid_cell_size(cell_size)) cell_size_ = cell_size;

    // Two extra columns and rows hold the border. A 3 x 2 grid has stride 5 and 20 entries, and
    // its point (0,0) sits at index 6. An empty grid is just a 2 x 2 border.
    stride_ = width_ + 2;
    const auto n = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_ + 2);
    // Everything starts solid and fill_solid then frees the inside only, which leaves the border
    // solid. Neighbour steps rely on that to stay inside the arrays.
    solid_.assign(n, 1);
    fill_solid(false);
    label_.assign(n, 0);
    flood_.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    nodes_.assign(n, Node{0.0, -1, 0});
    slot_.assign(n, 0);
    open_.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
}

bool GridPathfinder::set_solid(int x, int y, bool solid) {
    if (!in_bounds(x, y)) return false;
    auto& cell = solid_[index_of(x, y)];
    const std::uint8_t value = solid ? 1 : 0;
    // Writing the value a point already has keeps the labels valid, so repeated calls do not cost
    // a relabelling.
    if (cell != value) {
        cell = value;
        labels_dirty_ = true;
    }
    return true;
}

bool GridPathfinder::is_solid(int x, int y) const {
    // The bounds test must come first: an index computed from an outside point could name another
    // point or lie beyond the array.
    return !in_bounds(x, y) || solid_[index_of(x, y)] != 0;
}

void GridPathfinder::fill_solid(bool solid) {
    for (int y = 0; y < height_; ++y) {
        // Row by row, because one fill over the whole array would also overwrite the border
        // columns.
        const auto row = solid_.begin() + index_of(0, y);
        std::fill(row, row + width_, solid ? 1 : 0);
    }
    labels_dirty_ = true;
}

bool GridPathfinder::set_cell_size(double size) {
    if (!valid_cell_size(size)) return false;
    cell_size_ = size;
    return true;
}

// Numbers the components from 1 in row order with an explicit stack instead of recursion. A row of
// three points with the middle one solid gets 1, 0, 2.
void GridPathfinder::relabel() const {
    std::fill(label_.begin(), label_.end(), 0);
    const std::int32_t offsets[4] = {1, stride_, -1, -stride_};
    std::int32_t next = 0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const std::int32_t seed = index_of(x, y);
            if (solid_[seed] != 0 || label_[seed] != 0) continue;
            ++next;
            label_[seed] = next;
            flood_.clear();
            flood_.push_back(seed);
            while (!flood_.empty()) {
                const std::int32_t at = flood_.back();
                flood_.pop_back();
                for (const std::int32_t offset : offsets) {
                    const std::int32_t m = at + offset;
                    if (solid_[m] != 0 || label_[m] != 0) continue;
                    // Labelled when pushed, not when popped, so no point enters the stack twice
                    // and the reserved room suffices.
                    label_[m] = next;
                    flood_.push_back(m);
                }
            }
        }
    }
    labels_used_ = next;
    ++relabels_;
    labels_dirty_ = false;
}

bool GridPathfinder::same_component(GridPoint a, GridPoint b) const {
    // Needed before the comparison: two solid points both carry label 0 and would otherwise count
    // as joined.
    if (is_solid(a) || is_solid(b)) return false;
    if (labels_dirty_) relabel();
    return label_[index_of(a.x, a.y)] == label_[index_of(b.x, b.y)];
}

bool GridPathfinder::begin_trial(const std::vector<GridPoint>& points) {
    // A trial still standing is undone first; its saved labels would otherwise mix with the new
    // ones.
    end_trial();
    // The labels saved below must be those of the current grid, so a pending rebuild happens
    // before the wall goes in.
    if (labels_dirty_) relabel();
    // The window the free points beside the wall are flooded in: the points' box and a margin.
    constexpr int MARGIN = 6;
    // Starts as an inverted box, so the first free point sets all four sides. A single wall point
    // at (10,10) gives the window 4 to 16 both ways, 13 x 13 points.
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    for (const GridPoint& p : points) {
        if (is_solid(p)) continue;
        // The wall is made solid only after this loop, so a point listed twice is stored twice
        // with the same old label, and restoring it twice changes nothing.
        trial_.emplace_back(index_of(p.x, p.y), label_[index_of(p.x, p.y)]);
        x0 = std::min(x0, p.x - MARGIN);
        y0 = std::min(y0, p.y - MARGIN);
        x1 = std::max(x1, p.x + MARGIN);
        y1 = std::max(y1, p.y + MARGIN);
    }
    if (trial_.empty()) return true;
    trial_relabels_ = relabels_;
    for (const auto& [at, label] : trial_)
        solid_[at] = 1;
    const std::int32_t offsets[4] = {1, stride_, -1, -stride_};
    const int w = x1 - x0 + 1;
    // Per window point: 0 unseen, else the number of the flood that reached it.
    std::vector<std::int32_t> flood_of(static_cast<std::size_t>(w * (y1 - y0 + 1)), 0);
    const auto slot = [&](std::int32_t at) -> std::int32_t* {
        const GridPoint g = point_of(at);
        if (g.x < x0 || g.x > x1 || g.y < y0 || g.y > y1) return nullptr;
        return &flood_of[static_cast<std::size_t>((g.y - y0) * w + (g.x - x0))];
    };
    // One flood from each free point beside the wall not reached yet. A flood that runs out of
    // the window may join the others out there: at most one such is allowed, it keeps its
    // label. A flood closed in by the window's solid points is a pocket the wall cut off: it
    // gets a label of its own for the trial.
    std::int32_t floods = 0;
    int open = 0;
    std::vector<std::int32_t> region;
    for (const auto& [wall, old] : trial_) {
        // Example: on a free 20 x 20 grid the wall (1,0), (0,1) starts a flood at (2,0) that
        // leaves the window and keeps label 1. The flood at (0,0) is shut in at once and gets
        // label 2.
        for (const std::int32_t offset : offsets) {
            const std::int32_t start = wall + offset;
            std::int32_t* first = solid_[start] == 0 ? slot(start) : nullptr;
            if (!first || *first != 0) continue;
            *first = ++floods;
            region.assign(1, start);
            flood_.assign(1, start);
            bool escaped = false;
            while (!flood_.empty()) {
                const std::int32_t at = flood_.back();
                flood_.pop_back();
                for (const std::int32_t step : offsets) {
                    const std::int32_t m = at + step;
                    if (solid_[m] != 0) continue;
                    std::int32_t* seen = slot(m);
                    if (!seen) {
                        escaped = true;
                        continue;
                    }
                    if (*seen != 0) continue;
                    *seen = floods;
                    region.push_back(m);
                    flood_.push_back(m);
                }
            }
            if (escaped) {
                if (++open > 1) {
                    // Undoes the wall and any pockets already labelled. It also clears the list
                    // this loop walks, so the return has to follow immediately.
                    end_trial();
                    return false;
                }
                continue;
            }
            // A number not used since the last relabelling, so a pocket cannot match any other
            // component.
            ++labels_used_;
            for (const std::int32_t at : region) {
                pocket_.emplace_back(at, label_[at]);
                label_[at] = labels_used_;
            }
        }
    }
    // Solid points carry label 0, and the wall follows that rule while it stands.
    for (const auto& [at, label] : trial_)
        label_[at] = 0;
    return true;
}

// Puts back the saved labels and frees the wall; without a trial both lists are empty and nothing
// changes.
void GridPathfinder::end_trial() {
    for (const auto& [at, label] : pocket_)
        label_[at] = label;
    for (const auto& [at, label] : trial_) {
        solid_[at] = 0;
        label_[at] = label;
    }
    // Labels rebuilt while the wall stood are not those of the grid without it.
    if (!trial_.empty() && relabels_ != trial_relabels_) labels_dirty_ = true;
    pocket_.clear();
    trial_.clear();
}

void GridPathfinder::begin_search() {
    // Two stamps per search (seen, closed); on wrap-around old stamps could look current.
    if (generation_ >= std::numeric_limits<std::uint32_t>::max() - 2) {
        for (Node& node : nodes_) {
            node.stamp = 0;
        }
        generation_ = 0;
    }
    generation_ += 2;
    open_.clear();
}

// The only way an entry gets its final place in the heap: writing open_ without slot_ would make a
// later key decrease start from the wrong slot.
void GridPathfinder::place(std::size_t slot, const OpenEntry& entry) {
    open_[slot] = entry;
    slot_[entry.node] = static_cast<std::int32_t>(slot);
}

// Moves larger parents down into the gap and writes the entry once at the end. It only moves
// upward, so the new key must not be larger than the one it replaces.
void GridPathfinder::sift_up(std::size_t slot, OpenEntry entry) {
    while (slot > 0) {
        const std::size_t up = (slot - 1) / arity;
        if (!before(entry, open_[up])) break;
        place(slot, open_[up]);
        slot = up;
    }
    place(slot, entry);
}

// The heap must not be empty. The last entry fills the gap at the root: the best child moves up
// until none comes before it.
GridPathfinder::OpenEntry GridPathfinder::pop_best() {
    const OpenEntry best = open_.front();
    const OpenEntry last = open_.back();
    open_.pop_back();
    const std::size_t size = open_.size();
    if (size == 0) return best;
    std::size_t slot = 0;
    for (;;) {
        const std::size_t first = slot * arity + 1;
        if (first >= size) break;
        const std::size_t end = std::min(first + arity, size);
        std::size_t child = first;
        for (std::size_t c = first + 1; c < end; ++c) {
            child = before(open_[c], open_[child]) ? c : child;
        }
        if (!before(open_[child], last)) break;
        place(slot, open_[child]);
        slot = child;
    }
    place(slot, last);
    return best;
}

std::vector<GridPoint> GridPathfinder::find_path(GridPoint from, GridPoint to) {
    // Reset before any early return, so a refused search reports no expansions and a negative
    // cost.
    last_expanded_ = 0;
    last_cost_ = -1.0;
    if (is_solid(from) || is_solid(to)) return {};
    if (from == to) {
        last_cost_ = 0.0;
        return {from};
    }
    if (use_components_ && !same_component(from, to)) return {};

    begin_search();
    // Generations advance by two, so both stamps are new to this search and a node left by an
    // older one matches neither.
    const std::uint32_t seen = generation_;
    const std::uint32_t closed = generation_ + 1;
    const std::int32_t start = index_of(from.x, from.y);
    const std::int32_t goal = index_of(to.x, to.y);
    const int step_count = diagonal_ ? 8 : 4;
    std::int32_t offset[8];
    for (int s = 0; s < 8; ++s) {
        // With stride 5 the step (-1, 1) becomes 5 - 1 = 4.
        offset[s] = steps[s].dy * stride_ + steps[s].dx;
    }

    nodes_[start] = Node{0.0, -1, seen};
    slot_[start] = 0;
    open_.push_back({estimate(from.x, from.y, to), start});

    bool found = false;
    while (!open_.empty()) {
        const std::int32_t at = pop_best().node;
        Node& current = nodes_[at];
        current.stamp = closed;
        ++last_expanded_;
        // The search ends when the goal is popped, not when it is first seen, because a cheaper
        // way to it may still turn up in between.
        if (at == goal) {
            found = true;
            break;
        }
        const GridPoint p = point_of(at);
        const double g = current.g;
        for (int s = 0; s < step_count; ++s) {
            const std::int32_t m = at + offset[s];
            if (solid_[m] != 0) continue;
            // No corner cutting: both orthogonal neighbours of a diagonal step must be free.
            if (s >= 4 &&
                (solid_[at + steps[s].dx] != 0 || solid_[at + steps[s].dy * stride_] != 0)) {
                continue;
            }
            Node& next = nodes_[m];
            if (next.stamp == closed) continue;
            const double ng = g + steps[s].cost;
            if (next.stamp == seen) {
                // On equal cost the earlier parent stays, which helps keep the choice among equal
                // paths fixed.
                if (ng >= next.g) continue;
                next.g = ng;
                next.parent = at;
            } else {
                next = Node{ng, at, seen};
                // The slot is the size before the heap grows; the blank entry added next is
                // overwritten by sift_up.
                slot_[m] = static_cast<std::int32_t>(open_.size());
                open_.emplace_back();
            }
            const double h = estimate(p.x + steps[s].dx, p.y + steps[s].dy, to);
            sift_up(static_cast<std::size_t>(slot_[m]), OpenEntry{ng + h, m});
        }
    }
    if (!found) return {};

    std::vector<GridPoint> path;
    // Parents lead from the goal back to the start, whose parent is -1, so the list is reversed
    // afterwards.
    for (std::int32_t at = goal; at != -1; at = nodes_[at].parent) {
        path.push_back(point_of(at));
    }
    std::reverse(path.begin(), path.end());
    last_cost_ = nodes_[goal].g * cell_size_;
    return path;
}

}  // namespace vortana
