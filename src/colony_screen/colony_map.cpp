// The map's state, projection, camera, hit tests, selection and input handler.
#include "colony_screen/colony_map.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map_atlas.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/colony_minimap.hpp"
#include "core/project_settings.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// Click boxes relative to the projected point, at scale 1: offset of the top-left corner, size.
struct Box {
    float x, y, w, h;
};
// Screen y grows downwards, so this box reaches from 38 above the projected point to 15 below it,
// and 22 to either side.
constexpr Box BUILDING_BOX{-22, -38, 44, 53};
constexpr Box ENEMY_BOX{-15, -38, 30, 42};
constexpr Box VILLAGE_BOX{-35, -60, 70, 65};
constexpr Box DEPOSIT_BOX{-30, -38, 60, 45};
constexpr Box ROBOT_BOX{-20, -60, 40, 63};
constexpr Box PERSON_BOX{-10, -30, 20, 33};

// Fitted frames of the hit tests: box size and the alpha above which a pixel hits.
constexpr Point BUILDING_FRAME_BOX{84, 87};
// The comparisons against these limits are strict, and alpha_under() gives 0 outside a frame, so a
// miss can never count as a hit.
constexpr float BUILDING_ALPHA = 0.15F;
constexpr float SHIP_ALPHA = 0.45F;
constexpr float AIRCRAFT_ALPHA = 0.3F;
constexpr float MISSION_SHRINK = 0.8F;

// Offset and size both grow with the scale, so a box keeps covering the same part of the drawing
// at every zoom.
bool in_box(Point p, float s, Box b, Point q) {
    const Rect r{{p.x + b.x * s, p.y + b.y * s}, {b.w * s, b.h * s}};
    return r.contains(q);
}

bool contains_id(const std::vector<std::int64_t>& ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Returns the hit points, not a flag; callers compare the result with 0. They pass 0 as the
// default, so an entry without "hp" counts as dead.
double alive(const Dict& d, double def) {
    return get_float(d, "hp", def);
}

}  // namespace

colony_map::colony_map(std::shared_ptr<const colony_art> art)
    : Control("ColonyMap"),
      art_(std::move(art)),
      links_(std::make_unique<colony_map_links>(*this)) {
    set_focus_mode(FocusMode::click);
    // The room never shows its maps: no minimap to paint there.
    if (!project_settings::server_authority()) {
        minimap = add_child(std::make_unique<colony_minimap>());
        minimap->host = this;
    }
    // The default stage is the map's own command handling; replacing or clearing this function
    // changes what handle_button() does with a click before any selection.
    command_stage = [this](const MouseButtonEvent& e, Cell c) { return command_click(e, c); };
}

colony_map::~colony_map() = default;

void colony_map::set_placement(std::string value) {
    // The revision moves only on a real change, so the many set_placement({}) calls of the
    // selection code cost nothing when no placement is active.
    if (value == placement_) return;
    placement_ = std::move(value);
    ++placement_revision_;
}

const colony_model* colony_map::model() const {
    return campaign && campaign->colony_model_ptr ? campaign->colony_model_ptr.get() : nullptr;
}

colony_model* colony_map::model() {
    return campaign && campaign->colony_model_ptr ? campaign->colony_model_ptr.get() : nullptr;
}

// ---- Projection and camera ----

double colony_map::scale_factor() const {
    const double w = size().x, h = size().y;
    // The smaller ratio is taken so that the reference area fits both ways. The floor of 0.001
    // matters for a map that has no size yet: world_at() divides by this value.
    return std::max(0.001, std::min(w / REFERENCE_WIDTH, h / REFERENCE_HEIGHT) * zoom);
}

