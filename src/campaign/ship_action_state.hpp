// Whether each action the colony screen offers for a ship on the surface of the world in view
// is allowed, and if not, the sentence that says why ("" when allowed).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"

namespace vortana {

class campaign;
class colony_model;

// Keeps no state and changes nothing; every user asks it afresh.
class ship_action_state {
  public:
    // In the order of the colony screen's ship buttons.
    static constexpr std::array<std::string_view, 10> ACTIONS = {
        "return_home", "unload",          "unload_passengers",
        "auto_pilot",  "auto_technician", "release_pilot",
        "refuel",      "hover",           "board",
        "found_colony"};
    // Slack of a full tank.
    static constexpr double FULL_TANK_SLACK = 0.0001;

    // The ship of that id on the world in view, or an empty map.
    static Dict vessel(const campaign& c, std::int64_t id);
    // "" when the ship is usable, on the ground and on a finished, living pad.
    static std::string ground_reason(const campaign& c, const Dict& ship);
    // The campaign's hold for the active ship, else the ship's own.
    static Dict hold(const campaign& c, const Dict& ship);
    // Goods, salvage or victories aboard.
    static bool has_cargo(const campaign& c, const Dict& ship);
    // Alive and neither on a diplomatic errand nor looting.
    static bool eligible(const Dict& p);
    // The first eligible person of the role who is not aboard a ship, or an empty map: who can
    // found a colony. The founding itself asks the same.
    static Dict on_surface(const colony_model& m, std::string_view role);
    // The fuel aboard and the tank of the ship at the campaign's engine level.
    static double fuel(const campaign& c, const Dict& ship);
    static double tank(const campaign& c, const Dict& ship);
    // Out on a surface sortie or an air sortie.
    static bool off_pad(const campaign& c, const Dict& ship);

    // The first refusal of the action for the ship, with the ids of the people selected on
    // the map; "" when it is allowed.
    static std::string reason(std::string_view action, const campaign& c, const Dict& ship,
                              const std::vector<std::int64_t>& selected = {});

  private:
    static bool active(const campaign& c, const Dict& ship);
    static bool airborne(const campaign& c, const Dict& ship);
    static std::string board_reason(const campaign& c, const Dict& ship,
                                    const std::vector<std::int64_t>& selected);
    static std::string found_colony_reason(const campaign& c);
};

}  // namespace vortana
