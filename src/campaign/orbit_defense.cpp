// A faction's scouts and warships over its own planet in the orbital battle, and the hits they
// take there.
#include <algorithm>

#include "campaign/bot_colonies.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// Paid once for the climb; a ship already in orbit is not charged again.
constexpr double ORBIT_FUEL = 2.0;

}  // namespace

// Asking for the defenders also launches them: grounded ships pay their fuel and are marked as
// orbiting in the faction's own records. A repeated call returns the same ships without a second
// charge. An unknown or defeated faction gives an empty array.
Array bot_colonies::orbit_defenders(campaign& c, std::int64_t index) {
    ensure(c);
    Array out;
    faction_colony* bot = find(index);
    if (!bot || bot->defeated) return out;
    WorldRecord* world = c.worlds->find(index);
    for (const Value& v : bot->ships) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        const std::string_view type = get_string_view(ship, "type", "");
        if ((type != "scout" && type != "warship") || get_int(ship, "pilot", -1) < 0 ||
            get_float(ship, "hp", 0.0) <= 0.0)
            continue;
        if (!get_bool(ship, "orbiting", false)) {
            const double fuel = get_float(ship, "fuel", 0.0);
            // A ship with 2.0 fuel climbs and arrives with 0; one with 1.9 stays on the ground and
            // out of the battle.
            if (fuel < ORBIT_FUEL) continue;
            ship.set("fuel", fuel - ORBIT_FUEL);
            ship.set("orbiting", true);
        }
        if (world && world->model)
            remove_ship_mirrors(*world->model, index, get_int(ship, "id", -1));
        out.push_back(ship);
    }
    return out;
}

// Takes the hit points the ship has left, not the damage to subtract: 30 sets it to 30, and 0 or
// less destroys it. An unknown faction or ship id is ignored.
void bot_colonies::orbit_damage(std::int64_t index, std::int64_t id, double hp) {
    faction_colony* bot = find(index);
    if (!bot) return;
    auto& ships = bot->ships.items();
    const auto it = std::find_if(ships.begin(), ships.end(), [&](const Value& v) {
        const Dict* s = v.dict_ptr();
        return s && get_int(*s, "id", -1) == id;
    });
    if (it == ships.end()) return;
    Dict ship = it->as_dict();
    ship.set("hp", std::max(0.0, hp));
    if (hp > 0.0) return;
    const std::int64_t pilot = get_int(ship, "pilot", -1);
    ships.erase(it);
    // The pilot is lost with the ship, so the person with that id leaves the faction's people too.
    std::erase_if(bot->model->people.items(), [&](const Value& v) {
        const Dict* p = v.dict_ptr();
        return p && get_int(*p, "id", -1) == pilot;
    });
}

}  // namespace vortana
