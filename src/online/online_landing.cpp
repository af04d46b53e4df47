/*
 * Answers whether a ship may land on a cell of a planet and stores the site once it is approved.
 * plan asks available first, and available asks needs_platform only for cells without a launch
 * pad. The two questions leave the campaign unchanged, while plan writes either a refusal note or
 * the new site.
 */
#include "online/online_landing.hpp"

#include <algorithm>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"
#include "online/online_worlds.hpp"

namespace vortana {
namespace {

// Queries read an unreached world as the pristine world it would get, so asking about it
// never adds a record to the campaign.
const colony_model& model_of(const campaign& c, std::int64_t index) {
    if (const auto* worlds = dynamic_cast<const online_worlds*>(c.worlds.get()))
        return worlds->view_model(c, index);
    return *c.colony_model_ptr;
}

}  // namespace

bool online_landing::needs_platform(const campaign& c, std::int64_t index) const {
    const WorldRecord* record = c.worlds->find(index);
    if (!record || !record->model) return false;
    const Array& buildings = record->model->buildings;
    return std::any_of(buildings.begin(), buildings.end(), [](const Value& v) {
        const Dict* b = v.dict_ptr();
        // A building without an hp entry counts as undamaged, so a missing value still makes the
        // team need a pad.
        return b && is_center(*b) && owned_by_player(*b) && get_float(*b, "hp", colony_model::BUILDING_HP) > 0.0;
    });
}

bool online_landing::available(const campaign& c, std::int64_t index, Cell cell) const {
    const WorldRecord* record = c.worlds->find(index);
    const colony_model& m = record && record->model ? *record->model : model_of(c, index);
    const Dict there = m.building_at(cell);
    if (!there.empty() && get_string_view(there, "kind", "") == "launch_pad") {
        // pad_free judges a pad through the planet's record, so a planet without one is refused
        // here before the record is dereferenced.
        if (get_bool(there, "landing_reserved", false) || !record) return false;
        return fleet_ops::pad_free(*record, get_int(there, "id", -1));
    }
    if (needs_platform(c, index)) return false;
    return valid(m, cell);
}

bool online_landing::plan(campaign& c, std::int64_t index, Cell cell) {
    if (!available(c, index, cell)) {
        // ensure_world may add the planet here, because the refusal note needs a model to hold it.
        c.worlds->ensure_world(c, index).model->note =
            tr("Platform dolu, hasarlı, tamamlanmamış veya başka bir inişe ayrılmış.");
        return false;
    }
    c.landing_sites = Dict{};
    c.landing_sites.insert_or_assign(std::to_string(c.active_ship_id),
                                     Array{std::int64_t{cell.x}, std::int64_t{cell.y}});
    return true;
}

}  // namespace vortana
