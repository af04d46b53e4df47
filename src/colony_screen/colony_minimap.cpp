/*
 * Shows the colony world as a small picture with marks and the outline of the main view, and turns
 * clicks on it into camera moves or ground orders. At intervals process compares a signature of
 * what shapes the terrain with that of the last finished picture and starts a new one if they
 * differ. The picture is painted a few rows per frame within a time budget, then uploaded as a
 * texture, while the old one stays on display. redraw collects marks and outline in the control's
 * own points, and draw replays them at its current position. Without a host or a model nothing is
 * drawn.
 */
#include "colony_screen/colony_minimap.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "core/translation.hpp"
#include "engine/input_event.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/walking_paths.hpp"

namespace vortana {

namespace {

// Home world first, then the sector's planets 0 to 3.
constexpr std::array<Color, 5> GROUND{{
    {0.53F, 0.23F, 0.13F, 1.0F},
    {0.22F, 0.38F, 0.48F, 1.0F},
    {0.56F, 0.42F, 0.15F, 1.0F},
    {0.6F, 0.76F, 0.82F, 1.0F},
    {0.43F, 0.24F, 0.48F, 1.0F},
}};

// Pairs a deposit kind with its mark colour; a kind that is not in the table gets no mark.
struct DepositColor {
    std::string_view kind;
    Color color;
};
constexpr std::array<DepositColor, 4> DEPOSIT_COLORS{{
    {"iron_mine", {0.69F, 0.56F, 0.43F, 1.0F}},
    {"quarry", {0.77F, 0.78F, 0.76F, 1.0F}},
    {"gold_mine", {1.0F, 0.77F, 0.17F, 1.0F}},
    {"uranium_mine", {0.4F, 0.9F, 0.45F, 1.0F}},
}};

constexpr Color PANEL{0.02F, 0.025F, 0.035F, 0.92F};
constexpr Color PANEL_EDGE{0.75F, 0.82F, 0.9F, 0.55F};
constexpr Color CAPTION{0.85F, 0.9F, 0.95F, 1.0F};
constexpr Color VILLAGE_FRIENDLY{0.35F, 0.9F, 0.4F, 1.0F};
constexpr Color VILLAGE_OTHER{1.0F, 0.58F, 0.16F, 1.0F};
constexpr Color BUILDING_ENEMY{0.95F, 0.2F, 0.15F, 1.0F};
constexpr Color BUILDING_OWN{0.65F, 0.82F, 1.0F, 1.0F};
constexpr Color PERSON{0.98F, 0.96F, 0.82F, 1.0F};
constexpr Color VIEW_OUTLINE{1.0F, 1.0F, 1.0F, 0.85F};
constexpr float CAPTION_SIZE = 11.0F;

// Clicks map the area onto 0..127 so the far edge still names a cell of the grid.
constexpr double CLICK_SPAN = 127.0;

// A record without a progress value counts as finished.
bool finished(const Dict& b) {
    return get_float(b, "progress", 1.0) >= 1.0;
}

}  // namespace

// The clock is kept as a pointer, so it must outlive the control.
colony_minimap::colony_minimap(const Clock& clock) : Control("colony_minimap"), clock_(&clock) {
    // Clicks outside the map area (the caption) go on to the map below.
    set_mouse_filter(MouseFilter::pass);
    set_rect({{}, SIZE});
}

// The texture belongs to this control, but the store that made it does not: when set, the store
// must still be alive here.
colony_minimap::~colony_minimap() {
    if (textures && texture_.valid()) textures->release(texture_);
}

Color colony_minimap::ground_color(std::int64_t world) {
    // The range is tested before the cast, because a negative index would wrap to a huge one.
    // World -1 gives entry 0 and world 3 gives entry 4; anything else falls back to the home
    // ground.
    if (world < -1 || world > 3) return GROUND[0];
    return GROUND[static_cast<std::size_t>(world + 1)];
}

// Water wins over fertility. Otherwise 0 gives bare ground, 0.5 the midpoint to green and 1 full
// green; the finite test comes first because clamp would let NaN through.
Color colony_minimap::terrain_color(std::int64_t world, double fertility, bool water) {
    if (water) return WATER;
    const double f = std::isfinite(fertility) ? std::clamp(fertility, 0.0, 1.0) : 0.0;
    return ground_color(world).lerp(GREEN, static_cast<float>(f));
}

Point colony_minimap::map_point(Vec2 world) {
    return {ORIGIN.x + static_cast<float>(world.x) * (AREA.x / GRID),
            ORIGIN.y + static_cast<float>(world.y) * (AREA.y / GRID)};
}

// The edges count as inside. A click in the middle gives 0.5 * 127 = 63.5 on each axis, and one on
// the far edge gives 127.
std::optional<Vec2> colony_minimap::click_position(Point local) {
    if (local.x < ORIGIN.x || local.y < ORIGIN.y || local.x > ORIGIN.x + AREA.x ||
        local.y > ORIGIN.y + AREA.y)
        return std::nullopt;
    const double fx = std::clamp((local.x - ORIGIN.x) / AREA.x, 0.0F, 1.0F);
    const double fy = std::clamp((local.y - ORIGIN.y) / AREA.y, 0.0F, 1.0F);
    return Vec2{fx * CLICK_SPAN, fy * CLICK_SPAN};
}

// The pointer is borrowed from the campaign's shared one and is good only while that model stays
// in place, so it is fetched anew on each use.
const colony_model* colony_minimap::model() const {
    if (!host || !host->campaign || !host->campaign->colony_model_ptr) return nullptr;
    return host->campaign->colony_model_ptr.get();
}

// Counts model changes, so that a plain number can stand for the model's identity in signatures.
// refresh_terrain and process test model() first, so there they compare against a real model.
std::uint64_t colony_minimap::track_model() {
    if (!host || !host->campaign) return generation_;
    const std::shared_ptr<colony_model>& now = host->campaign->colony_model_ptr;
    // Owner comparison: the weak pointer keeps the old control block, so a new model can
    // never compare equal to it even at the same address.
    const bool same =
        !seen_model_.owner_before(now) && !now.owner_before(seen_model_) && !seen_model_.expired();
    if (!same) {
        seen_model_ = now;
        ++generation_;
    }
    return generation_;
}

// Collects the inputs that decide whether the terrain is painted again. It copies generation_ as
// it stands, so track_model has to run first.
colony_minimap::Signature colony_minimap::signature_of(const colony_model& m) const {
    Signature s;
    s.model_generation = generation_;
    // The campaign's current world is preferred; the model's own index serves only when there is
    // no worlds object.
    s.world = host && host->campaign && host->campaign->worlds ? host->campaign->worlds->current
                                                               : m.world_index;
    s.exploration_revision = m.exploration_revision;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || get_string_view(*b, "kind", "") != "water_plant") continue;
        const double radius = get_float(*b, "green_radius", 0.0);
        // The radius is kept in quarter steps, so slow growth does not repaint at every check: 5.1
        // gives 20 and 5.2 gives 21. A radius that is not finite becomes 0, as rounding it has no
        // defined result.
        s.plants.push_back({get_int(*b, "id", 0), get_float(*b, "x", 0.0), get_float(*b, "y", 0.0),
                            get_float(*b, "lake_x", 0.0), get_float(*b, "lake_y", 0.0),
                            std::isfinite(radius) ? std::llround(radius * 4.0) : 0, finished(*b)});
    }
    return s;
}

