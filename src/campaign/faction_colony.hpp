// One rival bot faction: its own colony model, eight stocks, ships, ship jobs, engine level and
// clocks, and the ColonyContext that pays the model's actions from those stocks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/clock.hpp"
#include "core/value.hpp"
#include "simulation/colony_context.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class faction_colony final : public ColonyContext {
  public:
    static constexpr std::array<std::string_view, 8> KEYS = {"iron",   "uranium", "stone", "water",
                                                             "oxygen", "food",    "fuel",  "gold"};
    // Where a restored faction without a saved centre keeps its colony.
    static constexpr Cell DEFAULT_CENTER{50, 40};

    explicit faction_colony(const Clock& clock = SystemClock::instance());

    // The faction's own world model; never shown, copied into its world by the mirror.
    std::shared_ptr<colony_model> model;
    double iron = 240, uranium = 50, stone = 240, water = 100, oxygen = 100, food = 150, fuel = 5,
           gold = 0;
    // Build-order sites that failed ("kind:x:y") and the ring-search cursor per kind.
    Dict failed_sites;
    Dict site_searches;
    Array ships;
    // Ships away from the home world; only the online bridge fills it.
    Array deployed_ships;
    Array ship_jobs;
    std::int64_t engine = 1;
    bool authoritative_research = false;
    // Empty, or {"remaining"} of the engine research under way.
    Dict research;
    double decision = 0.0;
    double raid_left = 120.0;
    bool defeated = false;
    bool initialized = false;
    std::int64_t origin = -1;
    std::int64_t faction_id = 1;
    Cell center{0, 0};
    std::int64_t next_ship = 2;

    // ColonyContext. pay leaves the price in cost_preview also after a successful payment.
    colony_model& colony() override { return *model; }
    bool can_pay(const Dict& price) const override;
    bool pay(const Dict& price) override;
    double resource(std::string_view name) const override;
    void set_resource(std::string_view name, double amount) override;
    Dict& cost_preview() override { return cost_preview_; }
    bool save_progress() override { return true; }
    Dict get_surface_ship(std::int64_t id) override;

    // The eight stocks as a ResourceStock, and back from one (a missing key gives 0).
    Dict stock() const;
    void apply_stock(const Dict& stock);
    // Every stock at zero.
    void clear_stock();

    // FactionColonyState.
    Dict data() const;
    // Loads a FactionColonyState; false, changing nothing, without a readable "model" and
    // "stock".
    bool restore(const Value& value);

  private:
    Dict cost_preview_;
};

}  // namespace vortana
