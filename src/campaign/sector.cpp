/*
 * Keeps one record per planet (faction, station, fuel, stock) and works out whether the active
 * ship may fly there and at what price. The constructor fills the records with defaults and
 * configure_bots then hands some of them to factions. planet returns the stored record as a shared
 * handle, so changes made through it need no writing back. Quotes carry the first reason that
 * forbids a flight, and an empty reason means it is allowed. The fuel methods book the orbital
 * share themselves and return the surface share to the caller. restore lays a saved block over the
 * existing records.
 */
#include "campaign/sector.hpp"

#include <algorithm>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/travel_rules.hpp"

namespace vortana {
namespace {

// The values configure_bots writes for a planet; `bot` also decides its settlement and orbital
// station.
struct PlanetStart {
    bool bot;
    double fuel, uranium;
    std::int64_t guards;
};
// Used for planet 0 while it holds a faction: 80 fuel in orbit against 8 at the other faction
// planets.
constexpr PlanetStart ACTIVE_FIRST{true, 80.0, 0.0, 2};
constexpr PlanetStart ACTIVE{true, 8.0, 0.0, 2};
constexpr PlanetStart EMPTY{false, 0.0, 12.0, 0};

// Resets only the faction side. Ownership, scouting, stock and a station under construction are
// left untouched.
void set_faction(Dict& p, const PlanetStart& s) {
    p.set("bot", s.bot);
    p.set("settlement", s.bot);
    p.set("orbital_station", s.bot);
    p.set("fuel", s.fuel);
    p.set("uranium", s.uranium);
    p.set("guards_left", s.guards);
    p.set("development", 1);
    p.set("raid_clock", 120.0);
}

std::string in_flight_text() {
    return tr("Gemi yolculukta; yeni rota varışta seçilebilir.");
}

// During a mission flights start from where the ship is; otherwise from the world in view. The
// home colony is -1.
std::int64_t origin_of(const campaign& c) {
    return c.mission_active ? c.current_location : c.worlds->current;
}

// "valid" is only provisional here; finished sets it from the reason.
Dict quote_values(std::int64_t hops, double out_fuel, double return_fuel, double roundtrip,
                  double seconds, bool can_go, bool can_return, bool in_range) {
    return Dict{{"valid", true},
                {"reason", ""},
                {"hops", hops},
                {"out_fuel", out_fuel},
                {"return_fuel", return_fuel},
                {"roundtrip", roundtrip},
                {"seconds", seconds},
                {"can_go", can_go},
                {"can_return", can_return},
                {"in_range", in_range}};
}

// Deriving "valid" from the reason keeps the two from ever disagreeing.
Dict finished(Dict q, const std::string& reason) {
    q.set("valid", reason.empty());
    q.set("reason", reason);
    return q;
}

bool rescuable_at(const campaign& c, std::int64_t index) {
    return std::any_of(c.stranded_ships.begin(), c.stranded_ships.end(), [&](const Value& v) {
        const Dict* s = v.dict_ptr();
        // The default -99 is no planet's index, so a ship without a location matches nowhere, not
        // even the home colony at -1.
        return s && !get_bool(*s, "captured", false) && get_int(*s, "location", -99) == index;
    });
}

}  // namespace

std::string sector::planet_name(std::int64_t index) {
    if (index == -1) return tr("Mars");
    if (index < 0 || index >= PLANET_COUNT) return "";
    return tr(SPECS[static_cast<std::size_t>(index)].name);
}

std::string sector::short_name(std::int64_t index) {
    const std::string name = planet_name(index);
    // Without the separator find returns npos, and substr then keeps the whole name.
    return name.substr(0, name.find(" • "));
}

sector::sector() {
    for (std::int64_t i = 0; i < PLANET_COUNT; ++i) {
        // A new Dict each round; since records are shared handles, a single one pushed repeatedly
        // would make all planets the same record.
        Dict p;
        // This key list also limits what a save can bring back: restore copies only keys the
        // record already has, so a new field must get its default here.
        p.set("bot", false);
        p.set("settlement", false);
        p.set("owned", false);
        p.set("scouted", false);
        p.set("orbital_station", false);
        p.set("station_build", Dict{});
        p.set("fuel", 0.0);
        p.set("uranium", 0.0);
        p.set("guards_left", 0);
        p.set("development", 1);
        p.set("raid_clock", 120.0);
        p.set("stock", Dict{});
        p.set("captured_at", -1.0);
        planets.push_back(p);
    }
    configure_bots(3);
}

// Empty for any index outside the list, the home colony's -1 included; callers test for that
// before using the record.
Dict sector::planet(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(planets.size())) return Dict{};
    return planets.at(static_cast<std::size_t>(index)).as_dict();
}

// ---------------------------------------------------------------------------------------------
// Flight quotes

