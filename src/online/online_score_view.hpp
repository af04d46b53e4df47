// The ownership ledger of a client's mirror of its team: the room's ranking figures once a
// view has brought them, the local ledger's own summary before that.
#pragma once

#include <cstdint>

#include "campaign/match_ownership.hpp"

namespace vortana {

class online_score_view : public match_ownership {
  public:
    OwnershipSummary stats;
    // Whether the client has applied a ranking yet; an all-zero ranking is still the room's.
    bool has_stats = false;

    // The room's figures when there are any, else the local summary of team 0; the team
    // asked for plays no part (the mirror is always its own team 0).
    OwnershipSummary summary(std::int64_t team) const override;

    void set_stats(const OwnershipSummary& ranking) {
        stats = ranking;
        has_stats = true;
    }
};

}  // namespace vortana
