// What the economy asks of the world's surroundings when fuel depots refine uranium: how much
// is refined and how much of the fuel stays on the surface. The campaign's sector answers with
// its orbital stations; surface_only_fuel serves worlds that have none.
#pragma once

namespace vortana {

struct FuelSplit {
    double uranium = 0.0;  // uranium refined, taken from the world's stock
    double surface = 0.0;  // fuel for the world's surface stock
};

class FuelSector {
  public:
    // Uranium that one level of refining turns into fuel per second, and fuel per uranium.
    static constexpr double URANIUM_PER_LEVEL = 0.1;
    static constexpr double FUEL_PER_URANIUM = 2.0;

    // How freshly made fuel is shared between surface and orbit.
    struct Share {
        double surface = 0.0;
        double orbital = 0.0;
    };
    // One refining step given the room left in orbit.
    struct Refining {
        double uranium = 0.0;
        double surface = 0.0;
        double orbital = 0.0;
    };

    virtual ~FuelSector() = default;

    // index: the world (-1 the home world, 0..3 the planets); active_level: the working
    // refining level of the world's fuel depots.
    virtual FuelSplit fuel_production(int index, double available_uranium, double active_level,
                                      double surface_stock, double dt, double surface_capacity) = 0;

    // Half of what was made may go to orbit first, the surface takes what it can of the rest,
    // and orbit takes whatever the surface could not.
    static Share distribute(double produced, double surface_room, double orbit_room);

    // Refines no more than both rooms can take, so nothing made is lost; the caller adds
    // `orbital` to its station.
    static Refining refine(double orbit_room, double available_uranium, double active_level,
                           double surface_stock, double dt, double surface_capacity);
};

// A world without an orbital station: every drop refined goes to the surface.
class surface_only_fuel : public FuelSector {
  public:
    FuelSplit fuel_production(int index, double available_uranium, double active_level,
                              double surface_stock, double dt, double surface_capacity) override;
};

}  // namespace vortana
