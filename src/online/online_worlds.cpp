/*
 * Decides what a team gets on a world: a lookup returns its record or an untouched model, and
 * founding turns a visited world into a colony. Both view_model and ensure_world build through
 * make_empty and share the unreached_ cache, so what was looked at before arrival is the same
 * model the record later owns. The live colony supplies the faction and layout seed that a cached
 * model must match.
 */
#include "online/online_worlds.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "campaign/campaign.hpp"
#include "core/translation.hpp"
#include "online/online_landing.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

// A building with no owner entry counts as the player's.
bool own(const Dict& b) {
    return get_string_view(b, "owner", "player") == "player";
}

// The first person of the role who is on foot and alive.
Dict on_foot(const colony_model& m, std::string_view role) {
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (p && get_string_view(*p, "role", "") == role && !get_bool(*p, "aboard", false) &&
            get_float(*p, "hp", 100.0) > 0.0) {
            return *p;
        }
    }
    // An empty Dict means nobody qualified; found_colony tests for exactly that.
    return Dict{};
}

// The first own launch pad wins; without one the search starts at the worker's cell.
Cell search_origin(const colony_model& m, const Dict& worker) {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && get_string_view(*b, "kind", "") == "launch_pad" && own(*b)) return cell_of(*b);
    }
    return round_to_cell(point_of(worker));
}

// Square rings FIRST_SITE_RING to LAST_SITE_RING around the origin, each ring by columns then
// rows: the first explored cell where a launch pad could stand.
bool colony_site(const colony_model& m, Cell origin, Cell& site) {
    for (int r = online_worlds::FIRST_SITE_RING; r <= online_worlds::LAST_SITE_RING; ++r) {
        for (int dx = -r; dx <= r; ++dx) {
            for (int dy = -r; dy <= r; ++dy) {
                // Skips the inside of the square, which smaller rings covered or which lies too
                // close. For r = 3, (-3, 1) passes and (2, 1) does not, so the first cell tried is
                // origin + (-3, -3).
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                const Cell at{origin.x + dx, origin.y + dy};
                if (m.known(at) && m.valid_site("launch_pad", at)) {
                    site = at;
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

online_worlds::online_worlds() {
    landing = std::make_unique<online_landing>();
}

void online_worlds::ensure_home(campaign&) {}

std::shared_ptr<colony_model> online_worlds::make_empty(const campaign& c,
                                                         std::int64_t index) const {
    const colony_model& live = *c.colony_model_ptr;
    auto m = std::make_shared<colony_model>(live.clock());
    m->faction_id = live.faction_id;
    const std::int64_t layout = live.layout_seed;
    // A layout seed of 0 is replaced only in the world's own seed: index 2 then gives 81021 + 3 *
    // 7919 = 104778, while setup still receives 0 as the layout.
    m->setup(world_seed(layout != 0 ? layout : DEFAULT_SEED, index), layout);
    // Clearing has to follow setup, so that nothing setup put in these lists stays on the world.
    m->buildings.clear();
    m->people.clear();
    m->training.clear();
    m->world_index = static_cast<int>(index);
    m->online_authority = true;
    m->suppress_replies = true;
    m->rebuild_lakes();
    m->rebuild_paths();
    std::fill(m->explored.begin(), m->explored.end(), std::uint8_t{0});
    std::fill(m->visible.begin(), m->visible.end(), std::uint8_t{0});
    return m;
}

// A record that has no model yet also falls through to the cache. The reference doesn't keep the
// model alive: a later call after a faction or layout change replaces the cached one.
const colony_model& online_worlds::view_model(const campaign& c, std::int64_t index) const {
    if (const WorldRecord* record = find(index); record && record->model) return *record->model;
    std::shared_ptr<colony_model>& kept = unreached_[index];
    const colony_model& live = *c.colony_model_ptr;
    if (!kept || kept->faction_id != live.faction_id || kept->layout_seed != live.layout_seed)
        kept = make_empty(c, index);
    return *kept;
}

// The cached model is adopted only if it still fits the live faction and layout. Its cache entry
// is erased either way, so a world with a new record doesn't linger in unreached_.
WorldRecord& online_worlds::ensure_world(campaign& c, std::int64_t index) {
    if (WorldRecord* found = find(index)) return *found;
    WorldRecord record;
    const auto kept = unreached_.find(index);
    const colony_model& live = *c.colony_model_ptr;
    if (kept != unreached_.end() && kept->second && kept->second->faction_id == live.faction_id &&
        kept->second->layout_seed == live.layout_seed) {
        record.model = kept->second;
    } else {
        record.model = make_empty(c, index);
    }
    if (kept != unreached_.end()) unreached_.erase(kept);
    record.stock = make_stock(0.0);
    return records.emplace(index, std::move(record)).first->second;
}

bool online_worlds::found_colony(campaign& c) {
    colony_model& m = c.colony();
    if (m.max_level("habitat") > 0) return false;
    const Dict worker = on_foot(m, "worker");
    if (worker.empty()) {
        m.note = tr("Koloni kurmak için yüzeyde bir işçi gerekiyor.");
        return false;
    }
    if (on_foot(m, "elite").empty()) {
        m.note = tr("Yeni Koloni Merkezi için bu gezegene en az 1 Elit İnsan getirmelisiniz.");
        return false;
    }
    Cell site{-1, -1};
    if (!colony_site(m, search_origin(m, worker), site)) {
        m.note = tr("Koloni merkezi için yakında boş zemin bulunamadı.");
        return false;
    }
    // Payment is the last check that can refuse, so a missing worker, elite or site costs nothing.
    if (!c.pay(colony_model::build_cost("habitat"))) {
        m.note = tr("Koloni Merkezi için 25 demir, 55 taş, 8 su ve 8 oksijen gerekiyor.");
        return false;
    }
    const Dict center = m.add_building("habitat", site, false);
    m.assign(get_int(worker, "id", -1), get_int(center, "id", -1));
    if (WorldRecord* record = find(current)) record->colonized = true;
    c.save_progress();
    return true;
}

}  // namespace vortana
