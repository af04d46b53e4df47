// One world of a campaign: its colony model, its stock and the ships on its surface.
#pragma once

#include <cstdint>
#include <memory>

#include "core/value.hpp"
#include "simulation/colony_context.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

class RowMarks;

// The context the natives of a world not in view receive: no stock, storage that stores nothing.
class BackgroundContext final : public ColonyContext {
  public:
    std::shared_ptr<colony_model> model;
    Array ships;
    bool available = false;

    colony_model& colony() override { return *model; }
    bool can_pay(const Dict&) const override { return false; }
    bool pay(const Dict&) override { return false; }
    double resource(std::string_view) const override { return 0.0; }
    void set_resource(std::string_view, double) override {}
    Dict& cost_preview() override { return preview_; }
    bool save_progress() override { return true; }
    Dict get_surface_ship(std::int64_t id) override;
    bool has_ship_available() const override { return true; }
    bool ship_available() const override { return available; }
    void set_ship_available(bool value) override { available = value; }

  private:
    Dict preview_;
};

struct WorldRecord {
    std::shared_ptr<colony_model> model;
    Dict stock;
    Array ships;
    bool colonized = false;
    std::int64_t selected_ship = -1;
    Array ship_jobs;
    // Made by the background step on first use; never stored.
    std::shared_ptr<BackgroundContext> context;
    // The people the fleet's normalisation last found no crash survivor to settle
    // (fleet_ops.cpp); made on first use, never stored.
    std::shared_ptr<RowMarks> settled_people;
    // The people whose equipment the campaign's technology last found up to date
    // (campaign.cpp); made on first use, never stored.
    std::shared_ptr<RowMarks> equipped_people;
    // Rows the air fire last found with nothing to do: attackers that can never fire at a ship,
    // and people who act only against a low aircraft (air_fire.cpp); made on first use, never
    // stored.
    std::shared_ptr<RowMarks> unarmed_attackers, idle_troops;
    // People the crews' step last found with no ship work (fleet_crews.cpp); made on first
    // use, never stored.
    std::shared_ptr<RowMarks> idle_crews;
};

// The first ship of the list with that id, or an empty map.
Dict find_ship(const Array& ships, std::int64_t id);

}  // namespace vortana
