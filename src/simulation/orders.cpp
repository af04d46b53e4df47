// Orders that put people to work or on the move, the routing helpers beneath them, and the
// replies of the ordered units.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resource_costs.hpp"
#include "simulation/walking_paths.hpp"

namespace vortana {
namespace {

// stand_near compares its max_distance with this exact value to recognise a firing order, so it
// also works as a switch: an order passing 4.4 would lose the fan of positions round the target.
constexpr double FIRING_DISTANCE = 4.5;
// In radians, about 137.5 degrees. Multiplying it by consecutive ids scatters them round a circle
// instead of bunching them: ids 1, 2 and 3 give roughly 137.5, 275 and 52.5 degrees.
constexpr double GOLDEN_ANGLE = 2.399963;
// Kept just under the half-cell step of standing_places, so two people may take neighbouring
// points 0.5 apart but not the same one. A gap above 0.5 would leave fewer places round each
// building.
constexpr double DESTINATION_GAP = 0.45;
// Eight rings and the centre make a 17 by 17 square, so a group move has at most 289 cells to hand
// out.
constexpr int GROUP_RINGS = 8;

// Drops what earlier rest, repair and boarding orders left on the person. target_enemy is not
// among these keys; assign_silent erases that one itself.
void clear_order_keys(Dict& p) {
    p.erase("rest_target");
    p.erase("repair_type");
    p.erase("board_ship");
}

// Where a person's walk ends: the last point of its path, or where it stands.
Vec2 destination_of(const Dict& p) {
    const Array path = get_array(p, "path");
    if (path.empty()) return point_of(p);
    return point_of_pair(path.back(), point_of(p));
}

// The walkable half-cell points within max_distance of centre, nearest to `preferred` first
// (equal distances: the larger x + y offset first): where a person may stand at a target.
std::vector<Vec2> standing_places(const walking_paths& walking, Vec2 center, double max_distance,
                                  Vec2 preferred) {
    struct Candidate {
        Vec2 point;
        std::int64_t distance_key;
        int diagonal;  // x + y of the half-cell offset
    };
    std::vector<Candidate> candidates;
    // Offsets are counted in half cells, hence the doubling: for 4.5 this gives 9, a 19 by 19
    // square of candidates that the distance test below trims to a circle. Points exactly
    // max_distance away stay in.
    const int r = static_cast<int>(std::ceil(2.0 * max_distance));
    for (int y = -r; y <= r; ++y) {
        for (int x = -r; x <= r; ++x) {
            const Vec2 point = center + Vec2{x / 2.0, y / 2.0};
            if (distance(point, center) > max_distance || !walking.walkable(point)) continue;
            // Distances equal but for rounding share one key: micro-cells squared.
            const auto key =
                static_cast<std::int64_t>(std::llround(distance_squared(point, preferred) * 1e6));
            candidates.push_back({point, key, x + y});
        }
    }
    // With `preferred` at the centre, the offsets (0.5, 0), (0, 0.5), (0, -0.5) and (-0.5, 0)
    // share the key 250000. The first two have diagonal 1 and come ahead of the others with -1.
    // Remaining ties keep the row-by-row scan order, which is why the sort is stable and the
    // result repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.distance_key != b.distance_key)
                             return a.distance_key < b.distance_key;
                         return a.diagonal > b.diagonal;
                     });
    std::vector<Vec2> out;
    out.reserve(candidates.size());
    for (const Candidate& c : candidates)
        out.push_back(c.point);
    return out;
}

// Where everybody else not aboard is heading: places a new standing place keeps clear of.
std::vector<Vec2> destinations_but(const Array& people, std::int64_t own_id) {
    std::vector<Vec2> taken;
    for (const Value& v : people) {
        const Dict* other = v.dict_ptr();
        // The person's own current destination is left out, otherwise it would block the place it
        // already holds when the same order is given again.
        if (!other || get_bool(*other, "aboard", false) || get_int(*other, "id", -1) == own_id)
            continue;
        taken.push_back(destination_of(*other));
    }
    return taken;
}

bool near_any(const std::vector<Vec2>& taken, Vec2 point) {
    return std::any_of(taken.begin(), taken.end(),
                       [&](Vec2 t) { return distance(t, point) < DESTINATION_GAP; });
}

// Cells in order of growing square rings: the centre, then the 8 cells round it, then 16, and so
// on. Cells off the map are included, so callers filter them. Taking the first acceptable cell
// therefore means taking one of the nearest by ring.
std::vector<Cell> ring_cells(Cell center, int max_ring) {
    std::vector<Cell> out;
    for (int r = 0; r <= max_ring; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                // The larger of the two offsets equals r only on the edge of the square; without
                // this test the inner cells would be listed again for each ring.
                if (std::max(std::abs(dx), std::abs(dy)) == r)
                    out.push_back({center.x + dx, center.y + dy});
            }
        }
    }
    return out;
}

}  // namespace

