// Research of the five technologies at staffed technology centres.
#include <algorithm>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/translation.hpp"
#include "simulation/resource_costs.hpp"

namespace vortana {
namespace {

// A record without "hp" counts as undamaged, but one without "progress" counts as unfinished.
// Staffing is left to fit_center, so an idle centre still passes here.
bool own_finished_living_center(const Dict& b) {
    return get_string_view(b, "kind", "") == "tech_center" && !has(b, "net_key") &&
           owned_by_player(b) && get_float(b, "hp", colony_model::BUILDING_HP) > 0.0 &&
           get_float(b, "progress", 0.0) >= 1.0;
}

// A task that names no planet belongs to the world in view, so its answer changes with the view
// until bind_research_centers writes a planet into it.
std::int64_t task_planet(const Dict& task, std::int64_t in_view) {
    return get_int(task, "planet", in_view);
}

}  // namespace

bool campaign::is_tech(std::string_view key) {
    return std::find(TECH.begin(), TECH.end(), key) != TECH.end();
}

// The price rises with the level reached so far, not with the level being bought. At level 2 it is
// 35 + 50 = 85 iron and 4 + 6 = 10 uranium, while water and oxygen stay at 5.
Dict campaign::cost(std::string_view key) const {
    const auto level = static_cast<double>(field(key).value_or(0.0));
    return Dict{{"iron", 35.0 + 25.0 * level},
                {"uranium", 4.0 + 3.0 * level},
                {"water", 5.0},
                {"oxygen", 5.0}};
}

// The centre must match the technology's present level: going from 3 to 4 needs a level 3 centre.
// Levels 0 and 1 both need a level 1 centre, the reactor starts at 2, and teleportation has a
// fixed bar of 7.
std::int64_t campaign::research_required_level(std::string_view key) const {
    const auto level = static_cast<std::int64_t>(field(key).value_or(0.0));
    if (key == "teleportation") return 7;
    if (key == "reactor") return std::max<std::int64_t>(2, level);
    return std::max<std::int64_t>(1, level);
}

// A fit centre: an own, finished, living technology centre of at least the level, with as many
// people at work as its level.
static bool fit_center(const colony_model& m, const Dict& b, std::int64_t needed) {
    // The staff is measured against the centre's own level, not against `needed`: a level 3 centre
    // with two at work is unfit even for a task that needs level 1.
    return own_finished_living_center(b) && get_int(b, "level", 1) >= needed &&
           m.staff(b, true) >= get_int(b, "level", 1);
}

namespace {

// The task running at that centre of that world in `queue`, or an empty map.
Dict task_at(const Array& queue, std::int64_t in_view, std::int64_t planet,
             std::int64_t center_id) {
    for (const Value& v : queue) {
        const Dict* t = v.dict_ptr();
        if (t && task_planet(*t, in_view) == planet && get_int(*t, "center", -1) == center_id)
            return *t;
    }
    return Dict{};
}

}  // namespace

Dict campaign::research_at(std::int64_t planet, std::int64_t center_id) const {
    return task_at(research_queue, worlds->current, planet, center_id);
}

std::int64_t campaign::choose_research_center(std::string_view key) const {
    return choose_research_center(key, research_queue);
}

// Looks only at the colony in view and takes the first fit, idle centre in building order, or -1
// when there is none. The queue is a parameter so that upgrade_reason can ask about its bound copy
// instead of the live tasks.
std::int64_t campaign::choose_research_center(std::string_view key, const Array& queue) const {
    const std::int64_t needed = research_required_level(key);
    const colony_model& m = *colony_model_ptr;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !fit_center(m, *b, needed)) continue;
        const std::int64_t id = get_int(*b, "id", -1);
        if (task_at(queue, worlds->current, worlds->current, id).empty()) return id;
    }
    return -1;
}

void campaign::bind_research_centers() {
    bind_research_centers(research_queue);
}

