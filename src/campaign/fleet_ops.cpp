// Ships and launch pads: the canonical ship record, pad search and availability, ship builds
// and their step, and the lookups on the world in view.
#include "campaign/fleet_ops.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/translation.hpp"
#include "simulation/resource_costs.hpp"
#include "simulation/row_marks.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// Build time is divided by this: a warship on an existing pad takes 35 / 1.1, about 31.8 seconds.
constexpr double WARSHIP_PAD_BONUS = 1.1;
// Rings of the pad site search, around (15, 13) of a home at (8, 8).
constexpr int SITE_MIN = 5, SITE_MAX = 34, SITE_X = 15, SITE_Y = 13, SITE_RINGS = 21;
constexpr double AIRCRAFT_CLEARANCE = 1.5;

// One row per thing that can be ordered. KINDS fills the fields by position, so reordering them
// here would silently mix up prices, technology levels and times.
struct BuildKind {
    std::string_view kind;
    std::int64_t iron, stone, uranium;
    std::int64_t technology;
    double seconds;
};

constexpr BuildKind KINDS[] = {
    {"platform", 40, 20, 0, 0, 25.0},
    {"scout", 60, 20, 0, 0, 35.0},
    {"cargo", 100, 40, 10, 1, 45.0},
    {"warship", 120, 50, 12, 1, 35.0},
};

// An unknown kind gets the scout's row, so price() and build_time() have numbers to return for any
// name; start_build() therefore asks buildable() first.
const BuildKind& kind_row(std::string_view kind) {
    for (const BuildKind& k : KINDS) {
        if (k.kind == kind) return k;
    }
    return KINDS[1];
}

bool buildable(std::string_view kind) {
    return std::any_of(std::begin(KINDS), std::end(KINDS),
                       [kind](const BuildKind& k) { return k.kind == kind; });
}

bool is_pad(const Dict& b) {
    return get_string_view(b, "kind", "") == "launch_pad";
}
bool finished(const Dict& b) {
    return get_float(b, "progress", 0.0) >= 1.0;
}
double pad_hp(const Dict& pad) {
    return get_float(pad, "hp", fleet_ops::PAD_HP);
}

double height_of(const Dict& row) {
    return air_wrecks::height_m(row);
}

// One of the ship's air missions flies high enough to leave its pad free.
bool airborne(const colony_model& m, std::int64_t ship_id) {
    for (const Value& v : m.air.missions) {
        const Dict* mission = v.dict_ptr();
        if (mission && get_int(*mission, "ship", -1) == ship_id &&
            height_of(*mission) >= fleet_ops::AIRBORNE_HEIGHT) {
            return true;
        }
    }
    return false;
}

// A value that is not an array gives an empty list; entries that are not numbers are dropped and
// the rest become integers.
Array whole_ids(const Value& list) {
    Array out;
    if (const Array* a = list.array_ptr()) {
        for (const Value& v : *a) {
            if (v.is_number()) out.push_back(v.as_int(0));
        }
    }
    return out;
}

// Matches the row itself through same() rather than its id, so the caller must pass the row taken
// from the list, not a duplicate.
void remove_row(Array& list, const Dict& row) {
    std::erase_if(list.items(), [&row](const Value& v) {
        const Dict* d = v.dict_ptr();
        return d && d->same(row);
    });
}

// Survivors of a crash start from a clean slate once: no loot raid, boarding or repair left
// over from the crew they came from.
// Runs at every normalisation over every person; one found settled and unchanged since is
// passed over.
void settle_crash_survivors(colony_model& m, RowMarks& settled) {
    const Array& people = m.people;
    for (std::size_t i = 0; i < people.size(); ++i) {
        const Dict* row = people[i].dict_ptr();
        if (!row || settled.passed(i, *row)) continue;
        if (!get_bool(*row, "crash_survivor", false) ||
            get_int(*row, "crash_crew_revision", 0) >= 1) {
            settled.mark(i, *row, true);
            continue;
        }
        // Not settled yet: the row changes below, and the next run finds its revision at 1 and
        // marks it then.
        settled.mark(i, *row, false);
        Dict p = *row;
        // Somebody with a ship, a job or a place aboard keeps these keys. The revision is raised
        // all the same, so the clean-up is not tried again later.
        if (get_int(p, "assigned_ship", -1) < 0 && get_string_view(p, "job", "") == "idle" &&
            !get_bool(p, "aboard", false)) {
            p.erase("looting");
            p.erase("board_ship");
            p.erase("repair_type");
        }
        p.set("crash_crew_revision", 1);
    }
    settled.keep(people.size());
}