// A whole group answers with one voice: the first id that still belongs to somebody speaks, and
// the rest stay quiet. Nothing is emitted when replies are suppressed or no id matches.
void colony_model::reply(const std::vector<std::int64_t>& ids, std::string_view event) {
    if (suppress_replies) return;
    for (std::int64_t id : ids) {
        const Dict p = get_person(id);
        if (p.empty()) continue;
        unit_reply.emit(get_string(p, "role", ""), std::string(event));
        return;
    }
}

Dict colony_model::enemy_by_uid(std::int64_t uid) const {
    for (const Value& v : attackers) {
        const Dict* a = v.dict_ptr();
        // The has() test keeps an attacker without a uid from matching a search for -1. Attackers
        // at zero hp are passed over, so callers read an empty Dict as "no such living enemy".
        if (a && has(*a, "uid") && get_int(*a, "uid", -1) == uid &&
            get_float(*a, "hp", 0.0) > 0.0) {
            return *a;
        }
    }
    return Dict{};
}

// Looks through the 225 cells up to ring 7 for one that is on the map, not blocked and at least
// 0.6 from everybody on the surface. crew_reaches_site_in_place repeats this search in free_near,
// so the two must change together.
Cell colony_model::free_cell(Cell cell) const {
    for (Cell c : ring_cells(cell, 7)) {
        if (!occupancy_grid::on_map(c) || nav->blocked(c)) continue;
        bool crowded = false;
        for (const Value& v : people) {
            const Dict* p = v.dict_ptr();
            if (!p || get_bool(*p, "aboard", false)) continue;
            if (distance(point_of(*p), to_point(c)) < 0.6) {
                crowded = true;
                break;
            }
        }
        if (!crowded) return c;
    }
    // A crowded neighbourhood: the nearest free and walkable cell further out, so that nobody
    // is ever stood inside a lake or a building.
    for (int r = 8; r < MAP_SIZE; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                const Cell c{cell.x + dx, cell.y + dy};
                // Out here crowding is no longer tested, so several people may be given the same
                // cell; walkability is tested instead.
                if (occupancy_grid::on_map(c) && !nav->blocked(c) &&
                    walking->walkable(to_point(c))) {
                    return c;
                }
            }
        }
    }
    // Reached when both searches found nothing. Callers write the result straight into a position
    // and have no failure case to handle.
    return {4, 4};
}

// Plans a walk and stores it in p. An unwalkable destination is refused before anything changes,
// but a later failure may still leave the person moved down beside the launch pad with an empty
// path.
bool colony_model::route(Dict& p, Vec2 destination) {
    if (!walking->walkable(destination)) return false;
    Vec2 from = point_of(p);
    if (!walking->walkable(from)) {
        // Just out of a ship: step down beside the pad first.
        bool placed = false;
        for (const Value& v : buildings) {
            const Dict* pad = v.dict_ptr();
            if (!pad || get_string_view(*pad, "kind", "") != "launch_pad") continue;
            const Vec2 anchor = point_of(*pad);
            // A person counts as just landed when it is less than 1.1 from a pad's anchor; other
            // pads are passed over.
            if (!(distance(anchor, from) < 1.1)) continue;
            static constexpr Vec2 DIRECTIONS[] = {{1, 1},  {1, 0},  {0, 1},  {-1, 1},
                                                  {1, -1}, {-1, 0}, {0, -1}, {-1, -1}};
            for (double radius : {1.5, 2.0, 2.5}) {
                for (Vec2 d : DIRECTIONS) {
                    const double len = std::sqrt(d.x * d.x + d.y * d.y);
                    // Dividing by the direction's length puts diagonal and straight spots equally
                    // far out: for {1, 1} and radius 1.5 the offset is about (1.06, 1.06), not
                    // (1.5, 1.5). All eight directions are tried at one radius before the next
                    // larger one.
                    const Vec2 spot = anchor + d * (radius / len);
                    if (walking->walkable(spot)) {
                        p.set("x", spot.x);
                        p.set("y", spot.y);
                        p.set("path", Array{});
                        from = spot;
                        placed = true;
                        break;
                    }
                }
                if (placed) break;
            }
            // The first pad in reach decides. If none of its 24 spots is walkable, no other pad is
            // tried and the route fails.
            break;
        }
        if (!placed) return false;
    }
    Array path = walking->path(from, destination);
    if (path.empty()) return false;
    p.set("path", path);
    return true;
}