void colony_minimap::refresh_terrain() {
    // A picture under way is finished first; changes made meanwhile show up as a signature
    // difference at a later check.
    if (painting_) return;
    const colony_model* m = model();
    if (!m) return;
    track_model();
    Signature s = signature_of(*m);
    // The test for an empty picture forces the first painting even if the signatures happen to
    // match.
    if (s == terrain_signature_ && !terrain_.empty()) return;
    painting_ = Picture{Image(GRID, GRID, BACKGROUND.to_rgba8()), std::move(s), 0};
}

// Gathers rough circles and boxes that may hold green land or water, so paint_row can skip the
// model's finer queries elsewhere. They must be at least as large as the real areas, or cells at
// the rim would be painted barren.
colony_minimap::Reach colony_minimap::reach_of(const colony_model& m) {
    Reach r;
    // Every plant with a lake, finished or not: the model decides which of them green the land.
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || get_string_view(*b, "kind", "") != "water_plant" || !b->find("lake_x")) continue;
        // The extra cell is a margin: a radius of 6 is searched as 7.
        r.green.emplace_back(Vec2{get_float(*b, "lake_x", 0.0), get_float(*b, "lake_y", 0.0)},
                             colony_model::green_radius(*b) + 1.0);
    }
    for (const Value& v : m.lake_shapes) {
        const Dict* lake = v.dict_ptr();
        if (!lake) continue;
        const std::vector<Vec2> polygon = walking_paths::polygon_of(lake->get("polygon"));
        if (polygon.empty()) continue;
        Vec2 lo, hi;
        walking_paths::bounds(polygon, lo, hi);
        r.water.emplace_back(Vec2{lo.x - 1.0, lo.y - 1.0}, Vec2{hi.x + 1.0, hi.y + 1.0});
    }
    return r;
}

