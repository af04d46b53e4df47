// The campaign's active ship as one typed value, and its mapping to and from every record that
// carries it: the campaign's own keys (save file, flight state), a parked ShipRecord and a
// StrandedShip. Nothing else copies these fields by hand.
#pragma once

#include <cstdint>
#include <string>

#include "core/value.hpp"

namespace vortana {

struct ActiveShip {
    std::int64_t active_ship_id = 1;
    std::string ship_type = "scout";
    double ship_fuel = 5.0;
    double ship_hull = 100.0, ship_max_hull = 100.0;
    std::int64_t ship_pad_id = -1;
    Dict cargo;
    std::int64_t held_salvage = 0, held_victories = 0;
    Array planned_passengers;

    ActiveShip& active_ship() { return *this; }
    const ActiveShip& active_ship() const { return *this; }

    // The campaign's keys ("active_ship_id", "ship_type", "ship_fuel", "ship_hull",
    // "ship_max_hull", "ship_pad_id", "cargo", "held_salvage", "held_victories",
    // "planned_passengers"), written as deep copies.
    void write_fields(Dict& d) const;
    // Those keys read back; a missing key keeps the value of `defaults`.
    static ActiveShip from_fields(const Dict& d, const ActiveShip& defaults);

    // The keys of a parked ShipRecord the campaign owns: "id", "type", "fuel", "hold",
    // "salvage", "victories". Hull, pad, pilot and passengers belong to the fleet's row.
    Dict parked_record() const;
    // The record of the ship parked again on coming home: the parked keys without the payouts,
    // then "hp", "max_hp" and "pad_id" from the fields.
    Dict returned_record() const;
    // Every field from a parked ShipRecord; a ship without an id keeps `id_if_missing`.
    static ActiveShip from_parked(const Dict& ship, std::int64_t id_if_missing);
    // Hull and pad from the fleet's row of this ship, the keys the fleet keeps up to date.
    void take_hull(const Dict& ship);
    // No ship left: nothing in the tank, the hold or the payouts; id, type and hull stay.
    void clear_load();
    // The technology a ship takes on a flight ("base_max_hp", "equipment_armor_level",
    // "weapon_multiplier"): those of `ship` it has are set in `into`.
    static void copy_flight_equipment(const Dict& ship, Dict& into);

    // The StrandedShip keys ("ship_id", "ship_type", "fuel", "cargo", "held_salvage",
    // "held_victories", "max_hp", "pad_id"); the flight writes its hull and crew itself.
    void write_stranded(Dict& entry) const;
    // The ship of a StrandedShip, its hull from the entry's "hull"; a missing id is
    // `id_if_missing`.
    static ActiveShip from_stranded(const Dict& entry, std::int64_t id_if_missing);
};

}  // namespace vortana