// Sends p to the first place round `centre` that nobody else is heading for and that route can
// reach. Places are tried one by one because a walkable point may still be cut off from the
// person. On success the new path is already in p; the caller adds the job and target.
bool colony_model::stand_near(Dict& p, Vec2 centre, double max_distance) {
    Vec2 preferred = centre;
    const std::int64_t own_id = get_int(p, "id", -1);
    if (max_distance == FIRING_DISTANCE) {
        // Shooters aim for a point 3.8 out at an angle taken from their id, so a squad surrounds
        // its target instead of crowding one side. Id 1 prefers about (-2.80, 2.57) from the
        // centre. Since 3.8 lies inside the firing distance, there are places to stand on every
        // side of that point.
        const double angle = static_cast<double>(own_id) * GOLDEN_ANGLE;
        preferred = centre + Vec2{std::cos(angle), std::sin(angle)} * 3.8;
    }
    const std::vector<Vec2> taken = destinations_but(people, own_id);
    for (const Vec2 point : standing_places(*walking, centre, max_distance, preferred)) {
        if (near_any(taken, point)) continue;
        if (route(p, point)) return true;
    }
    return false;
}

// Decides what sending this person to this building means: an attack, a repair, or building and
// working there. The order of the tests matters, since enemy buildings must be dealt with before
// the repair and staffing rules. It leaves its explanation in `note` and emits no reply, so group
// orders can call it repeatedly. Nothing writes p back afterwards, so the order relies on
// get_person handing out the colony's own row.
bool colony_model::assign_silent(std::int64_t person_id, std::int64_t building_id) {
    Dict p = get_person(person_id);
    const Dict b = get_building(building_id);
    if (p.empty() || b.empty() || get_bool(p, "aboard", false)) return false;
    // An elite that must stay on duty may still be assigned again to the building it already
    // serves; refresh_routes needs this to give it a new standing place.
    if (elite_required(p) && get_int(p, "target", -1) != building_id) {
        note =
            tr("Teknoloji Merkezi seviyesi kadar Elit İnsan görevde kalmalı. Önce eksik elitleri "
               "tamamlayın.");
        return false;
    }
    // A building without an hp entry counts as having BUILDING_HP, so it is treated as standing.
    const bool living = get_float(b, "hp", BUILDING_HP) > 0.0;
    if (get_string_view(b, "owner", "player") == "enemy" && is_troop(p) && living) {
        if (!stand_near(p, point_of(b), FIRING_DISTANCE)) {
            note =
                tr("Hedefe ulaşılamıyor: düşman binasına ateş menzili içinde yürünebilir yol "
                   "bulunamadı.");
            return false;
        }
        p.set("job", "attack_structure");
        // `target` names the workplace, and start_site counts its crew by it. The attacked
        // building goes into structure_target, so an attacker is not mistaken for staff.
        p.set("target", -1);
        p.set("structure_target", building_id);
        note = tr("Birlikler düşman binasına saldırıyor.");
        return true;
    }
    // Catches what the attack branch let through: enemy buildings approached by people who are not
    // troops, and centres with no hp left.
    if ((is_center(b) && !living) || !owned_by_player(b)) {
        note = tr("Bu bina düşmana geçti; onarımla geri alınamaz.");
        return false;
    }
    const std::string role = get_string(p, "role", "");
    // A technician goes down the repair path whatever the building's state, while a worker does so
    // only for a damaged one. A worker sent to an intact building carries on to the staffing rules
    // below.
    if (role == "technician" || (role == "worker" && get_float(b, "hp", BUILDING_HP) <
                                                         get_float(b, "max_hp", BUILDING_HP))) {
        return repair_building(p, b);
    }
    if (!can_staff(p, b)) {
        note = trf("Bu görev için %s gerekiyor.", role_name(required_role(b)));
        return false;
    }
    // The walk is found before job and target are touched, so somebody who cannot get there keeps
    // the previous job.
    if (!stand_near(p, point_of(b), WORK_DISTANCE)) {
        note = tr("Tesise ulaşılabilir yol yok.");
        return false;
    }
    p.set("target", building_id);
    // A site at progress 0.4 makes this a building job, a finished one at 1.0 a working job. A
    // missing progress counts as 0.
    p.set("job", get_float(b, "progress", 0.0) < 1.0 ? "build" : "work");
    p.erase("target_enemy");
    clear_order_keys(p);
    // Marks the standing place as settled. refresh_routes and the placement trial place anybody
    // below revision 2 anew.
    p.set("work_slot_revision", 2);
    note = trf("%s: %s", role_name(role), name_of(get_string_view(b, "kind", "")));
    return true;
}

