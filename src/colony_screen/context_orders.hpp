// The rules of other units that the map's context orders and the screen's actions call (the air support of own ships,
// care and its automatic service, the natives). Each is a plain call so that those units plug
// in without the map knowing them; an unset rule refuses (or, for `cancel_service`, does
// nothing). The orders themselves are colony_map members, defined in context_orders.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class colony_map;

using Ids = std::vector<std::int64_t>;

struct ContextRules {
    // Ends a person's automatic service (before any check of an order).
    std::function<void(std::int64_t person_id)> cancel_service;
    // The carers among `people` go to care for the patient; true when ordered.
    std::function<bool(const Ids& people, std::int64_t patient_id)> care;
    // Ships started against an aircraft or attacker uid (structure: a building id, village:
    // a village id); the number of ships that started.
    enum class ShipTarget { unit, aircraft, structure, village };
    std::function<std::int64_t(const Ids& ships, std::int64_t id, ShipTarget kind)> ships_attack;
    // Ships fly to a cell and hover there; the number that moved.
    std::function<std::int64_t(const Ids& ships, Cell cell)> ships_move;
    // One ship moves to a launch pad; true when it moved.
    std::function<bool(const Ids& ships, std::int64_t pad_id)> ships_transfer;
    // Soldiers and robots fire at a low aircraft; true when ordered.
    std::function<bool(const Ids& fighters, std::int64_t uid)> fire_at_aircraft;
    // The people attack a village; true when ordered.
    std::function<bool(std::int64_t village_id, const Ids& people)> attack_village;
    // An elite goes as envoy to a village; true when sent.
    std::function<bool(std::int64_t village_id, std::int64_t envoy)> send_envoy;
    // The people loot a village of a sector world; true when they set out.
    std::function<bool(std::int64_t village_id)> start_loot;
    // The people's automatic service of a role ("nurse", "technician") begins.
    std::function<void(const Ids& people, std::string_view role)> enable_service;
};

// The campaign's commands behind every rule, each reaching the map's campaign at the time of the
// call; the colony screen gives them to every map it builds.
ContextRules command_rules(const colony_map& map);

}  // namespace vortana
