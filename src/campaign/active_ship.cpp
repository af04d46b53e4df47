#include "campaign/active_ship.hpp"

#include "simulation/technology_effects.hpp"

namespace vortana {

ActiveShip ActiveShip::copy() const {
    ActiveShip out = *this;
    out.cargo = cargo.duplicate_deep();
    out.planned_passengers = planned_passengers.duplicate_deep();
    return out;
}

void ActiveShip::write_fields(Dict& d) const {
    d.set("active_ship_id", active_ship_id);
    d.set("ship_type", ship_type);
    d.set("ship_fuel", ship_fuel);
    d.set("ship_hull", ship_hull);
    d.set("ship_max_hull", ship_max_hull);
    d.set("ship_pad_id", ship_pad_id);
    d.set("cargo", cargo.duplicate_deep());
    d.set("held_salvage", held_salvage);
    d.set("held_victories", held_victories);
    d.set("planned_passengers", planned_passengers.duplicate_deep());
}

ActiveShip ActiveShip::from_fields(const Dict& d, const ActiveShip& defaults) {
    ActiveShip s;
    s.active_ship_id = get_int(d, "active_ship_id", defaults.active_ship_id);
    s.ship_type = get_string(d, "ship_type", defaults.ship_type);
    s.ship_fuel = get_float(d, "ship_fuel", defaults.ship_fuel);
    s.ship_hull = get_float(d, "ship_hull", defaults.ship_hull);
    s.ship_max_hull = get_float(d, "ship_max_hull", defaults.ship_max_hull);
    s.ship_pad_id = get_int(d, "ship_pad_id", defaults.ship_pad_id);
    s.cargo = (has(d, "cargo") ? get_dict(d, "cargo") : defaults.cargo).duplicate_deep();
    s.held_salvage = get_int(d, "held_salvage", defaults.held_salvage);
    s.held_victories = get_int(d, "held_victories", defaults.held_victories);
    s.planned_passengers =
        (has(d, "planned_passengers") ? get_array(d, "planned_passengers")
                                      : defaults.planned_passengers)
            .duplicate_deep();
    return s;
}

Dict ActiveShip::parked_record() const {
    return Dict{{"id", active_ship_id},         {"type", ship_type},
                {"fuel", ship_fuel},            {"hold", cargo.duplicate_deep()},
                {"salvage", held_salvage},      {"victories", held_victories}};
}

ActiveShip ActiveShip::from_parked(const Dict& ship, std::int64_t id_if_missing) {
    ActiveShip s;
    s.active_ship_id = get_int(ship, "id", id_if_missing);
    s.ship_type = get_string(ship, "type", "scout");
    s.ship_fuel = get_float(ship, "fuel", 0.0);
    s.cargo = get_dict(ship, "hold").duplicate_deep();
    s.held_salvage = get_int(ship, "salvage", 0);
    s.held_victories = get_int(ship, "victories", 0);
    s.ship_max_hull = get_float(ship, "max_hp", technology_effects::ship_max_hp(s.ship_type));
    s.ship_hull = get_float(ship, "hp", s.ship_max_hull);
    s.ship_pad_id = get_int(ship, "pad_id", -1);
    s.planned_passengers = get_array(ship, "passengers").duplicate_deep();
    return s;
}

void ActiveShip::take_hull(const Dict& ship) {
    ship_hull = get_float(ship, "hp", ship_hull);
    ship_max_hull = get_float(ship, "max_hp", ship_max_hull);
    ship_pad_id = get_int(ship, "pad_id", ship_pad_id);
}

void ActiveShip::clear_load() {
    ship_fuel = 0.0;
    cargo = Dict{};
    held_salvage = 0;
    held_victories = 0;
}

void ActiveShip::write_stranded(Dict& entry) const {
    entry.set("ship_id", active_ship_id);
    entry.set("ship_type", ship_type);
    entry.set("fuel", ship_fuel);
    entry.set("cargo", cargo.duplicate_deep());
    entry.set("held_salvage", held_salvage);
    entry.set("held_victories", held_victories);
    entry.set("max_hp", ship_max_hull);
    entry.set("pad_id", ship_pad_id);
}

ActiveShip ActiveShip::from_stranded(const Dict& entry, std::int64_t id_if_missing) {
    ActiveShip s;
    s.active_ship_id = get_int(entry, "ship_id", id_if_missing);
    s.ship_type = get_string(entry, "ship_type", "scout");
    s.ship_fuel = get_float(entry, "fuel", 0.0);
    s.cargo = get_dict(entry, "cargo").duplicate_deep();
    s.held_salvage = get_int(entry, "held_salvage", 0);
    s.held_victories = get_int(entry, "held_victories", 0);
    s.ship_hull = get_float(entry, "hull", 100.0);
    s.ship_max_hull = get_float(entry, "max_hp", 100.0);
    s.ship_pad_id = get_int(entry, "pad_id", -1);
    s.planned_passengers = Array{};
    return s;
}

}  // namespace vortana