bool colony_model::assign(std::int64_t person_id, std::int64_t building_id) {
    const bool ok = assign_silent(person_id, building_id);
    reply({person_id}, ok ? "accept" : "reject");
    return ok;
}

bool colony_model::move_silent(std::int64_t id, Cell cell) {
    Dict p = get_person(id);
    // An unknown person skips this test and gets the general refusal below.
    if (!p.empty() && elite_required(p)) {
        note =
            tr("Teknoloji Merkezi seviyesi kadar Elit İnsan görevde kalmalı. Önce eksik elitleri "
               "tamamlayın.");
        return false;
    }
    if (p.empty() || get_bool(p, "aboard", false) || get_bool(p, "diplomatic", false) ||
        get_bool(p, "looting", false) || !occupancy_grid::on_map(cell)) {
        note = tr("Bu kişi şu anda bu hedefe yürüyemez.");
        return false;
    }
    if (!route(p, to_point(cell))) {
        note = tr("Bu noktaya yürünebilir yol yok.");
        return false;
    }
    p.set("target", -1);
    p.set("job", "move");
    clear_order_keys(p);
    return true;
}

bool colony_model::move_person(std::int64_t id, Cell cell) {
    const bool ok = move_silent(id, cell);
    reply({id}, ok ? "accept" : "reject");
    return ok;
}

// Checks run before anything is spent: the rules for the kind and crew, explored ground, the site,
// the price, and then the crew's walk. Each refusal leaves its reason in `note`.
bool colony_model::place_silent(ColonyContext& context, std::string_view kind, Cell cell,
                                const std::vector<std::int64_t>& builders) {
    const std::string reason = construction_reason(kind, builders);
    if (!reason.empty()) {
        note = reason;
        return false;
    }
    if (!known(cell)) {
        note = tr("Önce bu araziyi keşfedin.");
        return false;
    }
    if (!is_building_kind(kind) || !valid_site(kind, cell)) {
        note = placement_hint(kind);
        return false;
    }
    const Dict price = build_cost(kind);
    if (!context.can_pay(price)) {
        context.pay(price);  // takes nothing; keeps the price as the one that could not be paid
        note = resource_costs::missing(context, price);
        return false;
    }
    // Decided before anything changes: the site and its builders are tried on a copy of the
    // colony, so a crew that cannot reach it leaves no trace, not even a spent id.
    if (!crew_reaches_site(kind, cell, builders)) {
        note = tr("Seçilen ekip şantiyeye ulaşamıyor; kaynaklar harcanmadı.");
        return false;
    }
    context.pay(price);
    // The call stands outside the assert because a build with NDEBUG drops the assert's
    // expression, and with it the site would never be started.
    [[maybe_unused]] const bool crew_valid = start_site(kind, cell, builders);
    assert(crew_valid && "the placement's decision and its outcome disagree");
    // Set after start_site, whose assignments overwrite `note` with their own messages.
    note = tr("Şantiye kuruldu; seçilen ekip ulaşınca inşaat yüzde 0–100 ilerler.");
    context.save_progress();
    return true;
}

bool colony_model::crew_reaches_site(std::string_view kind, Cell cell,
                                     const std::vector<std::int64_t>& builders) const {
    // The condition asks whether there is an answer, not whether it is yes: a quick false is
    // returned as false, and only an empty optional goes on to the copy.
    if (const std::optional<bool> quick = crew_reaches_site_in_place(kind, cell, builders))
        return *quick;
    return crew_reaches_site_on_copy(kind, cell, builders);
}

