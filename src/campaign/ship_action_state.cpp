/*
 * Decides whether a ship may take an action, answering with an empty string for yes or a
 * translated sentence for no. Callers enter through reason, which runs the ground test and then
 * one branch for the action, handing boarding and founding to helpers of their own. The active
 * ship's cargo, counters and fuel are read from the campaign and another ship's from its own
 * record, so the accessors pick the source before a test compares anything. Tests run in a fixed
 * order and the first that fails supplies the sentence.
 */
#include "campaign/ship_action_state.hpp"

#include <algorithm>

#include "campaign/campaign.hpp"
#include "campaign/cargo_ops.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"

namespace vortana {
namespace {

bool holds_id(const Array& ids, std::int64_t id) {
    return std::any_of(ids.begin(), ids.end(), [id](const Value& v) { return v.as_int(-1) == id; });
}

}  // namespace

Dict ship_action_state::vessel(const campaign& c, std::int64_t id) {
    return fleet_ops::find_ship(c, id);
}

bool ship_action_state::active(const campaign& c, const Dict& ship) {
    // The empty test matters because a record without an id reads as -1, which would match an
    // active_ship_id of -1.
    return !ship.empty() && get_int(ship, "id", -1) == c.active_ship_id;
}

bool ship_action_state::airborne(const campaign& c, const Dict& ship) {
    return !c.colony_model_ptr->air.mission_of(get_int(ship, "id", -1)).empty();
}

bool ship_action_state::off_pad(const campaign& c, const Dict& ship) {
    return get_bool(ship, "local_sortie", false) || airborne(c, ship);
}

std::string ship_action_state::ground_reason(const campaign& c, const Dict& ship) {
    // A missing hp reads as 0 and is refused; the negated comparison refuses a NaN as well.
    if (ship.empty() || !(get_float(ship, "hp", 0.0) > 0.0)) return tr("Bu gemi kullanılamıyor.");
    // The two campaign flags refuse whichever ship is passed in, while off_pad looks at this ship
    // alone.
    if (c.mission_active || c.in_transit || off_pad(c, ship))
        return tr("Bu işlem için gemi yüzeydeki platformuna inmeli.");
    const Dict pad = c.colony_model_ptr->get_building(get_int(ship, "pad_id", -1));
    // The pad must be complete: a progress of 0.99 is refused, 1.0 passes.
    if (pad.empty() || !(get_float(pad, "hp", 0.0) > 0.0) || get_float(pad, "progress", 0.0) < 1.0)
        return tr("Kullanılabilir bir kalkış iniş platformu gerekiyor.");
    return "";
}

Dict ship_action_state::hold(const campaign& c, const Dict& ship) {
    return active(c, ship) ? c.cargo : get_dict(ship, "hold");
}

bool ship_action_state::has_cargo(const campaign& c, const Dict& ship) {
    if (ship.empty()) return false;
    const bool own = active(c, ship);
    const std::int64_t salvage = own ? c.held_salvage : get_int(ship, "salvage", 0);
    const std::int64_t victories = own ? c.held_victories : get_int(ship, "victories", 0);
    // Weight is held against a tolerance so that a rounding remainder in the hold does not count
    // as cargo. One salvage or one victory is enough even when the hold is empty.
    return cargo_ops::weight(hold(c, ship)) > cargo_ops::TOLERANCE || salvage > 0 || victories > 0;
}

bool ship_action_state::eligible(const Dict& p) {
    return !p.empty() && get_float(p, "hp", 0.0) > 0.0 && !get_bool(p, "diplomatic", false) &&
           !get_bool(p, "looting", false);
}

Dict ship_action_state::on_surface(const colony_model& m, std::string_view role) {
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (p && get_string_view(*p, "role", "") == role && eligible(*p) &&
            !get_bool(*p, "aboard", false)) {
            // The order of the people list decides who is picked, and the caller gets the record
            // by value.
            return *p;
        }
    }
    return Dict{};
}

double ship_action_state::fuel(const campaign& c, const Dict& ship) {
    return active(c, ship) ? c.ship_fuel : get_float(ship, "fuel", 0.0);
}

double ship_action_state::tank(const campaign& c, const Dict& ship) {
    return campaign::tank_capacity(get_string_view(ship, "type", ""), c.engine);
}

