// The four planets beyond the home world: their constant table, their records, the sector clock
// and the number of rival factions; the flight quote of the active ship, the orbital fuel
// stations with their construction and the split of refined fuel between surface and orbit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/translation.hpp"
#include "core/value.hpp"
#include "simulation/fuel_sector.hpp"

namespace vortana {

class campaign;

struct PlanetSpec {
    const char* name;     // source text; screens translate it
    std::int64_t weapon;  // levels an attack on the planet needs
    std::int64_t armor;
    std::array<double, 3> color;  // red, green, blue on the sector chart
};

class sector : public FuelSector {
  public:
    static constexpr std::int64_t PLANET_COUNT = 4;
    static constexpr double ORBIT_FUEL_CAPACITY = 80.0;
    // Per level of a colony's fuel depot.
    static constexpr double SURFACE_FUEL_CAPACITY = 200.0;
    static constexpr std::array<PlanetSpec, PLANET_COUNT> SPECS{{
        {N_("Aster • Sınır kolonisi"), 2, 2, {0.28, 0.62, 0.82}},
        {N_("Kora • Maden dünyası"), 3, 2, {0.74, 0.40, 0.21}},
        {N_("Vesper • Yerleşimsiz uranyum dünyası"), 4, 3, {0.62, 0.78, 0.87}},
        {N_("Nerion • Son kale"), 5, 4, {0.59, 0.40, 0.76}},
    }};
    // The order in which planets receive rival factions.
    static constexpr std::array<std::int64_t, PLANET_COUNT> BOT_ORDER = {0, 1, 3, 2};

    // The translated table name; "Mars" for the home world; "" for any other index.
    static std::string planet_name(std::int64_t index);
    // The part of the translated name before the first " • " ("Aster").
    static std::string short_name(std::int64_t index);

    sector();

    Array planets;  // four PlanetRecords, index order
    double elapsed = 0.0;
    std::int64_t bot_count = 3;
    Array incoming;

    // The planet's record (shared), or an empty map outside 0..3.
    Dict planet(std::int64_t index) const;

    // FlightQuote of the campaign's active ship to world `index` in `mode` ("explore",
    // "attack", "supply", "rescue", "travel", "orbit", "refuel"), with "can_force". Asking
    // changes nothing: the active ship is read through the fleet's side-effect-free lookup.
    Dict quote(const campaign& c, std::int64_t index, std::string_view mode = "explore") const;
    // The tests of one route without "can_force"; ignore_fuel skips the fuel refusals of
    // real flights (climbing to orbit always counts its fuel).
    Dict route_quote(const campaign& c, std::int64_t index, std::string_view mode,
                     bool ignore_fuel = false) const;
    // "" or why the active ship cannot take off from the surface of the world in view.
    static std::string departure_reason(const campaign& c);

    // Rival factions on the first `count` (clamped to 1..4) planets of BOT_ORDER; the others
    // are left empty. Keys other than the faction's are kept.
    void configure_bots(std::int64_t count);

    // A planet 0 to 3 whose "orbital_station" is true, or, without that key, a settlement.
    bool has_station(std::int64_t index) const;
    // Counts every station build down; a finished one becomes the planet's station.
    void tick_stations(double dt);

    // Room in orbit for refined fuel: only a settlement's station is refilled.
    double orbital_fuel_room(std::int64_t index) const;
    // Splits `produced` between the surface and the station in orbit, adds the orbital part
    // to the planet and returns the surface part.
    double distribute_fuel(std::int64_t index, double produced, double surface_room);
    FuelSplit fuel_production(int index, double available_uranium, double active_level,
                              double surface_stock, double dt, double surface_capacity) override;

    // SectorState.
    Dict data() const;
    void restore(const Value& value);

  private:
    void add_orbital_fuel(std::int64_t index, double amount);
};

}  // namespace vortana
