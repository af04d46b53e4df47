// The four planets beyond the home world, the sector clock and the number of rival factions.
// So far only what the campaign's state and save need; flight quotes and stations come with
// the travel rules.
#pragma once

#include <cstdint>

#include "core/value.hpp"
#include "simulation/fuel_sector.hpp"

namespace vortana {

class sector : public FuelSector {
  public:
    static constexpr double ORBIT_FUEL_CAPACITY = 80.0;

    sector();

    Array planets;  // four PlanetRecords
    double elapsed = 0.0;
    std::int64_t bot_count = 3;
    Array incoming;

    // A planet 0 to 3 whose "orbital_station" is true, or, without that key, a settlement.
    bool has_station(std::int64_t index) const;
    double orbital_fuel_room(std::int64_t index) const;
    FuelSplit fuel_production(int index, double available_uranium, double active_level,
                              double surface_stock, double dt, double surface_capacity) override;

    Dict data() const;
    void restore(const Value& value);

  private:
    Dict planet(std::int64_t index) const;
};

}  // namespace vortana