// Takes the first finished pad in building order that no ship has claimed so far in this run of
// normalize(); an empty row means none.
Dict first_free_pad(const colony_model& m, const std::vector<std::int64_t>& taken) {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !is_pad(*b) || !finished(*b)) continue;
        const std::int64_t id = get_int(*b, "id", -1);
        if (std::find(taken.begin(), taken.end(), id) == taken.end()) return *b;
    }
    return Dict{};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers

double fleet_ops::ship_max_hp(const Dict& ship) {
    return get_float(ship, "max_hp",
                     technology_effects::ship_max_hp(get_string_view(ship, "type", "")));
}

// A ship without "hp" counts as undamaged.
double fleet_ops::ship_hp(const Dict& ship) {
    return get_float(ship, "hp", ship_max_hp(ship));
}

Dict fleet_ops::pad_of(const colony_model& m, const Dict& ship) {
    const std::int64_t id = get_int(ship, "pad_id", -1);
    return id < 0 ? Dict{} : m.get_building(id);
}

// For callers that write: it has the home record ensured and ties the record to the model now in
// view. The const overload below does neither, so it can return null before a home record exists.
WorldRecord* fleet_ops::view_record(campaign& c) {
    c.worlds->ensure_home(c);
    WorldRecord* record = c.worlds->find(c.worlds->current);
    if (record) record->model = c.colony_model_ptr;
    return record;
}

