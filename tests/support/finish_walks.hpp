// Puts everybody who walks at the end of the path at once.
#pragma once

#include "simulation/colony_model.hpp"
#include "simulation/geometry.hpp"

namespace vortana::test {

inline void finish_walks(colony_model& m) {
    for (const Value& v : m.people) {
        Dict p = v.as_dict();
        const Array path = get_array(p, "path");
        if (path.empty()) continue;
        const Vec2 end = point_of_pair(path.back());
        p.set("x", end.x);
        p.set("y", end.y);
        p.set("path", Array{});
    }
}

}  // namespace vortana::test
