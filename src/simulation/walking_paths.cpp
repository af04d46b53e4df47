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
constexpr int SNAP_RINGS = 3;

int clamp_lattice(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(walking_paths::LATTICE)));
}

double segment_distance_squared(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len = ab.x * ab.x + ab.y * ab.y;
    double t = 0.0;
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

bool walking_paths::inside_polygon(Vec2 p, const std::vector<Vec2>& polygon) {
    bool inside = false;
    const std::size_t n = polygon.size();
    if (n < 3) return false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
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

void walking_paths::rebuild(const Array& buildings, const Array& water, const Array& villages) {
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
        circles_.push_back({{c.x - 2, c.y - 1}, VILLAGE_SIDE_RADIUS});
        circles_.push_back({{c.x + 2, c.y - 1}, VILLAGE_SIDE_RADIUS});
    }
    for (const Value& lake : water) {
        if (const Dict* d = lake.dict_ptr()) {
            std::vector<Vec2> poly = polygon_of(d->get("polygon"));
            if (poly.empty()) continue;
            Box box;
            bounds(poly, box.min, box.max);
            lake_boxes_.push_back(box);
            lakes_.push_back(std::move(poly));
        }
    }

    grid_.fill_solid(false);
    for (const Circle& c : circles_) {
        const double r2 = c.radius * c.radius;
        const int i0 = std::max(0, clamp_lattice(std::floor((c.centre.x - c.radius) * SCALE)));
        const int i1 =
            std::min(LATTICE - 1, clamp_lattice(std::ceil((c.centre.x + c.radius) * SCALE)));
        const int j0 = std::max(0, clamp_lattice(std::floor((c.centre.y - c.radius) * SCALE)));
        const int j1 =
            std::min(LATTICE - 1, clamp_lattice(std::ceil((c.centre.y + c.radius) * SCALE)));
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                if (distance_squared(position_of({i, j}), c.centre) < r2)
                    grid_.set_solid(i, j, true);
            }
        }
    }
    for (std::size_t k = 0; k < lakes_.size(); ++k) {
        const auto& poly = lakes_[k];
        const double min_x = lake_boxes_[k].min.x, max_x = lake_boxes_[k].max.x;
        const double min_y = lake_boxes_[k].min.y, max_y = lake_boxes_[k].max.y;
        const int i0 = std::max(0, clamp_lattice(std::floor((min_x - SHORE_MARGIN) * SCALE)));
        const int i1 =
            std::min(LATTICE - 1, clamp_lattice(std::ceil((max_x + SHORE_MARGIN) * SCALE)));
        const int j0 = std::max(0, clamp_lattice(std::floor((min_y - SHORE_MARGIN) * SCALE)));
        const int j1 =
            std::min(LATTICE - 1, clamp_lattice(std::ceil((max_y + SHORE_MARGIN) * SCALE)));
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                if (!grid_.is_solid(i, j) && near_water(position_of({i, j}), poly)) {
                    grid_.set_solid(i, j, true);
                }
            }
        }
    }
}

bool walking_paths::walkable(Vec2 p) const {
    if (!(p.x >= 0.0 && p.y >= 0.0 && p.x < SIZE && p.y < SIZE)) return false;
    for (const Circle& c : circles_) {
        if (distance_squared(p, c.centre) < c.radius * c.radius) return false;
    }
    for (std::size_t k = 0; k < lakes_.size(); ++k) {
        if (lake_boxes_[k].contains(p) && inside_polygon(p, lakes_[k])) return false;
    }
    return true;
}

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

bool walking_paths::has_free_orthogonal(int i, int j) const {
    return !grid_.is_solid(i + 1, j) || !grid_.is_solid(i - 1, j) || !grid_.is_solid(i, j + 1) ||
           !grid_.is_solid(i, j - 1);
}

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
        if (!segment_clear(previous, pos)) return Array{};
        if (distance(previous, pos) > SAME_POINT) out.push_back(pair(pos.x, pos.y));
        previous = pos;
    }
    if (distance(previous, b) > SAME_POINT) out.push_back(pair(b.x, b.y));
    if (out.empty()) out.push_back(pair(b.x, b.y));
    return out;
}

}  // namespace vortana
