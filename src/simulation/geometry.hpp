// Cells and points on a world map: cells are whole-number pairs, points real cell coordinates.
#pragma once

#include <cmath>

#include "core/value.hpp"

namespace vortana {

struct Cell {
    int x = 0;
    int y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(double k) const { return {x * k, y * k}; }
};

inline double distance_squared(Vec2 a, Vec2 b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
inline double distance(Vec2 a, Vec2 b) {
    return std::sqrt(distance_squared(a, b));
}
inline Vec2 to_point(Cell c) {
    return {static_cast<double>(c.x), static_cast<double>(c.y)};
}

// Whole-number rounding with halves away from zero, clamped so a hostile number cannot make the
// cast undefined.
inline int round_cell(double v) {
    if (!(v == v)) return 0;
    const double r = std::round(v);
    if (r > 1e9) return 1'000'000'000;
    if (r < -1e9) return -1'000'000'000;
    return static_cast<int>(r);
}
inline Cell round_to_cell(Vec2 p) {
    return {round_cell(p.x), round_cell(p.y)};
}

// Truncation toward zero with the same clamp, for "the whole part of" a coordinate.
inline int whole_part(double v) {
    if (!(v == v)) return 0;
    if (v > 1e9) return 1'000'000'000;
    if (v < -1e9) return -1'000'000'000;
    return static_cast<int>(v);
}

// A record's "x" and "y" as a point or as a cell.
inline Vec2 point_of(const Dict& record) {
    return {get_float(record, "x", 0.0), get_float(record, "y", 0.0)};
}
inline Cell cell_of(const Dict& record) {
    return {whole_part(get_float(record, "x", 0.0)), whole_part(get_float(record, "y", 0.0))};
}

// [x, y] pairs as the records store them.
inline Array pair(double x, double y) {
    return Array{x, y};
}
inline Vec2 point_of_pair(const Value& v, Vec2 def = {}) {
    const Array* a = v.array_ptr();
    if (!a || a->size() < 2) return def;
    return {a->at(0).as_float(def.x), a->at(1).as_float(def.y)};
}

}  // namespace vortana