// The decision on this colony itself: the site's circle laid on the walking lattice for the
// trial, what the site's rebuild re-plans near it followed, and the builders' standing places
// and walks found as their assignments would find them. Where that cannot be exact (the site
// may split the walkable ground, somebody near it would be repaired, attacked or re-routed
// into a dead end, an elite may be held at work), it gives no answer and the copy decides.
std::optional<bool> colony_model::crew_reaches_site_in_place(
    std::string_view kind, Cell cell, const std::vector<std::int64_t>& builders) const {
    if (!walking || (navigation_delegate && navigation_delegate.get() != this)) return {};
    const Vec2 site_at = to_point(cell);
    if (!walking->begin_trial(site_at)) return {};
    // Takes the trial circle off the walking lattice on every way out, including the many early
    // returns. It is declared after begin_trial has succeeded, so a refused trial is not ended.
    struct EndTrial {
        walking_paths& w;
        ~EndTrial() { w.end_trial(); }
    } end_trial{*walking};

    // What the site's rebuild re-plans beyond the walks it only bends, followed here in list
    // order as the rebuild does it: somebody standing where nobody can walk is put on a free
    // cell nearby, somebody at work whose place is not settled is placed anew. Somebody heading
    // where nobody can walk, or a repair or an attack among them, is left to the copy. Only
    // near the site can any of it change where the builders may stand.
    constexpr double REPLANNED_REACH = 12.5;  // a free cell 7 rings out, and a standing place
    const auto near_site = [&](Vec2 p) { return distance(p, site_at) < REPLANNED_REACH; };
    const std::vector<Cell> site_cells = footprint(cell);
    // Who was put where, and whose walk now ends at a new standing place.
    struct Moved {
        std::int64_t id;
        Vec2 to;
    };
    // `put` replaces where somebody stands, `sent` where somebody is heading. The colony's own
    // rows stay untouched, so every later question about a person has to go through `standing` and
    // `heading_of`.
    std::vector<Moved> put, sent;
    const auto find = [](const std::vector<Moved>& list, std::int64_t id) {
        return std::find_if(list.begin(), list.end(), [id](const Moved& m) { return m.id == id; });
    };
    const auto standing = [&](const Dict& p) {
        const auto it = find(put, get_int(p, "id", -1));
        return it != put.end() ? it->to : point_of(p);
    };
    // A new standing place wins over everything else. Without one, a person with no path is
    // heading for where it stands, which may be the cell it was just put on.
    const auto heading_of = [&](const Dict& p) {
        const auto it = find(sent, get_int(p, "id", -1));
        if (it != sent.end()) return it->to;
        return get_array(p, "path").empty() ? standing(p) : destination_of(p);
    };
    // The near half of free_cell, seen as if the site were built: its cells are excluded by hand,
    // and people count where `put` has placed them. If all seven rings are full there is no
    // answer, because free_cell would then go further out.
    const auto free_near = [&](Cell from) -> std::optional<Cell> {
        for (const Cell c : ring_cells(from, 7)) {
            if (!occupancy_grid::on_map(c) || nav->blocked(c) ||
                std::find(site_cells.begin(), site_cells.end(), c) != site_cells.end())
                continue;
            const bool crowded = std::any_of(people.begin(), people.end(), [&](const Value& v) {
                const Dict* o = v.dict_ptr();
                return o && !get_bool(*o, "aboard", false) &&
                       distance(standing(*o), to_point(c)) < 0.6;
            });
            if (!crowded) return c;
        }
        return std::nullopt;
    };
    // The standing place stand_near would give the person at `centre`, walks as they are now.
    const auto stand_at = [&](const Dict& p, Vec2 center) -> std::optional<Vec2> {
        const std::int64_t id = get_int(p, "id", -1);
        std::vector<Vec2> taken;
        for (const Value& v : people) {
            const Dict* other = v.dict_ptr();
            if (!other || get_bool(*other, "aboard", false) || get_int(*other, "id", -1) == id)
                continue;
            taken.push_back(heading_of(*other));
        }
        for (const Vec2 point : standing_places(*walking, center, WORK_DISTANCE, center)) {
            // Asking whether the point is reachable is enough here; unlike stand_near, the trial
            // has no need of the path itself.
            if (!near_any(taken, point) && walking->reachable(standing(p), point)) return point;
        }
        return std::nullopt;
    };
    const auto send = [&](std::int64_t id, Vec2 to) {
        // `find` returns the first entry for an id, so an older one left in the list would hide
        // the new place.
        if (const auto again = find(sent, id); again != sent.end()) sent.erase(again);
        sent.push_back({id, to});
    };
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false)) continue;
        const Vec2 at = point_of(*p), heading = destination_of(*p);
        const std::string_view job = get_string_view(*p, "job", "");
        // If the workplace no longer exists, b stays empty and the person is treated as an
        // ordinary walker, as refresh_routes does.
        const Dict b =
            job == "work" || job == "build" ? get_building(get_int(*p, "target", -1)) : Dict{};
        // Skipped only when standing place, heading and workplace are all out of reach. Somebody
        // far away but walking to a building beside the site still takes part, since the place it
        // gets there may be one a builder wanted.
        if (!near_site(at) && !near_site(heading) && (b.empty() || !near_site(point_of(b))))
            continue;
        if (!walking->walkable(at)) {
            const std::optional<Cell> c = free_near(round_to_cell(at));
            if (!c) return {};
            put.push_back({get_int(*p, "id", -1), to_point(*c)});
        }
        if (b.empty()) {
            if (!get_array(*p, "path").empty() && !walking->walkable(heading)) return {};
            continue;
        }
        if (get_int(*p, "work_slot_revision", 0) >= 2 &&
            distance(heading, point_of(b)) <= WORK_DISTANCE)
            continue;
        // Placed anew at its building: the plain assignment only.
        const std::string_view role = get_string_view(*p, "role", "");
        if (role == "technician" ||
            (role == "worker" &&
             get_float(b, "hp", BUILDING_HP) < get_float(b, "max_hp", BUILDING_HP)) ||
            !owned_by_player(b) || (is_center(b) && !(get_float(b, "hp", BUILDING_HP) > 0.0)))
            return {};
        // assign_silent would refuse this person and leave its walk as it was, so passing over it
        // gives the same result.
        if (!can_staff(*p, b)) continue;
        if (!walking->walkable(standing(*p))) return {};
        // If no place is found nothing is recorded, matching an assignment that fails and keeps
        // the old walk.
        if (const std::optional<Vec2> to = stand_at(*p, point_of(b)))
            send(get_int(*p, "id", -1), *to);
    }

    // The builders: the first idle one of the builder role when none were chosen.
    std::vector<std::int64_t> crew = builders;
    if (crew.empty()) {
        const std::string role = builder_role(kind);
        for (const Value& v : people) {
            const Dict* p = v.dict_ptr();
            if (p && get_string_view(*p, "role", "") == role &&
                get_string_view(*p, "job", "") == "idle") {
                crew.push_back(get_int(*p, "id", -1));
                // Stops at the first match even if that person then proves unable to go, because
                // start_site makes a single attempt too. Trying the next one here would promise a
                // crew that the real placement does not send.
                break;
            }
        }
    }
    const Dict site{{"kind", kind}, {"x", cell.x}, {"y", cell.y}, {"progress", 0.0}};
    std::vector<std::pair<std::int64_t, std::string>> crew_sent;  // who reached the site
    for (const std::int64_t id : crew) {
        const Dict p = get_person(id);
        if (p.empty() || get_bool(p, "aboard", false)) continue;
        const std::string_view role = get_string_view(p, "role", "");
        // An elite at work may be held there once another one leaves, a builder far off where
        // nobody can walk is put elsewhere first: the copy decides.
        if (role == "elite" && get_string_view(p, "job", "") == "work") return {};
        if (!walking->walkable(standing(p))) return {};
        // A fresh site is undamaged, so a technician's repair is refused.
        if (role == "technician" || !can_staff(p, site)) continue;
        if (const std::optional<Vec2> to = stand_at(p, site_at)) {
            send(id, *to);
            // An id listed twice among the builders counts once, as it does in start_site, which
            // counts people. Otherwise one worker named five times would satisfy the tech_center
            // rule.
            std::erase_if(crew_sent, [id](const auto& c) { return c.first == id; });
            crew_sent.emplace_back(id, std::string(role));
        }
    }
    // One arrival is enough for other kinds. A tech_center needs five workers and an elite
    // together, so four workers and two elites fail. start_site ends with the same rule, and
    // place_silent asserts that the two agree.
    if (kind != "tech_center") return !crew_sent.empty();
    const auto count = [&crew_sent](std::string_view role) {
        return std::count_if(crew_sent.begin(), crew_sent.end(),
                             [role](const auto& c) { return c.second == role; });
    };
    return count("worker") >= 5 && count("elite") >= 1;
}

