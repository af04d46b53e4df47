// One team's campaign in an online match: the base campaign with the online world records and
// landing rules, no rival factions of its own, and saving that only folds the live world into
// its record (the room's checkpoint keeps the match).
#pragma once

#include "campaign/campaign.hpp"
#include "core/clock.hpp"

namespace vortana {

class online_worlds;

class online_campaign : public campaign {
  public:
    explicit online_campaign(const Clock& clock = SystemClock::instance());

    // Commits the world in view into its record; writes no file and never fails.
    bool save_progress() override;

    online_worlds& online() const;
};

}  // namespace vortana
