/*
 * Finds walking routes around buildings, villages and lakes. The obstacles are kept twice: as
 * exact circles and polygons, indexed by map cell for point tests, and as solid nodes of a finer
 * lattice for the search. A rebuild fills both from the same records, so they have to be renewed
 * together. A route snaps its two ends to free nodes, searches the lattice, and then checks each
 * leg against the exact shapes. A trial circle can be laid over both to see what a planned
 * building would block.
 */
#include "simulation/walking_paths.hpp"

#include <algorithm>
#include <cmath>

namespace vortana {
namespace {

constexpr double BUILDING_RADIUS = 1.05;
constexpr double VILLAGE_SIDE_RADIUS = 0.7;
constexpr double SHORE_MARGIN = 0.2;        // lake bounding boxes grow by this when marking
constexpr double SHORE_DISTANCE_SQ = 0.01;  // closer than 0.1 cell to an edge counts as water
constexpr double SAME_POINT = 0.01;
// Snapping looks at the nearest node and at up to three square rings of nodes around it.
constexpr int SNAP_RINGS = 3;

// Clamps before the cast, since converting an out-of-range double to int is undefined. The limits
// lie one step outside the lattice on either side, so a shape wholly off the map gives the callers
// an empty range: an upper bound of -1 against a lower bound of 0.
int clamp_lattice(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(walking_paths::LATTICE)));
}

double segment_distance_squared(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len = ab.x * ab.x + ab.y * ab.y;
    double t = 0.0;
    // The parameter t is where the foot of the perpendicular falls along the edge, held between
    // the two ends. An edge of zero length keeps t at 0 and measures the distance to its single
    // point.
    if (len > 0.0) t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len, 0.0, 1.0);
    return distance_squared(p, a + ab * t);
}

}  // namespace

walking_paths::walking_paths() : grid_(LATTICE, LATTICE, 1.0 / SCALE) {}

std::vector<Vec2> walking_paths::polygon_of(const Value& points) {
    std::vector<Vec2> out;
    const Array* list = points.array_ptr();
    if (!list) return out;
    out.reserve(list->size());
    for (const Value& v : *list) {
        // Entries that are not pairs are skipped, so the outline closes over the gap they leave.
        if (v.array_ptr() && v.array_ptr()->size() >= 2) out.push_back(point_of_pair(v));
    }
    return out;
}

void walking_paths::bounds(const std::vector<Vec2>& polygon, Vec2& min, Vec2& max) {
    min = max = polygon.empty() ? Vec2{} : polygon[0];
    for (const Vec2& p : polygon) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
}

// Counts the edges crossed by a ray towards greater x; an odd number means inside. Fewer than
// three corners enclose nothing.
bool walking_paths::inside_polygon(Vec2 p, const std::vector<Vec2>& polygon) {
    bool inside = false;
    const std::size_t n = polygon.size();
    if (n < 3) return false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
        // The strict test on one side counts a corner shared by two edges properly, and it leaves
        // out horizontal edges, so the division below cannot be by zero.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x_cross = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x_cross) inside = !inside;
        }
    }
    return inside;
}

bool walking_paths::near_water(Vec2 p, const std::vector<Vec2>& polygon) {
    if (inside_polygon(p, polygon)) return true;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (segment_distance_squared(p, polygon[i], polygon[(i + 1) % n]) < SHORE_DISTANCE_SQ) {
            return true;
        }
    }
    return false;
}