// Tasks are shared handles, so the changes land in the queue passed in, although the method is
// const. A task whose world has no model is left as it is.
void campaign::bind_research_centers(Array& queue) const {
    for (const Value& v : queue) {
        if (!v.is_dict()) continue;
        Dict task = v.as_dict();
        const std::int64_t planet = task_planet(task, worlds->current);
        const WorldRecord* record = worlds->find(planet);
        if (!record || !record->model) continue;
        const colony_model& m = *record->model;
        // A task whose centre was destroyed or captured moves on to another own centre of its
        // world instead of being locked for the rest of the game.
        const std::int64_t bound = get_int(task, "center", -1);
        if (bound >= 0) {
            const Dict center = m.get_building(bound);
            // Staffing, level and hit points are not tested here. A task whose centre lacks people
            // keeps its place and waits in research_can_continue rather than hopping to another
            // centre.
            if (!center.empty() && get_string_view(center, "kind", "") == "tech_center" &&
                owned_by_player(center)) {
                continue;
            }
            // If no free centre turns up below, the task stays at -1: it is paused with its
            // remaining time intact, and the next binding tries again.
            task.set("center", -1);
        }
        const std::int64_t needed = research_required_level(get_string_view(task, "key", ""));
        // Fit centres go first so that the task can run at once; the others are a fallback where
        // it waits for staff or level. With centre 4 understaffed and 7 and 9 fit, the order tried
        // is 7, 9, 4.
        std::vector<Dict> ready, others;
        for (const Value& bv : m.buildings) {
            const Dict* b = bv.dict_ptr();
            if (!b || !own_finished_living_center(*b)) continue;
            (fit_center(m, *b, needed) ? ready : others).push_back(*b);
        }
        const auto by_id = [](const Dict& a, const Dict& b) {
            return get_int(a, "id", 0) < get_int(b, "id", 0);
        };
        // Sorting by id makes the choice independent of the order of the building list.
        std::stable_sort(ready.begin(), ready.end(), by_id);
        std::stable_sort(others.begin(), others.end(), by_id);
        ready.insert(ready.end(), others.begin(), others.end());
        for (const Dict& b : ready) {
            const std::int64_t id = get_int(b, "id", -1);
            // One task per centre. Tasks bound earlier in this loop already show their centre in
            // `queue`, so two homeless tasks cannot take the same one.
            if (!task_at(queue, worlds->current, planet, id).empty()) continue;
            task.set("center", id);
            // Pins the task to this world; without it task_planet would follow whichever world is
            // in view.
            task.set("planet", planet);
            break;
        }
    }
}

// The whole queue is bound first, and `task` must be an entry of research_queue: only then does a
// centre assigned by that call show up in the reads below.
bool campaign::research_can_continue(const Dict& task) {
    bind_research_centers();
    const WorldRecord* record = worlds->find(task_planet(task, worlds->current));
    if (!record || !record->model) return false;
    const std::int64_t center = get_int(task, "center", -1);
    if (center < 0) return false;
    const Dict b = record->model->get_building(center);
    return !b.empty() &&
           fit_center(*record->model, b, research_required_level(get_string_view(task, "key", "")));
}

std::string campaign::research_staff_reason(std::int64_t needed) const {
    const colony_model& m = *colony_model_ptr;
    const Dict* best = nullptr;
    std::int64_t best_missing = 0;
    // Filled completely before `best` points into it; adding a centre later could move the
    // elements and leave the pointer dangling.
    std::vector<Dict> centers;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && own_finished_living_center(*b) && get_int(*b, "level", 1) >= needed)
            centers.push_back(*b);
    }
    if (centers.empty()) return trf("Bu kolonide Teknoloji Merkezi seviye %d gerekiyor.", needed);
    for (const Dict& b : centers) {
        // The centre closest to full staff is the one reported, the first on a tie. Level 3 with
        // one at work misses 2 and level 2 with one misses 1, so the level 2 centre is named.
        const std::int64_t missing = get_int(b, "level", 1) - m.staff(b, true);
        if (!best || missing < best_missing) {
            best = &b;
            best_missing = missing;
        }
    }
    const std::int64_t level = get_int(*best, "level", 1);
    const std::int64_t staff = m.staff(*best, true);
    return trf(
        "Teknoloji Merkezi seviye %d: %d/%d Elit İnsan çalışıyor. %d Elit İnsan daha "
        "görevlendirin; eksik elit "
        "insanları tamamlayınız.",
        level, staff, level, std::max<std::int64_t>(0, level - staff));
}