// Isometric projection: at scale 1 a step in x moves 25 right and 13 down, a step in y 25 left and
// 13 down. With no pan, (3, 1) lands 50 right of the middle at height 100 + 52 = 152. Any change
// here must be mirrored in world_at().
Point colony_map::project(Vec2 p) const {
    const double s = scale_factor();
    const double x = size().x / 2.0 + (p.x - p.y) * 25.0 * s + pan.x;
    const double y = 100.0 * s + (p.x + p.y) * 13.0 * s + pan.y;
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Solves project() for the world point. For the example there, vx = 50 and vy = 52 give (2 + 4) /
// 2 = 3 and (4 - 2) / 2 = 1.
Vec2 colony_map::world_at(Point q) const {
    const double s = scale_factor();
    const double vx = (q.x - size().x / 2.0 - pan.x) / s;
    const double vy = (q.y - 100.0 * s - pan.y) / s;
    return {(vx / 25.0 + vy / 13.0) / 2.0, (vy / 13.0 - vx / 25.0) / 2.0};
}

Cell colony_map::cell_at(Point q) const {
    const Vec2 w = world_at(q);
    auto round_half_up = [](double v) {
        // Halves go up on both sides of zero, so -0.5 becomes 0 where std::round would give -1,
        // and all cells keep the same width. The clamp comes before the cast because converting a
        // double outside the range of int is undefined.
        const double r = std::floor(v + 0.5);
        return static_cast<int>(std::clamp(r, -1e9, 1e9));
    };
    return {round_half_up(w.x), round_half_up(w.y)};
}

void colony_map::center_on(Vec2 p) {
    // The projection already contains the current pan, so only the remaining distance to the
    // middle is added and a second call changes nothing.
    const Point at = project(p);
    pan += Point{size().x / 2.0F - at.x, size().y / 2.0F - at.y};
}

void colony_map::restore_camera(Point kept_pan, double kept_zoom, Point laid_at) {
    pan = kept_pan;
    zoom = kept_zoom;
    // With the size the pan was kept for, the next layout() can correct the pan if the area
    // differs now. Setting centered_once_ stops process() from jumping to the home position over
    // the restored view.
    laid_size_ = laid_at;
    centered_once_ = true;
}

void colony_map::zoom_at(Point q, double new_zoom) {
    // The world point under the cursor has to be read before the zoom changes; afterwards the pan
    // is moved by the distance that point slid, so it stays under the cursor.
    const Vec2 kept = world_at(q);
    zoom = std::clamp(new_zoom, MIN_ZOOM, MAX_ZOOM);
    const Point now = project(kept);
    pan += q - now;
}

// ---- Fitted frames ----

colony_map::Fitted colony_map::fit(const ArtFrame& frame, Point box, Point foot) const {
    const auto s = static_cast<float>(scale_factor());
    const auto w = static_cast<float>(frame.width()), h = static_cast<float>(frame.height());
    if (w <= 0.0F || h <= 0.0F) return {};
    // The smaller factor keeps the proportions, and the frame stands with its bottom middle on the
    // foot. A 168 × 87 frame in an 84 × 87 box at scale 1 gets factor 0.5, so it is 84 × 43.5 with
    // its left edge 42 left of the foot.
    const float factor = std::min(box.x * s / w, box.y * s / h);
    return {{{foot.x - w * factor / 2.0F, foot.y - h * factor}, {w * factor, h * factor}}, factor};
}

const Image* colony_map::hit_mask(const ArtFrame& frame) {
    return frame.valid() ? frame.sheet.get() : nullptr;
}

float colony_map::alpha_under(const ArtFrame& frame, const Fitted& fitted, Point q) {
    if (fitted.factor <= 0.0F || !fitted.rect.contains(q)) return 0.0F;
    // Dividing by the factor goes back from screen to frame pixels: 21 screen pixels from the left
    // edge at factor 0.5 is frame pixel 42. The check above keeps a zero factor from reaching this
    // division.
    const auto px = static_cast<int>((q.x - fitted.rect.left()) / fitted.factor);
    const auto py = static_cast<int>((q.y - fitted.rect.top()) / fitted.factor);
    return frame.alpha_at(px, py);
}

// ---- Hit tests ----

Dict colony_map::building_under_mouse(Point q) const {
    const colony_model* m = model();
    if (!m) return {};
    const auto s = static_cast<float>(scale_factor());
    // Front-most first: a copy of the list ordered by x + y, largest first.
    std::vector<std::pair<double, const Dict*>> order;
    // The pointers lead into the model's own list, so nothing in this function may change that
    // list while they are in use.
    order.reserve(m->buildings.size());
    for (const Value& v : m->buildings) {
        if (const Dict* b = v.dict_ptr())
            order.emplace_back(get_float(*b, "x", 0) + get_float(*b, "y", 0), b);
    }
    // A larger x + y is projected lower on the screen and so stands in front. The stable sort
    // keeps list order among buildings of equal depth, which makes the answer repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, entry] : order) {
        const Dict& b = *entry;
        const Cell cell = cell_of(b);
        if (!m->known(cell)) continue;
        const Point c = project(to_point(cell));
        // An unfinished building is hit by its plain box, as is one whose kind has no frame. A
        // building without "progress" counts as finished.
        const bool finished = get_float(b, "progress", 1.0) >= 1.0;
        const ArtFrame frame =
            art_ ? art_->building_frame(get_string_view(b, "kind", "")) : ArtFrame{};
        if (finished && frame.valid()) {
            const Fitted f = fit(frame, BUILDING_FRAME_BOX, c + Point{0, 7 * s});
            if (f.rect.contains(q)) {
                if (alpha_under(frame, f, q) > BUILDING_ALPHA) return b;
            }
            // A finished building with a frame is judged by its pixels alone and never by the box,
            // so a click through its transparent part reaches the buildings behind it.
            continue;
        }
        if (in_box(c, s, BUILDING_BOX, q)) return b;
    }
    // The building under a cell is the one anchored on it, the lookup the room shares.
    return m->building_at(cell_at(q));
}

