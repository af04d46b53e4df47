// The two native villages of a world, the envoy mission under way and the generator that
// decides the envoys' fate. Saved whole as the "natives" state of a colony snapshot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/pcg32.hpp"
#include "core/value.hpp"

namespace vortana {

class native_tribes {
  public:
    static constexpr std::int64_t SEED_MASK = 712011;

    Array villages;
    Dict diplomacy;
    Dict sortie;
    Pcg32 rng;

    // Seeds the generator and puts back the two villages of a new world.
    void setup(std::int64_t seed_value);

    // The first village with this id, or an empty map.
    Dict get_village(std::int64_t id) const;

    static std::string status_name(std::string_view status);

    // Gives a village exactly its four stores.
    static void normalize_stores(Dict& village);

    Dict data() const;
    void restore(const Value& value);
};

}  // namespace vortana