// Replaces all obstacles. The trial has to end first because it sits on the old grid. The shapes
// must then be complete before the cell indexes are built, since those store positions in the
// lists.
void walking_paths::rebuild(const Array& buildings, const Array& water, const Array& villages) {
    end_trial();
    circles_.clear();
    lakes_.clear();
    lake_boxes_.clear();
    for (const Value& b : buildings) {
        if (const Dict* d = b.dict_ptr()) circles_.push_back({point_of(*d), BUILDING_RADIUS});
    }
    for (const Value& v : villages) {
        const Dict* d = v.dict_ptr();
        if (!d) continue;
        const Vec2 c = point_of(*d);
        circles_.push_back({c, BUILDING_RADIUS});
        // A village blocks three circles: its centre, and a smaller one two cells to each side and
        // one row up.
        circles_.push_back({{c.x - 2, c.y - 1}, VILLAGE_SIDE_RADIUS});
        circles_.push_back({{c.x + 2, c.y - 1}, VILLAGE_SIDE_RADIUS});
    }
    for (const Value& lake : water) {
        if (const Dict* d = lake.dict_ptr()) {
            std::vector<Vec2> poly = polygon_of(d->get("polygon"));
            // Boxes and polygons are added together or not at all, so one index serves both lists.
            if (poly.empty()) continue;
            Box box;
            bounds(poly, box.min, box.max);
            lake_boxes_.push_back(box);
            lakes_.push_back(std::move(poly));
        }
    }

    std::vector<Box> circle_boxes;
    circle_boxes.reserve(circles_.size());
    for (const Circle& c : circles_) {
        circle_boxes.push_back({{c.center.x - c.radius, c.center.y - c.radius},
                                {c.center.x + c.radius, c.center.y + c.radius}});
    }
    circle_cells_.build(circle_boxes);
    lake_cells_.build(lake_boxes_);

    grid_.fill_solid(false);
    for (const Circle& c : circles_) {
        for (const GridPoint& g : lattice_inside(c))
            grid_.set_solid(g.x, g.y, true);
    }
    for (std::size_t k = 0; k < lakes_.size(); ++k)
        mark_lake(k);
}

// Lists the lattice nodes strictly inside a circle. The comparison matches the one in walkable, so
// a point exactly on the rim is free in both.
std::vector<GridPoint> walking_paths::lattice_inside(const Circle& c) {
    std::vector<GridPoint> out;
    const double r2 = c.radius * c.radius;
    const int i0 = std::max(0, clamp_lattice(std::floor((c.center.x - c.radius) * SCALE)));
    const int i1 = std::min(LATTICE - 1, clamp_lattice(std::ceil((c.center.x + c.radius) * SCALE)));
    const int j0 = std::max(0, clamp_lattice(std::floor((c.center.y - c.radius) * SCALE)));
    const int j1 = std::min(LATTICE - 1, clamp_lattice(std::ceil((c.center.y + c.radius) * SCALE)));
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            if (distance_squared(position_of({i, j}), c.center) < r2) out.push_back({i, j});
        }
    }
    return out;
}

// Lays one more building circle over the map until end_trial. An earlier trial is ended first, and
// trial_ is set only once the grid has accepted the nodes, so grid and point tests do not
// disagree.
bool walking_paths::begin_trial(Vec2 center) {
    end_trial();
    const Circle c{center, BUILDING_RADIUS};
    if (!grid_.begin_trial(lattice_inside(c))) return false;
    trial_ = c;
    return true;
}

void walking_paths::end_trial() {
    if (!trial_) return;
    grid_.end_trial();
    trial_.reset();
}

// Answers whether a route can exist by comparing connected components, without a search. It does
// not check the legs as path does, so path may still come back empty.
bool walking_paths::reachable(Vec2 a, Vec2 b) const {
    if (!walkable(a) || !walkable(b)) return false;
    const GridPoint start = snap_point(a), goal = snap_point(b);
    return start.x >= 0 && goal.x >= 0 && grid_.same_component(start, goal);
}

