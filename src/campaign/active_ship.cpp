/*
 * Converts the active ship between its typed fields and the differently keyed records that carry
 * it. Each record shape is a table of key names, and one shared writer and one shared reader walk
 * such a table, so a new shape needs a table and not another copy of the field list. Reading the
 * campaign's own keys stands apart, because there a missing key falls back to a given ship and not
 * to fixed values. Cargo and passengers are deep-copied both ways, so a record and a ship never
 * share a container.
 */
#include "campaign/active_ship.hpp"

#include <algorithm>

#include "simulation/colony_model.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// The keys a ship record shape gives the active ship's fields under.
struct ShipKeys {
    std::string_view id, type, fuel, hold, salvage, victories, hull, max_hull, pad;
    std::string_view passengers;  // empty: the shape carries no planned passengers
    bool hull_of_type;            // a missing hull is the type's own, else 100
};
constexpr ShipKeys PARKED{"id", "type",   "fuel",   "hold",       "salvage", "victories",
                          "hp", "max_hp", "pad_id", "passengers", true};
constexpr ShipKeys STRANDED{
    "ship_id", "ship_type", "fuel",   "cargo", "held_salvage", "held_victories",
    "hull",    "max_hp",    "pad_id", "",      false};

// The same keys for writing; an empty key is not written.
constexpr ShipKeys FIELDS{"active_ship_id", "ship_type",          "ship_fuel", "cargo",
                          "held_salvage",   "held_victories",     "ship_hull", "ship_max_hull",
                          "ship_pad_id",    "planned_passengers", true};
// The empty keys keep hull, pad and passengers out of the written record. The closing flag matters
// to read alone; write does not look at it.
constexpr ShipKeys PARKED_OWNED{"id", "type", "fuel", "hold", "salvage", "victories",
                                "",   "",     "",     "",     true};
constexpr ShipKeys RETURNED{"id", "type",   "fuel",   "hold", "",  "",
                            "hp", "max_hp", "pad_id", "",     true};
constexpr ShipKeys STRANDED_WRITTEN{
    "ship_id", "ship_type", "fuel",   "cargo", "held_salvage", "held_victories",
    "",        "max_hp",    "pad_id", "",      false};

// The ids and counts come from a save and are counted on: a wild id gives way to the fallback
// and a count is held to the range ids have, so no sum or cast of them overflows.
std::int64_t sane_id(std::int64_t id, std::int64_t otherwise) {
    return colony_model::wild_id(id) ? otherwise : id;
}
// A count of -3 becomes 0, and one above MAX_RECORD_ID becomes MAX_RECORD_ID.
std::int64_t sane_count(std::int64_t n) {
    return std::clamp<std::int64_t>(n, 0, colony_model::MAX_RECORD_ID);
}

// Sets the keys the table names and leaves every other key of `d` as it was, so a caller can pass
// a record that already holds more.
void write(const ActiveShip& s, Dict& d, const ShipKeys& k) {
    const auto put = [&d](std::string_view key, Value value) {
        if (!key.empty()) d.set(Key(key), std::move(value));
    };
    put(k.id, s.active_ship_id);
    put(k.type, s.ship_type);
    put(k.fuel, s.ship_fuel);
    put(k.hold, s.cargo.duplicate_deep());
    put(k.salvage, s.held_salvage);
    put(k.victories, s.held_victories);
    put(k.hull, s.ship_hull);
    put(k.max_hull, s.ship_max_hull);
    put(k.pad, s.ship_pad_id);
    put(k.passengers, s.planned_passengers.duplicate_deep());
}

// The order of the steps matters: the type is read before the hull, because the type can supply
// the missing maximum, and the maximum before the current hull, because it can supply that in
// turn.
ActiveShip read(const Dict& d, const ShipKeys& k, std::int64_t id_if_missing) {
    ActiveShip s;
    s.active_ship_id = sane_id(get_int(d, Key(k.id), id_if_missing), id_if_missing);
    s.ship_type = get_string(d, Key(k.type), "scout");
    s.ship_fuel = get_float(d, Key(k.fuel), 0.0);
    s.cargo = get_dict(d, Key(k.hold)).duplicate_deep();
    s.held_salvage = sane_count(get_int(d, Key(k.salvage), 0));
    s.held_victories = sane_count(get_int(d, Key(k.victories), 0));
    const double type_hull = k.hull_of_type ? technology_effects::ship_max_hp(s.ship_type) : 100.0;
    s.ship_max_hull = get_float(d, Key(k.max_hull), type_hull);
    // With a maximum of 140 and no current hull in the record, a parked ship reads as 140 of 140,
    // but a stranded one as 100 of 140.
    s.ship_hull = get_float(d, Key(k.hull), k.hull_of_type ? s.ship_max_hull : 100.0);
    s.ship_pad_id = get_int(d, Key(k.pad), -1);
    if (!k.passengers.empty())
        s.planned_passengers = get_array(d, Key(k.passengers)).duplicate_deep();
    return s;
}

}  // namespace

void ActiveShip::write_fields(Dict& d) const {
    write(*this, d, FIELDS);
}

// The id and both counts pass the same limits as in read, since these keys come from a save too.
ActiveShip ActiveShip::from_fields(const Dict& d, const ActiveShip& defaults) {
    ActiveShip s;
    s.active_ship_id =
        sane_id(get_int(d, "active_ship_id", defaults.active_ship_id), defaults.active_ship_id);
    s.ship_type = get_string(d, "ship_type", defaults.ship_type);
    s.ship_fuel = get_float(d, "ship_fuel", defaults.ship_fuel);
    s.ship_hull = get_float(d, "ship_hull", defaults.ship_hull);
    s.ship_max_hull = get_float(d, "ship_max_hull", defaults.ship_max_hull);
    s.ship_pad_id = get_int(d, "ship_pad_id", defaults.ship_pad_id);
    // The test is for the key and not for content: a cargo that is present but empty stays empty
    // and does not bring back the one in `defaults`.
    s.cargo = (has(d, "cargo") ? get_dict(d, "cargo") : defaults.cargo).duplicate_deep();
    s.held_salvage = sane_count(get_int(d, "held_salvage", defaults.held_salvage));
    s.held_victories = sane_count(get_int(d, "held_victories", defaults.held_victories));
    s.planned_passengers = (has(d, "planned_passengers") ? get_array(d, "planned_passengers")
                                                         : defaults.planned_passengers)
                               .duplicate_deep();
    return s;
}

Dict ActiveShip::parked_record() const {
    Dict d;
    write(*this, d, PARKED_OWNED);
    return d;
}

Dict ActiveShip::returned_record() const {
    Dict d;
    write(*this, d, RETURNED);
    return d;
}

ActiveShip ActiveShip::from_parked(const Dict& ship, std::int64_t id_if_missing) {
    return read(ship, PARKED, id_if_missing);
}

// Each field is its own fallback, so a row that lacks a key leaves that value untouched.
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

// A key that `ship` lacks is not cleared in `into`; an older value there survives.
void ActiveShip::copy_flight_equipment(const Dict& ship, Dict& into) {
    for (const Key key :
         {Key("base_max_hp"), Key("equipment_armor_level"), Key("weapon_multiplier")}) {
        if (const Value* value = ship.find(key)) into.set(key, *value);
    }
}

void ActiveShip::write_stranded(Dict& entry) const {
    write(*this, entry, STRANDED_WRITTEN);
}

ActiveShip ActiveShip::from_stranded(const Dict& entry, std::int64_t id_if_missing) {
    return read(entry, STRANDED, id_if_missing);
}

}  // namespace vortana
