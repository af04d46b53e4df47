// Record helpers shared by the two ways a colony part changes hands between the player and a
// bot faction: the player's capture of a faction's centre and a faction's claim of a player's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana::faction_transfer {

// A centre changing hands keeps this share of its full hit points.
inline constexpr double CENTER_KEPT_SHARE = 0.25;

inline std::int64_t id_of(const Dict& r) {
    return get_int(r, "id", -1);
}

// The colony a centre founded; a centre without the key founded its own.
inline std::string colony_origin(const Dict& center) {
    return get_string(center, "colony_origin", std::to_string(id_of(center)));
}

// Whether the record's nearest base is `first`: another base wins only when strictly nearer.
inline bool nearest_is_first(Vec2 at, const Dict& first, const std::vector<Dict>& others) {
    const double own = distance_squared(at, point_of(first));
    return std::none_of(others.begin(), others.end(),
                        [&](const Dict& b) { return distance_squared(at, point_of(b)) < own; });
}

// The new id of an old one, or -1 when it did not come along.
inline std::int64_t mapped(const std::unordered_map<std::int64_t, std::int64_t>& map,
                           std::int64_t id) {
    const auto it = map.find(id);
    return it == map.end() ? -1 : it->second;
}

}  // namespace vortana::faction_transfer
