// The eight resources of a world's stock, in their fixed order.
#pragma once

#include <array>
#include <string_view>

#include "core/value.hpp"

namespace vortana {

inline constexpr std::array<std::string_view, 8> RESOURCES = {"iron",   "uranium", "stone", "water",
                                                              "oxygen", "food",    "fuel",  "gold"};

inline bool is_resource(std::string_view name) {
    for (std::string_view r : RESOURCES) {
        if (r == name) return true;
    }
    return false;
}

// A stock with every resource present at the given amount.
inline Dict make_stock(double amount = 0.0) {
    Dict d;
    for (std::string_view r : RESOURCES)
        d.set(Key(r), amount);
    return d;
}

}  // namespace vortana
