/*
 * Answers the questions that air missions and air orders ask, forwarding them to the fleet rules
 * and the campaign. The order context takes its pad and pilot answers from the same stateless
 * rules object that the world step uses, so an order and the step judge both alike. Everything
 * else is read from or written to the campaign at the moment of the call, so nothing here can go
 * stale.
 */
#include "campaign/campaign_air.hpp"

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"

namespace vortana {

const FleetAirRules& FleetAirRules::instance() {
    static const FleetAirRules rules;
    return rules;
}

bool FleetAirRules::pad_free(const WorldRecord& record, std::int64_t pad_id,
                             std::int64_t ship_id) const {
    return fleet_ops::pad_free(record, pad_id, ship_id);
}

Dict FleetAirRules::pilot(const colony_model& m, const Dict& ship) const {
    return fleet_ops::pilot(m, ship);
}

air_support& CampaignAir::air() {
    return c_->colony().air;
}

bool CampaignAir::pad_free(const WorldRecord& record, std::int64_t pad_id,
                           std::int64_t ship_id) const {
    return FleetAirRules::instance().pad_free(record, pad_id, ship_id);
}

Dict CampaignAir::pilot(const colony_model& m, const Dict& ship) const {
    return FleetAirRules::instance().pilot(m, ship);
}

colony_model& CampaignAir::colony() {
    return c_->colony();
}

WorldRecord* CampaignAir::view_record() {
    // As the fleet's commands see it: the live colony bound into its record, normalised.
    c_->worlds->ensure_home(*c_);
    WorldRecord* record = c_->worlds->find(c_->worlds->current);
    // Null when no record exists under the current index; callers have to test for it.
    if (!record) return nullptr;
    record->model = c_->colony_model_ptr;
    fleet_ops::normalize(*record);
    return record;
}

std::string CampaignAir::launch_reason(const Dict& ship) const {
    return fleet_ops::surface_launch_reason(*c_, ship);
}

bool CampaignAir::game_over() const {
    return c_->game_over;
}

bool CampaignAir::in_transit() const {
    return c_->in_transit;
}

Dict CampaignAir::landing_sites() const {
    return c_->landing_sites;
}

void CampaignAir::fuel_changed(std::int64_t ship_id, double fuel) {
    // The campaign keeps the active ship's fuel in ship_fuel beside the ship's row, so a change to
    // the row is mirrored here. Other ships, and a ship on a mission, leave the field alone.
    if (!c_->mission_active && ship_id == c_->active_ship_id) c_->ship_fuel = fuel;
}

bool CampaignAir::save_progress() {
    return c_->save_progress();
}

}  // namespace vortana