// Plays the placement through on a separate colony and reports how it went. The deep duplicate
// keeps the trial's edits out of this colony's rows. A colony that cannot be restored counts as a
// crew that cannot reach the site.
bool colony_model::crew_reaches_site_on_copy(std::string_view kind, Cell cell,
                                             const std::vector<std::int64_t>& builders) const {
    colony_model trial(clock());
    if (!trial.restore(data().duplicate_deep())) return false;
    // Set by hand because start_site writes it into the new site's home_colony.
    trial.account_focus = account_focus;
    trial.suppress_replies = true;
    trial.placement_trial_ = true;
    return trial.start_site(kind, cell, builders);
}

// Creates the site and sends its crew, both in the copy's trial and in the real placement. Its
// result must depend on the colony's state and arguments alone, or the decision taken beforehand
// would not hold.
bool colony_model::start_site(std::string_view kind, Cell cell,
                              const std::vector<std::int64_t>& builders) {
    Dict site = add_building(kind, cell, false);
    const std::int64_t site_id = get_int(site, "id", -1);
    if (kind != "habitat" && !account_focus.empty()) site.set("home_colony", account_focus);
    if (kind == "water_plant") {
        if (const std::optional<Vec2> lake = lake_plan(cell)) {
            site.set("lake_x", lake->x);
            site.set("lake_y", lake->y);
            site.set("lake_age", 0.0);
        }
    }

    if (builders.empty()) {
        const std::string role = builder_role(kind);
        for (const Value& v : people.duplicate()) {
            const Dict* p = v.dict_ptr();
            if (p && get_string_view(*p, "role", "") == role &&
                get_string_view(*p, "job", "") == "idle") {
                assign_silent(get_int(*p, "id", -1), site_id);
                break;
            }
        }
    } else {
        // Individual refusals are ignored here; the count at the end decides whether enough of the
        // crew is on its way.
        for (std::int64_t id : builders)
            assign_silent(id, site_id);
    }

    if (kind != "tech_center") return staff(site) > 0;
    int workers = 0, elites = 0;
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        // The site's id is new, so whoever has it as target was sent by the assignments above. A
        // refused builder keeps its old target and is not counted.
        if (!p || get_int(*p, "target", -1) != site_id) continue;
        const std::string_view role = get_string_view(*p, "role", "");
        workers += role == "worker";
        elites += role == "elite";
    }
    return workers >= 5 && elites >= 1;
}

