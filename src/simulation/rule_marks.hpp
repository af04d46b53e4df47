// What the colony step's rule passes last found of the rows that needed nothing from them (see
// RowMarks): most rows of a world, above all the mirrors of other teams, stand unchanged from
// step to step and are passed over unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/value.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/geometry.hpp"
#include "simulation/row_marks.hpp"

namespace vortana {

// What a pass read of each row, by list position, for as long as the row is unchanged (as
// RowMarks tells it): the pass reads a changed or new row again.
template <class Facts>
class RowFacts {
  public:
    // The facts read of the row at position i, or nullptr when it changed since or is new.
    const Facts* find(std::size_t i, const Dict& row) const {
        if (i >= entries_.size()) return nullptr;
        const Entry& e = entries_[i];
        return e.read && e.row.same(row) && e.revision == row.revision() ? &e.facts : nullptr;
    }
    // The facts of the row at position i as it stands now.
    void put(std::size_t i, const Dict& row, const Facts& facts) {
        while (entries_.size() <= i)
            entries_.push_back({row, 0, false, Facts{}});
        Entry& e = entries_[i];
        if (!e.row.same(row)) e.row = row;
        e.revision = row.revision();
        e.read = true;
        e.facts = facts;
    }
    // The list now holds n items: facts past the end go.
    void keep(std::size_t n) {
        if (entries_.size() > n)
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(n), entries_.end());
    }

  private:
    struct Entry {
        Dict row;
        std::uint64_t revision;
        bool read;
        Facts facts;
    };
    std::vector<Entry> entries_;
};

// What the ground enemies' step reads of a person and of a building.
struct EnemyStepPerson {
    bool aboard = false;
    bool diplomatic = false;
    Vec2 at;
};
struct EnemyStepBuilding {
    bool own = false;
    Vec2 at;
};

struct RuleMarks {
    RowFacts<EnemyStepPerson> enemy_step_people;
    RowFacts<EnemyStepBuilding> enemy_step_buildings;
    RowMarks passive_attackers;  // enemy_step: mirrors that stand still ("net_passive")
    RowMarks out_of_fight;       // ground_fight: no troop on foot, "ground_engaged" false
    RowMarks standing;           // clear_destroyed_buildings: buildings that stay
    RowMarks building_step_idle;  // building_step: another's, a shipyard, or finished and still
    RowMarks not_attacking;      // attack_structures: nobody free to fire at a building
    RowMarks not_repairing;      // repair_step: nobody at a building repair
    RowMarks not_resting;        // end_legacy_rests: nobody on an old rest
    RowMarks not_caring;         // person_care: no care given, no "under_care" to clear
    RowMarks no_service;         // automatic_care: nobody on automatic service
    RowMarks no_nursing;         // nurse_dispatch: neither hurt nor free to care
};

// The model's marks, made on first use.
inline RuleMarks& rule_marks_of(colony_model& m) {
    if (!m.rule_marks) m.rule_marks = std::make_shared<RuleMarks>();
    return *m.rule_marks;
}

}  // namespace vortana
