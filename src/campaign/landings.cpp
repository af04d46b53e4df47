// The ends of a flight: landing on a world, coming home to the world it left, or staying where
// it is as a stranded ship, which can be taken back, captured, or rescued and brought home.
#include <algorithm>
#include <cstdlib>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/convoy_ops.hpp"
#include "campaign/landing_ops.hpp"
#include "core/translation.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

// Where the active ship comes down without a landing site.
constexpr Cell DEFAULT_SITE{10, 13};
// A stranded ship waits this long at an unfriendly settlement before it is captured.
constexpr double CAPTURE_SECONDS = 480.0;

// On a shared key the extra value wins. Values are copied deeply, so the ship's row and the
// flight's equipment can change apart from each other afterwards.
void merge_over(Dict& ship, const Dict& extra) {
    for (const auto& [key, value] : extra)
        ship.insert_or_assign(key, value.duplicate_deep());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Landing on a world

std::string colony_worlds::landing_reason(const campaign& c, std::int64_t index) const {
    // The first obstacle found is the one reported, and an empty string means the ship may land.
    // Drift is tested first so that a ship out of fuel gets its own message instead of the general
    // one about reaching orbit.
    if (c.mission_drift)
        return tr(
            "Yakıt bittiği için hedefe ulaşamadınız. İniş için önce gemiye yakıt "
            "ulaştırılmalı.");
    if (!c.mission_active || c.in_transit || c.current_location != index)
        return tr("Önce bu gezegenin yörüngesine ulaşın.");
    // World -1 has no guards to clear, so it skips this test, and an owned planet passes whatever
    // its guard count says.
    if (index >= 0) {
        const Dict planet = c.sector_state.planet(index);
        if (!get_bool(planet, "owned", false) && get_int(planet, "guards_left", 0) > 0)
            return tr("İniş için önce yörüngedeki düşman gemilerini yok edin.");
    }
    return "";
}

// Both refusals come before the first change to crew, ship or flight. After them the order counts:
// people move from the origin's model to the target's, the ship's row is built and stored, the
// escorts dock, the flight's fields are cleared, and at the end the new world is bound and the
// ship selected there.
bool colony_worlds::land(campaign& c, std::int64_t index) {
    if (!landing->ensure_plan(c, index)) return false;
    if (std::string why = landing_reason(c, index); !why.empty()) {
        c.colony().note = why;
        return false;
    }
    commit(c);
    colony_model& from = *ensure_world(c, c.flight_origin).model;
    WorldRecord& target = ensure_world(c, index);
    colony_model& to = *target.model;
    const std::int64_t ship_id = c.active_ship_id;
    // Has to run while landing_sites is still filled; the sites are cleared further down, once the
    // convoy has docked as well.
    const std::int64_t pad = landing_ops::pad_for(c, to, ship_id);
    Cell site = DEFAULT_SITE;
    landing_ops::site_of(c, ship_id, site);

    // Spreads people over three cells, two rows past the site and so clear of its 2 by 2
    // footprint. With the site at (10, 13), person 7 goes to (11, 15), person 8 to (12, 15) and
    // person 9 to (10, 15).
    const auto near = [site](std::int64_t old_id) {
        return Cell{site.x + static_cast<int>(old_id % 3), site.y + 2};
    };
    for (const Value& v : c.flight_passengers) {
        const std::int64_t id = v.as_int(-1);
        convoy_ops::transfer_person(from, to, id, near(id));
    }
    Dict pilot;
    if (c.flight_pilot >= 0)
        pilot = convoy_ops::transfer_person(from, to, c.flight_pilot, near(c.flight_pilot));
    // An empty pilot means there was none or the transfer gave nobody back; the ship's row then
    // gets pilot -1.
    if (!pilot.empty()) {
        pilot.set("aboard", true);
        pilot.set("job", "pilot");
        pilot.set("assigned_ship", ship_id);
    }

    // Landing pays nothing out by itself. Salvage and the victory move to the ship's held counters
    // before parked_record builds the row, so they stay with the ship until it unloads, which
    // happens below for world -1.
    c.held_salvage += c.mission_salvage;
    if (c.mission_won) ++c.held_victories;
    c.mission_salvage = 0;
    c.mission_won = false;

    Dict ship = c.parked_record();
    ship.set("pilot", pilot.empty() ? -1 : get_int(pilot, "id", -1));
    ship.set("passengers", Array{});
    ship.set("hp", c.mission_hull);
    ship.set("max_hp", c.ship_max_hull);
    merge_over(ship, c.flight_equipment);
    if (pad >= 0) ship.set("pad_id", pad);
    // The row has to be in the world's list before select_ship looks for the ship by its id.
    put_ship(index, ship);
    c.convoy.dock(c, index);

    c.landing_sites = Dict{};
    c.mission_active = false;
    c.in_transit = false;
    c.transit_snapshot = Dict{};
    c.flight_passengers = Array{};
    c.flight_pilot = -1;
    bind(c, index);
    select_ship(c, ship_id);
    if (index == -1) unload(c, false);
    c.colony().note =
        tr("Yüzeye inildi. Ganimet toplayabilir veya personel ve malzemeyle koloni "
           "kurabilirsiniz.");
    c.save_progress();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Coming home

bool campaign::return_home(bool won, double salvage) {
    // All refusals come before convoy.spend, so a flight that may not return loses no fuel. The
    // active ship's fuel is tested here and the escorts' through fuel_reason.
    if (!worlds->landing->ensure_plan(*this, flight_origin)) return false;
    if (!mission_active || ship_fuel < return_cost) return false;
    if (std::string why = convoy.fuel_reason(*this, return_cost); !why.empty()) {
        colony().note = why;
        return false;
    }
    // The engine limits how many worlds apart the two ends may be: with engine 2 and origin 0, a
    // ship returns from world 2 but not from world 3. A flight without a target skips the limit.
    if (mission_target >= 0 && std::llabs(current_location - flight_origin) > engine) return false;
    convoy.spend(*this, return_cost);

    if (worlds->current != flight_origin) worlds->bind_flying(*this, flight_origin);
    worlds->commit(*this);
    convoy.dock(*this, flight_origin);
    // Overwrites the campaign's resource counters with the origin's stock, so it has to come
    // before the cargo is added below; the other way round, the cargo would be lost.
    if (const WorldRecord* origin = worlds->find(flight_origin)) {
        for (std::string_view r : RESOURCES)
            set_resource(r, get_float(origin->stock, Key(r), 0.0));
    }

    ship_fuel -= return_cost;
    mission_active = false;
    ship_available_flag = true;
    ship_hull = std::clamp(mission_hull, 0.0, ship_max_hull);

    colony_model& m = colony();
    Cell site;
    const bool has_site = landing_ops::site_of(*this, active_ship_id, site);
    // Passengers who are no longer in the model are skipped. Those who remain step off two rows
    // past the ship's site with their path emptied, since an old path would not start from the new
    // cell. Without a site they keep their position.
    for (const Value& v : flight_passengers) {
        Dict p = m.get_person(v.as_int(-1));
        if (p.empty()) continue;
        p.set("aboard", false);
        become_idle(p, IdleDrop::nothing);
        if (has_site) {
            const Cell at = m.free_cell({site.x, site.y + 2});
            p.set("x", static_cast<double>(at.x));
            p.set("y", static_cast<double>(at.y));
            p.set("path", Array{});
        }
    }
    flight_passengers = Array{};
    if (Dict pilot = m.get_person(flight_pilot); !pilot.empty()) {
        pilot.set("aboard", true);
        pilot.set("job", "pilot");
        pilot.set("assigned_ship", active_ship_id);
    }
    // The hold goes to the stock and is emptied before returned_record builds the ship's row, so
    // the same goods are not counted again with the parked ship.
    for (const auto& [key, amount] : cargo)
        set_resource(key, resource(key) + amount.as_float(0.0));
    cargo = Dict{};

    const std::int64_t pad = landing_ops::pad_for(*this, m, active_ship_id);
    // An answer of -1 leaves the ship the pad it had before the flight.
    if (pad >= 0) ship_pad_id = pad;
    Dict ship = returned_record();
    ship.set("pilot", flight_pilot);
    ship.set("passengers", Array{});
    merge_over(ship, flight_equipment);
    worlds->put_ship(flight_origin, ship);
    landing_sites = Dict{};

    // Needs mission_target, so it runs before the reset below. A won attack makes the planet the
    // player's own, except on a bot world, which this branch leaves as it is.
    if (won && mission_mode == "attack" && mission_target >= 0) {
        Dict planet = sector_state.planet(mission_target);
        if (!planet.empty() && !get_bool(planet, "bot", false)) {
            planet.set("owned", true);
            planet.set("captured_at", sector_state.elapsed);
        }
    }
    reward(won, salvage);
    mission_target = -1;
    current_location = worlds->current;
    transit_snapshot = Dict{};
    return true;
}

void campaign::reward(bool won, double salvage) {
    // Salvage counts after a lost flight too; a victory adds a fixed amount per resource. A row
    // with per_salvage 2 and per_victory 5 would turn 10 salvage into 25 after a win and 20 after
    // a loss.
    for (const campaign::Reward& r : campaign::REWARDS) {
        const double gain = salvage * r.per_salvage + (won ? r.per_victory : 0.0);
        set_resource(r.key, resource(r.key) + gain);
    }
    if (won) ++victories;
    save_progress();
}

// ---------------------------------------------------------------------------------------------
// Stranded ships

void campaign::park_ship(double hull, double salvage, bool write) {
    if (!mission_active) return;
    std::int64_t pilot = flight_pilot;
    // Without a recorded pilot, the first pilot aboard in this colony is taken, unless a stranded
    // ship that has not been recovered already holds that person. The default -2 differs from the
    // -1 of a person without an id, so an entry without a pilot matches nobody.
    if (pilot < 0) {
        for (const Value& v : colony().people) {
            const Dict* p = v.dict_ptr();
            if (!p || get_string_view(*p, "role", "") != "pilot" || !get_bool(*p, "aboard", false))
                continue;
            const std::int64_t id = get_int(*p, "id", -1);
            bool stranded = false;
            for (const Value& s : stranded_ships) {
                const Dict* e = s.dict_ptr();
                stranded = stranded || (e && get_int(*e, "pilot", -2) == id &&
                                        !get_bool(*e, "recovered", false));
            }
            if (!stranded) {
                pilot = id;
                break;
            }
        }
    }
    // Falls back to the target when the ship is at no world: current_location -1 with target 3
    // gives 3. With both at -1 the result is 0, so an entry's location is a valid lower bound for
    // a planet index.
    const std::int64_t location =
        std::max<std::int64_t>(0, current_location >= 0 ? current_location : mission_target);
    Dict entry;
    entry.set("location", location);
    entry.set("pilot", pilot);
    entry.set("hull", hull);
    entry.set("salvage", salvage);
    entry.set("engine", engine);
    entry.set("capture_left", CAPTURE_SECONDS);
    // A ship without hull left counts as captured at once, which keeps resume_ship and
    // tick_stranded from touching it.
    entry.set("captured", hull <= 0.0);
    entry.set("won", mission_won);
    entry.set("returning", 0.0);
    entry.set("mode", mission_mode);
    entry.set("convoy", convoy_flights.duplicate_deep());
    entry.set("origin", flight_origin);
    entry.set("passengers", flight_passengers.duplicate());
    entry.set("return_cost", return_cost);
    // Resuming the ship must give it back its own equipment, not the next flight's.
    entry.set("flight_equipment", flight_equipment.duplicate_deep());
    // Has to run while the active ship still holds the flight's values: its fuel and cargo are
    // cleared a few lines below, and resuming or recovering the ship reads both from the entry.
    write_stranded(entry);
    stranded_ships.push_back(entry);
    convoy_flights = Array{};
    mission_active = false;
    in_transit = false;
    // The flag is set before the count drops. With one ship in reserve the flag becomes true and
    // the reserve 0; in the other order that last ship would never become available.
    ship_available_flag = reserve_ships > 0;
    if (reserve_ships > 0) --reserve_ships;
    ship_fuel = 0.0;
    cargo = Dict{};
    mission_target = -1;
    current_location = -1;
    transit_snapshot = Dict{};
    if (worlds->find(worlds->current)) worlds->choose_parked(*this);
    colony().note =
        tr("Gemi, pilot ve ganimet uzakta kaldı. Filo listesinden yönetebilir; yeni gemi, pilot ve "
           "yakıtla yardım gönderebilirsiniz.");
    if (write) save_progress();
}

// Takes a stranded ship back under command where it stands. It refuses during a native sortie or
// another mission, for an index outside the list, and for a ship that is captured or already on
// its way home.
bool campaign::resume_ship(std::int64_t index) {
    if (!colony().natives.sortie.empty()) return false;
    if (mission_active || index < 0 || static_cast<std::size_t>(index) >= stranded_ships.size())
        return false;
    const Dict entry = stranded_ships[static_cast<std::size_t>(index)].as_dict();
    if (get_bool(entry, "captured", false) || get_float(entry, "returning", 0.0) > 0.0)
        return false;
    worlds->commit(*this);
    worlds->bind(*this, get_int(entry, "origin", -1));
    // Mirrors park_ship: the ship that stood ready goes back to the reserve. With reserve 0 and a
    // ready ship, the reserve becomes 1, and parking the resumed ship again brings it back to 0.
    if (ship_available_flag) ++reserve_ships;
    ship_available_flag = true;

    active_ship() = ActiveShip::from_stranded(entry, 1);
    const std::int64_t location = get_int(entry, "location", 0);
    flight_origin = get_int(entry, "origin", -1);
    flight_passengers = get_array(entry, "passengers").duplicate_deep();
    flight_pilot = get_int(entry, "pilot", -1);
    flight_equipment = get_dict(entry, "flight_equipment").duplicate_deep();
    mission_target = location;
    current_location = location;
    // An entry without a stored cost gets 4 plus its location, so 7 for world 3.
    return_cost = get_float(entry, "return_cost", 4.0 + static_cast<double>(location));
    mission_mode = get_string(entry, "mode", "explore");
    convoy_flights = get_array(entry, "convoy").duplicate_deep();

    mission_active = true;
    // The ship drifts on only if it ran dry and still has no fuel; one that was refuelled while
    // stranded resumes normally.
    mission_drift =
        get_bool(entry, "fuel_exhausted", false) && get_float(entry, "fuel", 0.0) <= 0.0;
    mission_won = get_bool(entry, "won", false);
    mission_salvage = get_int(entry, "salvage", 0);
    mission_hull = get_float(entry, "hull", 100.0);

    stranded_ships.erase(static_cast<std::size_t>(index));
    save_progress();
    return true;
}

void campaign::tick_stranded(double dt) {
    // Walks a copy of the list, so the list itself may change during the loop. Each entry runs one
    // clock at most: a ship on its way home counts down returning and is not exposed to capture
    // meanwhile.
    for (const Value& v : stranded_ships.duplicate()) {
        if (!v.is_dict()) continue;
        Dict entry = v.as_dict();
        if (get_bool(entry, "captured", false) || get_bool(entry, "observation", false)) continue;
        const double returning = get_float(entry, "returning", 0.0);
        if (returning > 0.0) {
            const double left = std::max(0.0, returning - dt);
            entry.set("returning", left);
            if (left <= 0.0) {
                // captured makes later ticks skip the entry, so the ship comes home once.
                // recovered tells park_ship that the pilot is free again. Both are set before
                // recover_remote, which saves the game.
                entry.set("captured", true);
                entry.set("recovered", true);
                worlds->recover_remote(*this, entry);
            }
            continue;
        }
        const std::int64_t location = get_int(entry, "location", 0);
        const Dict planet = sector_state.planet(location);
        // The capture clock runs only at a settled planet the player does not own and stands still
        // elsewhere. It starts at 480 s, and time already lost is not given back.
        if (!planet.empty() && !get_bool(planet, "owned", false) &&
            get_bool(planet, "settlement", false)) {
            const double left = get_float(entry, "capture_left", CAPTURE_SECONDS) - dt;
            entry.set("capture_left", left);
            if (left <= 0.0) entry.set("captured", true);
        }
    }
}

// Brings a rescued ship to its origin: the crew leaves the ship, the ship gets a row in that
// world's list, and cargo, salvage and victories are paid into that world's resources, whether or
// not it is the one in view.
void colony_worlds::recover_remote(campaign& c, const Dict& remote) {
    commit(c);
    const std::int64_t origin = get_int(remote, "origin", -1);
    WorldRecord& home = ensure_world(c, origin);
    colony_model& m = *home.model;
    std::vector<std::int64_t> crew;
    for (const Value& v : get_array(remote, "passengers"))
        crew.push_back(v.as_int(-1));
    crew.push_back(get_int(remote, "pilot", -1));
    for (const std::int64_t id : crew) {
        Dict p = m.get_person(id);
        if (p.empty()) continue;
        p.set("aboard", false);
        become_idle(p, IdleDrop::nothing);
    }
    // The escorts stay out there; their crews come home with the rescued ship, and the crew
    // of an escort lost on the way is gone with it.
    for (const Value& v : get_array(remote, "convoy")) {
        const Dict* escort = v.dict_ptr();
        if (!escort) continue;
        if (get_float(*escort, "hp", 0.0) > 0.0) {
            convoy_ops::release_crew(m, *escort);
        } else {
            convoy_ops::remove_crew(m, *escort);
        }
    }

    ActiveShip ship = ActiveShip::from_stranded(remote, next_ship_id);
    // Keeps the counter above the id just used: with the counter at 9, a ship with id 4 leaves it
    // at 9, while a ship with id 9 moves it to 10.
    next_ship_id = std::max(next_ship_id, ship.active_ship_id + 1);
    const double salvage =
        get_float(remote, "salvage", 0.0) + static_cast<double>(ship.held_salvage);
    // Counts this flight's victory and those held from earlier landings: a won flight with 2 held
    // victories makes 3, and each is paid per_victory below.
    const double wins =
        static_cast<double>((get_bool(remote, "won", false) ? 1 : 0) + ship.held_victories);
    // The hold and the payouts go to the stock below, so the ship comes home empty.
    ship.cargo = Dict{};
    ship.held_salvage = 0;
    ship.held_victories = 0;
    Dict row = ship.parked_record();
    row.set("hp", ship.ship_hull);
    row.set("max_hp", ship.ship_max_hull);
    row.set("pilot", get_int(remote, "pilot", -1));
    row.set("passengers", Array{});
    put_ship(origin, row);

    Dict payout = get_dict(remote, "cargo").duplicate_deep();
    for (const campaign::Reward& r : campaign::REWARDS) {
        const Key k(r.key);
        payout.set(k, get_float(payout, k, 0.0) + salvage * r.per_salvage + wins * r.per_victory);
    }
    const bool in_view = origin == current;
    // The world in view is paid through the campaign's resource counters, any other through its
    // own stock. Cargo keys that are not resources are dropped.
    for (const auto& [key, amount] : payout) {
        if (!is_resource(key)) continue;
        if (in_view) {
            c.set_resource(key, c.resource(key) + amount.as_float(0.0));
        } else {
            const Key k = Key::runtime(key);
            home.stock.set(k, get_float(home.stock, k, 0.0) + amount.as_float(0.0));
        }
    }
    c.victories += static_cast<std::int64_t>(wins);
    if (in_view) {
        // With no ship ready and no mission running, one parked here is chosen right away;
        // otherwise the newcomer adds to the reserve. For a world out of view the stored row is
        // enough.
        if (!c.ship_available_flag && !c.mission_active) {
            choose_parked(c);
        } else {
            ++c.reserve_ships;
        }
    }
    c.save_progress();
}

}  // namespace vortana
