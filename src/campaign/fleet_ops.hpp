// The rules for the ships on a world's surface. Only what the world records need so far: a
// lookup and the normalisation that keeps a record's ship list in its canonical shape.
#pragma once

#include <cstdint>

#include "simulation/world_record.hpp"

namespace vortana {

class fleet_ops {
  public:
    // Makes the record's ship list consistent with its colony model. Until the ship rules
    // arrive this only makes sure every ship row is a map with an id and the record has its
    // job list; nothing is added or removed.
    void normalize(WorldRecord& record) const;
    Dict get_ship(const WorldRecord& record, std::int64_t id) const {
        return find_ship(record.ships, id);
    }
};

}  // namespace vortana
