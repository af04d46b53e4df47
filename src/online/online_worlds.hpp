// The world records of a team in an online match: no home record of its own making, a colony
// founded on any world at a site searched around the landing pad, and worlds first reached
// with the same terrain every team sees but nothing explored, built or living on them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "campaign/colony_worlds.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

class online_worlds : public colony_worlds {
  public:
    // The seed base of a match without a room seed, and the step between the worlds' seeds;
    // the match set-up seeds home worlds the same way.
    static constexpr std::int64_t DEFAULT_SEED = 81021;
    static constexpr std::int64_t WORLD_SEED_STEP = 7919;
    // The square rings the colony site search tries around its origin.
    static constexpr int FIRST_SITE_RING = 3;
    static constexpr int LAST_SITE_RING = 15;

    online_worlds();

    static std::int64_t world_seed(std::int64_t base, std::int64_t index) {
        return base + (index + 1) * WORLD_SEED_STEP;
    }

    // A team's home record comes from the match set-up or its checkpoint.
    void ensure_home(campaign& c) override;
    WorldRecord& ensure_world(campaign& c, std::int64_t index) override;
    bool online_found() const override { return true; }
    bool found_colony(campaign& c) override;

    // The model of world `index` as queries read it: the record's, or, for a world the team
    // has not reached, the pristine world it would get, built once and kept aside so that
    // asking never adds a record. ensure_world takes that model over.
    const colony_model& view_model(const campaign& c, std::int64_t index) const;

  private:
    std::shared_ptr<colony_model> make_empty(const campaign& c, std::int64_t index) const;
    mutable std::map<std::int64_t, std::shared_ptr<colony_model>> unreached_;
};

}  // namespace vortana
