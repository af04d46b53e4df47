/*
 * Keeps a parsed fact for each building and person row and parses a row again when its map or
 * revision differs from the one last seen. buildings, people and levels all go through refresh,
 * which matches rows by list position and marks the table stale on a change; levels recomputes its
 * maxima on that mark. The returned spans view the tables themselves, so a later refresh can
 * change their contents, and one with another row count can invalidate them.
 */
#include "simulation/building_facts.hpp"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "simulation/colony_model.hpp"

namespace vortana {

bool building_row::living(const Dict& b) {
    return get_float(b, "hp", colony_model::BUILDING_HP) > 0.0;
}

BuildingFact BuildingFacts::read_building(const Dict& b) {
    BuildingFact f;
    f.record = true;
    f.kind = std::string(building_row::kind(b));
    f.kind_index = building_kind_index(f.kind);
    f.id = get_int(b, "id", -1);
    const Value* level = b.find("level");
    f.level = building_row::bounded(level ? level->as_int(1) : 1);
    f.raw_level = level ? level->as_int(0) : 0;
    f.at = point_of(b);
    f.progress = get_float(b, "progress", 0.0);
    f.completed = f.progress >= 1.0;
    const Value* hp = b.find("hp");
    // The two defaults differ on purpose of meaning: a row without hp is living but not standing.
    f.living = (hp ? hp->as_float(colony_model::BUILDING_HP) : colony_model::BUILDING_HP) > 0.0;
    f.standing = (hp ? hp->as_float(0.0) : 0.0) > 0.0;
    f.owned = owned_by_player(b);
    f.net_key = has(b, "net_key");
    f.captured = get_bool(b, "captured", false);
    return f;
}

PersonFact BuildingFacts::read_person(const Dict& p, const Array* path) {
    PersonFact f;
    f.record = true;
    f.role = std::string(get_string_view(p, "role", ""));
    f.aboard = get_bool(p, "aboard", false);
    const Value* hp = p.find("hp");
    // Absent hp does not count as fallen, but a stored hp that is 0, negative or NaN does.
    f.fallen = hp && !(hp->as_float(0.0) > 0.0);
    f.target = get_int(p, "target", -1);
    // The rest only matters for somebody with a job to stand at.
    if (f.target < 0 || f.aboard || (path && !path->empty())) return f;
    const std::string_view job = get_string_view(p, "job", "");
    f.ready = !get_bool(p, "diplomatic", false) && (job == "work" || job == "build");
    // The position is filled in for ready people alone; for all others it stays at its default and
    // must not be used.
    if (f.ready) f.at = point_of(p);
    return f;
}

template <class Fact>
std::span<const Fact> BuildingFacts::refresh(const Array& rows, Table<Fact>& table) {
    // Skips even the per-row comparison, provided a steady stretch has checked this very list and
    // its revision has not moved since.
    if (steady_ && table.checked && table.list->same(rows) &&
        table.list_revision == rows.revision()) {
        return table.facts;
    }
    const std::size_t n = rows.size();
    if (table.held.size() != n) {
        table.held.resize(n);
        table.facts.resize(n);
        // Rows may have vanished without any remaining row changing, so the levels have to be
        // gathered again.
        table.stale = true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        Held<Fact>& h = table.held[i];
        const Dict* row = rows[i].dict_ptr();
        if (!row) {
            // Clears the slot once; on later passes the record flag is already false and the table
            // is not marked stale again.
            if (h.fact.record) h = Held<Fact>{}, table.facts[i] = Fact{}, table.stale = true;
            continue;
        }
        // A slot never filled holds a map of its own, never the same as a row.
        if (h.row.same(*row) && h.revision == row->revision()) {
            // An unchanged map settles it for a building. A person is also compared by the
            // revision of the walk, so that finishing a path makes the person ready.
            if constexpr (!std::is_same_v<Fact, PersonFact>) continue;
            if (!h.path || h.path->revision() == h.path_revision) continue;
        }
        ++reads_;
        table.stale = true;
        if (!h.row.same(*row)) h.row = *row;
        h.revision = row->revision();
        if constexpr (std::is_same_v<Fact, PersonFact>) {
            const Value* path = row->find("path");
            if (path && path->is_array()) {
                h.path = path->as_array();
                h.path_revision = h.path->revision();
            } else {
                h.path.reset();
            }
            h.fact = read_person(*row, h.path ? &*h.path : nullptr);
        } else {
            h.fact = read_building(*row);
        }
        table.facts[i] = h.fact;
    }
    if (steady_) {
        if (!table.list || !table.list->same(rows)) table.list = rows;
        table.list_revision = rows.revision();
        table.checked = true;
    }
    return table.facts;
}

BuildingFacts& BuildingFacts::of(const colony_model& m) {
    if (!m.row_facts) m.row_facts = std::make_shared<BuildingFacts>();
    return *m.row_facts;
}

std::span<const BuildingFact> BuildingFacts::buildings(const Array& rows) {
    return refresh(rows, buildings_);
}

std::span<const PersonFact> BuildingFacts::people(const Array& rows) {
    return refresh(rows, people_);
}

const std::array<std::int64_t, BUILDING_KINDS.size()>& BuildingFacts::levels(const Array& rows) {
    refresh(rows, buildings_);
    // The mark is lowered here and nowhere else, so changes noticed by a plain buildings call are
    // still picked up. Maxima start at 0, which hides negative levels.
    if (buildings_.stale) {
        levels_.fill(0);
        for (const BuildingFact& b : buildings_.facts) {
            if (!b.levels() || b.kind_index < 0) continue;
            std::int64_t& best = levels_[static_cast<std::size_t>(b.kind_index)];
            best = std::max(best, b.level);
        }
        buildings_.stale = false;
    }
    return levels_;
}

}  // namespace vortana
