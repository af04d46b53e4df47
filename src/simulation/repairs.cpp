// Repairs of damaged buildings by technicians and workers.
#include <algorithm>

#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/facing.hpp"
#include "simulation/rule_marks.hpp"

namespace vortana {

// Missing "hp" and "max_hp" both read as BUILDING_HP, so a building without them is refused as
// undamaged. The job fields are written only after stand_near succeeds. repair_step calls this
// again for a repairer who is out of reach, so the note can change without a new order.
bool colony_model::repair_building(Dict& p, const Dict& b) {
    if (!(get_float(b, "hp", BUILDING_HP) < get_float(b, "max_hp", BUILDING_HP))) {
        note = tr("Bu bina tamir gerektirmiyor.");
        return false;
    }
    if (!stand_near(p, point_of(b), 2.8)) {
        note = tr("Tamir için binanın kenarına ulaşılabilir yol yok.");
        return false;
    }
    // The repair takes the place of a care order and of a building assignment.
    p.erase("care_target");
    p.set("target", -1);
    p.set("job", "repair");
    p.set("repair_type", "building");
    p.set("repair_id", get_int(b, "id", -1));
    note = get_string_view(p, "role", "") == "worker"
               ? tr("İşçi bina onarımına gidiyor. Üç işçi bir teknisyen hızında çalışır.")
               : tr("Teknisyen bina tamirine gidiyor.");
    return true;
}

// Works in two passes: the first adds the hit points of every repairer in place, the second
// releases those whose building is full. Split this way, all repairers of one building are freed
// in the step that completes it, whatever their order in the list.
void colony_model::repair_step(double dt) {
    // Nobody at a building repair stays so while the row is unchanged.
    RowMarks& not_repairing = rule_marks_of(*this).not_repairing;
    const Array rows = people.duplicate();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Dict* row = rows[i].dict_ptr();
        if (!row || not_repairing.passed(i, *row)) continue;
        Dict p = *row;
        if (get_string_view(p, "job", "") != "repair" ||
            get_string_view(p, "repair_type", "") != "building" || get_bool(p, "aboard", false)) {
            // Only a building repairer is read below too.
            if (get_string_view(p, "repair_type", "") != "building") not_repairing.mark(i, p, true);
            continue;
        }
        Dict b = get_building(get_int(p, "repair_id", -1));
        if (b.empty() || (is_center(b) && !(get_float(b, "hp", BUILDING_HP) > 0.0)) ||
            !owned_by_player(b)) {
            become_idle(p, IdleDrop::nothing);
            p.erase("repair_type");
            continue;
        }
        // A repairer still on the way adds nothing yet.
        if (!get_array(p, "path").empty()) continue;
        const Vec2 at = point_of(p), anchor = point_of(b);
        // The order asks stand_near for 2.8 while work is allowed up to 3.0, which leaves some
        // slack. Farther out or on blocked ground the order is given again; if that is refused,
        // the person becomes idle.
        if (!walking->walkable(at) || distance(at, anchor) > 3.0) {
            if (!repair_building(p, b)) {
                become_idle(p, IdleDrop::nothing);
                p.erase("repair_type");
            }
            continue;
        }
        face_toward(p, anchor - at);
        // A technician restores 5 points per second, others a third of that, scaled by their
        // labour. With one basic supply exhausted a worker gives 5/3 * 0.65, about 1.08.
        const double rate =
            get_string_view(p, "role", "") == "technician" ? 5.0 : 5.0 / 3.0 * person_labor(p);
        const double max_hp = get_float(b, "max_hp", BUILDING_HP);
        b.set("hp", std::min(max_hp, get_float(b, "hp", BUILDING_HP) + dt * rate));
    }
    const Array& now = people;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const Dict* row = now[i].dict_ptr();
        if (!row || not_repairing.passed(i, *row)) continue;
        Dict p = *row;
        if (get_string_view(p, "repair_type", "") != "building") {
            not_repairing.mark(i, p, true);
            continue;
        }
        const Dict b = get_building(get_int(p, "repair_id", -1));
        // A building that no longer exists frees its repairers as a full one does.
        if (b.empty() || get_float(b, "hp", BUILDING_HP) >= get_float(b, "max_hp", BUILDING_HP)) {
            become_idle(p, IdleDrop::walk);
            p.erase("repair_type");
        }
    }
}

}  // namespace vortana
