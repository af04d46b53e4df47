// Names counted in the order they first appear, as the waiting lines and selection captions
// list them ("2 Asker • 1 Pilot").
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vortana {

inline std::vector<std::pair<std::string, std::int64_t>> counts_in_order(
    const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::int64_t>> counts;
    for (const std::string& name : names) {
        const auto it = std::find_if(counts.begin(), counts.end(),
                                     [&](const auto& c) { return c.first == name; });
        if (it == counts.end()) {
            counts.emplace_back(name, 1);
        } else {
            ++it->second;
        }
    }
    return counts;
}

}  // namespace vortana
