// Which way a person looks: four map directions and eight screen directions of a move.
#pragma once

#include <cmath>
#include <numbers>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

// Turns the person along d (a map delta); a zero delta changes nothing.
inline void face_toward(Dict& person, Vec2 d) {
    if (d.x == 0.0 && d.y == 0.0) return;
    if (std::abs(d.x) > std::abs(d.y)) {
        person.set("face", d.x > 0.0 ? 0 : 2);
    } else {
        person.set("face", d.y > 0.0 ? 1 : 3);
    }
    const double angle = std::atan2(0.52 * (d.x + d.y), d.x - d.y);
    const auto octant = static_cast<long>(std::lround(angle / (std::numbers::pi / 4.0)));
    person.set("face8", static_cast<std::int64_t>(((octant % 8) + 8) % 8));
}

}  // namespace vortana
