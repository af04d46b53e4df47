#include "simulation/colony_economy.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "simulation/building_facts.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/fuel_sector.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// A NaN that a damaged save carried reads as 0 rather than spreading through the step.
double amount(const Dict& stocks, Key key) {
    const double x = get_float(stocks, key, 0.0);
    return std::isnan(x) ? 0.0 : x;
}

double bounded(double x) {
    if (!(x > 0.0)) return 0.0;
    return std::min(x, colony_economy::STOCK_LIMIT);
}

}  // namespace

double colony_economy::population(const colony_model& m) {
    double n = 0.0;
    for (const PersonFact& p : BuildingFacts::of(m).people(m.people)) {
        if (!p.record || p.aboard || p.role == "robot" || p.fallen) continue;
        n += 1.0;
    }
    return n;
}

void colony_economy::tick(colony_model& m, Dict& stocks, FuelSector& sector, int index, double dt) {
    // The step moves stock only, so the homes stamped before it still hold after it.
    const std::vector<std::string> keys = colony_accounts::affiliations(m);
    colony_accounts::ensure(m, stocks, keys);
    tick_account(m, stocks, sector, index, dt);
    colony_accounts::ensure(m, stocks, keys);
    m.update_labor(stocks);
}

void colony_economy::tick_account(colony_model& m, Dict& stocks, FuelSector& sector, int index,
                                  double dt) {
    // A negative slice would run production backwards, an endless one would turn the stock
    // into NaN; both change nothing, as the colony step does.
    if (!(dt > 0.0) || !std::isfinite(dt)) dt = 0.0;

    // Every level below is weighted with this labour factor.
    m.update_labor(stocks);
    // Nothing up to the batteries' recharge changes a building or person, so their facts are
    // checked once for all the reads until then.
    std::optional<BuildingFacts::Steady> steady(std::in_place, BuildingFacts::of(m));
    const double n = population(m);
    // Decided once, before anything in the stock moves.
    const double power = amount(stocks, "uranium") > 0.0 ? 1.0 : 0.2;

    // The working levels are gathered once for the whole step.
    const ActiveLevels levels = m.active_levels();
    const auto active = [&levels](std::string_view kind) { return levels.of(kind); };
    const double iron = 0.65 * active("iron_mine") * power;
    const double stone = 0.55 * active("quarry") * power;
    const double gold = 0.22 * active("gold_mine") * power;
    const double uranium =
        0.12 * active("uranium_mine") - (0.035 + m.extra_energy_demand()) * power;
    const double water = WATER_RATE * active("water_plant") * power - 0.004 * n;
    const double food = 0.55 * active("farm") + 0.45 * active("ranch") - 0.008 * n;

    const struct {
        Key key;
        double rate;
    } changes[] = {{"iron", iron},       {"stone", stone}, {"gold", gold},
                   {"uranium", uranium}, {"water", water}, {"food", food}};
    for (const auto& c : changes)
        stocks.set(c.key, bounded(amount(stocks, c.key) + c.rate * dt));

    // Oxygen plants draw on the lake of an own water plant; without one they convert nothing.
    double converted = 0.0;
    const double water_left = amount(stocks, "water");
    if (m.max_level("water_plant") > 0) {
        const double wanted = active("oxygen_plant") * OXYGEN_WATER_RATE * power * dt;
        converted = std::clamp(wanted, 0.0, water_left);
    }
    stocks.set("water", water_left - converted);
    stocks.set("oxygen",
               bounded(amount(stocks, "oxygen") - 0.003 * n * dt + OXYGEN_YIELD * converted));

    steady.reset();

    const double uranium_left = amount(stocks, "uranium");
    const double batteries = std::clamp(m.defense.recharge(m, uranium_left, dt), 0.0, uranium_left);
    stocks.set("uranium", uranium_left - batteries);

    const double refining = active("fuel_depot") * technology_effects::fuel_factor(m.reactor_level);
    const double capacity = SURFACE_FUEL_CAPACITY * static_cast<double>(std::max<std::int64_t>(
                                                        1, m.local_level("fuel_depot")));
    const double fuel = amount(stocks, "fuel");
    const FuelSplit split =
        sector.fuel_production(index, amount(stocks, "uranium"), refining, fuel, dt, capacity);
    stocks.set("uranium", std::max(0.0, amount(stocks, "uranium") - split.uranium));
    stocks.set("fuel", fuel + split.surface);
}

}  // namespace vortana