Dict colony_map::mission_of(std::int64_t ship_id) const {
    const colony_model* m = model();
    if (!m) return {};
    for (const Value& v : m->air.missions) {
        const Dict* mission = v.dict_ptr();
        if (mission && get_int(*mission, "ship", -1) == ship_id) return *mission;
    }
    return {};
}

double colony_map::mission_height(const Dict& mission) {
    // A mission without an explicit height gets one from its lift: lift 0.5 gives 32.5.
    return get_float(mission, "height", 65.0 * get_float(mission, "lift", 0.0));
}

double colony_map::aircraft_height(const Dict& aircraft) {
    return get_float(aircraft, "height_m", 180.0 * get_float(aircraft, "lift", 0.0));
}

Point colony_map::raised(Vec2 world, double height) const {
    // The height is multiplied by the scale, so an aircraft keeps its distance above the ground in
    // proportion when the map is zoomed.
    return project(world) - Point{0, static_cast<float>(height * scale_factor())};
}

Point colony_map::friendly_ship_foot(const Dict& ship) const {
    const Dict mission = mission_of(get_int(ship, "id", -1));
    // A ship on a mission is placed by the mission's position and height; otherwise it rests 10
    // above its pad, or above cell (0, 0) when the pad is not found.
    if (!mission.empty()) return raised(point_of(mission), mission_height(mission));
    const colony_model* m = model();
    Cell pad{0, 0};
    if (m) {
        const Dict b = m->get_building(get_int(ship, "pad_id", -1));
        if (!b.empty()) pad = cell_of(b);
    }
    return raised(to_point(pad), 10.0);
}

const ArtFrame* colony_map::ship_texture(std::string_view kind,
                                         std::optional<double> heading) const {
    // The result points into art_, so it is valid only as long as the art object and its frame
    // lists stay unchanged.
    if (!art_) return nullptr;
    const std::string type = kind.empty() && campaign ? campaign->ship_type : std::string(kind);
    if (heading && type != "cargo" && art_->has_flight_ships()) {
        // The heading is rounded to the nearest eighth of a turn and wrapped into 0 to 7. The
        // second addition is needed because % keeps the sign: -π/2 gives n = -2, and (-2 + 8) % 8
        // = 6.
        const long n = std::lround(*heading / (std::numbers::pi / 4.0));
        return &art_->flight_ships[static_cast<std::size_t>(((n % 8) + 8) % 8)];
    }
    // Cargo ships ignore the heading. When their own frame is absent they fall through to the
    // general ship frame, and null is left for the case that this is absent too.
    if (type == "cargo" && art_->cargo_ship.valid()) return &art_->cargo_ship;
    return art_->ship.valid() ? &art_->ship : nullptr;
}

Point colony_map::ship_bounds(std::string_view kind) const {
    const std::string_view type = kind.empty() && campaign ? campaign->ship_type : kind;
    return type == "cargo" ? Point{112, 78} : Point{95, 65};
}

WorldRecord* colony_map::fleet_in_view() {
    if (!campaign) return nullptr;
    // The home record is ensured before the lookup and the found record is normalised before
    // anyone reads its ships. Both calls may write to the campaign, so this is not a plain getter.
    campaign->worlds->ensure_home(*campaign);
    WorldRecord* record = campaign->worlds->find(campaign->worlds->current);
    if (record) fleet_ops::normalize(*record);
    return record;
}

Dict colony_map::ship_under_mouse(Point q) {
    // While a mission is active or the campaign is in transit, no ship on the map can be clicked.
    if (!campaign || !model() || campaign->mission_active || campaign->in_transit) return {};
    const WorldRecord* record = fleet_in_view();
    return record ? ship_at(*record, q) : Dict{};
}

Dict colony_map::ship_at(const WorldRecord& record, Point q) const {
    const colony_model* m = model();
    if (!m) return {};
    for (const Value& v : record.ships) {
        const Dict* ship = v.dict_ptr();
        // A ship whose "pad_id" names no building is passed over, even when a mission has it in
        // the air.
        if (!ship || m->get_building(get_int(*ship, "pad_id", -1)).empty()) continue;
        const Dict mission = mission_of(get_int(*ship, "id", -1));
        std::optional<double> heading;
        if (!mission.empty() && has(mission, "heading")) heading = get_float(mission, "heading", 0);
        const std::string type = get_string(*ship, "type", "scout");
        const ArtFrame* frame = ship_texture(type, heading);
        if (!frame) continue;
        Point box = ship_bounds(type);
        // A ship on a mission gets a smaller box: cargo shrinks from 112 × 78 to 89.6 × 62.4.
        if (!mission.empty()) box = box * MISSION_SHRINK;
        const Fitted f = fit(*frame, box, friendly_ship_foot(*ship));
        if (alpha_under(*frame, f, q) > SHIP_ALPHA) return *ship;
    }
    return {};
}

