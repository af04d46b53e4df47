/*
 * Sends carers to hurt people and heals them once they are close enough. An order picks the chosen
 * people who suit the patient, walks them to places beside it and stores the care state on each
 * carer's own row. From then on tick drives the work from those keys: it follows a patient who
 * moves, plans a new walk when the old one no longer fits or the carer is stuck, and heals within
 * range. A carer becomes idle when the patient is healed, dead, gone or out of reach. The
 * under_care flag is rebuilt on every tick, so it holds for the current pass alone.
 */
#include "simulation/person_care.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/translation.hpp"
#include "simulation/automatic_care.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/facing.hpp"
#include "simulation/rule_marks.hpp"

namespace vortana {
namespace {

bool aboard(const Dict& p) {
    return get_bool(p, "aboard", false);
}

void end_care(Dict& carer) {
    become_idle(carer, IdleDrop::walk);
    carer.erase("care_target");
}

// Whether the carer's walk still ends near where the patient stands now.
bool route_still_fits(const Dict& carer, Vec2 patient) {
    const Array path = get_array(carer, "path");
    return !path.empty() &&
           distance(point_of_pair(path.back(), point_of(carer)), patient) <=
               person_care::CARE_RANGE;
}

}  // namespace

bool person_care::compatible(const Dict& carer, const Dict& patient) {
    if (carer.empty() || patient.empty() || aboard(carer) || aboard(patient)) return false;
    // The differing defaults keep two rows without an id from being taken for the same person.
    if (get_int(carer, "id", -1) == get_int(patient, "id", -2)) return false;
    if (!(get_float(carer, "hp", 0.0) > 0.0) || get_bool(carer, "diplomatic", false) ||
        get_bool(carer, "looting", false)) {
        return false;
    }
    const bool robot = get_string_view(patient, "role", "") == "robot";
    return get_string_view(carer, "role", "") == (robot ? "technician" : "nurse");
}

bool person_care::order(colony_model& m, const std::vector<std::int64_t>& ids,
                        std::int64_t patient_id) {
    const Dict patient = m.get_person(patient_id);
    if (patient.empty() || aboard(patient)) {
        m.note = tr("Tedavi edilecek kişi yüzeyde olmalı.");
        return false;
    }
    const double hp = get_float(patient, "hp", 0.0);
    if (hp <= 0.0) {
        m.note = tr("Yaşamını yitiren personel tedavi edilemez.");
        return false;
    }
    std::vector<Dict> fitting;
    for (std::int64_t id : ids) {
        Dict carer = m.get_person(id);
        if (compatible(carer, patient)) fitting.push_back(carer);
    }
    const auto refuse_fit = [&] {
        m.note = tr("Robot için teknisyen, yaralı personel için hemşire görevlendirin.");
        m.reply(ids, "reject");
        return false;
    };
    // Fitness is judged before health, so unsuitable carers are refused as such even when the
    // patient is unhurt.
    if (fitting.empty()) return refuse_fit();
    if (hp >= get_float(patient, "max_hp", 100.0)) {
        m.note = tr("Bu kişi yaralı değil; enerji seviyesi tam.");
        return false;
    }
    const Vec2 stand = to_point(round_to_cell(point_of(patient)));
    std::vector<std::int64_t> going;
    for (Dict& carer : fitting) {
        // Each carer's walk is stored before the next is placed, so stand_near keeps them from
        // heading for the same spot. One who cannot get there keeps the earlier job.
        if (!m.stand_near(carer, stand, STAND_DISTANCE)) continue;
        carer.erase("repair_type");
        carer.erase("repair_id");
        carer.set("care_observed_position", pair(get_float(carer, "x", 0.0), get_float(carer, "y", 0.0)));
        carer.set("care_stall_time", 0.0);
        // At zero the clock has already run out, so the first new walk needed is planned without
        // waiting.
        carer.set("care_route_clock", 0.0);
        carer.set("job", "care");
        carer.set("target", -1);
        carer.set("care_target", patient_id);
        going.push_back(get_int(carer, "id", -1));
    }
    if (going.empty()) return refuse_fit();
    m.note = tr("Personel yaralının yanına ilerliyor; bakım tamamlanınca boşa çıkacak.");
    m.reply(going, "accept");
    return true;
}

void person_care::tick(colony_model& m, double dt) {
    // One pass clears the flags and finds the carers; the care step adds and removes nobody.
    std::vector<Dict> carers;
    // A row with no flag to clear and no care to give needs nothing while it is unchanged.
    RowMarks& not_caring = rule_marks_of(m).not_caring;
    Array& rows = m.people;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Dict* p = rows[i].dict_ptr();
        if (!p || not_caring.passed(i, *p)) continue;
        // Only a flag that is set needs writing: an absent one reads false.
        const Value* flag = std::as_const(*p).find("under_care");
        if (flag && !(flag->is_bool() && !flag->as_bool(false))) p->set("under_care", false);
        if (get_string_view(*p, "job", "") == "care") {
            carers.push_back(*p);
        } else {
            // Marked after its flag is cleared, so an unchanged row can be skipped next time.
            // Carers are left unmarked because they must be collected on each tick.
            not_caring.mark(i, *p, true);
        }
    }
    for (Dict& carer : carers) {
        const std::int64_t patient_id = get_int(carer, "care_target", -1);
        Dict patient = m.get_person(patient_id);
        const double hp = patient.empty() ? 0.0 : get_float(patient, "hp", 0.0);
        if (patient.empty() || aboard(patient) || hp <= 0.0 ||
            hp >= get_float(patient, "max_hp", 100.0)) {
            end_care(carer);
            continue;
        }
        const Vec2 at = point_of(carer), there = point_of(patient);
        if (distance(at, there) > CARE_RANGE) {
            const Vec2 observed = point_of_pair(carer.get("care_observed_position"), at);
            // Time adds up while the carer moves no more than STALL_MOVE in a tick, and a larger
            // step resets it. Standing still thus ends in a new walk even if the old path still
            // fits.
            const double stall =
                distance(at, observed) > STALL_MOVE ? 0.0 : get_float(carer, "care_stall_time", 0.0) + dt;
            carer.set("care_stall_time", stall);
            carer.set("care_observed_position", pair(at.x, at.y));
            if (route_still_fits(carer, there) && stall < STALL_TIME) continue;
            // Counts down only while a new walk is wanted, and limits planning to once per
            // ROUTE_INTERVAL rather than once per tick.
            const double clock = get_float(carer, "care_route_clock", 0.0) - dt;
            if (clock > 0.0) {
                carer.set("care_route_clock", clock);
                continue;
            }
            carer.set("care_route_clock", ROUTE_INTERVAL);
            if (!m.stand_near(carer, to_point(round_to_cell(there)), STAND_DISTANCE)) {
                end_care(carer);
                m.note = tr("Yaralıya ulaşılabilir yol bulunamadı.");
                if (has(carer, "auto_service"))
                    automatic_care::hold_off(carer, "person:" + std::to_string(patient_id));
            }
            continue;
        }
        carer.set("path", Array{});
        face_target(carer, patient);
        patient.set("under_care", true);
        // Capped at max_hp. The patient is fetched anew for each carer, so two carers add up; once
        // it is full, the check at the top releases them.
        patient.set("hp", std::min(get_float(patient, "max_hp", 100.0), hp + HEAL_RATE * dt));
    }
}

void person_care::face_target(Dict& person, const Dict& target) {
    const Vec2 d = point_of(target) - point_of(person);
    // Closer than 0.01 there is no usable direction, so the person keeps its present facing.
    if (d.x * d.x + d.y * d.y < 0.0001) return;
    face_toward(person, d);
}

}  // namespace vortana
