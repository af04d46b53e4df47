/*
 * Pairs nurses in automatic service with wounded people. tick sorts the people into nurses,
 * wounded and already reserved, then compares a text of their ids with the last one to decide
 * whether to match again. A matching takes the allowed pairs greedily by distance, gives orders
 * through person_care and sends the nurses left over to waiting. The signature and the clock live
 * in the colony model and so last from step to step; pairs whose order fails are held off through
 * automatic_care.
 */
#include "simulation/nurse_dispatch.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/translation.hpp"
#include "simulation/automatic_care.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/person_care.hpp"
#include "simulation/rule_marks.hpp"

namespace vortana {
namespace {

// The commas keep different lists apart: without them 1, 23 and 12, 3 would both read 123.
std::string id_list(const std::vector<std::int64_t>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(ids[i]);
    }
    return out + "]";
}

struct Pair {
    Dict nurse, patient;
    std::int64_t nurse_id, patient_id;
    // Squared distance in millionths of a cell squared: distances equal but for rounding tie.
    std::int64_t distance_key;
    // True when the nurse is already caring for this patient; it decides distance ties and can
    // spare a new order.
    bool current;
};

}  // namespace

void nurse_dispatch::waiting(Dict& person) {
    become_idle(person);
    person.erase("care_target");
    person.set("auto_service_state", "waiting");
    person.set("auto_service_wait", 0.0);
}

