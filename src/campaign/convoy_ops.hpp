// Convoys of escorts flying with the active ship: so far their departure hand-over and the
// escorts' fuel on every further leg; the landing plans come with their own rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.hpp"

namespace vortana {

class campaign;

// Keeps no state: the escorts are the campaign's convoy_flights.
class convoy_ops {
  public:
    // Departure of the ships in the campaign's planned_fleet. Until the escorts' own departure
    // exists the lead ship leaves alone, through the single-ship order.
    bool launch(campaign& c, std::int64_t index, std::string_view mode, const Dict& payload);
    // "" or why the first living escort short of `amount` fuel cannot fly the leg.
    std::string fuel_reason(const campaign& c, double amount) const;
    // Every escort, a destroyed one too, loses the fuel, not below 0.
    void spend(campaign& c, double amount);
};

}  // namespace vortana