bool colony_model::place(ColonyContext& context, std::string_view kind, Cell cell,
                         const std::vector<std::int64_t>& builders) {
    const bool previous = suppress_replies;
    suppress_replies = true;
    const bool ok = place_silent(context, kind, cell, builders);
    // Puts back the earlier value rather than false, so a caller that had already silenced replies
    // stays silent. This must come before the reply, which would otherwise be swallowed.
    suppress_replies = previous;
    if (!builders.empty()) reply(builders, ok ? "accept" : "reject");
    return ok;
}

void colony_model::assign_idle(const Dict& b) {
    const std::int64_t building_id = get_int(b, "id", -1);
    const std::int64_t goal = required_staff(b, 1);
    const bool previous = suppress_replies;
    suppress_replies = true;
    for (const Value& v : people.duplicate()) {
        // Staff is counted afresh before each person, so a refused assignment does not use up a
        // place and the next idle person is tried.
        if (staff(b) >= goal) break;
        const Dict* p = v.dict_ptr();
        if (p && can_staff(*p, b) && get_string_view(*p, "job", "") == "idle") {
            assign_silent(get_int(*p, "id", -1), building_id);
        }
    }
    // Written after the loop because each assignment leaves its own message in `note`.
    note =
        trf("Atanan: %d. Kapasite artışı için gereken: %d. Koloni Merkezinden ek personel "
            "yetiştirebilirsiniz.",
            staff(b), goal);
    suppress_replies = previous;
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        // The first person found at the building answers for all, which may be somebody who was
        // already working there. If nobody is assigned, no reply is given.
        if (p && get_int(*p, "target", -1) == building_id) {
            reply({get_int(*p, "id", -1)}, "accept");
            break;
        }
    }
}

// A building_id of zero or more sends everybody to that building; a negative one spreads them over
// the cells round `cell`. Returns how many people accepted, and the group replies once, with
// "accept" as soon as one of them did.
std::int64_t colony_model::order_group(const std::vector<std::int64_t>& ids, Cell cell,
                                       std::int64_t building_id) {
    if (ids.empty()) {
        note = tr("Önce hareket ettirilecek personeli seçin.");
        return 0;
    }
    if (building_id < 0 && (!occupancy_grid::on_map(cell) || nav->blocked(cell))) {
        note = tr("Bu noktaya yürünebilir yol yok.");
        reply(ids, "reject");
        return 0;
    }
    const bool previous = suppress_replies;
    suppress_replies = true;
    std::vector<Cell> slots;
    for (Cell c : ring_cells(cell, GROUP_RINGS)) {
        if (occupancy_grid::on_map(c) && !nav->blocked(c)) slots.push_back(c);
    }
    std::int64_t count = 0, failures = 0;
    std::string last_failure;
    if (building_id >= 0) {
        for (std::int64_t id : ids) {
            if (assign_silent(id, building_id)) {
                ++count;
            } else {
                ++failures;
                // Kept aside because a later success would overwrite `note` and lose the reason.
                last_failure = note;
            }
        }
    } else {
        // One cursor shared by the whole group, so no cell is offered twice. If the first person
        // cannot reach slot 0 and takes slot 1, the second starts at slot 2.
        std::size_t next = 0;
        for (std::int64_t id : ids) {
            // A person who cannot walk at all would burn every slot; it is skipped instead.
            const Dict p = get_person(id);
            if (p.empty() || get_bool(p, "aboard", false) || get_bool(p, "diplomatic", false) ||
                get_bool(p, "looting", false) || elite_required(p)) {
                // This call is bound to be refused by the same conditions; it is made for the
                // explanation it leaves in `note`.
                move_silent(id, cell);
                continue;
            }
            while (next < slots.size()) {
                if (move_silent(id, slots[next++])) {
                    ++count;
                    break;
                }
            }
        }
    }
    suppress_replies = previous;
    // Building orders report how many failed, with the last reason attached. A move with at least
    // one success reports its count; if nobody moves, the last refusal stays in `note`.
    if (failures > 0) {
        note = trn("%d personel hedefe ulaşamıyor. ", failures, failures) + last_failure;
    } else if (building_id < 0 && count > 0) {
        note = trn("%d personel seçilen noktaya ilerliyor.", count, count);
    }
    reply(ids, count > 0 ? "accept" : "reject");
    return count;
}

