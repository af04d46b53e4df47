/*
 * Flies several ships as one: the primary takes the ordinary order, while deep copies of the
 * others travel in convoy_flights until dock puts them down. launch tests each ship by making it
 * active, and takes the escorts off the origin's list only once the order has begun. On the way,
 * fuel is checked, spent and refilled on those copies alone. The crews remain people of the origin
 * colony, marked aboard, so dock works on both worlds when the flight lands elsewhere.
 */
#include "campaign/convoy_ops.hpp"

#include <algorithm>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/landing_ops.hpp"
#include "core/translation.hpp"

namespace vortana {
namespace {

// Where a ship without a landing site comes down.
constexpr Cell DEFAULT_SITE{10, 13};

// An escort without an hp entry counts as destroyed.
bool live(const Dict& escort) {
    return get_float(escort, "hp", 0.0) > 0.0;
}

// Pilot first, then passengers. A negative pilot means the seat is empty and is left out; a
// passenger entry that is not a number becomes -1.
std::vector<std::int64_t> crew_of(const Dict& ship) {
    std::vector<std::int64_t> ids;
    const std::int64_t pilot = get_int(ship, "pilot", -1);
    if (pilot >= 0) ids.push_back(pilot);
    for (const Value& v : get_array(ship, "passengers"))
        ids.push_back(v.as_int(-1));
    return ids;
}

void erase_person(colony_model& m, std::int64_t id) {
    std::erase_if(m.people.items(), [id](const Value& v) {
        const Dict* p = v.dict_ptr();
        // The fallback -2 keeps a person without an id from matching the -1 that crew_of can give.
        return p && get_int(*p, "id", -2) == id;
    });
}

void place(colony_model& m, Dict& person, Cell near) {
    const Cell at = m.free_cell(near);
    person.set("x", static_cast<double>(at.x));
    person.set("y", static_cast<double>(at.y));
    // The old path started from another cell, so it is dropped with the move.
    person.set("path", Array{});
}

}  // namespace

// One pass is enough: a warship ends it at once, while each scout replaces the one before. A cargo
// ship 4 with scouts 5 and 6 gives 6; cargo ships alone give the first; an empty list gives -1.
std::int64_t convoy_ops::primary(const campaign& c, const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return -1;
    std::int64_t last_scout = -1;
    for (const std::int64_t id : ids) {
        const std::string_view type = get_string_view(fleet_ops::find_ship(c, id), "type", "");
        if (type == "warship") return id;
        if (type == "scout") last_scout = id;
    }
    return last_scout >= 0 ? last_scout : ids.front();
}

// Nothing leaves the surface until every ship has a valid quote and begin_order has accepted the
// primary. Up to then only the selection changes, and give_up sets that back.
bool convoy_ops::launch(campaign& c, std::int64_t index, std::string_view mode,
                        const Dict& payload) {
    std::vector<std::int64_t> ids;
    for (const Value& v : c.planned_fleet) {
        // One ship listed twice must not fly as its own escort.
        const std::int64_t id = v.as_int(-1);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    c.planned_fleet = Array{};
    c.worlds->commit(c);
    const std::int64_t previous = c.active_ship_id;
    const std::int64_t lead = primary(c, ids);
    const auto give_up = [&] {
        c.worlds->select_ship(c, previous);
        return false;
    };

    Array escorts;
    for (const std::int64_t id : ids) {
        // The quote takes no ship id, so each ship has to be the active one while it is asked for.
        if (!c.worlds->select_ship(c, id)) return give_up();
        const Dict quote = c.sector_state.quote(c, index, mode);
        if (!get_bool(quote, "valid", false)) {
            give_up();
            c.colony().note =
                trf("Filo kalkamıyor • Gemi %d: %s", id, get_string(quote, "reason", ""));
            return false;
        }
        // The primary needs a valid quote too, but it flies as the active ship and gets no copy.
        if (id == lead) continue;
        Dict copy = fleet_ops::find_ship(c, id).duplicate_deep();
        // The outbound fuel is taken from the copy: with 40 in the tank and 12 needed, the copy
        // holds 28 while the parked ship keeps 40 in case a later ship is refused.
        copy.set("fuel", get_float(copy, "fuel", 0.0) - get_float(quote, "out_fuel", 0.0));
        escorts.push_back(copy);
    }
    // The loop leaves the last ship of the list active, so the primary is selected again before
    // the order.
    if (!c.worlds->select_ship(c, lead)) return give_up();
    if (!c.begin_order(index, mode, payload)) return give_up();

    c.convoy_flights = escorts;
    if (WorldRecord* origin = c.worlds->find(c.flight_origin)) {
        // The escorts now exist in convoy_flights and must not stay parked as well. The primary is
        // left out here because it goes with the ordinary order.
        std::erase_if(origin->ships.items(), [&ids, lead](const Value& v) {
            const Dict* s = v.dict_ptr();
            const std::int64_t id = s ? get_int(*s, "id", -1) : -1;
            return s && id != lead && std::find(ids.begin(), ids.end(), id) != ids.end();
        });
        for (const Value& v : escorts) {
            for (const std::int64_t person : crew_of(v.as_dict())) {
                // Nothing writes p back into the colony, so these changes rely on get_person
                // giving a map that shares its contents with the listed person.
                Dict p = origin->model->get_person(person);
                if (p.empty()) continue;
                p.set("aboard", true);
                p.set("path", Array{});
            }
        }
    }
    // Saved only now, when the escorts are off the surface list and their crews marked; an earlier
    // save could hold a ship both parked and flying.
    c.save_progress();
    return true;
}

// Each escort ends in one of three ways: destroyed, its crew is removed; on another world, its
// crew moves into that colony; back at its departure, its crew is already there and only steps
// out. Target and origin are the same record in the last case.
void convoy_ops::dock(campaign& c, std::int64_t index) {
    const std::int64_t departure = c.flight_origin;
    WorldRecord& target = c.worlds->ensure_world(c, index);
    WorldRecord* origin = c.worlds->find(departure);
    colony_model& to = *target.model;
    for (const Value& v : c.convoy_flights) {
        const Dict* escort = v.dict_ptr();
        if (!escort) continue;
        if (!live(*escort)) {
            // Lost with its ship: nobody stays aboard a ship that no longer exists.
            if (origin && origin->model) remove_crew(*origin->model, *escort);
            continue;
        }
        Dict ship = escort->duplicate_deep();
        const std::int64_t id = get_int(ship, "id", -1);
        const std::int64_t pad = landing_ops::pad_for(c, to, id);
        // Without a free pad a returning ship keeps its old pad id, but on another world that
        // number would refer to a building of the colony it left, so it is dropped.
        if (pad >= 0) {
            ship.set("pad_id", pad);
        } else if (index != departure) {
            ship.erase("pad_id");
        }
        if (index != departure) {
            Cell site = DEFAULT_SITE;
            landing_ops::site_of(c, id, site);
            // People are set down two rows below the ship: the default site (10, 13) gives (10,
            // 15).
            const Cell near{site.x, site.y + 2};
            if (origin && origin->model) {
                colony_model& from = *origin->model;
                const std::int64_t pilot = get_int(ship, "pilot", -1);
                Dict seated;
                if (pilot >= 0) seated = transfer_person(from, to, pilot, near);
                for (const Value& p : get_array(ship, "passengers"))
                    transfer_person(from, to, p.as_int(-1), near);
                // The pilot is a new person with a new id in this colony, so the ship and the
                // person have to be linked again. If the old pilot was not found, the seat is
                // marked empty.
                if (!seated.empty()) {
                    ship.set("pilot", get_int(seated, "id", -1));
                    seated.set("assigned_ship", id);
                    seated.set("aboard", true);
                    seated.set("job", "pilot");
                } else {
                    ship.set("pilot", -1);
                }
            }
        } else {
            // Passengers leave the ship and become idle, while the pilot stays aboard. Both are
            // moved below the pad, but only if there is one.
            const Dict pad_row = to.get_building(pad);
            for (const Value& p : get_array(ship, "passengers")) {
                Dict person = to.get_person(p.as_int(-1));
                if (person.empty()) continue;
                person.set("aboard", false);
                become_idle(person, IdleDrop::nothing);
            }
            if (!pad_row.empty()) {
                const Cell below{round_cell(get_float(pad_row, "x", 0.0)),
                                 round_cell(get_float(pad_row, "y", 0.0)) + 2};
                for (const std::int64_t person_id : crew_of(ship)) {
                    Dict person = to.get_person(person_id);
                    if (!person.empty()) place(to, person, below);
                }
            }
        }
        // The passengers now stand on the world; leaving them listed would count them as crew of
        // the ship again.
        ship.set("passengers", Array{});
        // Only at home is the hold emptied into the stock; on other worlds the cargo stays in the
        // ship.
        if (index == -1) {
            for (const auto& [key, amount] : get_dict(ship, "hold")) {
                const Key k = Key::runtime(key);
                target.stock.set(k, get_float(target.stock, k, 0.0) + amount.as_float(0.0));
            }
            ship.set("hold", Dict{});
        }
        c.worlds->put_ship(index, ship);
    }
    // Emptied so that a later dock cannot put the same ships down twice.
    c.convoy_flights = Array{};
    fleet_ops::normalize(target);
}

std::string convoy_ops::fuel_reason(const campaign& c, double amount) const {
    for (const Value& v : c.convoy_flights) {
        const Dict* escort = v.dict_ptr();
        if (!escort || !live(*escort)) continue;
        const double fuel = get_float(*escort, "fuel", 0.0);
        // Exactly enough passes: 12.0 in the tank is fine for a leg of 12.0. Destroyed escorts do
        // not hold the flight back.
        if (fuel < amount) {
            return trf("Filo gemisi %d için yakıt yetersiz: %.1f / %.1f. Yakıt ikmali yapın.",
                       get_int(*escort, "id", -1), fuel, amount);
        }
    }
    return "";
}

void convoy_ops::spend(campaign& c, double amount) {
    for (Value& v : c.convoy_flights) {
        if (Dict* escort = v.dict_ptr())
            escort->set("fuel", std::max(0.0, get_float(*escort, "fuel", 0.0) - amount));
    }
}

double convoy_ops::fill(campaign& c, double amount) {
    double left = std::max(0.0, amount);
    for (Value& v : c.convoy_flights) {
        Dict* escort = v.dict_ptr();
        // Once `left` reaches 0 the remaining escorts get nothing. The check also keeps the upper
        // bound of the clamp below from falling under its lower one.
        if (!escort || !live(*escort) || !(left > 0.0)) continue;
        const double tank =
            campaign::tank_capacity(get_string_view(*escort, "type", "scout"), c.engine);
        const double fuel = get_float(*escort, "fuel", 0.0);
        // With 10 to give and two tanks short by 6 and 7, the first takes 6, the second 4, and 10
        // is returned. A tank already over its capacity takes 0 and loses nothing.
        const double taken = std::clamp(tank - fuel, 0.0, left);
        escort->set("fuel", fuel + taken);
        left -= taken;
    }
    return std::max(0.0, amount) - left;
}

// The person is read, erased from the old colony and then added to the new one. Only role, hit
// points and gender are carried over, so the caller must use the id in the returned map and set
// job and ship itself.
Dict convoy_ops::transfer_person(colony_model& from, colony_model& to, std::int64_t id, Cell near) {
    const Dict old = from.get_person(id);
    if (old.empty()) return {};
    const std::string role = get_string(old, "role", "worker");
    erase_person(from, id);
    Dict person = to.add_person(role, to_point(near));
    if (const Value* hp = old.find("hp")) person.set("hp", *hp);
    if (const Value* gender = old.find("gender")) person.set("gender", *gender);
    if (role == "native") person.set("origin_village", -1);
    return person;
}

void convoy_ops::remove_crew(colony_model& m, const Dict& ship) {
    for (const std::int64_t id : crew_of(ship))
        erase_person(m, id);
}

void convoy_ops::release_crew(colony_model& m, const Dict& ship) {
    for (const std::int64_t id : crew_of(ship)) {
        Dict p = m.get_person(id);
        if (p.empty()) continue;
        p.set("aboard", false);
        become_idle(p, IdleDrop::nothing);
        // Cleared only when it names this very ship; a person assigned to another ship keeps that
        // post. The differing fallbacks stop a missing id from counting as a match.
        if (get_int(p, "assigned_ship", -1) == get_int(ship, "id", -2)) p.set("assigned_ship", -1);
    }
}

}  // namespace vortana
