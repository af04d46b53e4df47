/*
 * One override that picks between stored figures and the base ledger.
 */
#include "online/online_score_view.hpp"

namespace vortana {

OwnershipSummary online_score_view::summary(std::int64_t) const {
    if (has_stats) return stats;
    return match_ownership::summary(0);
}

}  // namespace vortana