Dict sector::quote(const campaign& c, std::int64_t index, std::string_view mode) const {
    Dict q = route_quote(c, index, mode, false);
    q.set("can_force", false);
    // A ship adrift with an empty tank gets this reason whatever route_quote found, and can_force
    // stays false.
    if (c.mission_drift && c.ship_fuel <= 0.0) {
        return finished(q, tr("Yakıt bittiği için hedefe ulaşamadınız. İniş için önce gemiye "
                              "yakıt ulaştırılmalı."));
    }
    // Forcing is offered only when fuel is the one obstacle and no station could refuel.
    if (!get_bool(q, "valid", false) && has(q, "out_fuel") &&
        c.ship_fuel < get_float(q, "out_fuel", 0.0) && !c.has_orbit_station(origin_of(c))) {
        // The second pass waives only the fuel check. If it is valid, fuel was the sole obstacle;
        // with 1 fuel for a leg of 3 and too weak a weapon, it still fails and forcing is not
        // offered. An orbit quote ignores the waiver, so a climb is never forced.
        q.set("can_force", get_bool(route_quote(c, index, mode, true), "valid", false));
    }
    return q;
}

// Figures are filled in before the checks, so a refused flight still shows its price; only an
// invalid target returns without them.
Dict sector::route_quote(const campaign& c, std::int64_t index, std::string_view mode,
                         bool ignore_fuel) const {
    const std::int64_t origin = origin_of(c);
    const double fuel = c.ship_fuel;
    std::string why;

    if (mode == "orbit") {
        // Fuel is always counted here: a forced climb would leave the ship nowhere.
        const Dict q = quote_values(0, 1.0, 1.0, 1.0, 0.0, fuel >= 1.0, true, true);
        if (index != c.worlds->current) {
            why = tr("Önce bu gezegene ulaşın.");
        } else if (fuel < 1.0) {
            why = c.fuel_warning(1.0);
        } else if (c.in_transit) {
            why = tr("Uçuş devam ediyor.");
        } else if (c.mission_active) {
            why = tr("Gemi zaten yörüngede.");
        } else {
            why = departure_reason(c);
        }
        return finished(q, why);
    }

    if (mode == "refuel") {
        const Dict q = quote_values(0, 0.0, 0.0, 0.0, 0.0, true, true, true);
        // The ship must already be at the station's planet. During a mission departure_reason is
        // skipped, because the ship has left the ground.
        if (index != origin || !c.has_orbit_station(index)) {
            why = tr("Bu gezegenin yörüngesinde yakıt ikmal istasyonu yok.");
        } else if (c.in_transit) {
            why = in_flight_text();
        } else if (!c.mission_active) {
            why = departure_reason(c);
        }
        return finished(q, why);
    }

    // Home accepts only "travel"; -1 with another mode ends in the invalid target answer below.
    if (index == -1 && mode == "travel") {
        const std::int64_t d = travel_rules::hops(origin, -1);
        const double cost = travel_rules::fuel_cost(d);
        const std::string range = travel_rules::reason(c, origin, -1);
        const Dict q =
            quote_values(d, cost, cost, 2.0 * cost, travel_rules::flight_seconds(d, c.engine),
                         fuel >= cost, fuel >= 2.0 * cost, range.empty());
        if (origin == -1) {
            why = tr("Zaten Ana Koloni'desiniz.");
        } else if (c.in_transit) {
            why = in_flight_text();
        } else if (!c.ship_available()) {
            why = tr("Önce gemiyi yeniden inşa edin.");
        } else if (!ignore_fuel && fuel < cost) {
            why = c.fuel_warning(cost);
        } else if (!c.mission_active) {
            why = departure_reason(c);
        }
        // Range comes last here, so a missing ship, low fuel or an absent pilot is reported before
        // it.
        if (why.empty()) why = range;
        return finished(q, why);
    }

    if (index < 0 || index >= PLANET_COUNT) {
        return Dict{{"valid", false}, {"reason", tr("Geçersiz hedef")}};
    }

    const std::int64_t h = travel_rules::hops(origin, index);
    const double out = travel_rules::leg_fuel(h);
    // The way back is measured to where the flight began, not to where the ship is now. A ship
    // that left world 0 and stands at world 3 pays the outward leg from 3 and the return to 0.
    const std::int64_t return_base = c.mission_active ? c.flight_origin : c.worlds->current;
    const std::int64_t r = travel_rules::hops(return_base, index);
    const double back = travel_rules::fuel_cost(r);
    const std::string range = travel_rules::reason(c, origin, index);
    // Returning takes fuel for both legs and an engine level of at least the return hops: with 3
    // hops back and engine 2, can_return is false however full the tank is.
    const Dict q = quote_values(h, out, back, out + back, travel_rules::leg_seconds(h, c.engine),
                                fuel >= out, fuel >= out + back && c.engine >= r, range.empty());

    const Dict p = planet(index);
    const PlanetSpec& spec = SPECS[static_cast<std::size_t>(index)];
    const bool owned = get_bool(p, "owned", false);
    const bool settled = get_bool(p, "settlement", false);
    const bool attack = mode == "attack";
    const bool supply = mode == "supply";
    const bool rescue = mode == "rescue";

    // This chain judges the ship and its departure; the next one, reached only when it finds
    // nothing, judges range, fuel and target.
    if (!c.ship_available()) {
        why = tr("Önce gemiyi yeniden inşa edin.");
    } else if (c.in_transit) {
        why = in_flight_text();
    } else if (!c.mission_active) {
        why = departure_reason(c);
        if (why.empty() && h == 0) why = tr("Zaten bu gezegendesiniz.");
    } else if (supply || rescue) {
        // During a mission the ship is away from the colony centre, so supply and rescue flights
        // can begin only from the ground.
        why = tr("Kargo Koloni Merkezinden yüklenmelidir.");
    } else if (h == 0 && mode == "explore") {
        // Only exploring is refused at the planet already reached; an attack there goes on to the
        // checks below.
        why = tr("Zaten bu gezegendesiniz.");
    }
    if (!why.empty()) return finished(q, why);

    if (!range.empty()) {
        why = range;
    } else if (!ignore_fuel && fuel < out) {
        why = c.fuel_warning(out);
    } else if (attack && owned) {
        why = tr("Bu gezegen zaten sizin.");
    } else if (attack && !settled) {
        why = tr("Yerleşim yok; keşif sonrası 20 demirle işaret üssü kurabilirsiniz.");
    } else if (attack && index >= 1 && !get_bool(planet(index - 1), "owned", false)) {
        // Planets fall in index order: planet 2 needs planet 1 owned, while planet 0 has no
        // predecessor to check.
        why = tr("Önce bir önceki gezegeni ele geçirin.");
    } else if (attack && (c.weapon < spec.weapon || c.armor < spec.armor)) {
        why = trf("Savunma için silah %d / zırh %d gerekli.", spec.weapon, spec.armor);
    } else if (supply && !owned && (settled || !get_bool(p, "scouted", false))) {
        // An owned planet can be supplied at once. Any other must be both unsettled and scouted.
        why = tr("Önce fethedin; yerleşimsiz dünyayı önce keşfedin.");
    } else if (rescue && !rescuable_at(c, index)) {
        why = tr("Burada kurtarılabilir gemi yok.");
    }
    return finished(q, why);
}

