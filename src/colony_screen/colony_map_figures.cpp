// The map's moving things and the natives: people, attackers, villages, deposits, the air picture
// and explosions.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "campaign/colony_worlds.hpp"
#include "campaign/sector.hpp"
#include "colony_screen/colony_map_frames.hpp"
#include "colony_screen/colony_map_redraw.hpp"
#include "core/translation.hpp"

namespace vortana {
namespace frames = colony_map_frames;
namespace {

// Draws the moving and living layer of the colony map by turning loosely typed records into
// sprites, lines, bars and captions. A method reads fields with fallback defaults, so a sparse
// record still draws, then converts its world position to a screen point through map and offsets
// everything from there. That point is where the feet or base stand, so negative y offsets go up
// the screen, and offsets are scaled by s to follow the zoom. Paint order matters: halos and
// shadows go down first, then the sprite, then tools, bars and text. The methods are const and
// only read the shared map, model and art state; art may be null, and the methods differ in what
// they still draw then.
constexpr Color TOOL{0.8F, 0.82F, 0.77F, 1.0F};
constexpr Color SPARK{0.6F, 0.85F, 1.0F, 1.0F};
constexpr Color CAPTION_VILLAGE{1.0F, 0.85F, 0.65F, 1.0F};
constexpr Color CAPTION_DEPOSIT{1.0F, 0.87F, 0.58F, 1.0F};

// Either sign of movement counts, a path still to follow or the explicit flag, and the result
// picks the walking frames.
bool walking(const Dict& d) {
    return !get_array(d, "path").empty() || get_bool(d, "moving", false);
}

// Looks at the path alone, not at the moving flag, so someone with a matching job who is still on
// the way there shows no tool.
bool in_place(const Dict& d, std::initializer_list<std::string_view> jobs) {
    const std::string_view job = get_string_view(d, "job", "");
    return get_array(d, "path").empty() &&
           std::find(jobs.begin(), jobs.end(), job) != jobs.end();
}

// Both statuses count as belonging to the colony, which changes the tint and removes the figures
// standing in front of the village.
bool joined(const Dict& village) {
    const std::string_view status = get_string_view(village, "status", "");
    return status == "joined" || status == "conquered";
}

}  // namespace

void MapRedraw::work_tool(Point at, double work_clock, std::int64_t id) const {
    // The angle swings between -1.55 and -0.25 radians, from almost straight up to slightly above
    // horizontal on the right. Adding the id shifts the phase so neighbouring workers do not swing
    // in unison.
    const double a = -0.9 + 0.65 * std::sin(5.0 * work_clock + static_cast<double>(id));
    const Point hand = at + Point{5 * s, -12 * s};
    const Point dir{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    const Point tip = hand + dir * (11 * s);
    // A quarter turn of the unit vector dir, so it is also unit length and the tool head comes out
    // 8 * s wide whatever the swing angle.
    const Point across{-dir.y, dir.x};
    paint.line(at + Point{1 * s, -18 * s}, hand, TOOL, 2 * s);
    paint.line(hand, tip, {0.55F, 0.4F, 0.25F, 1.0F}, 2 * s);
    paint.line(tip - across * (4 * s), tip + across * (4 * s), TOOL, 2 * s);
}

void MapRedraw::repair_tool(Point at, double t, std::int64_t id, long long face) const {
    // Mirrors the hand, tool and sparks: wrapped facings up to 1 put them on the right, the others
    // on the left.
    const float side = frames::wrap(face, 4) <= 1 ? 1.0F : -1.0F;
    const auto idf = static_cast<double>(id);
    const Point hand = at + Point{side * 6 * s, static_cast<float>(-14 + 3 * std::sin(8 * t + idf)) * s};
    const Point tip = hand + Point{side * 4 * s, -3 * s};
    paint.line(hand, tip, TOOL, 1.5F * s);
    paint.circle(tip, 1.5F * s, TOOL);
    // Sparks show for 0.16 out of every 0.8 of t, one fifth of the time, and the id staggers them.
    // At t = 0.9, id 0 gives 0.1 and sparks, while id 2 gives 1.24, which wraps to 0.44 and does
    // not.
    if (std::fmod(t + 0.17 * idf, 0.8) < 0.16) {
        for (const Point spark : {Point{4, -3}, Point{5, 2}, Point{1, -6}})
            paint.line(tip, tip + Point{side * spark.x * s, spark.y * s}, SPARK, 1.2F * s);
    }
}

// Role branches are tried in order, and a role whose sheet is not available falls through to the
// general people sheet, or to a plain grey dot if that is absent too. A new role with its own
// sheet must therefore be tested before the has_people check.
void MapRedraw::person(const Dict& p) const {
    const Point at = map.person_screen(p);
    const std::int64_t id = get_int(p, "id", -1);
    const std::string_view role = get_string_view(p, "role", "");
    const std::string_view job = get_string_view(p, "job", "");
    // Scaling the clock by labor makes tool swings, bobbing and sparks run slower for weaker
    // workers; a factor of 0.5 halves their speed and 0 stops them.
    const double work_clock = map.clock * m.person_labor(p);
    const bool moving = walking(p);
    const double walk = get_float(p, "walk", 0.0);
    const long long face = get_int(p, "face", 0);
    const std::vector<std::int64_t> selection = map.selection_ids();
    const bool selected = std::find(selection.begin(), selection.end(), id) != selection.end();
    // The check for a non-negative building is needed because a missing target reads as -1, which
    // would otherwise match a selection of -1.
    const bool works_here = map.selected_building >= 0 &&
                            get_int(p, "target", -1) == map.selected_building &&
                            (job == "work" || job == "build");
    if (selected || works_here) halo(at, 12);
    paint.circle(at + Point{2 * s, 1 * s}, 4 * s, {0, 0, 0, 0.3F});

    if (!art) {
        paint.circle(at - Point{0, 10 * s}, 5 * s, {0.6F, 0.6F, 0.6F, 1.0F});
        return;
    }
    if (role == "nurse" && art->has_nurses()) {
        sprite(frame_at(art->nurses, frames::nurse(face, walk, moving)), {25, 32}, at);
        return;
    }
    if (role == "robot" && art->has_robots()) {
        sprite(frame_at(art->robots, frames::robot(get_int(p, "face8", 2), walk, moving)), {48, 58}, at);
        return;
    }
    if (role == "native" && art->has_natives()) {
        const ArtFrame* f =
            frame_at(art->natives, frames::native(face, get_string_view(p, "gender", "") == "female"));
        const bool works = in_place(p, {"work"});
        // Working natives rock by at most 0.055 radians, about 3 degrees, either way, in phase
        // with the tool swing since both use the same clock and id.
        const float angle =
            works ? static_cast<float>(std::sin(5.0 * work_clock + static_cast<double>(id)) * 0.055) : 0.0F;
        sprite(f, {25, 31}, at, Color::white(), angle, at);
        if (works) work_tool(at, work_clock, id);
        return;
    }
    if (!art->has_people()) {
        paint.circle(at - Point{0, 10 * s}, 5 * s, {0.6F, 0.6F, 0.6F, 1.0F});
        return;
    }
    // Stays null unless a special sheet supplies a frame, so technicians and pilots without one
    // still get a figure from the people sheet.
    const ArtFrame* f = nullptr;
    const int column = frames::people_column(face, walk, moving);
    if (role == "technician" && art->has_technicians()) f = frame_at(art->technicians, column);
    if (role == "pilot" && art->has_pilots()) f = frame_at(art->pilots, column);
    if (!f) f = frame_at(art->people, frames::people(role, face, walk, moving));
    const bool works = in_place(p, {"work", "build", "repair"});
    // Workers bob by up to 0.7 * s. Tools are anchored to foot rather than at, so they move with
    // the body.
    const Point foot =
        works ? at + Point{0, static_cast<float>(std::sin(5.0 * work_clock) * 0.7) * s} : at;
    sprite(f, {24, 29}, foot);
    if (works) {
        paint.line(foot + Point{5 * s, -10 * s},
                   foot + Point{9 * s, static_cast<float>(-15 - 4 * std::sin(7.0 * work_clock)) * s},
                   TOOL, 1.5F * s);
    }
    // Caring technicians hold the repair tool too, but since that job is not in works they neither
    // bob nor get the plain tool line.
    if (role == "technician" && (works || in_place(p, {"care"})))
        repair_tool(foot, work_clock, id, face);
}

// The first matching kind with a loaded sheet wins, and enemy infantry is the fallback for the
// rest. Without art no figure is drawn, but the health bar below still appears.
void MapRedraw::attacker(const Dict& a) const {
    const Point at = map.project(point_of(a));
    const std::string_view role = get_string_view(a, "role", "");
    const bool native = get_string_view(a, "kind", "") == "native";
    if (art) {
        if (role == "robot" && art->has_robots()) {
            sprite(frame_at(art->robots, frames::attacker_robot(map.clock)), {48, 58}, at,
                   {1, 0.65F, 0.6F, 1});
        } else if (native && art->has_natives()) {
            sprite(frame_at(art->natives, frames::attacker_native(get_string_view(a, "weapon", ""))),
                   {25, 32}, at);
        } else if (get_bool(a, "civilian", false) && art->has_people()) {
            const bool working = get_bool(a, "working", false);
            // The people sheet is indexed with eight columns to a row, so row 2 and column 3 give
            // frame 19.
            const int frame = frames::civilian_row(role) * 8 +
                              frames::people_column(get_int(a, "face", 0), get_float(a, "walk", 0.0),
                                                    get_bool(a, "moving", false));
            const Point foot =
                working ? at + Point{0, static_cast<float>(std::sin(5.0 * map.clock) * 0.7) * s} : at;
            sprite(frame_at(art->people, frame), {24, 29}, foot, {1, 0.75F, 0.7F, 1});
            if (working) work_tool(foot, map.clock, get_int(a, "uid", 0));
        } else if (art->has_enemy_infantry()) {
            sprite(frame_at(art->enemy_infantry,
                            frames::infantry(get_float(a, "x", 0.0), get_float(a, "y", 0.0))),
                   {28, 35}, at);
        }
    }
    // Natives default to 18 and others to 60. Missing hp takes the maximum, so a record without
    // health data counts as unhurt and shows no bar.
    const double max_hp = get_float(a, "max_hp", native ? 18.0 : 60.0);
    const double hp = get_float(a, "hp", max_hp);
    if (hp < max_hp) {
        // With hp 45 of 60 the ratio is 0.75 and the fill is 18 * s of the 24 * s bar. The tiny
        // floor keeps a zero maximum from dividing by zero, and the clamp keeps the fill inside
        // the bar.
        const double ratio = std::clamp(hp / std::max(1e-9, max_hp), 0.0, 1.0);
        paint.rect({{at.x - 12 * s, at.y - 40 * s}, {24 * s, 3 * s}}, {0.05F, 0.06F, 0.07F, 0.9F});
        paint.rect({{at.x - 12 * s, at.y - 40 * s}, {static_cast<float>(24 * ratio) * s, 3 * s}},
                   {0.9F, 0.3F, 0.1F, 1.0F});
    }
}

void MapRedraw::village(const Dict& v) const {
    if (!art || !art->has_natives()) return;
    const double x = get_float(v, "x", 0.0), y = get_float(v, "y", 0.0);
    const Point at = map.project({x, y});
    if (map.selected_village == get_int(v, "id", -1)) halo(at, 57);
    const bool member = joined(v);
    const Color tint = member ? Color{0.85F, 1.0F, 0.88F, 1.0F} : Color::white();
    // The two side sprites stand one unit further back and are painted before the larger middle
    // one, which may overlap them.
    sprite(frame_at(art->natives, 9), {55, 50}, map.project({x - 2, y - 1}), tint);
    sprite(frame_at(art->natives, 10), {55, 48}, map.project({x + 2, y - 1}), tint);
    sprite(frame_at(art->natives, 8), {105, 80}, at, tint);
    if (!member) {
        // Places four figures in a row from x - 1 to x + 2, alternating frames 0 and 4.
        for (int i = 0; i < 4; ++i) {
            sprite(frame_at(art->natives, i % 2 == 0 ? 0 : 4), {23, 30},
                   map.project({x - 1 + i, y + 2}));
        }
    }
    outlined({at.x - 65 * s, at.y + 25 * s},
             trf("Yerli köyü #%d • %s", get_int(v, "id", 0),
                 native_tribes::status_name(get_string_view(v, "status", ""))),
             12, CAPTION_VILLAGE);
}

// Selection and hover are compared by cell, not by id. A kind with no valid ore frame draws no
// sprite but still gets its halo and caption.
void MapRedraw::deposit(const Dict& d) const {
    const Cell cell = cell_of(d);
    const Point at = map.project(to_point(cell));
    const bool selected = map.selected_deposit == cell;
    if (selected) halo(at, 31);
    const std::string_view kind = get_string_view(d, "kind", "");
    const ArtFrame frame = art ? art->ore_frame(kind) : ArtFrame{};
    if (frame.valid()) {
        // A faint green copy, 4 units wider and 3 taller, goes underneath so that it shows as a
        // glow around the normal sprite.
        if (kind == "uranium_mine") sprite(&frame, {61, 45}, at + Point{0, 6 * s}, {0.6F, 1, 0.6F, 0.18F});
        sprite(&frame, {57, 42}, at + Point{0, 6 * s});
    }
    if (selected || map.hover == cell)
        outlined({at.x - 35 * s, at.y + 20 * s}, colony_model::name_of(kind), 11, CAPTION_DEPOSIT);
}

void MapRedraw::native_sortie() const {
    const Dict& sortie = m.natives.sortie;
    if (sortie.empty() || !art || !art->ship.valid()) return;
    // Climbs linearly to 65 over the first 6 units of takeoff time, so time 3 gives 32.5; every
    // other phase holds 65.
    const double altitude = get_string_view(sortie, "phase", "") == "takeoff"
                                ? 65.0 * std::clamp(get_float(sortie, "time", 0.0) / 6.0, 0.0, 1.0)
                                : 65.0;
    const Point at = map.raised(point_of(sortie), altitude);
    sprite(&art->ship, {70, 52}, at);
}

void MapRedraw::online_departures() const {
    for (const Value& v : map.online_departures) {
        const Dict* d = v.dict_ptr();
        if (!d) continue;
        // Progress drives lift, size and flame together. At 0.5 the ship is 100 * s above its
        // spot, at 85% size, with a flame 20 * s long.
        const auto progress = static_cast<float>(std::clamp(get_float(*d, "progress", 0.0), 0.0, 1.0));
        const std::string type = get_string(*d, "type", "scout");
        const Point foot = map.project(point_of(*d)) - Point{0, (10 + 180 * progress) * s};
        sprite(map.ship_texture(type), map.ship_bounds(type) * (1 - 0.3F * progress), foot);
        paint.line(foot + Point{-10 * s, 6 * s}, foot + Point{-10 * s, (20 + 12 * progress) * s},
                   {0.3F, 0.85F, 1.0F, 1.0F}, 3 * s);
    }
}

void MapRedraw::own_missions() const {
    for (const Value& v : m.air.missions) {
        const Dict* mission = v.dict_ptr();
        if (!mission) continue;
        // Two points are kept because the halo marks the spot on the ground while the ship and its
        // bar are drawn at flight height.
        const Point ground = map.project(point_of(*mission));
        const Point foot = map.raised(point_of(*mission), colony_map::mission_height(*mission));
        const std::string type = get_string(*mission, "type", "scout");
        // Left unset when the mission has no heading, which keeps a missing heading distinct from
        // a real heading of 0.
        std::optional<double> heading;
        if (has(*mission, "heading")) heading = get_float(*mission, "heading", 0.0);
        const std::int64_t ship_id = get_int(*mission, "ship", -1);
        // Stays empty when there are no worlds or the current one has no record; an empty record
        // means no health bar.
        Dict record;
        if (c.worlds) {
            const auto it = c.worlds->records.find(c.worlds->current);
            if (it != c.worlds->records.end()) record = find_ship(it->second.ships, ship_id);
        }
        // The fuel warning takes precedence, so a selected ship that is short of fuel shows the
        // warning colour instead of the selection halo.
        if (fuel_warning(record)) {
            halo(ground, 28, MapColors::FUEL_SHORT);
        } else if (std::find(map.selected_ship_ids.begin(), map.selected_ship_ids.end(), ship_id) !=
                   map.selected_ship_ids.end()) {
            halo(ground, 28);
        }
        sprite(map.ship_texture(type, heading), map.ship_bounds(type) * 0.8F, foot);
        if (!record.empty())
            air_bar(foot, get_float(record, "hp", 0.0), get_float(record, "max_hp", 1.0));
    }
}

void MapRedraw::enemy_air() const {
    for (const Value& v : m.defense.transports) {
        const Dict* a = v.dict_ptr();
        if (!a) continue;
        const double height = colony_map::aircraft_height(*a);
        const Point foot = map.raised(point_of(*a), height);
        const std::string type = get_string(*a, "type", "cargo");
        sprite(map.ship_texture(type), map.ship_bounds(type), foot, MapColors::ENEMY_AIRCRAFT);
        // Any type other than cargo or scout is captioned as a warship.
        std::string caption = type == "cargo"   ? tr("Düşman Kargo")
                              : type == "scout" ? tr("Düşman Küçük Gemi")
                                                : tr("Düşman Savaş Gemisi");
        const std::int64_t origin = get_int(*a, "origin", -1);
        // The range check comes before the name lookup; a missing origin reads as -1 and simply
        // leaves the planet out of the caption.
        if (origin >= 0 && origin < sector::PLANET_COUNT) caption += " • " + sector::short_name(origin);
        caption += " • " + trf("%.0f m", height);
        paint.text({foot.x - 40 * s, foot.y - 85 * s}, caption, 12, {1.0F, 0.8F, 0.65F, 1.0F}, 2.0F);
        // Clamped like every other bar, and safe with a missing or zero maximum.
        const double max_hp = std::max(1.0, get_float(*a, "max_hp", 1.0));
        // The bar is drawn even at full health, unlike for ground attackers, and missing hp shows
        // as empty.
        const double ratio = std::clamp(get_float(*a, "hp", 0.0) / max_hp, 0.0, 1.0);
        paint.rect({{foot.x - 30 * s, foot.y - 78 * s}, {60 * s, 5 * s}}, {0.1F, 0.1F, 0.1F, 1.0F});
        paint.rect({{foot.x - 30 * s, foot.y - 78 * s}, {static_cast<float>(60 * ratio) * s, 5 * s}},
                   {0.9F, 0.15F, 0.1F, 1.0F});
    }
}

void MapRedraw::explosions() const {
    for (const Value& v : m.wrecks.effects) {
        const Dict* e = v.dict_ptr();
        if (!e) continue;
        const double time = get_float(*e, "time", 0.0);
        // Fades linearly to nothing over 1.2 units of time, while reach grows by 50 * s per unit.
        // At time 0.6 alpha is 0.5 and the rays run from 30 * s to 40.5 * s. Finished effects are
        // skipped here, not removed from the list.
        const auto alpha = static_cast<float>(std::clamp(1.0 - time / 1.2, 0.0, 1.0));
        if (alpha <= 0.0F) continue;
        const Point at = map.raised(point_of(*e), get_float(*e, "height", 0.0));
        const auto reach = static_cast<float>(time * 50.0) * s;
        for (int i = 0; i < 7; ++i) {
            const double a = i * 2.0 * std::numbers::pi / 7.0;
            const Point d{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
            paint.line(at + d * reach, at + d * (reach * 1.35F), {1.0F, 0.7F, 0.25F, alpha}, 3 * s);
        }
    }
}

}  // namespace vortana