std::string ship_action_state::reason(std::string_view action, const campaign& c, const Dict& ship,
                                      const std::vector<std::int64_t>& selected) {
    // Hover is handled ahead of the ground test because that test refuses an airborne ship, which
    // could then not be told to land. A ship that is not airborne must pass the launch test and
    // afterwards the ground test too.
    if (action == "hover" && !ship.empty()) {
        // An airborne ship can always be told to land or to hover.
        if (!c.mission_active && !c.in_transit && airborne(c, ship)) return "";
        if (std::string why = fleet_ops::surface_launch_reason(c, ship); !why.empty()) return why;
    }
    if (std::string why = ground_reason(c, ship); !why.empty()) return why;

    if (action == "auto_pilot") {
        if (!fleet_ops::pilot(c, ship).empty()) return tr("Bu gemiye zaten bir pilot atanmış.");
    } else if (action == "release_pilot") {
        if (fleet_ops::pilot(c, ship).empty()) return tr("Gemide pilot yok.");
    } else if (action == "refuel") {
        // With a tank of 100, a ship holding 99.99995 counts as full and one holding 99.9 can
        // still be refuelled.
        if (fuel(c, ship) >= tank(c, ship) - FULL_TANK_SLACK)
            return tr("Seçili geminin yakıt deposu zaten dolu.");
        // This is the colony's stock; the active ship's own tank is ship_fuel.
        if (!(c.fuel > 0.0)) return tr("Koloninin yakıt stoğu boş.");
    } else if (action == "unload") {
        if (!has_cargo(c, ship)) return tr("Gemide indirilecek kargo veya ganimet yok.");
    } else if (action == "unload_passengers") {
        if (get_array(ship, "passengers").empty()) return tr("Gemide indirilecek yolcu yok.");
    } else if (action == "board") {
        return board_reason(c, ship, selected);
    } else if (action == "found_colony") {
        return found_colony_reason(c);
    }
    // Actions without a branch, such as return_home and auto_technician, need no more than the
    // ground test.
    return "";
}

std::string ship_action_state::board_reason(const campaign& c, const Dict& ship,
                                            const std::vector<std::int64_t>& selected) {
    if (get_string_view(ship, "type", "") != "cargo") return tr("Bu gemi yolcu taşıyamaz.");
    if (selected.empty()) return tr("Önce gemiye binecek yolcuları seçin.");
    const colony_model& m = *c.colony_model_ptr;
    const std::int64_t ship_id = get_int(ship, "id", -1);
    const Array passengers = get_array(ship, "passengers");
    bool any_new = false;
    for (std::int64_t id : selected) {
        const Dict p = m.get_person(id);
        // One unsuitable person refuses the whole selection; nobody is dropped from it silently.
        if (!eligible(p) || get_string_view(p, "role", "") == "pilot")
            return tr("Seçili personel yolcu olarak binmeye uygun değil.");
        if (m.elite_required(p)) return tr("Teknoloji Merkezinde en az bir elit çalışmalı.");
        const bool taken =
            get_bool(p, "aboard", false) || get_string_view(p, "job", "") == "boarding";
        // Someone already aboard or on the way may be selected again for the same ship. For ship
        // 7, a boarding person with board_ship 7 passes, while one with board_ship 4 is refused.
        if (taken && get_int(p, "board_ship", -1) != ship_id)
            return tr("Seçili yolcu başka bir gemiye atanmış.");
        // One newcomer is enough: with passenger 3 aboard, selecting 3 and 5 goes on, selecting 3
        // alone is refused below.
        any_new = any_new || !holds_id(passengers, id);
    }
    if (!any_new) return tr("Seçili yolcular zaten bu gemiye atanmış.");
    // Slots are counted for the present passengers only, so a selected person who is already
    // listed is not counted twice.
    std::vector<std::int64_t> present;
    for (const Value& v : passengers)
        present.push_back(v.as_int(-1));
    // Whether every newcomer fits is decided when they board.
    if (fleet_ops::passenger_slots(c, present) >= fleet_ops::CAPACITY)
        return tr("Kargo gemisinin yolcu kapasitesi dolu.");
    return "";
}

std::string ship_action_state::found_colony_reason(const campaign& c) {
    const colony_model& m = *c.colony_model_ptr;
    if (m.max_level("habitat") > 0) return tr("Bu gezegende Koloni Merkezi zaten var.");
    // Both roles must be found among people outside ships, so a worker or elite still aboard does
    // not count until unloaded.
    if (on_surface(m, "worker").empty() || on_surface(m, "elite").empty())
        return tr("Koloni kurmak için yüzeyde bir işçi ve bir elit gerekiyor.");
    if (!c.can_pay(colony_model::build_cost("habitat")))
        return tr("Koloni Merkezi için kaynaklar yetersiz.");
    return "";
}

}  // namespace vortana
