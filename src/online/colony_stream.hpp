// A compact stream of what one observer sees of one colony model inside a rectangle: entities
// with fixed-point fields and the fog and known deposits of the 16 by 16 chunks it touches, as a
// baseline packet and deltas against that baseline. Works on maps; writing them is the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "core/value.hpp"

namespace vortana {

class colony_model;

// A rectangle of cells: columns x .. x + width - 1, rows y .. y + height - 1.
struct CellBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class colony_stream {
  public:
    static constexpr int PROTOCOL = 1;
    static constexpr int MAP_CELLS = 128;
    static constexpr int CHUNK_CELLS = 16;
    static constexpr int CHUNKS_PER_SIDE = MAP_CELLS / CHUNK_CELLS;
    static constexpr int FOG_BYTES = CHUNK_CELLS * CHUNK_CELLS / 8;
    // Negative ids by kind, so entities of every kind share one table.
    static constexpr std::int64_t VILLAGE_ID_BASE = -100;
    static constexpr std::int64_t AIRCRAFT_ID_BASE = -10000;
    static constexpr std::int64_t ATTACKER_ID_BASE = -1'000'000'000;

    // The view of the last baseline made (encoder) or accepted (decoder).
    Dict baseline;
    // Encoder: the last packet made; decoder: the last packet accepted.
    std::int64_t sequence = 0;
    std::int64_t baseline_sequence = -1;

    // {"entities": records keyed by id, "chunks": records keyed by cy * 8 + cx}. An attacker
    // without a uid is given one from the model first, so it keeps its id across views.
    static Dict view(colony_model& model, CellBounds bounds);
    // The chunk keys a rectangle touches, row by row.
    static std::vector<int> chunk_keys(CellBounds bounds);

    // A baseline packet; its view becomes the baseline.
    Dict full(colony_model& model, CellBounds bounds);
    // Everything changed since the baseline (a baseline packet while there is none).
    Dict delta(colony_model& model, CellBounds bounds);
    // The resulting view, or an empty map when the packet is refused (then nothing changed).
    Dict decode(const Value& packet);
};

}  // namespace vortana