// Returns an empty string when the ship may leave the ground. route_quote asks it only outside a
// mission, since it concerns loading, crew and repairs at the colony.
std::string sector::departure_reason(const campaign& c) {
    const Dict ship = fleet_ops::find_active(c);
    if (get_bool(ship, "local_sortie", false))
        return tr("Gemi yüzey savunmasında; üsse dönmesini bekleyin.");
    const Dict pilot = fleet_ops::pilot(c, ship);
    if (pilot.empty()) return tr("Bu gemiye önce bir pilot atayın.");
    // A remaining path means the pilot is still walking to the ship.
    if (!get_array(pilot, "path").empty()) return tr("Pilotun gemiye ulaşmasını bekleyin.");
    if (get_float(ship, "hp", c.ship_hull) <= 0.0)
        return tr("Gemi kalkamıyor; önce teknisyenle tamir edin.");
    if (!c.worlds->loot_task.empty()) return tr("Ganimet ekibinin gemiye dönmesini bekleyin.");
    // Everyone on the list must be aboard; an id that finds no person holds the ship as well.
    for (const Value& id : get_array(ship, "passengers")) {
        const Dict person = c.colony_model_ptr->get_person(id.as_int(-1));
        if (person.empty() || !get_bool(person, "aboard", false))
            return tr("Yolcuların seçili kargo gemisine binmesini bekleyin.");
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// Factions and stations

void sector::configure_bots(std::int64_t count) {
    // Zero or a negative count still gives one faction.
    bot_count = std::clamp<std::int64_t>(count, 1, PLANET_COUNT);
    for (std::int64_t rank = 0; rank < PLANET_COUNT; ++rank) {
        // The count goes by rank in BOT_ORDER, not by planet index. With a count of 3, ranks 0 to
        // 2 become active and the rest are reset to empty, so calling this on a running game
        // overwrites its factions' fuel and guards.
        const std::int64_t index = BOT_ORDER[static_cast<std::size_t>(rank)];
        Dict p = planet(index);
        if (p.empty()) continue;
        set_faction(p, rank >= bot_count ? EMPTY : index == 0 ? ACTIVE_FIRST : ACTIVE);
    }
}

bool sector::has_station(std::int64_t index) const {
    const Dict p = planet(index);
    if (p.empty()) return false;
    // A record without the key falls back to its settlement, the same rule restore applies.
    if (has(p, "orbital_station")) return get_bool(p, "orbital_station", false);
    return get_bool(p, "settlement", false);
}

void sector::tick_stations(double dt) {
    for (const Value& v : planets) {
        Dict p = v.as_dict();
        Dict build = get_dict(p, "station_build");
        if (build.empty()) continue;
        // A negative dt counts as 0, so the timer cannot run backwards, and it stops at 0 instead
        // of going below.
        const double remaining =
            std::max(0.0, get_float(build, "remaining", 0.0) - std::max(0.0, dt));
        build.set("remaining", remaining);
        if (remaining > 0.0) continue;
        p.set("orbital_station", true);
        // The fuel set aside in the build replaces the planet's orbital fuel, limited to the
        // station's capacity.
        p.set("fuel", std::clamp(get_float(build, "fuel", 0.0), 0.0, ORBIT_FUEL_CAPACITY));
        // Clearing the build ends it; otherwise the next tick would complete it again and reset
        // the fuel.
        p.set("station_build", Dict{});
    }
}

// ---------------------------------------------------------------------------------------------
// Fuel

double sector::orbital_fuel_room(std::int64_t index) const {
    // The settlement decides, not the station: a station the player built is never refilled.
    const Dict p = planet(index);
    if (p.empty() || !get_bool(p, "settlement", false)) return 0.0;
    // A stock above the capacity gives no room rather than a negative amount.
    return std::max(0.0, ORBIT_FUEL_CAPACITY - get_float(p, "fuel", 0.0));
}

// Does not check the capacity: callers pass a share already worked out from orbital_fuel_room.
// Zero and negative amounts are ignored, so this cannot drain a station.
void sector::add_orbital_fuel(std::int64_t index, double amount) {
    Dict p = planet(index);
    if (amount > 0.0 && !p.empty()) p.set("fuel", get_float(p, "fuel", 0.0) + amount);
}

// Only the orbital share is stored here; the caller must add the returned surface share to the
// colony itself.
double sector::distribute_fuel(std::int64_t index, double produced, double surface_room) {
    const Share share = distribute(produced, surface_room, orbital_fuel_room(index));
    add_orbital_fuel(index, share.orbital);
    return share.surface;
}

FuelSplit sector::fuel_production(int index, double available_uranium, double active_level,
                                  double surface_stock, double dt, double surface_capacity) {
    const Refining r = refine(orbital_fuel_room(index), available_uranium, active_level,
                              surface_stock, dt, surface_capacity);
    // The uranium and surface figures are returned for the caller to book; this line changes only
    // the orbit.
    add_orbital_fuel(index, r.orbital);
    return {r.uranium, r.surface};
}

// ---------------------------------------------------------------------------------------------
// Save

Dict sector::data() const {
    Dict d;
    d.set("planets", planets);
    d.set("elapsed", elapsed);
    d.set("incoming", incoming);
    d.set("bot_count", bot_count);
    return d;
}

// Anything but a map leaves the sector unchanged.
void sector::restore(const Value& value) {
    const Dict* d = value.dict_ptr();
    if (!d) return;
    elapsed = std::max(0.0, get_float(*d, "elapsed", 0.0));
    // The count is set without calling configure_bots, which would overwrite the planets' saved
    // factions with starting values.
    bot_count = std::clamp<std::int64_t>(get_int(*d, "bot_count", 3), 1, PLANET_COUNT);
    incoming = get_array(*d, "incoming").duplicate_deep();
    const Array saved = get_array(*d, "planets");
    // Stops at the shorter list: surplus saved planets are ignored, and planets missing from the
    // save keep their present values.
    for (std::size_t i = 0; i < planets.size() && i < saved.size(); ++i) {
        const Dict* entry = saved.at(i).dict_ptr();
        if (!entry) continue;
        Dict record = planets.at(i).as_dict();
        // Only the keys a record knows are taken; the saved value keeps its type.
        for (const std::string& key : record.keys()) {
            if (const Value* v = entry->find(Key::runtime(key))) {
                // Nested maps and arrays are copied deeply so that play does not write into the
                // saved block.
                record.set(Key::runtime(key),
                           v->is_array() || v->is_dict() ? v->duplicate_deep() : *v);
            }
        }
        // A save without this key takes the station from the settlement. This has to follow the
        // loop, which has just restored the settlement; the station value from the constructor
        // would otherwise remain.
        if (!entry->has("orbital_station"))
            record.set("orbital_station", get_bool(record, "settlement", false));
    }
}

}  // namespace vortana
