/*
 * Turns the cell a player picks into one landing cell per ship, and later turns each of those
 * cells into a pad id. plan fills c.landing_sites with the nearest free pads or, on open ground,
 * with spaced cells found by a widening search. Before a landing, ensure_plan tests the stored
 * pads again and plans anew when one is gone or taken; pad_for then yields the pad at the site or
 * builds a field pad there. Sites are keyed by ship id written as text. plan stores its sites in
 * one step at the end, so a refusal leaves the old ones.
 */
#include "campaign/landing_ops.hpp"

#include <algorithm>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"

namespace vortana {
namespace {

// Open ground keeps this margin from the map's edge, this distance from buildings and from
// other ships' pads, and the ships of one flight this far apart.
constexpr int EDGE_MARGIN = 2;
constexpr double BUILDING_CLEARANCE = 3.0;
constexpr double PAD_CLEARANCE = 3.0;
constexpr double SITE_SPACING = 4.0;
// The open-ground candidates: square rings of these radii around the chosen cell, on a grid
// of SITE_STEP cells.
constexpr int SITE_RADII[] = {0, 4, 8};
// Radius 0 gives 1 candidate, radius 4 gives offsets -4, 0 and 4 on both axes, so 9, and radius 8
// gives 25. The loops in plan walk the whole square, so a larger radius tries the inner cells
// again.
constexpr int SITE_STEP = 4;
// The chosen cell is the corner with the lowest x and y: a landing at (10, 13) needs (10, 13),
// (11, 13), (10, 14) and (11, 14).
constexpr Cell FOOTPRINT[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

const char* const NO_PAD_NOTE =
    N_("İniş için boş platform gerekiyor. Bir gemiyi kaldırın veya Boş Kalkış İniş Platformu "
       "üretin.");

bool is_pad(const Dict& b) {
    return get_string_view(b, "kind", "") == "launch_pad";
}
bool finished(const Dict& b) {
    return get_float(b, "progress", 0.0) >= 1.0;
}

bool live(const Value& escort) {
    const Dict* e = escort.dict_ptr();
    return e && get_float(*e, "hp", 0.0) > 0.0;
}

Value site_value(Cell cell) {
    return Array{cell.x, cell.y};
}

std::string id_text(std::int64_t id) {
    return std::to_string(id);
}

}  // namespace

// The order matters to plan: the active ship comes first and so gets the first pick of pads or
// cells. An escort whose hp is 0 or missing gets no site.
std::vector<std::int64_t> landing_ops::flight_ships(const campaign& c) {
    std::vector<std::int64_t> ids{c.active_ship_id};
    for (const Value& v : c.convoy_flights) {
        if (live(v)) ids.push_back(get_int(v.as_dict(), "id", -1));
    }
    return ids;
}

std::int64_t landing_ops::fleet_size(const campaign& c) {
    return static_cast<std::int64_t>(flight_ships(c).size());
}

// On false the caller's cell keeps its value; colony_worlds::land relies on this to fall back to
// its default site.
bool landing_ops::site_of(const campaign& c, std::int64_t ship_id, Cell& cell) {
    const Value* site = c.landing_sites.find(Key::runtime(id_text(ship_id)));
    const Array* pair = site ? site->array_ptr() : nullptr;
    if (!pair || pair->size() < 2 || !(*pair)[0].is_number() || !(*pair)[1].is_number())
        return false;
    cell = {round_cell((*pair)[0].as_float(0.0)), round_cell((*pair)[1].as_float(0.0))};
    return true;
}

bool landing_ops::valid(const colony_model& m, Cell cell) {
    const Dict there = m.building_at(cell);
    // This has to come before the clearance test below, which would refuse the pad for being too
    // close to itself.
    if (!there.empty() && is_pad(there) && finished(there) && owned_by_player(there)) return true;
    // The whole footprint must stay inside, so the chosen cell reaches at most MAP_SIZE - 4 on
    // each axis; its neighbour is then at MAP_SIZE - 3, the last index allowed.
    constexpr int HIGH = colony_model::MAP_SIZE - 1 - EDGE_MARGIN;
    for (const Cell d : FOOTPRINT) {
        const Cell at{cell.x + d.x, cell.y + d.y};
        if (at.x < EDGE_MARGIN || at.y < EDGE_MARGIN || at.x > HIGH || at.y > HIGH) return false;
        if (m.terrain(at) != "desert") return false;
        if (m.nav && m.nav->blocked(at)) return false;
    }
    const Vec2 point = to_point(cell);
    return std::none_of(m.buildings.begin(), m.buildings.end(), [&](const Value& v) {
        const Dict* b = v.dict_ptr();
        return b && distance(point_of(*b), point) < BUILDING_CLEARANCE;
    });
}

bool landing_ops::needs_platform(const campaign& c, std::int64_t index) const {
    // A standing bot faction outweighs the player's own centre, and the flight then uses open
    // ground. World -1 asks for pads without a look at its buildings. A centre without an hp field
    // counts as undamaged.
    if (c.bots.faction_stands(index)) return false;
    if (index == -1) return true;
    const WorldRecord* record = c.worlds->find(index);
    if (!record || !record->model) return false;
    return std::any_of(record->model->buildings.begin(), record->model->buildings.end(),
                       [](const Value& v) {
                           const Dict* b = v.dict_ptr();
                           return b && is_center(*b) && owned_by_player(*b) &&
                                  get_float(*b, "hp", colony_model::BUILDING_HP) > 0.0;
                       });
}

bool landing_ops::available(const campaign& c, std::int64_t index, Cell cell) const {
    const WorldRecord* record = c.worlds->find(index);
    if (!record || !record->model) return false;
    const colony_model& m = *record->model;
    if (needs_platform(c, index)) {
        const Dict there = m.building_at(cell);
        return !there.empty() && is_pad(there) &&
               fleet_ops::pad_free(*record, get_int(there, "id", -1));
    }
    if (!valid(m, cell)) return false;
    const Vec2 point = to_point(cell);
    // valid accepts the player's own pad without a look at the ships, so a pad with a ship on it
    // is refused here, as is the ground less than 3 from it. A ship out on a local sortie blocks
    // nothing.
    return std::none_of(record->ships.begin(), record->ships.end(), [&](const Value& v) {
        const Dict* ship = v.dict_ptr();
        if (!ship || get_bool(*ship, "local_sortie", false)) return false;
        const Dict pad = m.get_building(get_int(*ship, "pad_id", -1));
        return !pad.empty() && distance(point_of(pad), point) < PAD_CLEARANCE;
    });
}

std::vector<Dict> landing_ops::free_pads(const campaign& c, std::int64_t index) const {
    std::vector<Dict> pads;
    const WorldRecord* record = c.worlds->find(index);
    if (!record || !record->model) return pads;
    for (const Value& v : record->model->buildings) {
        const Dict* b = v.dict_ptr();
        if (b && is_pad(*b) && fleet_ops::pad_free(*record, get_int(*b, "id", -1)))
            pads.push_back(*b);
    }
    return pads;
}

bool landing_ops::plan(campaign& c, std::int64_t index, Cell cell) {
    // ensure_world comes first because available refuses a world without a record, and the note
    // needs a model to go to.
    colony_model& m = *c.worlds->ensure_world(c, index).model;
    if (!available(c, index, cell)) {
        m.note = tr("İniş için su, maden ve binalardan uzak, boş bir alan seçin.");
        return false;
    }
    const std::vector<std::int64_t> ships = flight_ships(c);
    Dict sites;
    if (needs_platform(c, index)) {
        std::vector<Dict> pads = free_pads(c, index);
        if (pads.size() < ships.size()) {
            m.note = tr(NO_PAD_NOTE);
            return false;
        }
        const Vec2 point = to_point(cell);
        // The active ship, first in the list, takes the nearest pad. Stable sorting keeps pads at
        // equal distance in the model's order, so the same choice gives the same plan.
        std::stable_sort(pads.begin(), pads.end(), [point](const Dict& a, const Dict& b) {
            return distance_squared(point_of(a), point) < distance_squared(point_of(b), point);
        });
        for (std::size_t k = 0; k < ships.size(); ++k)
            sites.insert_or_assign(id_text(ships[k]), site_value(cell_of(pads[k])));
    } else {
        std::vector<Cell> given;
        // Each ship takes the first candidate that fits; earlier ships are not moved to make room.
        // With all ground clear, the first ship gets offset (0, 0), the second (-4, -4) and the
        // third (-4, 0), which is exactly 4 from both and so passes the spacing test.
        for (const std::int64_t id : ships) {
            bool placed = false;
            for (const int r : SITE_RADII) {
                for (int dx = -r; dx <= r && !placed; dx += SITE_STEP) {
                    for (int dy = -r; dy <= r && !placed; dy += SITE_STEP) {
                        const Cell at{cell.x + dx, cell.y + dy};
                        const bool spaced = std::all_of(given.begin(), given.end(), [&](Cell g) {
                            return distance(to_point(g), to_point(at)) >= SITE_SPACING;
                        });
                        if (!spaced || !available(c, index, at)) continue;
                        given.push_back(at);
                        sites.insert_or_assign(id_text(id), site_value(at));
                        placed = true;
                    }
                }
                if (placed) break;
            }
            if (!placed) {
                m.note = tr("Bu iniş alanında bütün filoya yer yok; daha geniş bir alan seçin.");
                return false;
            }
        }
    }
    c.landing_sites = sites;
    return true;
}

bool landing_ops::ensure_plan(campaign& c, std::int64_t index) {
    // On open ground the stored sites are taken as they are, even when there are none; pad_for
    // then answers -1.
    if (!needs_platform(c, index)) return true;
    WorldRecord& record = c.worlds->ensure_world(c, index);
    const colony_model& m = *record.model;
    std::vector<std::int64_t> used;
    bool stands = true;
    for (const std::int64_t id : flight_ships(c)) {
        Cell cell;
        if (!site_of(c, id, cell)) {
            stands = false;
            break;
        }
        const Dict there = m.building_at(cell);
        const std::int64_t pad = get_int(there, "id", -1);
        // The used list catches two ships of this flight whose sites name the same pad.
        if (there.empty() || std::find(used.begin(), used.end(), pad) != used.end() ||
            !is_pad(there) || !fleet_ops::pad_free(record, pad)) {
            stands = false;
            break;
        }
        used.push_back(pad);
    }
    if (stands) return true;
    const std::vector<Dict> pads = free_pads(c, index);
    if (pads.size() < flight_ships(c).size()) {
        record.model->note = tr(NO_PAD_NOTE);
        return false;
    }
    // The whole flight is planned again around the first free pad, so ships whose own pad was
    // still free may move too.
    return plan(c, index, cell_of(pads.front()));
}

std::int64_t landing_ops::pad_for(campaign& c, colony_model& model, std::int64_t ship_id) {
    Cell cell;
    if (!site_of(c, ship_id, cell)) return -1;
    const Dict there = model.building_at(cell);
    if (!there.empty() && is_pad(there)) return get_int(there, "id", -1);
    Dict pad = model.add_building("launch_pad", cell, true, 1);
    pad.set("field_pad", true);
    return get_int(pad, "id", -1);
}

void landing_ops::prepare_enemy_world(campaign& c, std::int64_t) {
    c.bots.ensure(c);
}

}  // namespace vortana
