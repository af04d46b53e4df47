// The ownership ledger and score. So far its saved state is kept whole; the ledger's rules come
// with their own issue.
#pragma once

#include "core/value.hpp"

namespace vortana {

class match_ownership {
  public:
    Dict data() const { return state_.duplicate_deep(); }
    void restore(const Value& value) {
        if (const Dict* d = value.dict_ptr()) state_ = d->duplicate_deep();
    }

  private:
    Dict state_;
};

}  // namespace vortana
