/*
 * Splits refined fuel between surface and orbit without exceeding either room. refine first limits
 * the uranium by stock, pace and total room, then lets distribute share out the fuel;
 * surface_only_fuel runs the same path with no orbit room.
 */
#include "simulation/fuel_sector.hpp"

#include <algorithm>

namespace vortana {

FuelSector::Share FuelSector::distribute(double produced, double surface_room, double orbit_room) {
    orbit_room = std::max(0.0, orbit_room);
    Share share;
    // With 10 produced, surface room 3 and orbit room 8, orbit takes 5, the surface 3, and the
    // last 2 go to orbit as well, making 7.
    share.orbital = std::min(orbit_room, produced / 2.0);
    share.surface = std::min(std::max(0.0, surface_room), produced - share.orbital);
    share.orbital += std::min(orbit_room - share.orbital,
                              std::max(0.0, produced - share.orbital - share.surface));
    return share;
}

FuelSector::Refining FuelSector::refine(double orbit_room, double available_uranium,
                                        double active_level, double surface_stock, double dt,
                                        double surface_capacity) {
    orbit_room = std::max(0.0, orbit_room);
    const double surface_room = std::max(0.0, surface_capacity - surface_stock);
    const double pace = std::max(0.0, active_level) * std::max(0.0, dt) * URANIUM_PER_LEVEL;
    // Room is measured in fuel, hence the division: rooms of 2 and 4 allow at most 3 uranium.
    const double uranium = std::min(std::max(0.0, available_uranium),
                                    std::min(pace, (surface_room + orbit_room) / FUEL_PER_URANIUM));
    const Share share = distribute(FUEL_PER_URANIUM * uranium, surface_room, orbit_room);
    return {uranium, share.surface, share.orbital};
}

FuelSplit surface_only_fuel::fuel_production(int, double available_uranium, double active_level,
                                             double surface_stock, double dt,
                                             double surface_capacity) {
    const Refining r =
        refine(0.0, available_uranium, active_level, surface_stock, dt, surface_capacity);
    return {r.uranium, r.surface};
}

}  // namespace vortana