void nurse_dispatch::tick(colony_model& m, double dt, bool force) {
    std::vector<Dict> nurses, patients;
    std::vector<std::int64_t> nurse_ids, patient_ids, reserved;
    // One pass; the wounded become patients once every reserved one is known.
    std::vector<const Dict*> wounded;
    // Who is neither of these stays so while the row is unchanged.
    RowMarks& no_nursing = rule_marks_of(m).no_nursing;
    const Array& rows = m.people;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Dict* p = rows[i].dict_ptr();
        if (!p || no_nursing.passed(i, *p)) continue;
        // The cheap tests first: most people are neither hurt nor free to care.
        const double hp = get_float(*p, "hp", 0.0);
        // A missing or NaN hp fails this test too, so such a row is passed over like a dead
        // person's.
        if (!(hp > 0.0)) {
            no_nursing.mark(i, *p, true);
            continue;
        }
        const bool hurt = hp < get_float(*p, "max_hp", 100.0);
        const std::string_view job = get_string_view(*p, "job", "");
        // The role matters only to the idle and the hurt: most people are neither.
        const bool idle = job == "idle";
        if (!hurt && !idle && job != "care") {
            no_nursing.mark(i, *p, true);
            continue;
        }
        const std::string_view role = get_string_view(*p, "role", "");
        const bool may_nurse = job == "care" || (idle && role == "nurse");
        if ((!may_nurse && !hurt) || get_bool(*p, "aboard", false)) {
            no_nursing.mark(i, *p, true);
            continue;
        }
        // A hurt nurse can land in both lists. Someone caring without an auto_service entry
        // reserves the target, which keeps the nurses in service off that patient.
        if (may_nurse) {
            const Value* service = p->find("auto_service");
            if (service && service->as_string_view("") == "nurse" && role == "nurse") {
                nurses.push_back(*p);
                nurse_ids.push_back(get_int(*p, "id", -1));
            } else if (!service && job == "care") {
                reserved.push_back(get_int(*p, "care_target", -1));
            }
        }
        if (hurt && role != "robot") wounded.push_back(p);
    }
    if (nurses.empty()) {
        // A signature built below has at least its brackets, so the empty one matches none and the
        // first nurse back in service starts a matching at once.
        m.nurse_dispatch_signature.clear();
        return;
    }
    for (const Dict* p : wounded) {
        const std::int64_t id = get_int(*p, "id", -1);
        if (std::find(reserved.begin(), reserved.end(), id) != reserved.end()) continue;
        patients.push_back(*p);
        patient_ids.push_back(id);
    }
    // Nurse 4 with patients 7 and 9 and nobody reserved gives [[4],[7,9],[]].
    const std::string signature =
        "[" + id_list(nurse_ids) + "," + id_list(patient_ids) + "," + id_list(reserved) + "]";

    m.nurse_dispatch_clock += dt;
    // Comes before the early return, so the nurses are counted down by dt even in steps without a
    // matching.
    for (Dict& nurse : nurses)
        automatic_care::count_down(nurse, dt);
    const bool idle_nurse = std::any_of(nurses.begin(), nurses.end(), [](const Dict& n) {
        return get_string_view(n, "job", "") == "idle";
    });
    // The signature holds ids only. A way that opens or a hold-off that ends does not change it,
    // so idle nurses need this timed retry.
    const bool due = m.nurse_dispatch_clock >= IDLE_INTERVAL && idle_nurse && !patients.empty();
    if (!force && signature == m.nurse_dispatch_signature && !due) return;
    m.nurse_dispatch_clock = 0.0;
    m.nurse_dispatch_signature = signature;

    std::vector<Pair> pairs;
    for (std::size_t n = 0; n < nurses.size(); ++n) {
        const Dict& nurse = nurses[n];
        const bool caring = get_string_view(nurse, "job", "") == "care";
        for (std::size_t q = 0; q < patients.size(); ++q) {
            const Dict& patient = patients[q];
            if (!person_care::compatible(nurse, patient) ||
                automatic_care::held_off(nurse, "person:" + std::to_string(patient_ids[q]))) {
                continue;
            }
            // A distance of 1.5 cells gives 2.25 and the key 2250000. Whole keys keep the sort
            // order consistent, which comparing with a tolerance would not.
            const double d2 = distance_squared(point_of(nurse), point_of(patient));
            pairs.push_back({nurse, patient, nurse_ids[n], patient_ids[q], std::llround(d2 * 1e6),
                             caring && get_int(nurse, "care_target", -1) == patient_ids[q]});
        }
    }
    // Distance outranks the running pair: a nurse caring for someone 5 cells away can be moved to
    // a patient at 3 cells. On a tie the running pair wins, and then the lower ids.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        if (a.distance_key != b.distance_key) return a.distance_key < b.distance_key;
        if (a.current != b.current) return a.current;
        if (a.nurse_id != b.nurse_id) return a.nurse_id < b.nurse_id;
        return a.patient_id < b.patient_id;
    });

    std::vector<std::int64_t> matched_nurses, matched_patients;
    const auto taken = [](const std::vector<std::int64_t>& list, std::int64_t id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    for (Pair& pair : pairs) {
        if (taken(matched_nurses, pair.nurse_id) || taken(matched_patients, pair.patient_id))
            continue;
        // A running pair still on its way or within range goes on undisturbed; a nurse who stopped
        // short gets a new order.
        bool ok = pair.current && (!get_array(pair.nurse, "path").empty() ||
                                   distance(point_of(pair.nurse), point_of(pair.patient)) <=
                                       person_care::CARE_RANGE);
        if (!ok) {
            // The former value is put back afterwards, so replies a caller had already suppressed
            // stay suppressed.
            const bool previous = m.suppress_replies;
            m.suppress_replies = true;
            ok = person_care::order(m, {pair.nurse_id}, pair.patient_id);
            m.suppress_replies = previous;
        }
        if (!ok) {
            // Only this pair is held off; nurse and patient can still be matched with others
            // further down the list.
            automatic_care::hold_off(pair.nurse, "person:" + std::to_string(pair.patient_id));
            continue;
        }
        matched_nurses.push_back(pair.nurse_id);
        matched_patients.push_back(pair.patient_id);
        pair.nurse.set("auto_service_state", "working");
    }
    // This also frees nurses whose patient has healed or went to another nurse.
    for (Dict& nurse : nurses) {
        if (!taken(matched_nurses, get_int(nurse, "id", -1))) waiting(nurse);
    }
    if (matched_nurses.empty())
        m.note = tr("Otomatik tedavi etkin; uygun yaralı ve açık yol bekleniyor.");
}

}  // namespace vortana