// Needs a picture under way. The world comes from its signature, not from the model, so that all
// rows share one ground colour.
void colony_minimap::paint_row(const colony_model& m, const Reach& reach, int row) {
    Image& image = painting_->image;
    const std::int64_t world = painting_->signature.world;
    const Color barren = ground_color(world);
    for (int x = 0; x < GRID; ++x) {
        const Cell cell{x, row};
        // Unknown cells keep the background the image was filled with.
        if (!m.known(cell)) continue;
        const Vec2 p = to_point(cell);
        const bool wet = std::any_of(reach.water.begin(), reach.water.end(), [&](const auto& w) {
            return p.x >= w.first.x && p.y >= w.first.y && p.x <= w.second.x && p.y <= w.second.y;
        });
        const bool green = std::any_of(reach.green.begin(), reach.green.end(), [&](const auto& g) {
            return distance(p, g.first) < g.second;
        });
        if (!wet && !green) {
            image.set_pixel_color(x, row, barren);
            continue;
        }
        // Each model query runs only inside its own rough area. A cell in a water box that is
        // neither water nor near a plant gets fertility 0 and so comes out barren.
        image.set_pixel_color(
            x, row, terrain_color(world, green ? m.fertility_at(p) : 0.0, wet && m.is_water(p)));
    }
}

// Picture and signature move together, so the stored signature describes the stored terrain; both
// must be taken before the reset destroys them.
void colony_minimap::finish_picture() {
    terrain_ = std::move(painting_->image);
    terrain_signature_ = std::move(painting_->signature);
    painting_.reset();
    if (textures) {
        // The existing texture is reused when the update succeeds; otherwise a new one is created.
        if (!texture_.valid() || !textures->update(texture_, terrain_))
            texture_ = textures->create(terrain_, {.smooth = false});
    }
    redraw();
}

// A negative step counts as zero. The clock restarts from 0 instead of keeping the remainder, so
// one long frame causes a single check.
void colony_minimap::process(double dt) {
    redraw_clock_ += std::max(0.0, dt);
    if (redraw_clock_ >= CHECK_INTERVAL) {
        redraw_clock_ = 0.0;
        refresh_terrain();
        redraw();
    }
    if (!painting_) return;
    const colony_model* m = model();
    // Tested on every painting frame, so that rows of two models never end up in one picture.
    if (!m || track_model() != painting_->signature.model_generation) {
        painting_.reset();  // another model is in view: the next check starts afresh
        return;
    }
    const std::int64_t start = clock_->ticks_usec();
    // Rebuilt on each painting frame, because plants and lakes may change between frames. Its time
    // counts against the budget, which started just above.
    const Reach reach = reach_of(*m);
    for (int n = 0; n < ROWS_PER_FRAME && painting_->next_row < GRID; ++n) {
        paint_row(*m, reach, painting_->next_row++);
        // The budget is checked after a row, so at least one row is painted per frame and the
        // picture always gets done.
        if (clock_->ticks_usec() - start >= FRAME_BUDGET_USEC) break;
    }
    if (painting_->next_row >= GRID) finish_picture();
}