// An empty string means the research may start. The first obstacle found is the one reported, so
// the order of the checks decides what the player reads. A negative center_id leaves the choice of
// centre open.
std::string campaign::upgrade_reason(std::string_view key, std::int64_t center_id) const {
    if (!is_tech(key)) return tr("Geçersiz teknoloji.");
    // A query binds nothing: the tasks are bound on a copy, as the next command will bind
    // them, and the levels are read as sync_levels would set them.
    Array queue = research_queue.duplicate_deep();
    bind_research_centers(queue);
    const colony_model& m = *colony_model_ptr;
    // The planet is not compared: a task on any world blocks the same technology, because its
    // level belongs to the whole campaign.
    for (const Value& v : queue) {
        const Dict* t = v.dict_ptr();
        if (t && get_string_view(*t, "key", "") == key) {
            return trf("Başlatılmış %s geliştirmesinin tamamlanmasını bekleyin.", tech_name(key));
        }
    }
    const std::int64_t center_level = m.max_level("tech_center");
    const std::int64_t needed = research_required_level(key);
    if (key == "teleportation" && teleportation > 0) return tr("Işınlanma zaten geliştirildi.");
    if (center_level < needed) {
        return trf("Bu araştırma için Teknoloji Merkezi seviye %d gerekiyor. Mevcut seviye: %d.",
                   needed, center_level);
    }
    if (center_id >= 0) {
        const Dict b = m.get_building(center_id);
        if (b.empty() || !own_finished_living_center(b) || get_int(b, "level", 1) < needed) {
            return trf("Bu kolonide Teknoloji Merkezi seviye %d gerekiyor.", needed);
        }
        const Dict running = task_at(queue, worlds->current, worlds->current, center_id);
        if (!running.empty()) {
            return trf(
                "Bu Teknoloji Merkezinde %s araştırması sürüyor. Farklı bir Teknoloji Merkezi "
                "seçin.",
                tech_name(get_string_view(running, "key", "")));
        }
        // Checked for the chosen centre itself, since research_staff_reason further down might
        // name a different one.
        const std::int64_t level = get_int(b, "level", 1);
        const std::int64_t staff = m.staff(b, true);
        if (staff < level) {
            return trf(
                "Teknoloji Merkezi seviye %d: %d/%d Elit İnsan çalışıyor. %d Elit İnsan daha "
                "görevlendirin; "
                "eksik elit insanları tamamlayınız.",
                level, staff, level, level - staff);
        }
    }
    bool staffed = false;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        staffed = staffed || (b && fit_center(m, *b, needed));
    }
    if (!staffed) return research_staff_reason(needed);
    // Fit centres exist at this point, so a failed choice means that all of them are busy.
    if (center_id < 0 && choose_research_center(key, queue) < 0) {
        return tr("Bu kolonide araştırma için boş bir Teknoloji Merkezi gerekiyor.");
    }
    return resource_costs::missing(*this, cost(key));
}

bool campaign::upgrade(std::string_view key, std::int64_t center_id) {
    // The command binds the tasks and levels its reason reads.
    bind_research_centers();
    sync_levels();
    const std::string reason = upgrade_reason(key, center_id);
    if (!reason.empty()) {
        colony().note = reason;
        return false;
    }
    std::int64_t center = center_id;
    // The live queue was bound above, so this sees the same free centres as the check in
    // upgrade_reason.
    if (center < 0) center = choose_research_center(key);
    if (center < 0) {
        colony().note = tr("Bu kolonide araştırma için boş bir Teknoloji Merkezi gerekiyor.");
        return false;
    }
    const Dict price = cost(key);
    cost_preview() = price.duplicate();
    // Payment is the last step that can refuse, so no unpaid task enters the queue.
    if (!pay(price)) return false;
    // 90 for a technology at level 0, 180 at level 3.
    const double duration = 90.0 + 30.0 * field(key).value_or(0.0);
    research_queue.push_back(Dict{{"key", key},
                                  {"remaining", duration},
                                  {"duration", duration},
                                  {"planet", worlds->current},
                                  {"center", center}});
    save_progress();
    return true;
}

// Walks a shallow duplicate because finished tasks are erased from the live queue on the way. The
// entries are still the shared task records, so the new remaining time reaches the live queue.
void campaign::research_step(double dt) {
    for (const Value& v : research_queue.duplicate()) {
        if (!v.is_dict()) continue;
        Dict task = v.as_dict();
        // A task without a fit centre is skipped before any time is taken off, so it pauses and
        // loses no progress.
        if (!research_can_continue(task)) continue;
        const double remaining = get_float(task, "remaining", 0.0) - dt;
        task.set("remaining", remaining);
        if (remaining > 0.0) continue;
        const std::string key = get_string(task, "key", "");
        // The level is read at completion, not stored when the task starts.
        const std::int64_t level = static_cast<std::int64_t>(field(key).value_or(0.0)) + 1;
        set_field(key, static_cast<double>(level));
        std::erase_if(research_queue.items(), [&](const Value& row) {
            const Dict* d = row.dict_ptr();
            return d && d->same(task);
        });
        colony().note = trf("Araştırma tamamlandı: %s seviye %d", tech_name(key), level);
    }
}

}  // namespace vortana
