/*
 * Keeps a faction's own model and its copies in the planet's world in step. mirror() writes
 * buildings, people on the ground and landed ships into the world as rows that carry the planet
 * index in "bot_faction" and the source's id in "bot_source" or "bot_ship". consume_damage()
 * follows those ids back and takes over hit points, losses and the places troops have reached. The
 * "mirrored" flag on a person or ship records that a copy was made, which lets a missing copy be
 * read as a loss. Damage must be read back before the next mirror(), which overwrites the copies'
 * hit points.
 */
#include "campaign/bot_mirror.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "campaign/faction_colony.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/world_record.hpp"

namespace vortana {
namespace {

// A row without the tag, or with one that is not a number, belongs to no faction, even when the
// index asked for is -1.
bool is_mirror(const Dict& record, std::int64_t index) {
    const Value* faction = record.find("bot_faction");
    return faction && faction->is_number() && faction->as_int(-1) == index;
}

// Rows by id in one sorted vector: a hash map would allocate a node per row, and the mirror
// builds six of these every step.
class RowsById {
  public:
    void reserve(std::size_t n) { rows_.reserve(n); }
    // Adding only marks the rows as unsorted; the next find() sorts once for the whole batch.
    void emplace(std::int64_t id, const Dict& row) {
        rows_.emplace_back(id, row);
        sorted_ = false;
    }
    // The first row added under the id, or null; valid until the next emplace.
    const Dict* find(std::int64_t id) const {
        if (!sorted_) {
            // The stable sort keeps rows of equal id in the order they were added, and lower_bound
            // stops at the first of them: ids 7, 3, 7 become 3, 7, 7, and find(7) gives the 7 that
            // was added first.
            std::stable_sort(rows_.begin(), rows_.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            sorted_ = true;
        }
        const auto it =
            std::lower_bound(rows_.begin(), rows_.end(), id,
                             [](const auto& row, std::int64_t key) { return row.first < key; });
        return it != rows_.end() && it->first == id ? &it->second : nullptr;
    }
    bool contains(std::int64_t id) const { return find(id) != nullptr; }

  private:
    // Mutable because find() is const yet sorts on demand.
    mutable std::vector<std::pair<std::int64_t, Dict>> rows_;
    mutable bool sorted_ = true;
};

// The mirrors of one faction in a world, by the id of their source.
RowsById mirrors_by_source(const Array& rows, std::int64_t index, Key source) {
    RowsById out;
    out.reserve(rows.size());
    for (const Value& v : rows) {
        const Dict* r = v.dict_ptr();
        if (!r || !is_mirror(*r, index)) continue;
        const Value* id = r->find(source);
        // A copy without a numeric source id cannot be traced back and is left out.
        if (id && id->is_number()) out.emplace(id->as_int(-1), *r);
    }
    return out;
}

}  // namespace

bool bot_mirror::is_mirror(const Dict& record, std::int64_t index) {
    return vortana::is_mirror(record, index);
}

void bot_mirror::consume_damage(faction_colony& bot, const colony_model& world) {
    const std::int64_t index = bot.origin;
    colony_model& m = *bot.model;

    const auto building_mirrors = mirrors_by_source(world.buildings, index, "bot_source");
    for (Value& v : m.buildings) {
        Dict* b = v.dict_ptr();
        if (!b) continue;
        const Dict* copy = building_mirrors.find(get_int(*b, "id", -1));
        if (!copy) continue;
        const double own = get_float(*b, "hp", colony_model::BUILDING_HP);
        // The lower value wins, so a copy can pass on damage but never heal: own 80 and copy 55
        // give 55, own 80 and copy 100 stay at 80.
        b->set("hp", std::min(own, get_float(*copy, "hp", colony_model::BUILDING_HP)));
    }

    const auto units = mirrors_by_source(world.attackers, index, "bot_source");
    std::unordered_set<std::int64_t> lost;
    for (Value& v : m.people) {
        Dict* p = v.dict_ptr();
        // People aboard have no copy on the ground, and those not yet mirrored never had one; for
        // both a missing copy says nothing.
        if (!p || get_bool(*p, "aboard", false) || !get_bool(*p, "mirrored", false)) continue;
        const std::int64_t id = get_int(*p, "id", -1);
        const Dict* found = units.find(id);
        // Written as "not above zero" so that a NaN counts as dead too; a copy without hit points
        // reads as 0 and is lost as well.
        if (!found || !(get_float(*found, "hp", 0.0) > 0.0)) {
            lost.insert(id);
            continue;
        }
        const Dict& unit = *found;
        p->set("hp", std::min(get_float(*p, "hp", 100.0), get_float(unit, "hp", 0.0)));
        // Troops take their place from the world. Other people keep the position of the faction's
        // model, and mirror() moves their copies after them.
        if (is_troop(*p)) {
            p->set("x", get_float(unit, "x", get_float(*p, "x", 0.0)));
            p->set("y", get_float(unit, "y", get_float(*p, "y", 0.0)));
            if (const Value* walk = unit.find("walk")) p->set("walk", *walk);
        }
    }

    const auto aircraft = mirrors_by_source(world.defense.transports, index, "bot_ship");
    std::unordered_set<std::int64_t> sunk;
    for (Value& v : bot.ships) {
        Dict* s = v.dict_ptr();
        if (!s || get_bool(*s, "orbiting", false)) continue;
        const Dict* craft = aircraft.find(get_int(*s, "id", -1));
        double hp = get_float(*s, "hp", 0.0);
        if (craft) hp = std::min(hp, get_float(*craft, "hp", 0.0));
        s->set("hp", hp);
        // A ship without a copy is lost only if it was mirrored before; a new one waits for its
        // first mirror() unless its own hit points are gone.
        if (hp <= 0.0 || (get_bool(*s, "mirrored", false) && !craft)) {
            sunk.insert(get_int(*s, "id", -1));
            // A sunk ship takes its pilot and the passengers still aboard with it, unlike one that
            // merely lost its pad, whose passengers get out.
            lost.insert(get_int(*s, "pilot", -1));
            for (const Value& passenger : get_array(*s, "passengers")) {
                const Dict person = m.get_person(passenger.as_int(-1));
                if (get_bool(person, "aboard", false)) lost.insert(passenger.as_int(-1));
            }
        }
    }
    // Ships and people are removed only after the loops, so no list shrinks while it is walked and
    // passengers can still be looked up.
    if (!sunk.empty()) {
        std::erase_if(bot.ships.items(), [&](const Value& v) {
            const Dict* s = v.dict_ptr();
            return s && sunk.contains(get_int(*s, "id", -1));
        });
    }
    if (!lost.empty()) {
        std::erase_if(m.people.items(), [&](const Value& v) {
            const Dict* p = v.dict_ptr();
            return p && lost.contains(get_int(*p, "id", -1));
        });
    }
}

// Works in three passes: index the faction's own rows, drop copies whose source has gone, then
// make or update a copy for each remaining source. Only rows tagged with this faction's index are
// removed, so the player's rows and other factions' copies stay.
void bot_mirror::mirror(faction_colony& bot, WorldRecord& record) {
    colony_model& world = *record.model;
    colony_model& m = *bot.model;
    const std::int64_t index = bot.origin;

    RowsById sources;
    sources.reserve(m.buildings.size());
    for (const Value& v : m.buildings) {
        if (const Dict* b = v.dict_ptr()) sources.emplace(get_int(*b, "id", -1), *b);
    }
    // `surface` holds those on the ground, who get a unit each; `people` holds everyone, so that
    // ships can find their crew.
    RowsById surface;
    RowsById people;
    surface.reserve(m.people.size());
    people.reserve(m.people.size());
    for (Value& v : m.people) {
        Dict* p = v.dict_ptr();
        if (!p) continue;
        people.emplace(get_int(*p, "id", -1), *p);
        if (!get_bool(*p, "aboard", false)) {
            surface.emplace(get_int(*p, "id", -1), *p);
        } else if (p->has("mirrored")) {
            // Its copy goes below; back on the ground it must count as never shown, or the
            // read-back would take the missing copy for a death.
            p->erase("mirrored");
        }
    }
    std::unordered_set<std::int64_t> parked;
    for (const Value& v : bot.ships) {
        const Dict* s = v.dict_ptr();
        if (s && !get_bool(*s, "orbiting", false)) parked.insert(get_int(*s, "id", -1));
    }

    bool rebuilt = false;
    const std::size_t buildings_before = world.buildings.size();
    // Paths need rebuilding only if a building comes or goes, so the size before and after tells
    // whether this pass removed one.
    std::erase_if(world.buildings.items(), [&](const Value& v) {
        const Dict* b = v.dict_ptr();
        return b && is_mirror(*b, index) && !sources.contains(get_int(*b, "bot_source", -1));
    });
    rebuilt = world.buildings.size() != buildings_before;
    // Someone who has boarded is no longer in `surface`, so their unit leaves the ground here
    // although the person lives on.
    std::erase_if(world.attackers.items(), [&](const Value& v) {
        const Dict* a = v.dict_ptr();
        return a && is_mirror(*a, index) && !surface.contains(get_int(*a, "bot_source", -1));
    });
    // A ship that left the faction takes its parked copy with it.
    std::erase_if(world.defense.transports.items(), [&](const Value& v) {
        // Copies in any other phase are left alone, even if their ship is not among the landed
        // ones.
        const Dict* t = v.dict_ptr();
        return t && is_mirror(*t, index) && get_string_view(*t, "phase", "") == "parked" &&
               !parked.contains(get_int(*t, "bot_ship", -1));
    });

    // Indexed after the removals, so that only copies still in the world are found.
    auto building_mirrors = mirrors_by_source(world.buildings, index, "bot_source");
    for (const Value& v : m.buildings) {
        const Dict* source = v.dict_ptr();
        if (!source) continue;
        const std::int64_t id = get_int(*source, "id", -1);
        Dict copy;
        if (const Dict* found = building_mirrors.find(id)) {
            copy = *found;
        } else {
            copy = source->duplicate_deep();
            // The copy needs an id from the world's own counter, as the model numbers its
            // buildings separately and the two could clash.
            copy.set("id", world.next_id++);
            // The row enters the list before its keys are written; the writes below rely on `copy`
            // and the stored row being the same record.
            world.buildings.push_back(copy);
            rebuilt = true;
        }
        // The loop below also copies the source's "id", so the copy's own is saved and put back:
        // with source 4 and copy 310, "id" ends as 310 and 4 lives on in "bot_source".
        const Value own_id = copy.get("id");
        // Most keys are as they were at the last mirror; only changed ones are written.
        for (const auto& [key, value] : *source) {
            const Value* now = copy.find(Key::runtime(key));
            if (!now || !(*now == value)) copy.insert_or_assign(key, value.duplicate_deep());
        }
        copy.set("id", own_id);
        // Set after the loop, because the source may carry owner keys of its own that would
        // otherwise replace these.
        copy.set("owner", "enemy");
        copy.set("owner_id", bot.faction_id);
        copy.set("bot_faction", index);
        copy.set("bot_source", id);
    }

    auto units = mirrors_by_source(world.attackers, index, "bot_source");
    for (Value& v : m.people) {
        Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false)) continue;
        const std::int64_t id = get_int(*p, "id", -1);
        Dict unit;
        // A new unit has none of the fixed fields yet, so `made` forces them to be written
        // whatever the comparisons say.
        bool made = false;
        if (const Dict* found = units.find(id)) {
            unit = *found;
        } else {
            unit.set("uid", world.next_id++);
            world.attackers.push_back(unit);
            made = true;
        }
        const std::string_view role = get_string_view(*p, "role", "");
        const std::string_view job = get_string_view(*p, "job", "");
        // What only a new role or a moved centre changes is set only then: a step updates
        // 150 units in place.
        if (made || get_string_view(unit, "role", "") != role ||
            get_int(unit, "home_x", -1) != bot.center.x ||
            get_int(unit, "home_y", -1) != bot.center.y ||
            get_int(unit, "owner_id", -1) != bot.faction_id) {
            // Troops become armed guards and everyone else an unarmed civilian.
            const bool armed = is_troop(*p);
            unit.set("bot_faction", index);
            unit.set("bot_source", id);
            unit.set("owner_id", bot.faction_id);
            unit.set("role", role);
            unit.set("kind", "colonial");
            unit.set("origin", index);
            unit.set("weapon", armed ? "laser" : "none");
            unit.set("civilian", !armed);
            unit.set("bot_guard", armed);
            unit.set("home_x", bot.center.x);
            unit.set("home_y", bot.center.y);
        }
        // For troops this is the place consume_damage() took from the world, plus what the model
        // has changed since; without that read-back they would jump back.
        unit.set("x", get_float(*p, "x", 0.0));
        unit.set("y", get_float(*p, "y", 0.0));
        unit.set("hp", get_float(*p, "hp", 100.0));
        unit.set("max_hp", get_float(*p, "max_hp", 100.0));
        unit.set("walk", get_float(*p, "walk", 0.0));
        unit.set("working", job == "work" || job == "build");
        unit.set("face", p->get("face"));
        unit.set("moving", !get_array(*p, "path").empty());
        // From now on a missing unit means that this person has died.
        p->set("mirrored", true);
    }

