// Care of the wounded: nurses heal people and technicians repair robots after walking up to
// them. Keeps no state of its own; everything lives in the people's records.
#pragma once

#include <cstdint>
#include <vector>

#include "core/value.hpp"

namespace vortana {

class colony_model;

class person_care {
  public:
    // A carer heals within this distance of its patient and walks from farther away.
    static constexpr double CARE_RANGE = 2.0;
    // Carers are routed to a stand point this close to the patient's cell.
    static constexpr double STAND_DISTANCE = 1.25;
    // Hit points per second and carer in range.
    static constexpr double HEAL_RATE = 5.0;
    // A carer that has not moved for this long is routed again.
    static constexpr double STALL_TIME = 2.0;
    static constexpr double STALL_MOVE = 0.001;
    // At most one new route per second and carer.
    static constexpr double ROUTE_INTERVAL = 1.0;

    // Whether the carer can treat the patient: a living nurse on the surface for people, a
    // technician for robots; nobody treats themselves, and envoys and looters are away.
    static bool compatible(const Dict& carer, const Dict& patient);
    // Sends every fitting person of ids to the patient; leaves its sentence in the note.
    static bool order(colony_model& m, const std::vector<std::int64_t>& ids,
                      std::int64_t patient_id);
    // Walking up to, following and healing the patients of every carer.
    static void tick(colony_model& m, double dt);
    // Turns the person toward the target (any record with "x" and "y").
    static void face_target(Dict& person, const Dict& target);
};

}  // namespace vortana
