// Where a ship of an online team may land: any free launch pad, its own or another team's,
// that no landing preview holds; open ground only where the team has no colony centre.
#pragma once

#include <cstdint>

#include "campaign/landing_ops.hpp"

namespace vortana {

class online_landing : public landing_ops {
  public:
    // A world holding a living colony centre of the team's own, finished or not, needs a pad.
    bool needs_platform(const campaign& c, std::int64_t index) const override;
    bool available(const campaign& c, std::int64_t index, Cell cell) const override;
    // Records the active ship's site alone; escorts get none.
    bool plan(campaign& c, std::int64_t index, Cell cell) override;
};

}  // namespace vortana