// Stores, for each map cell, the boxes touching it in one flat list: cell c owns items from
// start[c] up to start[c + 1]. If box 0 covers cells 4 and 5 and box 1 covers cell 5, start[4] to
// start[6] are 0, 1, 3 and items are 0, 0, 1.
void walking_paths::CellIndex::build(const std::vector<Box>& boxes) {
    // The whole cells a box covers, clamped to the map.
    const auto cells_of = [](const Box& box, int& x0, int& x1, int& y0, int& y1) {
        // Boxes beyond the map land in its edge cells. That costs a few extra tests but blocks
        // nothing wrongly, as walkable checks the real shape.
        const auto cell = [](double v) {
            if (!(v == v)) return 0;
            return static_cast<int>(std::floor(std::clamp(v, 0.0, SIZE - 1.0)));
        };
        x0 = cell(box.min.x);
        x1 = cell(box.max.x);
        y0 = cell(box.min.y);
        y1 = cell(box.max.y);
    };
    std::fill(start.begin(), start.end(), 0);
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (const Box& box : boxes) {
        cells_of(box, x0, x1, y0, y1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x)
                ++start[static_cast<std::size_t>(y * SIZE + x) + 1];
        }
    }
    for (std::size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    items.assign(start.back(), 0);
    // A copy serves as write positions, because start itself must keep the beginnings of the
    // ranges.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        cells_of(boxes[k], x0, x1, y0, y1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x)
                items[fill[static_cast<std::size_t>(y * SIZE + x)]++] =
                    static_cast<std::uint32_t>(k);
        }
    }
}