const WorldRecord* fleet_ops::view_record(const campaign& c) {
    const auto it = c.worlds->records.find(c.worlds->current);
    return it == c.worlds->records.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// Normalisation

void fleet_ops::normalize(WorldRecord& record) {
    // Rows without a numeric id go first, because the loop below reads each remaining row as a
    // dictionary without a check.
    std::erase_if(record.ships.items(), [](const Value& v) {
        const Dict* s = v.dict_ptr();
        return !s || !s->get("id").is_number();
    });
    if (!record.model) return;
    colony_model& m = *record.model;
    m.service_ships = record.ships;
    m.ship_repair = &fleet_ops::assign_ship_repair;
    if (!record.settled_people) record.settled_people = std::make_shared<RowMarks>();
    settle_crash_survivors(m, *record.settled_people);

    std::vector<std::int64_t> taken;
    for (std::size_t i = 0; i < record.ships.size(); ++i) {
        Dict ship = record.ships[i].as_dict();
        const std::int64_t id = get_int(ship, "id", 0);
        ship.set("id", id);

        // Pads: the first claim wins; a ship on a sortie keeps its pad without holding it.
        const bool sortie = get_bool(ship, "local_sortie", false);
        std::int64_t pad_id = get_int(ship, "pad_id", -1);
        const bool held = std::find(taken.begin(), taken.end(), pad_id) != taken.end();
        // With two ships saved on pad 7, the first finds it unclaimed and keeps it; the second
        // finds it held and gets the next free finished pad, or failing that a newly added one.
        bool has_pad = sortie || (pad_id >= 0 && !m.get_building(pad_id).empty() && !held);
        if (!has_pad) {
            Dict pad = first_free_pad(m, taken);
            if (pad.empty()) {
                const Cell site = find_pad_site(m);
                if (site.x >= 0) pad = m.add_building("launch_pad", site, true, 1);
            }
            if (!pad.empty()) {
                pad_id = get_int(pad, "id", -1);
                has_pad = true;
            }
        }
        ship.set("pad_id", pad_id);
        if (has_pad && !sortie) taken.push_back(pad_id);

        // Changed only when present: a missing "pilot" key is what tells starting_pilot() below
        // that this ship was never manned.
        if (Value* p = ship.find("pilot")) *p = Value(p->as_int(-1));
        ship.set("passengers", whole_ids(ship.get("passengers")));

        // The maximum is settled first because the clamp needs it: a hull above it comes down to
        // it, and a negative one becomes 0. unit() then applies the colony's current weapon and
        // armour levels.
        const double max_hp = ship_max_hp(ship);
        ship.set("max_hp", max_hp);
        ship.set("hp", std::clamp(get_float(ship, "hp", max_hp), 0.0, max_hp));
        technology_effects::unit(ship, m.weapon_level, m.armor_level, true);

        const Dict pad = pad_of(m, ship);
        if (!has(ship, "pilot")) {
            // The starting scout takes the colony's first free pilot aboard.
            Dict p = starting_pilot(m, ship);
            if (!p.empty()) {
                p.set("assigned_ship", id);
                p.set("job", "pilot");
                p.set("aboard", true);
            }
            // Written even when nobody was found, as -1, so the key exists from now on and the
            // starting pilot is chosen once at most.
            ship.set("pilot", get_int(p, "id", -1));
        }

        // A pilot lost with an old save comes back once per ship (the person looked up last,
        // the costliest read).
        if (get_int(ship, "pilot", -1) >= 0 && get_int(ship, "crew_revision", 0) < 1 &&
            m.get_person(get_int(ship, "pilot", -1)).empty()) {
            const Vec2 at = pad.empty() ? Vec2{10.0, 12.0} : point_of(pad) + Vec2{0.0, 2.0};
            Dict p = m.add_person("pilot", at);
            ship.set("pilot", get_int(p, "id", -1));
            p.set("assigned_ship", id);
            p.set("job", "pilot");
        }

        // Read again because the pilot may have been set just above. A pilot who still names this
        // ship and has arrived is seated here, and one left idle gets the job back.
        Dict p = m.get_person(get_int(ship, "pilot", -1));
        if (!p.empty() && get_string_view(p, "role", "") == "pilot" &&
            get_int(p, "assigned_ship", -1) == id && get_array(p, "path").empty()) {
            const std::string_view job = get_string_view(p, "job", "");
            const bool near_pad =
                !pad.empty() && distance(point_of(p), point_of(pad)) < BOARDING_DISTANCE;
            if ((job == "pilot" || job == "idle") && (get_bool(p, "aboard", false) || near_pad)) {
                p.set("job", "pilot");
                p.set("aboard", true);
            }
        }
        // Closes the one-time replacement above: a pilot lost after this is not replaced.
        ship.set("crew_revision", 1);
    }
}

// Chooses a pilot for ship 1 while its row has no "pilot" key; the first unassigned one not aboard
// wins. normalize() writes the choice down, pilot() only shows it.
Dict fleet_ops::starting_pilot(const colony_model& m, const Dict& ship) {
    if (has(ship, "pilot") || get_int(ship, "id", 0) != 1) return Dict{};
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (p && get_string_view(*p, "role", "") == "pilot" && !get_bool(*p, "aboard", false) &&
            get_int(*p, "assigned_ship", -1) < 0)
            return *p;
    }
    return Dict{};
}

// Searches square rings outward, so a site close to the centre wins; {-1, -1} means none. The
// offset moves the window with the home: a home at (20, 10) gives ox 12 and oy 2, so the first
// cell tried is (27, 15).
Cell fleet_ops::find_pad_site(const colony_model& m) {
    const Vec2 home = m.home_position();
    const int ox = round_cell(home.x) - 8, oy = round_cell(home.y) - 8;
    for (int r = 0; r <= SITE_RINGS; ++r) {
        for (int x = SITE_MIN; x <= SITE_MAX; ++x) {
            for (int y = SITE_MIN; y <= SITE_MAX; ++y) {
                // A cell's ring is the larger of its two axis distances. The farthest row, y 34,
                // lies 21 from SITE_Y, so SITE_RINGS must be 21 to cover the window. Each cell
                // belongs to one ring and is thus put to valid_site() at most once.
                if (std::max(std::abs(x - SITE_X), std::abs(y - SITE_Y)) != r) continue;
                const Cell cell{x + ox, y + oy};
                if (m.known(cell) && m.valid_site("launch_pad", cell)) return cell;
            }
        }
    }
    return {-1, -1};
}

// ---------------------------------------------------------------------------------------------
// Lookups