Dict colony_map::enemy_aircraft_under_mouse(Point q) const {
    const colony_model* m = model();
    if (!m) return {};
    const Array& list = m->defense.transports;
    // Testing before decrementing lets the unsigned index walk from the last entry down to 0 and
    // skips an empty list. The latest entry wins where several overlap.
    for (std::size_t i = list.size(); i-- > 0;) {
        const Dict* a = list[i].dict_ptr();
        // Written as a negated comparison so that a NaN value is dropped together with zero and
        // negative ones.
        if (!a || !(alive(*a, 0.0) > 0.0)) continue;
        const std::string type = get_string(*a, "type", "cargo");
        const ArtFrame* frame = ship_texture(type);
        if (!frame) continue;
        const Fitted f = fit(*frame, ship_bounds(type), raised(point_of(*a), aircraft_height(*a)));
        if (alpha_under(*frame, f, q) > AIRCRAFT_ALPHA) return *a;
    }
    return {};
}

Dict colony_map::enemy_under_mouse(Point q) const {
    const colony_model* m = model();
    if (!m) return {};
    const auto s = static_cast<float>(scale_factor());
    const Array& list = m->attackers;
    for (std::size_t i = list.size(); i-- > 0;) {
        const Dict* a = list[i].dict_ptr();
        // Attackers can be picked only on cells the colony knows, judged by the rounded cell of
        // their moving position. Aircraft above are tested without that condition.
        if (!a || !(alive(*a, 0.0) > 0.0) || !m->known(round_to_cell(point_of(*a)))) continue;
        if (in_box(project(point_of(*a)), s, ENEMY_BOX, q)) return *a;
    }
    return {};
}

Dict colony_map::village_under_mouse(Point q) const {
    const colony_model* m = model();
    if (!m) return {};
    const auto s = static_cast<float>(scale_factor());
    for (const Value& v : m->natives.villages) {
        const Dict* village = v.dict_ptr();
        if (!village || !get_bool(*village, "discovered", false)) continue;
        if (in_box(project(point_of(*village)), s, VILLAGE_BOX, q)) return *village;
    }
    return {};
}

Dict colony_map::deposit_under_mouse(Point q) const {
    const colony_model* m = model();
    if (!m) return {};
    const auto s = static_cast<float>(scale_factor());
    for (const Value& v : m->deposits) {
        const Dict* d = v.dict_ptr();
        if (!d) continue;
        const Cell cell = cell_of(*d);
        // A deposit with a building anchored on its cell is not offered, which leaves the click to
        // the building.
        if (!m->known(cell) || !m->building_at(cell).empty()) continue;
        if (in_box(project(to_point(cell)), s, DEPOSIT_BOX, q)) return *d;
    }
    return {};
}

Point colony_map::person_screen(const Dict& p) const {
    const auto s = static_cast<float>(scale_factor());
    const Point at = project(point_of(p));
    const std::string_view job = get_string_view(p, "job", "");
    // Somebody working or building with no path left stands exactly on the spot. Others are
    // shifted by id so that people sharing a position remain apart.
    if ((job == "work" || job == "build") && get_array(p, "path").empty()) return at;
    const std::int64_t id = get_int(p, "id", 0);
    // The shift is one of -5, 0 or 5 across and 0 or 3 down: id 5 gives (5, 3), id 7 gives (0, 3).
    // Adding the divisor before the second % keeps negative ids in the same range.
    const auto dx = static_cast<float>(((id % 3 + 3) % 3) - 1) * 5.0F;
    const auto dy = static_cast<float>((id % 2 + 2) % 2) * 3.0F;
    return at + Point{dx * s, dy * s};
}

bool colony_map::person_box_contains(const Dict& p, Point q) const {
    // People aboard a ship keep their entry in the list but cannot be clicked on the map.
    if (get_bool(p, "aboard", false)) return false;
    const auto s = static_cast<float>(scale_factor());
    const bool robot = get_string_view(p, "role", "") == "robot";
    return in_box(person_screen(p), s, robot ? ROBOT_BOX : PERSON_BOX, q);
}

Dict colony_map::person_under_mouse(Point q) const {
    const colony_model* m = model();
    if (!m) return {};
    for (std::size_t i = m->people.size(); i-- > 0;) {
        const Dict* p = m->people[i].dict_ptr();
        if (p && person_box_contains(*p, q)) return *p;
    }
    return {};
}

// ---- Selection ----

std::vector<std::int64_t> colony_map::selection_ids() const {
    // The list has precedence; the single selected_person counts only when the list is empty.
    if (!selected_people.empty()) return selected_people;
    if (selected_person >= 0) return {selected_person};
    return {};
}

void colony_map::clear_people_selection() {
    selected_people.clear();
    selected_person = -1;
}

void colony_map::clear_ship_selection() {
    selected_ship_ids.clear();
    selected_ship_id = -1;
}

