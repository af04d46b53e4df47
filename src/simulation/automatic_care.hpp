// Automatic service: nurses and technicians who look for work on their own. Technicians pick
// their next task by priority (damaged colony centres, robots, buildings, ships on their pads);
// nurses are matched by the nurse dispatch, which this step runs first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"

namespace vortana {

class colony_model;

class automatic_care {
  public:
    // Seconds a target that failed is left alone.
    static constexpr double RETRY_TIME = 2.0;
    // Seconds a technician waits after a search that found work it could not start.
    static constexpr double SEARCH_WAIT = 0.5;

    // Puts the listed people of that role ("nurse" or "technician") into service.
    static bool enable(colony_model& m, const std::vector<std::int64_t>& ids,
                       std::string_view role);
    // Takes the person out of service; its job and walk stay as they are.
    static void cancel(Dict& person);
    // One automatic-service step.
    static void tick(colony_model& m, double dt = 0.0);

    // The damage tests, shared with the bot factions.
    static bool damaged_building(const Dict& b);
    static bool damaged_ship(const colony_model& m, const Dict& ship);
    // Whether another living person on the surface already works on that target.
    static bool claimed(const colony_model& m, const Dict& person, std::int64_t id,
                        bool building = false);

    // Retry timers of a person in service, keyed "person:", "building:" or "ship:" and an id.
    static void hold_off(Dict& person, const std::string& key);
    static bool held_off(const Dict& person, const std::string& key);
    static void count_down(Dict& person, double dt);
};

}  // namespace vortana