    auto aircraft = mirrors_by_source(world.defense.transports, index, "bot_ship");
    const std::int64_t level = m.local_level("tech_center");
    for (Value& v : bot.ships) {
        Dict* s = v.dict_ptr();
        if (!s || get_bool(*s, "orbiting", false)) continue;
        const std::int64_t id = get_int(*s, "id", -1);
        Dict craft;
        if (const Dict* found = aircraft.find(id)) {
            craft = *found;
        } else {
            craft.set("uid", world.next_id++);
            world.defense.transports.push_back(craft);
        }
        s->set("mirrored", true);
        const Dict pad = m.get_building(get_int(*s, "pad_id", -1));
        Array crew;
        // The pilot goes first, then the passengers. An id of -1 or of someone no longer aboard
        // adds nobody to the crew.
        std::vector<std::int64_t> aboard{get_int(*s, "pilot", -1)};
        for (const Value& passenger : get_array(*s, "passengers"))
            aboard.push_back(passenger.as_int(-1));
        for (std::int64_t person : aboard) {
            const Dict* member = people.find(person);
            // Deep copies, so the crew in the world is a snapshot that later changes to the
            // faction's people do not touch.
            if (member && get_bool(*member, "aboard", false))
                crew.push_back(member->duplicate_deep());
        }
        craft.set("bot_faction", index);
        craft.set("bot_ship", id);
        craft.set("origin", index);
        craft.set("owner_id", bot.faction_id);
        craft.set("type", get_string(*s, "type", "cargo"));
        // A landed ship's copy is set back on the ground at each mirror, whatever phase or height
        // it had.
        craft.set("phase", "parked");
        // If the pad is missing, the copy stands at the faction's centre.
        craft.set("x", get_float(pad, "x", bot.center.x));
        craft.set("y", get_float(pad, "y", bot.center.y));
        craft.set("lift", 0.0);
        craft.set("height_m", 0.0);
        craft.set("elapsed", 0.0);
        craft.set("hp", get_float(*s, "hp", 0.0));
        craft.set("max_hp", get_float(*s, "max_hp", get_float(*s, "hp", 0.0)));
        craft.set("hold", get_dict(*s, "hold").duplicate_deep());
        craft.set("crew", crew);
        craft.set("level", level);
    }

    // The world's grids come first, as the faction's model walks on them and its routes must be
    // found on the new ones.
    if (rebuilt) {
        world.rebuild_lakes();
        world.rebuild_paths();
        m.refresh_routes();
    }
}

// Takes one ship's copy out of the world at once, in whatever phase, together with any ground
// units of its crew. The crew rows must hold the ids of the faction's model, since these are
// matched against "bot_source"; an empty crew removes the ship's copy alone.
void bot_mirror::remove_ship_mirrors(colony_model& world, std::int64_t index, std::int64_t ship_id,
                                     const Array& crew) {
    std::unordered_set<std::int64_t> people;
    for (const Value& v : crew) {
        if (const Dict* p = v.dict_ptr()) people.insert(get_int(*p, "id", -1));
    }
    std::erase_if(world.attackers.items(), [&](const Value& v) {
        const Dict* a = v.dict_ptr();
        return a && is_mirror(*a, index) && people.contains(get_int(*a, "bot_source", -1));
    });
    std::erase_if(world.defense.transports.items(), [&](const Value& v) {
        const Dict* t = v.dict_ptr();
        return t && is_mirror(*t, index) && get_int(*t, "bot_ship", -1) == ship_id;
    });
}

}  // namespace vortana