// Selecting people drops any ship, village, building and deposit. This does not announce the
// change: selection_click() calls notify_selection() once it has finished its own updates.
void colony_map::select_unit(std::int64_t id, bool additive, bool same_type) {
    clear_ship_selection();
    selected_village = -1;
    if (!additive) selected_people.clear();
    const colony_model* m = model();
    if (same_type && m) {
        // Same type replaces the selection even when additive is set. Only idle people with the
        // role are taken, so a busy person can be the one clicked and still be left out.
        selected_people.clear();
        const std::string role = get_string(m->get_person(id), "role", "");
        for (const Value& v : m->people) {
            const Dict* p = v.dict_ptr();
            if (p && get_string_view(*p, "role", "") == role && colony_model::is_idle(*p))
                selected_people.push_back(get_int(*p, "id", -1));
        }
    } else if (additive && contains_id(selected_people, id)) {
        // An additive click on somebody already selected takes that person out again.
        std::erase(selected_people, id);
    } else if (!contains_id(selected_people, id)) {
        selected_people.push_back(id);
    }
    // Kept equal to the first entry of the list, or -1, because selection_ids() falls back on it
    // when the list is empty.
    selected_person = selected_people.empty() ? -1 : selected_people.front();
    selected_building = -1;
    selected_deposit = NO_CELL;
    // No voice answers when the click has just removed this person from the selection.
    if (m && voice && contains_id(selected_people, id))
        voice(get_string(m->get_person(id), "role", ""), "select");
}

Dict colony_map::view_ship(std::int64_t id) const {
    return campaign ? fleet_ops::find_ship(*campaign, id) : Dict{};
}

void colony_map::offer_active_ship() {
    if (campaign && selected_ship_id >= 0)
        campaign->worlds->select_ship(*campaign, selected_ship_id);
}

void colony_map::select_box(Rect box, bool additive) {
    if (!campaign || !model()) return;
    // A box dragged up or left spans the same rectangle.
    if (box.size.x < 0)
        box = {{box.position.x + box.size.x, box.position.y}, {-box.size.x, box.size.y}};
    if (box.size.y < 0)
        box = {{box.position.x, box.position.y + box.size.y}, {box.size.x, -box.size.y}};
    // All four edges count as inside, so a point exactly on the border of the box is selected.
    auto inside = [&box](Point p) {
        return p.x >= box.left() && p.x <= box.right() && p.y >= box.top() && p.y <= box.bottom();
    };
    // A box can leave people and ships selected together, unlike select_unit() and select_ship(),
    // which each clear the other kind.
    if (!additive) {
        clear_ship_selection();
        selected_people.clear();
    }
    selected_village = -1;
    const auto s = static_cast<float>(scale_factor());
    for (const Value& v : model()->people) {
        const Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false)) continue;
        const Point at = person_screen(*p);
        const std::int64_t id = get_int(*p, "id", -1);
        // The point 14 above the feet is tested as well, so a box drawn around the body alone
        // still catches the person. The duplicate check is needed because an additive box may
        // cover people already selected.
        if ((inside(at) || inside(at - Point{0, 14 * s})) && !contains_id(selected_people, id))
            selected_people.push_back(id);
    }
    // A missing record leaves the ship selection as it was, and the box then works for people
    // only.
    if (const WorldRecord* record = fleet_in_view()) {
        for (const Value& v : record->ships) {
            const Dict* ship = v.dict_ptr();
            if (!ship || !(alive(*ship, 0.0) > 0.0)) continue;
            const Point foot = friendly_ship_foot(*ship);
            const std::int64_t id = get_int(*ship, "id", -1);
            // Ships are tested at the foot and 30 above it, in line with their greater height.
            if ((inside(foot) || inside(foot - Point{0, 30 * s})) &&
                !contains_id(selected_ship_ids, id))
                selected_ship_ids.push_back(id);
        }
    }
    // The last ship of the list becomes the leading one here and in select_ship(), whereas
    // select_fleet() takes the first.
    selected_ship_id = selected_ship_ids.empty() ? -1 : selected_ship_ids.back();
    offer_active_ship();
    selected_person = selected_people.empty() ? -1 : selected_people.front();
    selected_building = -1;
    selected_deposit = NO_CELL;
    set_placement({});
    if (voice && !selected_people.empty())
        voice(get_string(model()->get_person(selected_people.front()), "role", ""), "select");
    notify_selection();
}

