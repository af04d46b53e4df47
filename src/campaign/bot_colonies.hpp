// The rival bot factions of a local campaign. So far their saved state is kept whole and the
// flags the campaign reads exist; the factions themselves come with their own rules.
#pragma once

#include <cstdint>

#include "core/value.hpp"

namespace vortana {

class campaign;

class bot_colonies {
  public:
    bool initialized = false;
    // Every rival colony is beaten.
    bool victory() const { return false; }
    void ensure(campaign& c) { (void)c; }
    // A faction of that planet exists and is not defeated.
    bool faction_stands(std::int64_t planet) const {
        (void)planet;
        return false;
    }

    Dict data() const { return state_.duplicate_deep(); }
    void restore(const Value& value) {
        if (const Dict* d = value.dict_ptr()) state_ = d->duplicate_deep();
    }

  private:
    Dict state_;
};

}  // namespace vortana