Dict fleet_ops::get_ship(campaign& c, std::int64_t id) {
    WorldRecord* record = view_record(c);
    if (!record) return Dict{};
    // Callers get a row with pad, hull and pilot settled. Looking a ship up can therefore change
    // the record: pads can be added and people seated.
    normalize(*record);
    return ::vortana::find_ship(record->ships, id);
}

Dict fleet_ops::active(campaign& c) {
    return get_ship(c, c.active_ship_id);
}

// Normalises nothing, unlike get_ship(), so rows can still lack keys such as "pilot".
Array fleet_ops::view_ships(const campaign& c) {
    if (const WorldRecord* record = view_record(c)) return record->ships;
    // No record of the world in view yet: the home record the next command or step makes.
    if (c.worlds->current != -1 || c.worlds->records.contains(-1)) return Array{};
    for (const auto& [index, record] : c.worlds->records) {
        // The model in view already belongs to another record, so its colony must not be given the
        // home's ships.
        if (record.model == c.colony_model_ptr) return Array{};
    }
    return colony_worlds::home_ships(c);
}

Dict fleet_ops::find_ship(const campaign& c, std::int64_t id) {
    return ::vortana::find_ship(view_ships(c), id);
}

Dict fleet_ops::find_active(const campaign& c) {
    return find_ship(c, c.active_ship_id);
}

Dict fleet_ops::ship_on_pad(const campaign& c, std::int64_t pad_id) {
    for (const Value& v : view_ships(c)) {
        const Dict* s = v.dict_ptr();
        // A ship without hull points or out on a sortie does not count as standing on its pad.
        // pad_free() looks at builds, missions and aircraft as well.
        if (s && get_int(*s, "pad_id", -1) == pad_id && ship_hp(*s) > 0.0 &&
            !get_bool(*s, "local_sortie", false)) {
            return *s;
        }
    }
    return Dict{};
}

// ---------------------------------------------------------------------------------------------
// Prices and builds

Dict fleet_ops::price(std::string_view kind) {
    const BuildKind& k = kind_row(kind);
    Dict p{{"iron", k.iron}, {"stone", k.stone}};
    // Left out rather than set to 0, so requirements(), which lists each key of the price, shows
    // no empty uranium entry.
    if (k.uranium > 0) p.set("uranium", k.uranium);
    return p;
}

std::int64_t fleet_ops::required_technology(std::string_view kind) {
    return kind_row(kind).technology;
}

double fleet_ops::build_time(std::string_view kind, bool on_existing_pad) {
    const double seconds = kind_row(kind).seconds;
    return kind == "warship" && on_existing_pad ? seconds / WARSHIP_PAD_BONUS : seconds;
}

std::string fleet_ops::requirements(const campaign& c, std::string_view kind) {
    const Dict costs = price(kind);
    std::string needed, missing;
    for (const auto& [key, amount] : costs) {
        const std::string name = resource_costs::display_name(key);
        if (!needed.empty()) needed += " • ";
        needed += trf("%d %s", amount.as_int(0), name);
        const double short_by = amount.as_float(0.0) - c.resource(key);
        // Stocks can be fractional, so the shortage is rounded up: 120 iron wanted with 100.5 in
        // stock leaves 19.5, shown as 20.
        if (short_by > 0.0) {
            if (!missing.empty()) missing += " • ";
            missing += trf("%d %s", static_cast<std::int64_t>(std::ceil(short_by)), name);
        }
    }
    return trf("Gerekli: %s", needed) + "\n" +
           (missing.empty() ? tr("Kaynaklar yeterli.") : trf("Eksik: %s", missing));
}