void colony_map::select_ship(std::int64_t id, bool additive, bool same_type) {
    // An id that belongs to no ship leaves the whole selection untouched and announces nothing.
    if (!campaign || !model() || fleet_ops::get_ship(*campaign, id).empty()) return;
    if (same_type) {
        const std::string type = get_string(fleet_ops::get_ship(*campaign, id), "type", "scout");
        selected_ship_ids.clear();
        // Same type gathers the living ships of that type from the world in view; a ship without a
        // "type" counts as a scout.
        if (const WorldRecord* record = campaign->worlds->find(campaign->worlds->current)) {
            for (const Value& v : record->ships) {
                const Dict* ship = v.dict_ptr();
                if (ship && get_string(*ship, "type", "scout") == type && alive(*ship, 0.0) > 0.0)
                    selected_ship_ids.push_back(get_int(*ship, "id", -1));
            }
        }
    } else if (additive) {
        // Additive clicks toggle. Removing the leading ship hands the lead to the new last entry
        // below, or to nobody when the list is empty.
        if (contains_id(selected_ship_ids, id))
            std::erase(selected_ship_ids, id);
        else
            selected_ship_ids.push_back(id);
    } else {
        selected_ship_ids = {id};
    }
    selected_ship_id = selected_ship_ids.empty() ? -1 : selected_ship_ids.back();
    offer_active_ship();
    selected_building = -1;
    selected_village = -1;
    selected_deposit = NO_CELL;
    clear_people_selection();
    set_placement({});
    notify_selection();
}

void colony_map::select_fleet(std::string_view kind) {
    // An unknown kind returns before anything is cleared, so the current selection survives it.
    if (kind != "all" && kind != "warship" && kind != "cargo") return;
    if (!campaign || !model()) return;
    selected_ship_ids.clear();
    if (const WorldRecord* record = campaign->worlds->find(campaign->worlds->current)) {
        for (const Value& v : record->ships) {
            const Dict* ship = v.dict_ptr();
            if (!ship || !(alive(*ship, 0.0) > 0.0)) continue;
            const std::string_view type = get_string_view(*ship, "type", "scout");
            // The "warship" choice takes scouts as well, and with them any ship that has no type.
            const bool fits = kind == "all" || (kind == "cargo" && type == "cargo") ||
                              (kind == "warship" && (type == "scout" || type == "warship"));
            if (fits) selected_ship_ids.push_back(get_int(*ship, "id", -1));
        }
    }
    selected_ship_id = selected_ship_ids.empty() ? -1 : selected_ship_ids.front();
    clear_people_selection();
    selected_building = -1;
    selected_village = -1;
    selected_deposit = NO_CELL;
    set_placement({});
    // With no fitting ship the selection is already empty at this point; the player gets a note,
    // and listeners are still told.
    if (selected_ship_id >= 0)
        offer_active_ship();
    else
        model()->note = tr("Bu gezegende seçilecek uygun gemi yok.");
    notify_selection();
}

std::int64_t colony_map::selected_envoy() const {
    const colony_model* m = model();
    if (!m) return -1;
    // Selection order decides: the first elite who is neither aboard nor already on a diplomatic
    // task is the envoy.
    for (const std::int64_t id : selection_ids()) {
        const Dict p = m->get_person(id);
        if (!p.empty() && get_string_view(p, "role", "") == "elite" &&
            !get_bool(p, "aboard", false) && !get_bool(p, "diplomatic", false))
            return id;
    }
    return -1;
}

void colony_map::notify_selection() {
    // The planned fleet follows the selection, so selecting no ship empties the plan. During an
    // active mission it is left alone, but the change is emitted all the same.
    if (campaign && !campaign->mission_active) {
        Array fleet;
        if (!selected_ship_ids.empty()) {
            for (const std::int64_t id : selected_ship_ids)
                fleet.push_back(id);
        } else if (selected_ship_id >= 0) {
            fleet.push_back(selected_ship_id);
        }
        campaign->planned_fleet = fleet;
    }
    changed.emit();
}

// ---- Frame work ----

void colony_map::on_enter_tree() {
    follow_replies();
}

void colony_map::follow_replies() {
    if (!campaign || !campaign->colony_model_ptr) return;
    const std::shared_ptr<colony_model>& in_view = campaign->colony_model_ptr;
    // A weak pointer, so that a new model where a freed one stood is not taken for it.
    if (replies_from_.lock() == in_view) return;
    // The old connection is dropped before the new one is made, so replies of a replaced model no
    // longer reach this map.
    replies_.reset();
    replies_from_ = in_view;
    // voice is looked up when a reply arrives, not now, so it may be set or exchanged after
    // connecting.
    in_view->unit_reply.connect(replies_,
                                [this](const std::string& role, const std::string& event) {
                                    if (voice) voice(role, event);
                                });
}