bool colony_model::order_attack(const std::vector<std::int64_t>& ids, std::int64_t uid) {
    const Dict enemy = enemy_by_uid(uid);
    if (enemy.empty()) return false;
    // Aims at the cell the enemy occupies when the order is given. The uid stored below identifies
    // the enemy itself.
    const Vec2 at = to_point(round_to_cell(point_of(enemy)));
    int count = 0;
    for (std::int64_t id : ids) {
        Dict p = get_person(id);
        if (p.empty() || !is_troop(p) || get_bool(p, "aboard", false)) continue;
        // Troops that find no free place within range are passed over and keep their earlier job;
        // the order still succeeds if anybody can go.
        if (!stand_near(p, at, FIRING_DISTANCE)) continue;
        p.set("job", "attack");
        p.set("target", -1);
        p.set("target_enemy", uid);
        ++count;
    }
    note = count > 0 ? tr("Askerler seçilen düşmana saldırıyor.")
                     : tr("Düşmana saldırmak için lazerli asker seçin.");
    reply(ids, count > 0 ? "accept" : "reject");
    return count > 0;
}

// Tests each leg of a walk, starting with the one from the person's present position to the first
// waypoint. A malformed waypoint makes the walk count as blocked, so it gets planned again.
bool colony_model::route_clear(Vec2 from, const Array& path) const {
    Vec2 previous = from;
    for (const Value& waypoint : path) {
        const Array* pair = waypoint.array_ptr();
        if (!pair || pair->size() < 2) return false;
        const Vec2 next = point_of_pair(waypoint, previous);
        if (!walking->segment_clear(previous, next)) return false;
        previous = next;
    }
    return true;
}

// Brings people and their walks back in line with the ground after it has changed. With
// keep_valid_routes, walks whose legs are all still clear are left alone; without it they are
// planned again to the same end. People are handled in list order, and crew_reaches_site_in_place
// follows the same steps, so a change here needs its counterpart there.
void colony_model::refresh_routes(bool keep_valid_routes) {
    for (const Value& v : people.duplicate()) {
        const Dict* row = v.dict_ptr();
        if (!row || get_bool(*row, "aboard", false)) continue;
        Dict p = *row;
        const Vec2 at = point_of(p);
        if (!walking->walkable(at)) {
            const Cell c = free_cell(round_to_cell(at));
            p.set("x", static_cast<double>(c.x));
            p.set("y", static_cast<double>(c.y));
        }
        const std::string job = get_string(p, "job", "");
        const std::int64_t target = get_int(p, "target", -1);
        if (job == "work" || job == "build") {
            const Dict b = get_building(target);
            if (!b.empty()) {
                if (get_int(p, "work_slot_revision", 0) < 2 ||
                    distance(destination_of(p), point_of(b)) > 1.6) {
                    assign_silent(get_int(p, "id", -1), target);
                }
                // Workers and builders of an existing building are finished here, whether or not a
                // new place was found; the path checks below are for everybody else.
                continue;
            }
        }
        const Array path = get_array(p, "path");
        if (path.empty()) continue;
        if (keep_valid_routes && route_clear(point_of(p), path)) continue;
        // Aims for the old walk's last point, falling back on the position held before any move
        // above.
        if (!route(p, point_of_pair(path.back(), at))) {
            p.set("path", Array{});
            if (job == "attack" || job == "attack_structure" || job == "attack_air") {
                note =
                    tr("Hedefe ulaşılamıyor: güzergâh kapandı; birlik için yeni bir yol veya hedef "
                       "seçin.");
            }
            // Somebody with another job that still names a building gets a new place there. The
            // attack orders set target to -1 and so end with an empty path.
            if (target >= 0) assign_silent(get_int(p, "id", -1), target);
        }
    }
}

}  // namespace vortana
