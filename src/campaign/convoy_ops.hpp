// Convoys: escorts flying with the active ship. Their departure beside the primary ship, their
// fuel on every leg and at the orbital refuelling, and putting them down where the flight lands
// or comes home.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;

// Keeps no state: the escorts are the campaign's convoy_flights, deep copies of their ship
// records; their pilots and passengers stay people of the world of departure, aboard.
class convoy_ops {
  public:
    // Departure of the ships in the campaign's planned_fleet: the primary ship flies the
    // ordinary order, the others ride along. A refusal leaves every ship on the surface with
    // the ship active before selected again; the planned list is emptied either way.
    bool launch(campaign& c, std::int64_t index, std::string_view mode, const Dict& payload);
    // Puts the live escorts down on that world.
    void dock(campaign& c, std::int64_t index);
    // "" or why the first living escort short of `amount` fuel cannot fly the leg.
    std::string fuel_reason(const campaign& c, double amount) const;
    // Every escort, a destroyed one too, loses the fuel, not below 0.
    void spend(campaign& c, double amount);
    // Tops up the living escorts in list order out of at most `amount`; the fuel used.
    double fill(campaign& c, double amount);

    // The primary of a convoy: the first warship, else the last scout, else the first ship.
    static std::int64_t primary(const campaign& c, const std::vector<std::int64_t>& ids);
    // Moves a person of `from` to `to` as a new person of the same role, hit points and
    // gender near the cell, a native without a village; an empty map when there is none.
    static Dict transfer_person(colony_model& from, colony_model& to, std::int64_t id, Cell near);
    // Takes the crew of a ship that is gone for good out of the model.
    static void remove_crew(colony_model& m, const Dict& ship);
    // Sets the crew of a ship that came home down beside it: not aboard, idle.
    static void release_crew(colony_model& m, const Dict& ship);
};

}  // namespace vortana