// Marks the nodes in or near one lake with the same rules as near_water, but a row at a time, so
// that each node looks only at the edges close to its row.
void walking_paths::mark_lake(std::size_t k) {
    const auto& poly = lakes_[k];
    const std::size_t n = poly.size();
    const Box& box = lake_boxes_[k];
    const int i0 = std::max(0, clamp_lattice(std::floor((box.min.x - SHORE_MARGIN) * SCALE)));
    const int i1 =
        std::min(LATTICE - 1, clamp_lattice(std::ceil((box.max.x + SHORE_MARGIN) * SCALE)));
    const int j0 = std::max(0, clamp_lattice(std::floor((box.min.y - SHORE_MARGIN) * SCALE)));
    const int j1 =
        std::min(LATTICE - 1, clamp_lattice(std::ceil((box.max.y + SHORE_MARGIN) * SCALE)));
    // An edge farther than this from a point cannot be within the shore distance of it.
    constexpr double REACH = 0.11;
    std::vector<double> crossings;
    std::vector<std::size_t> near_edges;
    for (int j = j0; j <= j1; ++j) {
        const double y = position_of({0, j}).y;
        // The crossings inside_polygon finds, computed once for the whole row.
        crossings.clear();
        if (n >= 3) {
            for (std::size_t i = 0, prev = n - 1; i < n; prev = i++) {
                const Vec2 a = poly[i], b = poly[prev];
                if ((a.y > y) != (b.y > y))
                    crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        near_edges.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 a = poly[i], b = poly[(i + 1) % n];
            if (y >= std::min(a.y, b.y) - REACH && y <= std::max(a.y, b.y) + REACH)
                near_edges.push_back(i);
        }
        for (int i = i0; i <= i1; ++i) {
            // Nodes already blocked by a circle or an earlier lake need no test.
            if (grid_.is_solid(i, j)) continue;
            const Vec2 p = position_of({i, j});
            bool water = false;
            // Each crossing to the right flips the answer. With crossings at 2 and 6, x = 4 flips
            // once and is water, while x = 1 flips twice and is dry.
            for (double x : crossings)
                water = water != (p.x < x);
            for (std::size_t e = 0; !water && e < near_edges.size(); ++e) {
                const Vec2 a = poly[near_edges[e]], b = poly[(near_edges[e] + 1) % n];
                if (p.x < std::min(a.x, b.x) - REACH || p.x > std::max(a.x, b.x) + REACH) continue;
                water = segment_distance_squared(p, a, b) < SHORE_DISTANCE_SQ;
            }
            if (water) grid_.set_solid(i, j, true);
        }
    }
}

bool walking_paths::walkable(Vec2 p) const {
    if (!(p.x >= 0.0 && p.y >= 0.0 && p.x < SIZE && p.y < SIZE)) return false;
    const auto cell =
        static_cast<std::size_t>(static_cast<int>(p.y) * SIZE + static_cast<int>(p.x));
    for (std::uint32_t k = circle_cells_.start[cell]; k < circle_cells_.start[cell + 1]; ++k) {
        const Circle& c = circles_[circle_cells_.items[k]];
        if (distance_squared(p, c.center) < c.radius * c.radius) return false;
    }
    for (std::uint32_t k = lake_cells_.start[cell]; k < lake_cells_.start[cell + 1]; ++k) {
        const std::uint32_t lake = lake_cells_.items[k];
        if (lake_boxes_[lake].contains(p) && inside_polygon(p, lakes_[lake])) return false;
    }
    // The trial circle is in neither index, so it needs its own test.
    return !trial_ || !(distance_squared(p, trial_->center) < trial_->radius * trial_->radius);
}

// Samples the line, both ends included: a length of 1 is cut into 8 steps and tested at 9 points.
// The length is checked first, which also keeps the step count small enough for an int.
bool walking_paths::segment_clear(Vec2 a, Vec2 b) const {
    const double d = distance(a, b);
    if (!std::isfinite(d)) return false;
    // Tests at most 1/8 cell apart; a segment longer than the map's diagonal cannot be clear.
    if (d > 2.0 * SIZE) return false;
    const int n = std::max(1, static_cast<int>(std::ceil(8.0 * d)));
    for (int k = 0; k <= n; ++k) {
        if (!walkable(a + (b - a) * (static_cast<double>(k) / n))) return false;
    }
    return true;
}

// Keeps snap_point from choosing a node whose four direct neighbours are all solid, from which a
// route could hardly leave.
bool walking_paths::has_free_orthogonal(int i, int j) const {
    return !grid_.is_solid(i + 1, j) || !grid_.is_solid(i - 1, j) || !grid_.is_solid(i, j + 1) ||
           !grid_.is_solid(i, j - 1);
}

// Finds the node where a route may enter or leave the lattice, or {-1, -1} if there is none.
// Nearer rings win over outer ones, and distance decides within a ring. The straight line to the
// node must be clear, so that a point is not snapped across an obstacle.
GridPoint walking_paths::snap_point(Vec2 p) const {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {-1, -1};
    const int cx = round_cell(p.x * SCALE), cy = round_cell(p.y * SCALE);
    struct Candidate {
        GridPoint g;
        double d2;
    };
    std::vector<Candidate> ring;
    for (int r = 0; r <= SNAP_RINGS; ++r) {
        ring.clear();
        for (int j = cy - r; j <= cy + r; ++j) {
            for (int i = cx - r; i <= cx + r; ++i) {
                if (std::max(std::abs(i - cx), std::abs(j - cy)) != r) continue;
                if (!grid_.in_bounds(i, j) || grid_.is_solid(i, j)) continue;
                ring.push_back({{i, j}, distance_squared(position_of({i, j}), p)});
            }
        }
        std::stable_sort(ring.begin(), ring.end(),
                         [](const Candidate& a, const Candidate& b) { return a.d2 < b.d2; });
        for (const Candidate& c : ring) {
            if (has_free_orthogonal(c.g.x, c.g.y) && segment_clear(p, position_of(c.g))) {
                return c.g;
            }
        }
    }
    return {-1, -1};
}

// Returns the points to walk to after a, ending at b, or an empty list when there is no route.
Array walking_paths::path(Vec2 a, Vec2 b) {
    Array out;
    if (!walkable(a) || !walkable(b)) return out;
    const GridPoint start = snap_point(a), goal = snap_point(b);
    if (start.x < 0 || goal.x < 0) return out;
    const std::vector<GridPoint> lattice = grid_.find_path(start, goal);
    if (lattice.empty()) return out;
    Vec2 previous = a;
    for (const GridPoint& g : lattice) {
        const Vec2 pos = position_of(g);
        // The lattice knows only its nodes, so a leg between two free ones may still cut a shape.
        // One blocked leg discards the whole route.
        if (!segment_clear(previous, pos)) return Array{};
        if (distance(previous, pos) > SAME_POINT) out.push_back(pair(pos.x, pos.y));
        previous = pos;
    }
    if (distance(previous, b) > SAME_POINT) out.push_back(pair(b.x, b.y));
    // When a and b nearly coincide, every point is dropped as too close. Adding b keeps that case
    // apart from the empty list that means no route.
    if (out.empty()) out.push_back(pair(b.x, b.y));
    return out;
}

}  // namespace vortana
