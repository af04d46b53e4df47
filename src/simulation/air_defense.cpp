#include "simulation/air_defense.hpp"

#include <algorithm>

#include "simulation/colony_model.hpp"

namespace vortana {

Array air_defense::towers(const colony_model& m, std::string_view team) {
    Array result;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || get_string_view(*b, "kind", "") != "aa_tower") continue;
        if (get_float(*b, "progress", 0.0) < 1.0 || get_float(*b, "hp", 0.0) <= 0.0) continue;
        if (get_string_view(*b, "owner", "player") != team) continue;
        result.push_back(*b);
    }
    return result;
}

double air_defense::recharge(colony_model& m, double uranium, double dt) {
    // A step backwards in time must not drain batteries into the stock.
    const double per_tower = std::max(0.0, dt) * URANIUM_PER_SECOND;
    double spent = 0.0;
    for (Value& v : towers(m, "player")) {
        Dict& tower = *v.dict_ptr();
        const double charge = get_float(tower, "aa_charge", FULL_CHARGE);
        const double use = std::min({std::max(0.0, uranium - spent), per_tower,
                                     std::max(0.0, FULL_CHARGE - charge) / CHARGE_PER_URANIUM});
        tower.set("aa_charge", charge + use * CHARGE_PER_URANIUM);
        spent += use;
    }
    return spent;
}

}  // namespace vortana
