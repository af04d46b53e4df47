// A throw-away campaign with ships on the surface of the world in view, for the tests of the
// ship rules, the cargo hold and the surface operations.
#pragma once

#include <string_view>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "support/finish_walks.hpp"
#include "support/test_clock.hpp"

namespace vortana::test {

// The home world in view: its centre at (20, 20), pad 2 at (22, 25) with the starting scout
// (ship 1) on it and pilot 20 seated in it. `on_sector_world` moves the view to sector world
// 1, which has one finished pad and nobody on it.
struct SurfaceShips {
    campaign c{campaign::Options{81021, false, &test_clock()}};

    SurfaceShips() {
        c.worlds->ensure_home(c);
        fleet_ops::normalize(record());
    }
    colony_model& m() { return c.colony(); }
    WorldRecord& record() { return *c.worlds->find(c.worlds->current); }
    Dict ship(std::int64_t id) { return fleet_ops::find_ship(c, id); }
    Dict person(std::int64_t id) { return m().get_person(id); }
    Dict pad_of(const Dict& s) { return m().get_building(get_int(s, "pad_id", -1)); }
    std::int64_t add(std::string_view role, Vec2 at = {12.0, 12.0}) {
        return get_int(m().add_person(role, at), "id", -1);
    }

    void on_sector_world() {
        c.worlds->commit(c);
        c.worlds->bind(c, 1);
    }
    // A ship of that type on a pad of its own, not yet the active ship.
    Dict add_ship(std::int64_t id, std::string_view type, const Dict& hold = {}) {
        record().ships.push_back(
            Dict{{"id", id}, {"type", type}, {"fuel", 5.0}, {"hold", hold.duplicate_deep()}});
        fleet_ops::normalize(record());
        return ship(id);
    }
    // The same ship made the active one, with a pilot seated in it.
    Dict add_crewed(std::int64_t id, std::string_view type, const Dict& hold = {}) {
        Dict s = add_ship(id, type, hold);
        Dict p = m().add_person("pilot", point_of(pad_of(s)));
        p.set("assigned_ship", id);
        p.set("job", "pilot");
        p.set("aboard", true);
        s.set("pilot", get_int(p, "id", -1));
        c.worlds->select_ship(c, id);
        return s;
    }
    void arrive() { finish_walks(m()); }
};

}  // namespace vortana::test