// The lists are cleared before the early returns, so marks of a model that is gone do not linger.
// The order of the loops is the drawing order: villages lie lowest and people on top.
void colony_minimap::redraw() {
    marks_.clear();
    outline_.clear();
    const colony_model* m = model();
    if (!m || !host) return;
    const Point host_size = host->size();
    if (host_size.x <= 0.0F || host_size.y <= 0.0F) return;

    for (const Value& v : m->natives.villages) {
        const Dict* d = v.dict_ptr();
        // Villages go by their own discovered flag, while deposits and buildings need a known
        // cell.
        if (!d || !get_bool(*d, "discovered", false)) continue;
        const std::string_view status = get_string_view(*d, "status", "");
        const bool friendly = status == "joined" || status == "conquered";
        const Point at = map_point(point_of(*d));
        marks_.push_back(
            {true, {at - Point{2, 2}, {4, 4}}, friendly ? VILLAGE_FRIENDLY : VILLAGE_OTHER});
    }
    for (const Value& v : m->deposits) {
        const Dict* d = v.dict_ptr();
        if (!d || !m->known(cell_of(*d))) continue;
        const std::string_view kind = get_string_view(*d, "kind", "");
        const auto it = std::find_if(DEPOSIT_COLORS.begin(), DEPOSIT_COLORS.end(),
                                     [&](const DepositColor& e) { return e.kind == kind; });
        if (it == DEPOSIT_COLORS.end()) continue;
        marks_.push_back({false, {map_point(point_of(*d)) - Point{1, 1}, {2, 2}}, it->color});
    }
    for (const Value& v : m->buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !m->known(cell_of(*b))) continue;
        const float side = get_string_view(*b, "kind", "") == "habitat" ? 4.0F : 3.0F;
        // A building without an owner counts as the player's.
        const bool enemy = get_string_view(*b, "owner", "player") == "enemy";
        marks_.push_back({false,
                          {map_point(point_of(*b)) - Point{1, 1}, {side, side}},
                          enemy ? BUILDING_ENEMY : BUILDING_OWN});
    }
    for (const Value& v : m->people) {
        const Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false)) continue;
        marks_.push_back({false, {map_point(point_of(*p)), {1.5F, 1.5F}}, PERSON});
    }

    // Each corner is converted by itself, since the view need not be an upright rectangle in world
    // coordinates. The order runs around the edge, so the line does not cross itself.
    for (const Point corner :
         {Point{0, 0}, Point{host_size.x, 0}, host_size, Point{0, host_size.y}}) {
        const Vec2 w = host->world_at(corner);
        const auto clamped = [](double c) {
            // Corners beyond the world are pulled to its border, so -12 becomes 0; a value that is
            // not finite also becomes 0.
            return std::isfinite(c) ? std::clamp(c, 0.0, static_cast<double>(GRID)) : 0.0;
        };
        outline_.push_back(map_point({clamped(w.x), clamped(w.y)}));
    }
    // Repeating the first corner closes the outline: four corners, five points.
    outline_.push_back(outline_.front());
}

// Paints from back to front: panel, caption, terrain, marks, view outline. The control's position
// is added here, so collected marks stay right when it moves.
void colony_minimap::draw(Canvas& canvas) const {
    if (!host || !model()) return;
    const Point host_size = host->size();
    if (host_size.x <= 0.0F || host_size.y <= 0.0F) return;
    const Point at = position();
    canvas.draw_rect(rect(), PANEL);
    canvas.draw_rect(rect(), PANEL_EDGE, false, 1.0F);
    // Without a font of its own the caption takes the host map's.
    const Font* font = this->font() ? this->font() : host->font();
    if (font) {
        const TextMetrics metrics{font, CAPTION_SIZE};
        canvas.draw_string(*font, at + Point{8.0F, 6.0F + metrics.ascent()},
                           tr("GEZEGEN • MİNİ HARİTA"), CAPTION_SIZE, CAPTION);
    }
    if (texture_.valid()) canvas.draw_texture_rect(texture_, {at + ORIGIN, AREA});
    for (const Mark& mark : marks_) {
        if (mark.round) {
            // The mark stores its box, so the circle takes the middle and half the width: a 4 by 4
            // box gives a radius of 2.
            canvas.draw_circle(at + mark.rect.position + mark.rect.size * 0.5F,
                               mark.rect.size.x * 0.5F, mark.color);
        } else {
            canvas.draw_rect({at + mark.rect.position, mark.rect.size}, mark.color);
        }
    }
    if (outline_.size() >= 2) {
        std::vector<Vec2f> line;
        line.reserve(outline_.size());
        for (const Vec2f p : outline_)
            line.push_back(at + p);
        canvas.draw_polyline(line, VIEW_OUTLINE, 1.0F);
    }
}

// Returns true only for a click it acted on; releases, other buttons and clicks outside the
// picture are left to other handlers.
bool colony_minimap::gui_input(const InputEvent& event) {
    const MouseButtonEvent* e = event.as<MouseButtonEvent>();
    if (!e || !e->pressed || !host) return false;
    if (e->button != MouseButton::left && e->button != MouseButton::right) return false;
    const std::optional<Vec2> world = click_position(e->position - position());
    if (!world) return false;
    if (e->button == MouseButton::left) {
        host->center_on(*world);
    } else {
        // An order needs a whole cell, while centring above takes the exact point. The signal
        // follows the order, so listeners run after it has been given.
        host->command_ground({whole_part(world->x), whole_part(world->y)});
        host->changed.emit();
    }
    return true;
}

}  // namespace vortana
