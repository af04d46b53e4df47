// The whole-cell occupancy grid of a world: where buildings may stand and people may be put.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "simulation/geometry.hpp"

namespace vortana {

class occupancy_grid {
  public:
    static constexpr int SIZE = 128;

    occupancy_grid() : blocked_(SIZE * SIZE, 0) {}

    static bool on_map(Cell c) { return c.x >= 0 && c.y >= 0 && c.x < SIZE && c.y < SIZE; }
    // Cells off the map count as blocked.
    bool blocked(Cell c) const { return !on_map(c) || blocked_[index(c)] != 0; }
    // Cells off the map are ignored.
    void set_blocked(Cell c, bool value) {
        if (on_map(c)) blocked_[index(c)] = value ? 1 : 0;
    }
    void clear() { std::fill(blocked_.begin(), blocked_.end(), std::uint8_t{0}); }

  private:
    static int index(Cell c) { return c.y * SIZE + c.x; }
    std::vector<std::uint8_t> blocked_;
};

}  // namespace vortana
