// Which sprite frame the colony map draws for a figure: facings, walk frames and uniforms of the
// people, nurse, robot, native and infantry sheets, the heading frames of ships and the AA head.
#pragma once

#include <cmath>
#include <numbers>
#include <string_view>

namespace vortana::colony_map_frames {

// Face values from a record, kept in 0..3 (0..7 for the eight screen directions).
constexpr int wrap(long long v, int n) {
    return static_cast<int>(((v % n) + n) % n);
}

inline int walk_step(double walk, double per_frame, int frames) {
    if (!(walk >= 0.0) || walk > 1e9) return 0;
    return static_cast<int>(walk / per_frame) % frames;
}

// The eighth of a turn nearest to an angle, 0..7.
inline int octant(double radians) {
    if (!std::isfinite(radians)) return 0;
    return wrap(std::lround(radians / (std::numbers::pi / 4.0)), 8);
}

// Nurse sheet: row = facing, column = walk frame.
inline int nurse(long long face, double walk, bool walking) {
    return wrap(face, 4) * 4 + (walking ? walk_step(walk, 1.5, 4) : 0);
}

// Robot sheet: row = walk frame (1 while standing), column = one of eight facings.
inline int robot(long long face8, double walk, bool walking) {
    return (walking ? walk_step(walk, 1.4, 4) : 1) * 8 + wrap(face8, 8);
}

// Native sheet: 0..3 male facings, 4..7 female.
inline int native(long long face, bool female) {
    constexpr int FACING[4] = {2, 0, 1, 3};
    return FACING[wrap(face, 4)] + (female ? 4 : 0);
}

// People sheet rows by role.
inline int people_row(std::string_view role) {
    if (role == "worker" || role == "technician") return 1;
    if (role == "elite") return 2;
    if (role == "pilot") return 3;
    if (role == "soldier") return 4;
    return 0;
}

// The people sheet's facing column pair for a record's face.
inline int people_facing(long long face) {
    constexpr int FACING[4] = {1, 0, 3, 2};
    return FACING[wrap(face, 4)];
}

inline int people_walk(double walk, bool walking) {
    return walking ? walk_step(walk, 2.0, 2) : 0;
}

// Frame within a row of eight (uniform sets have exactly that row).
inline int people_column(long long face, double walk, bool walking) {
    return people_facing(face) * 2 + people_walk(walk, walking);
}

inline int people(std::string_view role, long long face, double walk, bool walking) {
    return people_row(role) * 8 + people_column(face, walk, walking);
}

// Attackers.
inline int attacker_robot(double clock) {
    return walk_step(4.0 * clock, 1.0, 4) * 8 + 2;
}

inline int attacker_native(std::string_view weapon) {
    return weapon == "sling" ? 2 : 0;
}

// Civilian raiders wear the rows of their roles; an unknown or absent role is a worker.
inline int civilian_row(std::string_view role) {
    if (role == "villager") return 0;
    if (role == "elite") return 2;
    if (role == "pilot") return 3;
    return 1;
}

// Infantry faces the cell (9, 8), where raids head for.
inline int infantry(double x, double y) {
    const double dx = 9.0 - x, dy = 8.0 - y;
    if (std::abs(dx) > std::abs(dy)) return dx >= 0.0 ? 0 : 3;
    return dy >= 0.0 ? 1 : 2;
}

// AA head: pitch row (1 when absent, rows 0..2) and aiming direction column.
inline int aa_head(long long pitch, double aim_angle) {
    return static_cast<int>(pitch < 0 ? 0 : (pitch > 2 ? 2 : pitch)) * 8 + octant(aim_angle);
}

}  // namespace vortana::colony_map_frames
