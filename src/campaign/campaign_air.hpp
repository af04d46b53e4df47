// The campaign's side of its ships' surface missions: the surface fleet's pad and pilot rules
// for the air step of any world, and the campaign behind the orders on the world in view.
#pragma once

#include <cstdint>
#include <string>

#include "core/value.hpp"
#include "simulation/air_support.hpp"

namespace vortana {

class campaign;

// Stateless: one instance serves every world.
class FleetAirRules final : public AirFleetRules {
  public:
    static const FleetAirRules& instance();
    bool pad_free(const WorldRecord& record, std::int64_t pad_id,
                  std::int64_t ship_id) const override;
    Dict pilot(const colony_model& m, const Dict& ship) const override;
};

// The campaign behind the orders of one command: `CampaignAir orders(c);
// orders.air().start(orders, ...)`. Holds nothing but the campaign.
class CampaignAir final : public AirOrderContext {
  public:
    explicit CampaignAir(campaign& c) : c_(&c) {}

    // The air support of the world in view.
    air_support& air();

    bool pad_free(const WorldRecord& record, std::int64_t pad_id,
                  std::int64_t ship_id) const override;
    Dict pilot(const colony_model& m, const Dict& ship) const override;
    colony_model& colony() override;
    WorldRecord* view_record() override;
    std::string launch_reason(const Dict& ship) const override;
    bool game_over() const override;
    bool in_transit() const override;
    Dict landing_sites() const override;
    void fuel_changed(std::int64_t ship_id, double fuel) override;
    bool save_progress() override;

  private:
    campaign* c_;
};

}  // namespace vortana