void colony_map::process(double dt) {
    follow_replies();
    // The negated test turns NaN into 0 along with negative steps, which keeps clock from running
    // backwards or being spoiled for good.
    if (!(dt > 0.0)) dt = 0.0;
    clock += dt;
    fire_clock = std::max(0.0, fire_clock - dt);
    if (is_shown_in_tree() && campaign && model()) links_->process(dt);
    // The first centring waits until the model has a layout and the map a width. Done earlier, it
    // would be computed for the wrong area and the flag would prevent another attempt.
    if (!centered_once_ && model() && model()->layout_seed != 0 && size().x > 0) {
        centered_once_ = true;
        center_on(model()->home_position());
    }
    // Keys do not pan while the left button is down, because drag_start is a screen point and the
    // ground would slide away under it.
    if (is_shown_in_tree() && model() && !mouse_down) {
        const double step = KEY_PAN_SPEED * dt;
        // The pan moves against the arrow, since shifting the ground right shows what lies to the
        // left. Opposite keys held together cancel out, and the speed is in screen pixels at any
        // zoom.
        for (const KeyCode key : held_keys_) {
            if (key == KeyCode::left) pan.x += static_cast<float>(step);
            if (key == KeyCode::right) pan.x -= static_cast<float>(step);
            if (key == KeyCode::up) pan.y += static_cast<float>(step);
            if (key == KeyCode::down) pan.y -= static_cast<float>(step);
        }
    }
    if (is_shown_in_tree() && model()) prepare_redraw();
    place_minimap();
}

void colony_map::prepare_redraw() {
    if (campaign && campaign->worlds && !campaign->research_queue.empty())
        campaign->bind_research_centers();
}

void colony_map::place_minimap() {
    if (minimap)
        minimap->set_rect({position() + Point{size().x - MINIMAP_INSET.x, MINIMAP_INSET.y},
                           colony_minimap::SIZE});
}

void colony_map::layout() {
    // A bar or warning line appearing changes the map's area; the projection depends on the
    // size, so the pan is moved to keep the point at the view's center where it was.
    const Point now = size();
    if (laid_size_.x > 0.0F && laid_size_.y > 0.0F && now.x > 0.0F && now.y > 0.0F &&
        !(now == laid_size_)) {
        const Point at_new = now;
        // world_at() reads the current size, so the old size is put back briefly to find what was
        // in the middle. The new size must be restored before project() is called for the
        // correction.
        set_rect({position(), laid_size_});
        const Vec2 kept = world_at(laid_size_ * 0.5F);
        set_rect({position(), at_new});
        pan += now * 0.5F - project(kept);
    }
    // A size of zero is not remembered, so a map that collapses and returns is still compared with
    // its last real size.
    if (now.x > 0.0F && now.y > 0.0F) laid_size_ = now;
    place_minimap();
    Control::layout();
}

void colony_map::build_atlas(TextureRegistry& textures) {
    // The minimap gets its textures even when there is no art; the atlas needs art and is made
    // only once.
    if (minimap && !minimap->textures) minimap->textures = &textures;
    if (!art_ || atlas_) return;
    atlas_ = std::make_unique<colony_map_atlas>(*art_, textures);
}

// ---- Input handler ----

bool colony_map::gui_input(const InputEvent& event) {
    if (!campaign || !model()) return false;  // 1
    if (const auto* key = event.as<KeyEvent>()) {
        const bool arrow = key->key == KeyCode::left || key->key == KeyCode::right ||
                           key->key == KeyCode::up || key->key == KeyCode::down;
        // Arrows are only recorded here and process() does the panning. Returning false leaves the
        // event available to others, and the release must arrive so that the key is taken out
        // again.
        if (arrow) {
            if (key->pressed)
                held_keys_.insert(key->key);
            else
                held_keys_.erase(key->key);
            return false;
        }
        // Echoes are ignored, so holding the key down centres the view once.
        if (key->key == KeyCode::h && key->pressed && !key->echo && home_key_enabled &&
            is_shown_in_tree()) {
            center_on(model()->home_position());
            return true;
        }
        return false;
    }
    if (const auto* motion = event.as<MouseMotionEvent>()) {  // 3
        handle_motion(*motion);
        return true;
    }
    if (const auto* wheel = event.as<MouseWheelEvent>()) {  // 7
        if (wheel->delta.y == 0.0F) return false;
        // Event positions share the coordinates of position(), while the projection counts from
        // the map's own corner, so the corner is subtracted before any use.
        const Point at = wheel->position - position();
        zoom_at(at, zoom + (wheel->delta.y > 0.0F ? ZOOM_STEP : -ZOOM_STEP));
        return true;
    }
    const auto* button = event.as<MouseButtonEvent>();
    if (!button) return false;  // 4
    return handle_button(*button);
}

void colony_map::handle_motion(const MouseMotionEvent& e) {
    const Point at = e.position - position();
    const bool left = e.is_held(MouseButton::left) || mouse_down;
    if (e.is_held(MouseButton::middle) || middle_down_) pan += e.relative;
    const auto far = [&] {
        const Point d = at - drag_start;
        return std::hypot(d.x, d.y) > DRAG_THRESHOLD;
    };
    if (left && mouse_down && ctrl_pan) {
        // Movement below the threshold is not made up for later: panning begins with the event
        // that crosses it, so a slightly shaky ctrl click leaves the view in place.
        if (!dragging && far()) dragging = true;
        if (dragging) pan += e.relative;
    }
    drag_point = at;
    // Once set, dragging stays set until release, even if the pointer returns to its start.
    if (left && mouse_down && !ctrl_pan && far()) dragging = true;
    hover = cell_at(at);
}