// Tests what can refuse the order before anything is paid, then reserves the pad and queues a job
// that tick() works off. Refusals from the technology check on leave their reason in the note.
bool fleet_ops::start_build(campaign& c, std::string_view kind, Cell cell) {
    if (!buildable(kind)) return false;
    WorldRecord* record = view_record(c);
    if (!record) return false;
    // Settled first: a ship still without a pad would otherwise be given this one by the
    // commit below, on top of the build.
    normalize(*record);
    colony_model& m = c.colony();
    const Dict cost = price(kind);
    // Set ahead of the checks that follow, so the price is in the preview for a refused build too.
    c.cost_preview() = cost.duplicate();

    const std::int64_t needed = required_technology(kind);
    if (m.max_level("tech_center") < needed) {
        m.note = trf("Gemi üretimi için Teknoloji Merkezi seviye %d gerekiyor.", needed);
        return false;
    }
    Dict pad;
    // A platform order does not reuse a pad; pointed at one, it goes on to the test for a new
    // site.
    if (kind != "platform") {
        const Dict there = m.building_at(cell);
        if (!there.empty() && is_pad(there)) pad = there;
    }
    const bool reuse = !pad.empty();
    if (reuse) {
        if (!owned_by_player(pad)) {
            m.note =
                tr("Bu platforma inebilirsiniz; burada gemi üretmek için platformun kontrolünü "
                   "ele geçirmelisiniz.");
            return false;
        }
        if (!pad_free(*record, get_int(pad, "id", -1))) {
            m.note = tr("Bu platform dolu, hasarlı veya üretim için ayrılmış. Önce boşaltın.");
            return false;
        }
        // pad_free() does not look at landing_sites, so cells chosen by ships in transit are
        // compared here.
        if (c.in_transit) {
            for (const auto& [ship, site] : c.landing_sites) {
                if (round_to_cell(point_of_pair(site, {-1.0, -1.0})) == cell) {
                    m.note = tr("Bu platform iniş yapan gemi için ayrılmış.");
                    return false;
                }
            }
        }
    } else if (!m.known(cell) || !m.valid_site("launch_pad", cell)) {
        m.note =
            tr("Yeni gemi için keşfedilmiş, boş ve binalardan uzak bir kalkış üssü yeri seçin.");
        return false;
    }
    // Must stay the last check, because it takes the price from the stock and nothing below gives
    // it back.
    if (!c.pay(cost)) {
        m.note = tr("Gemi üretimi için kaynaklar yetersiz.") + "\n" + requirements(c, kind);
        return false;
    }

    c.worlds->commit(c);
    if (!reuse) pad = m.add_building("launch_pad", cell, false);
    // Keeps pad_free() false for this pad until tick() finishes the job.
    pad.set("shipyard", true);
    const double seconds = build_time(kind, reuse);
    // The id is handed out now and kept by the job, so a ship ordered meanwhile gets a different
    // one. A platform uses up an id as well.
    record->ship_jobs.push_back(Dict{{"id", c.worlds->next_ship_id},
                                     {"type", kind},
                                     {"pad_id", get_int(pad, "id", -1)},
                                     {"duration", seconds},
                                     {"remaining", seconds}});
    ++c.worlds->next_ship_id;
    m.note = kind == "warship" && reuse
                 ? tr("Mevcut platformda savaş gemisi üretimi: hız +%10.")
                 : tr("Platformda üretim başladı; tamamlanma çubuğunu izleyebilirsiniz.");
    c.save_progress();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The build step

void fleet_ops::tick(WorldRecord& record, double dt) {
    normalize(record);
    if (!record.model) return;
    colony_model& m = *record.model;
    // Walks a copy, since finished and orphaned jobs are removed from the record's list on the
    // way. The rows are shared, so writes to job are kept.
    const Array jobs = record.ship_jobs.duplicate();
    // The speed reads the buildings: only a build in progress needs it.
    const double step = jobs.empty() ? 0.0 : std::max(0.0, dt) * m.production_speed();
    for (const Value& v : jobs) {
        if (!v.is_dict()) continue;
        Dict job = v.as_dict();
        Dict pad = m.get_building(get_int(job, "pad_id", -1));
        if (pad.empty()) {
            // The pad is gone with whatever was paid for it.
            remove_row(record.ship_jobs, job);
            continue;
        }
        // A pad without hit points halts its build; the time left stays as it is until the pad has
        // some again.
        if (pad_hp(pad) <= 0.0) continue;
        const double duration = get_float(job, "duration", 0.0);
        const double remaining = std::max(0.0, get_float(job, "remaining", 0.0) - step);
        job.set("remaining", remaining);
        // With 14 of 35 seconds left, progress is 1 - 0.4 = 0.6. A reused pad also drops below 1
        // this way and counts as unfinished until the ship is done. The test on duration avoids
        // dividing by 0.
        pad.set("progress", duration > 0.0 ? 1.0 - remaining / duration : 1.0);
        if (remaining > 0.0) continue;

        pad.set("progress", 1.0);
        pad.set("shipyard", false);
        const std::int64_t pad_id = get_int(pad, "id", -1);
        // People who had this pad as their target have no more work on it.
        for (const Value& pv : m.people) {
            if (!pv.is_dict()) continue;
            Dict p = pv.as_dict();
            if (get_int(p, "target", -1) != pad_id) continue;
            become_idle(p);
        }
        const std::string kind = get_string(job, "type", "scout");
        if (kind != "platform") {
            const double hull = technology_effects::ship_max_hp(kind);
            // Keys in the order every new ship has them; unit() keeps existing positions.
            Dict ship{{"id", get_int(job, "id", -1)},
                      {"type", kind},
                      {"pad_id", pad_id},
                      {"pilot", -1},
                      {"passengers", Array{}},
                      {"hp", hull},
                      {"max_hp", hull},
                      {"fuel", 0.0},
                      {"hold", Dict{}},
                      {"crew_revision", 1},
                      {"base_max_hp", hull},
                      {"equipment_armor_level", 1},
                      {"weapon_multiplier", 1.0}};
            // The levels held at completion count, not those at the time of the order.
            technology_effects::unit(ship, m.weapon_level, m.armor_level, true);
            record.ships.push_back(ship);
        }
        remove_row(record.ship_jobs, job);
        m.note = kind == "platform"
                     ? tr("Boş kalkış iniş platformu hazır.")
                     : tr("Yeni gemi hazır. Bir pilot seçip gemiye sağ tıklayarak atayın.");
    }
    // Gets dt rather than step, so production speed does not make repairs faster. It follows the
    // builds, so a ship finished in this step is already in the list.
    crew_step(record, dt);
}

// ignore_ship names a ship whose own mission and own claim on the pad do not stand in the way.
bool fleet_ops::pad_free(const WorldRecord& record, std::int64_t pad_id, std::int64_t ignore_ship) {
    if (!record.model || pad_id < 0) return false;
    const colony_model& m = *record.model;
    const Dict pad = m.get_building(pad_id);
    if (pad.empty() || !is_pad(pad) || get_bool(pad, "shipyard", false) || !finished(pad) ||
        pad_hp(pad) <= 0.0) {
        return false;
    }
    // A mission heading for this pad reserves it however far away it still is.
    for (const Value& v : m.air.missions) {
        const Dict* mission = v.dict_ptr();
        if (mission && get_int(*mission, "destination_pad", -1) == pad_id &&
            get_int(*mission, "ship", -1) != ignore_ship) {
            return false;
        }
    }
    const Vec2 at = point_of(pad);
    for (const Value& v : m.defense.transports) {
        const Dict* aircraft = v.dict_ptr();
        // Only low and close aircraft block: at AIRBORNE_HEIGHT or above, or 1.5 cells and more
        // away, they leave the pad free. A row without "hp" counts as intact.
        if (aircraft && get_float(*aircraft, "hp", 1.0) > 0.0 &&
            height_of(*aircraft) < AIRBORNE_HEIGHT &&
            distance(point_of(*aircraft), at) < AIRCRAFT_CLEARANCE) {
            return false;
        }
    }
    for (const Value& v : record.ship_jobs) {
        const Dict* job = v.dict_ptr();
        if (job && get_int(*job, "pad_id", -1) == pad_id) return false;
    }
    for (const Value& v : record.ships) {
        const Dict* ship = v.dict_ptr();
        if (!ship || get_int(*ship, "pad_id", -1) != pad_id) continue;
        const std::int64_t id = get_int(*ship, "id", -1);
        if (id == ignore_ship || !(ship_hp(*ship) > 0.0)) continue;
        // A sortie frees the pad only once the ship is up; below AIRBORNE_HEIGHT, or without a
        // mission, it still holds the pad.
        if (get_bool(*ship, "local_sortie", false) && airborne(m, id)) continue;
        return false;
    }
    return true;
}

}  // namespace vortana
