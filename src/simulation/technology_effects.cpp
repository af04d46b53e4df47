/*
 * Turns technology levels into multipliers and writes them into the records of soldiers, robots
 * and ships. The three factor functions are linear in the level and share one helper. The method
 * that updates a record stores the fire multiplier, then derives the maximum hit points from a
 * stored base without armour, so repeated level changes do not compound.
 */
#include "simulation/technology_effects.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vortana {
namespace {

// Levels under the base count as zero, so a factor built on this stays at 1.0 or above. Armour
// level 3 with base 1 gives 2 steps and a factor of 1.3.
double levels_above(std::int64_t level, std::int64_t base) {
    return static_cast<double>(std::max<std::int64_t>(0, level - base));
}

double default_max_hp(const Dict& unit) {
    const std::string_view type = get_string_view(unit, "type", "");
    if (type == "cargo" || type == "warship") return technology_effects::ship_max_hp(type);
    if (get_string_view(unit, "role", "") == "robot") return 200.0;
    return 100.0;
}

}  // namespace

double technology_effects::ship_max_hp(std::string_view type) {
    if (type == "cargo") return 160.0;
    if (type == "warship") return 140.0;
    return 100.0;
}

double technology_effects::weapon_factor(std::int64_t level) {
    return 1.0 + 0.1 * levels_above(level, 1);
}

double technology_effects::armor_factor(std::int64_t level) {
    return 1.0 + 0.15 * levels_above(level, 1);
}

double technology_effects::fuel_factor(std::int64_t level) {
    return 1.0 + 0.05 * levels_above(level, 0);
}

void technology_effects::unit(Dict& unit, std::int64_t weapon, std::int64_t armor, bool ship) {
    if (unit.empty()) return;
    if (!ship) {
        const std::string_view role = get_string_view(unit, "role", "");
        if (role != "soldier" && role != "robot") return;
    }
    unit.set("weapon_multiplier", weapon_factor(weapon));
    if (!has(unit, "max_hp")) unit.set("max_hp", default_max_hp(unit));
    if (!has(unit, "hp")) unit.set("hp", get_float(unit, "max_hp", 100.0));

    const double previous = std::max(1.0, get_float(unit, "max_hp", 100.0));
    if (!has(unit, "base_max_hp")) {
        // The current maximum already contains the recorded armour level, so it is divided out:
        // 115 at level 2 leaves a base of 100.
        unit.set("base_max_hp", previous / armor_factor(get_int(unit, "equipment_armor_level", 1)));
    }
    const double target = get_float(unit, "base_max_hp", previous) * armor_factor(armor);
    if (std::abs(target - previous) > HP_TOLERANCE * std::max(target, previous)) {
        // The fraction must be taken against the old maximum before either field is overwritten.
        const double fraction = std::clamp(get_float(unit, "hp", previous) / previous, 0.0, 1.0);
        unit.set("hp", fraction * target);
        unit.set("max_hp", target);
    }
    unit.set("equipment_armor_level", armor);
}

}  // namespace vortana