bool colony_map::handle_button(const MouseButtonEvent& e) {
    const Point q = e.position - position();
    // The command stage receives a copy of the event in map coordinates, matching the cell passed
    // with it.
    MouseButtonEvent local = e;
    local.position = q;
    if (e.button == MouseButton::left) {  // 5
        if (e.pressed) {
            mouse_down = true;
            drag_start = drag_point = q;
            dragging = false;
            ctrl_pan = e.modifiers.ctrl;
            // The double click is reported with the press, but selection happens on release, so it
            // is kept until then.
            pending_double = e.double_click;
            return true;
        }
        // A release whose press did not land on the map is swallowed without selecting anything.
        if (!mouse_down) return true;
        mouse_down = false;
        if (ctrl_pan && dragging) {
            ctrl_pan = dragging = false;
            return true;
        }
        // A ctrl press that never became a drag goes on as an ordinary click, where ctrl makes the
        // selection additive.
        ctrl_pan = false;
        if (dragging) {
            // The size is negative for a drag up or left; select_box() turns it round.
            select_box({drag_start, q - drag_start}, e.modifiers.shift);
            dragging = false;
            return true;
        }
    } else {  // 6
        // The state is recorded for the release too, before the early return, otherwise
        // handle_motion() would go on panning after the button is up.
        if (e.button == MouseButton::middle) middle_down_ = e.pressed;
        if (!e.pressed) return true;
    }
    const Cell clicked = cell_at(q);  // 8
    if (command_stage) {
        // Commands come before selection: a stage that returns true has used the click up. With no
        // stage set, a right click is consumed without effect.
        if (command_stage(local, clicked)) return true;
    } else if (e.button == MouseButton::right) {
        return true;
    }
    if (e.button != MouseButton::left) return true;  // 9
    const bool additive = e.modifiers.shift || e.modifiers.ctrl;
    selection_click(q, additive, pending_double, e.modifiers.shift);  // 10
    return true;
}

// The order of tests is the priority of overlapping things: ship, village, building while people
// are selected, person, ship parked on a pad, deposit, building, empty ground.
void colony_map::selection_click(Point q, bool additive, bool same_type, bool shift) {
    if (const Dict ship = ship_under_mouse(q); !ship.empty()) {
        select_ship(get_int(ship, "id", -1), additive, same_type);
        return;
    }
    const Dict person = person_under_mouse(q);
    // Inside a village's box a person still comes first, so people standing there can be selected.
    if (!village_under_mouse(q).empty()) {
        if (!person.empty()) {
            select_unit(get_int(person, "id", -1), additive, same_type);
        } else {
            clear_ship_selection();
            clear_people_selection();
            selected_village = get_int(village_under_mouse(q), "id", -1);
            selected_building = -1;
            selected_deposit = NO_CELL;
        }
        notify_selection();
        return;
    }
    selected_village = -1;
    const Dict building = building_under_mouse(q);
    const bool has_building = !building.empty();
    // With people already selected, a building wins over a person in front of it. With nobody
    // selected the person below is taken first.
    if (has_building && !selection_ids().empty()) {
        clear_people_selection();
        clear_ship_selection();
        selected_building = get_int(building, "id", -1);
        selected_deposit = NO_CELL;
        set_placement({});
        notify_selection();
        return;
    }
    if (!person.empty()) {
        select_unit(get_int(person, "id", -1), additive, same_type);
        selected_building = -1;
        selected_deposit = NO_CELL;
        set_placement({});
        notify_selection();
        return;
    }
    if (has_building && get_string_view(building, "kind", "") == "launch_pad") {
        // A click on an occupied pad selects the ship standing there; the pad itself is selected
        // only when it is empty.
        const Dict parked = fleet_ops::ship_on_pad(*campaign, get_int(building, "id", -1));
        if (!parked.empty()) {
            select_ship(get_int(parked, "id", -1), additive, same_type);
            return;
        }
    }
    // Ships are deselected only after the pad test, because an additive select_ship() has to find
    // the earlier ships still in the list.
    clear_ship_selection();
    if (const Dict deposit = deposit_under_mouse(q); !deposit.empty()) {
        selected_deposit = cell_of(deposit);
        selected_building = -1;
        selected_person = -1;
        set_placement({});
        notify_selection();
        return;
    }
    if (has_building) {
        clear_people_selection();
        selected_building = get_int(building, "id", -1);
        selected_deposit = NO_CELL;
        set_placement({});
    } else {
        if (shift) return;
        clear_people_selection();
        selected_building = -1;
        selected_deposit = NO_CELL;
    }
    notify_selection();
}

}  // namespace vortana
