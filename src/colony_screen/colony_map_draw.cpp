// The map's redraw: the order of the steps, the terrain with its fog, lakes and pads, the
// buildings with their bars, and the overlays above everything.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map_frames.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/colony_map_redraw.hpp"
#include "colony_screen/combat_visuals.hpp"
#include "core/translation.hpp"

namespace vortana {
namespace {

constexpr Color BACKGROUND{0.045F, 0.075F, 0.075F, 1.0F};
// This colour, LAKE_FILL and PAD_FILL stand in when the art or its matching texture is not there.
constexpr Color FLAT_GROUND{0.53F, 0.22F, 0.12F, 1.0F};
constexpr Color LAKE_FILL{0.05F, 0.32F, 0.4F, 1.0F};
constexpr Color PAD_FILL{0.4F, 0.45F, 0.47F, 1.0F};
constexpr Color BAR_DARK{0.03F, 0.04F, 0.05F, 0.95F};
constexpr Color TITLE{0.97F, 0.96F, 0.86F, 1.0F};
constexpr Color HELP{0.82F, 0.85F, 0.86F, 1.0F};
// Cells draw only while their centre is within this many scaled pixels of the map; points
// within this many (unscaled) pixels count as on screen.
constexpr float CELL_MARGIN = 40.0F;
constexpr float SCREEN_MARGIN = 110.0F;
constexpr int MAP = colony_model::MAP_SIZE;

// Ground tint by world index; the home world keeps the texture's own colours.
Color ground_tint(std::int64_t world) {
    switch (world) {
        case 0: return {0.72F, 1.15F, 2.25F, 1.0F};
        case 1: return {0.9F, 1.05F, 0.6F, 1.0F};
        case 2: return {1.25F, 1.7F, 2.6F, 1.0F};
        case 3: return {0.8F, 0.75F, 1.8F, 1.0F};
        default: return Color::white();
    }
}

Color with_alpha(Color c, float a) {
    c.a = a;
    return c;
}

// Alpha is left alone, so a shaded face stays as opaque as its base colour. Factors above 1
// lighten, and nothing is clamped here.
Color scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

bool has_id(const std::vector<std::int64_t>& ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const Array& view_ships(const vortana::campaign& c) {
    // The function returns a reference, so the empty answer needs an array that outlives the call.
    static const Array none;
    if (!c.worlds) return none;
    const auto it = c.worlds->records.find(c.worlds->current);
    return it == c.worlds->records.end() ? none : it->second.ships;
}

bool is_pad(const Dict& b) {
    return get_string_view(b, "kind", "") == "launch_pad";
}

bool finished(const Dict& b) {
    // A record without a progress value counts as finished.
    return get_float(b, "progress", 1.0) >= 1.0;
}

int whole_percent(double fraction) {
    // Clamped first, then rounded to the nearest, so 0.996 already reads as 100.
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

}  // namespace

// ---- Shared helpers ----

bool MapRedraw::on_screen(Vec2 world) const {
    // Tests the projected ground point, not the picture. The margin keeps objects whose foot is
    // just outside the map but whose picture still reaches into it.
    const Point p = map.project(world);
    return p.x >= -SCREEN_MARGIN && p.y >= -SCREEN_MARGIN &&
           p.x <= bounds.size.x + SCREEN_MARGIN && p.y <= bounds.size.y + SCREEN_MARGIN;
}

void MapRedraw::sprite(const ArtFrame* frame, Point box, Point foot, Color tint, float rotation,
                       Point pivot) const {
    // Null and invalid frames draw nothing, so callers can pass the result of frame_at() or
    // ship_texture() straight in.
    if (!frame || !frame->valid()) return;
    const colony_map::Fitted f = map.fit(*frame, box, foot);
    paint.sprite(*frame, f.rect, tint, rotation, pivot);
}

void MapRedraw::diamond(Point at, float f, Color color) const {
    // A factor of 1 covers exactly one cell, which is 50 by 26 pixels at scale 1.
    const float k = s * f;
    const Vec2f points[4] = {{at.x, at.y - 13 * k}, {at.x + 25 * k, at.y}, {at.x, at.y + 13 * k},
                             {at.x - 25 * k, at.y}};
    paint.fill(points, color);
}

void MapRedraw::halo(Point at, float r, Color tint) const {
    // The ring is an ellipse, flattened to 0.44 of its width so that it seems to lie on the
    // ground: r = 44 at scale 1 gives half-axes of 44 and about 19.4.
    constexpr int SEGMENTS = 48;
    Vec2f points[SEGMENTS];
    for (int i = 0; i < SEGMENTS; ++i) {
        const double a = 2.0 * std::numbers::pi * i / SEGMENTS;
        points[i] = {at.x + r * s * static_cast<float>(std::cos(a)),
                     at.y + 0.44F * r * s * static_cast<float>(std::sin(a))};
    }
    // Three strokes on the same path, from wide and faint to narrow and bright, make the glow. The
    // bright one comes last so that the others do not dull it.
    paint.polyline(points, with_alpha(tint, 0.06F), 10 * s, true);
    paint.polyline(points, with_alpha(tint, 0.16F), 6 * s, true);
    paint.polyline(points, with_alpha(tint, 0.92F), 1.7F * s, true);
}

void MapRedraw::outlined(Point at, std::string text, float size, Color color, float outline) const {
    paint.text(at, std::move(text), size, color, outline);
}

bool MapRedraw::fuel_warning(const Dict& ship) const {
    // An empty record means no ship. Without this test its missing fuel would read as 0 and raise
    // the warning.
    if (ship.empty()) return false;
    return get_float(ship, "fuel", 0.0) <= 0.0 ||
           has_id(map.route_fuel_short_ids, get_int(ship, "id", -1));
}

void MapRedraw::air_bar(Point foot, double hp, double max_hp) const {
    // The maximum is raised to at least 1, so a zero maximum cannot divide by zero. With 30 of 60
    // points left the filled part is 24 of its 48 scaled pixels.
    const double ratio = std::clamp(hp / std::max(1.0, max_hp), 0.0, 1.0);
    const Rect2f back{{foot.x - 25 * s, foot.y - 75 * s}, {50 * s, 5 * s}};
    paint.rect(back, {0.03F, 0.04F, 0.04F, 1.0F});
    paint.rect({{back.left() + s, back.top() + s}, {static_cast<float>(48.0 * ratio) * s, 3 * s}},
               combat_visuals::health_color(ratio));
}

const ArtFrame* MapRedraw::frame_at(const std::vector<ArtFrame>& frames, int index) const {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one. The pointer leads into the caller's vector and lasts no longer than that.
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size()) return nullptr;
    const ArtFrame& f = frames[static_cast<std::size_t>(index)];
    return f.valid() ? &f : nullptr;
}

bool MapRedraw::researching(const Dict& b) const {
    // c.worlds is tested before it is dereferenced, so the order of these conditions matters.
    // building() uses the answer to draw the research bar, and building_bars() to keep the health
    // bar above it.
    return owned_by_player(b) && get_string_view(b, "kind", "") == "tech_center" &&
           !c.research_queue.empty() && c.worlds &&
           !c.research_at(c.worlds->current, get_int(b, "id", -1)).empty();
}

// ---- The redraw ----

void colony_map::draw(Canvas& canvas) const {
    const colony_model* m = model();
    if (!m) return;
    // From here on (0, 0) is the map's own top left corner, and the clip keeps pictures that
    // overhang the edge inside the map.
    canvas.push_transform(Transform2f::translation(position()));
    canvas.push_clip_rect({{0, 0}, size()});
    {
        // The painter lives in an inner scope because its destructor may still draw held texts,
        // which must happen before the clip and the transform are popped.
        MapPainter paint(canvas, atlas_.get(), font());
        MapRedraw r{*this, paint, *m, *campaign, art_.get(),
                    static_cast<float>(scale_factor()), {{0, 0}, size()}};
        r.run();
    }
    canvas.pop_clip_rect();
    canvas.pop_transform();
}

void MapRedraw::run() {
    // The steps run from back to front, and whatever is drawn later covers what came before. Texts
    // are the exception: the steps only queue them, so their place in this list decides their
    // order among themselves.
    paint.rect(bounds, BACKGROUND);
    terrain();
    lakes();
    pad_surfaces();
    depth_sorted();
    // Attackers come after the depth-sorted objects and so stand in front of every building,
    // whatever their own depth. Those on fogged cells are left out.
    for (const Value& v : m.attackers) {
        const Dict* a = v.dict_ptr();
        if (a && m.known(round_to_cell(point_of(*a)))) attacker(*a);
    }
    native_sortie();
    online_departures();
    own_missions();
    enemy_air();
    explosions();
    enemy_captions();
    map.links().draw_lasers(paint);
    pending_orders();
    placement_preview();
    drag_box();
    // The health bars follow all the units, shots and previews, so none of those can hide them.
    building_bars();
    person_bars();
    rally_flag();
    help_lines();
    paint.flush_texts();
}

// ---- Terrain ----

void MapRedraw::terrain() const {
    // Works in three stages: a box of cells that surely holds the view, a list of the cells really
    // in sight, then one pass over that list for each texture.
    const float w = bounds.size.x, h = bounds.size.y;
    // The limits start inside out so that the first corner replaces all four. All corners are
    // needed, because the screen's rectangle lies slanted in cell coordinates and any corner may
    // hold an extreme.
    double min_x = 1e18, min_y = 1e18, max_x = -1e18, max_y = -1e18;
    for (const Point corner : {Point{-100, -100}, Point{w + 100, -100}, Point{-100, h + 100},
                               Point{w + 100, h + 100}}) {
        const Vec2 wp = map.world_at(corner);
        min_x = std::min(min_x, wp.x);
        min_y = std::min(min_y, wp.y);
        max_x = std::max(max_x, wp.x);
        max_y = std::max(max_y, wp.y);
    }
    // Clamps before the cast, since converting a double outside int's range is undefined. The
    // bounds reach one past the map on both sides, and the min and max below cut that off.
    auto clamp_cell = [](double v) { return static_cast<int>(std::clamp(v, -1.0, MAP + 1.0)); };
    const int x0 = std::max(0, clamp_cell(std::floor(min_x)));
    const int y0 = std::max(0, clamp_cell(std::floor(min_y)));
    // x1 and y1 are exclusive, hence the added 1.
    const int x1 = std::min(MAP, clamp_cell(std::ceil(max_x) + 1));
    const int y1 = std::min(MAP, clamp_cell(std::ceil(max_y) + 1));
    // The screen position of cell (0, 0), from which the column limits below are worked out.
    const Point o = map.project({0, 0});
    const double margin = CELL_MARGIN * s;
    const Rect2f grown{{static_cast<float>(-margin), static_cast<float>(-margin)},
                       {static_cast<float>(w + 2 * margin), static_cast<float>(h + 2 * margin)}};

    // The cells to draw, row by row, only the columns that can reach the screen.
    struct Visit {
        Cell cell;
        Point at;
        bool known;
    };
    std::vector<Visit> cells;
    cells.reserve(2048);
    for (int y = y0; y < y1; ++y) {
        // Solves the projection for x in a fixed row: screen x is o.x + 25s(x - y) and screen y is
        // o.y + 13s(x + y). With s = 1, o = (400, 0), an 800 by 600 map and y = 10, `to` is
        // min(27.6, 39.2) = 27.6, so the last column is 27. It lies at screen x 825, within the
        // 840 allowed, while column 28 would lie at 850.
        const double from = std::max((-margin - o.x) / (25.0 * s) + y, (-margin - o.y) / (13.0 * s) - y);
        const double to = std::min((w + margin - o.x) / (25.0 * s) + y, (h + margin - o.y) / (13.0 * s) - y);
        // The larger of the two lower limits and the smaller of the two upper ones count, as a
        // cell must fit both sideways and in height. If they cross, the loop does not run for this
        // row.
        const int xa = std::max(x0, clamp_cell(std::ceil(from)));
        const int xb = std::min(x1, clamp_cell(std::floor(to) + 1));
        for (int x = xa; x < xb; ++x) {
            const Point at = map.project({static_cast<double>(x), static_cast<double>(y)});
            // The exact test in pixels has the last word. The column range just keeps the number
            // of cells that get this far small.
            const bool inside = at.x >= grown.left() && at.x <= grown.right() &&
                                at.y >= grown.top() && at.y <= grown.bottom();
            // Position and fog state are stored with the cell, so the passes below need not work
            // them out again.
            if (inside) cells.push_back({{x, y}, at, m.known({x, y})});
        }
    }

    // Drawn texture by texture (desert, then green, then the fog and the hovered site), so that a
    // batching canvas keeps to three runs; the diamonds do not overlap, so the picture is the same.
    const Color tint = ground_tint(m.world_index);
    const bool desert = art && art->desert.valid();
    const bool green = art && art->ground.valid();
    auto corners = [this](Point p) {
        // Top, right, bottom, left. uvs() and the world corners of the green pass list their
        // points in the same order, and changing one alone would twist the texture.
        return std::array<Vec2f, 4>{Vec2f{p.x, p.y - 13 * s}, Vec2f{p.x + 25 * s, p.y},
                                    Vec2f{p.x, p.y + 13 * s}, Vec2f{p.x - 25 * s, p.y}};
    };
    auto uvs = [](Cell k) {
        // The texture covers 8 by 8 cells, so cell 9 takes the range 1.125 to 1.25. Values above 1
        // rely on the texture repeating.
        const float x = static_cast<float>(k.x) / 8.0F, y = static_cast<float>(k.y) / 8.0F;
        const float d = 1.0F / 8.0F;
        return std::array<Vec2f, 4>{Vec2f{x, y}, Vec2f{x + d, y}, Vec2f{x + d, y + d},
                                    Vec2f{x, y + d}};
    };
    for (const Visit& v : cells) {
        // Fogged cells are skipped here and in the green pass, and get their diamond in the fog
        // pass.
        if (!v.known) continue;
        const auto pts = corners(v.at);
        if (desert) {
            const auto uv = uvs(v.cell);
            const Color colors[1] = {tint};
            paint.textured(pts, uv, art->desert.texture, colors);
        } else {
            diamond(v.at, 1.0F, FLAT_GROUND);
        }
    }
    if (green) {
        // Only plants with a lake green the land, and only within their reach.
        struct Patch {
            Vec2 center;
            double reach;
        };
        std::vector<Patch> patches;
        for (const Value& bv : m.buildings) {
            const Dict* b = bv.dict_ptr();
            if (!b || get_string_view(*b, "kind", "") != "water_plant" || !finished(*b) ||
                !has(*b, "lake_x"))
                continue;
            // The extra cell of reach is for the corners: fertility is sampled there, and a corner
            // lies about 0.71 from the centre, so a cell just outside the radius can still have a
            // green one.
            patches.push_back({{get_float(*b, "lake_x", 0), get_float(*b, "lake_y", 0)},
                               colony_model::green_radius(*b) + 1.0});
        }
        for (const Visit& v : cells) {
            if (!v.known) continue;
            const Vec2 at = to_point(v.cell);
            // A cheap distance test first, so that the four fertility samples are taken only near
            // a lake.
            const bool near = std::any_of(patches.begin(), patches.end(), [&](const Patch& p) {
                return distance(at, p.center) < p.reach;
            });
            if (!near) continue;
            const double x = at.x, y = at.y;
            const Vec2 world[4] = {{x - 0.5, y - 0.5}, {x + 0.5, y - 0.5}, {x + 0.5, y + 0.5},
                                   {x - 0.5, y + 0.5}};
            Color colors[4];
            bool any = false;
            for (int i = 0; i < 4; ++i) {
                // Fertility becomes the corner's alpha, and the green fades in over the desert
                // already drawn. Neighbouring cells sample the same corner points, so the fade
                // runs on across their shared edges without a step.
                const auto f = static_cast<float>(m.fertility_at(world[i]));
                colors[i] = {1, 1, 1, f};
                any = any || f > 0.0F;
            }
            // With four transparent corners there would be nothing to see, so the polygon is
            // saved.
            if (!any) continue;
            const auto pts = corners(v.at);
            const auto uv = uvs(v.cell);
            paint.textured(pts, uv, art->ground.texture, colors);
        }
    }
    for (const Visit& v : cells) {
        // Slightly larger than the cell, so that neighbouring fog diamonds overlap and no thin
        // line of background shows between them.
        if (!v.known) diamond(v.at, 1.02F, MapColors::FOG);
    }
    // Under fog the hovered site gets no colour, which would give away whether the hidden cell can
    // be built on.
    if (!map.placement().empty() && m.known(map.hover)) {
        const std::string& kind = map.placement();
        const bool shipyard = kind.starts_with("shipyard:");
        // A kind with the shipyard prefix is no building kind of its own here, so its site is
        // judged by the launch pad's rules, as in placement_preview().
        const bool ok = m.valid_site(shipyard ? "launch_pad" : std::string_view(kind), map.hover);
        diamond(map.project(to_point(map.hover)), 1.0F, ok ? MapColors::SITE_OK : MapColors::SITE_BAD);
    }
}

void MapRedraw::lakes() const {
    for (const Value& v : m.lake_shapes) {
        const Dict* lake = v.dict_ptr();
        if (!lake) continue;
        const Array polygon = get_array(*lake, "polygon");
        // Fewer than three points enclose no area. The check also guards the accesses to the first
        // point below.
        if (polygon.size() < 3) continue;
        // The first outline point decides for the whole lake: it is drawn complete or not at all.
        const Vec2 first = point_of_pair(polygon.at(0));
        if (!m.known({whole_part(first.x), whole_part(first.y)})) continue;
        std::vector<Vec2f> points;
        points.reserve(polygon.size());
        for (const Value& pv : polygon)
            points.push_back(map.project(point_of_pair(pv)));
        if (art && art->lake.valid()) {
            // The bounding box starts at the first point and grows with the others.
            float l = points[0].x, t = points[0].y, r = l, b = t;
            for (const Vec2f& p : points) {
                l = std::min(l, p.x);
                t = std::min(t, p.y);
                r = std::max(r, p.x);
                b = std::max(b, p.y);
            }
            const float g = 5 * s;
            // Goes to the painter directly, because the picture is to be stretched over the
            // outline's box and not fitted like an object on its foot. An outline from x = 100 to
            // 180 at scale 1 gives a picture from 95, 90 wide.
            paint.sprite(art->lake, {{l - g, t - g}, {r - l + 2 * g, b - t + 2 * g}});
        } else {
            paint.fill(points, LAKE_FILL);
        }
    }
}

void MapRedraw::pad_surfaces() const {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        // Pad surfaces lie flat, so they are drawn before the sorted objects and can never cover a
        // ship or a person. Field pads have no surface, but building() still gives them their
        // ships and caption.
        if (!b || !is_pad(*b) || get_bool(*b, "field_pad", false)) continue;
        const Cell cell = cell_of(*b);
        if (!m.known(cell) || !on_screen(to_point(cell))) continue;
        const Point at = map.project(to_point(cell));
        if (art && art->pad.valid()) {
            // A pad under construction is shown at 0.4 opacity.
            sprite(&art->pad, {108, 65}, at, {1, 1, 1, finished(*b) ? 1.0F : 0.4F});
        } else {
            diamond(at, 1.6F, PAD_FILL);
        }
    }
}

// ---- Depth-sorted objects ----

void MapRedraw::depth_sorted() const {
    enum class Kind { village, deposit, building, person };
    // Items hold pointers into the model's arrays, which must therefore stay unchanged until the
    // last item is drawn.
    struct Item {
        double depth;
        Kind kind;
        const Dict* record;
    };
    std::vector<Item> items;
    items.reserve(m.buildings.size() + m.people.size() + m.deposits.size() + 4);
    // Depth is x + y, the sum that grows down the screen, so objects further down are drawn later
    // and cover those behind. Villages go by their own discovered flag and not by the fog of their
    // cell.
    for (const Value& v : m.natives.villages) {
        const Dict* d = v.dict_ptr();
        if (d && get_bool(*d, "discovered", false) && on_screen(point_of(*d)))
            items.push_back({get_float(*d, "x", 0) + get_float(*d, "y", 0), Kind::village, d});
    }
    for (const Value& v : m.deposits) {
        const Dict* d = v.dict_ptr();
        if (!d) continue;
        const Cell cell = cell_of(*d);
        // A deposit disappears from view once a building stands on its cell.
        if (m.known(cell) && on_screen(to_point(cell)) && m.building_at(cell).empty())
            items.push_back({static_cast<double>(cell.x + cell.y), Kind::deposit, d});
    }
    for (const Value& v : m.buildings) {
        const Dict* d = v.dict_ptr();
        if (!d) continue;
        const Cell cell = cell_of(*d);
        if (m.known(cell) && on_screen(to_point(cell)))
            items.push_back({static_cast<double>(cell.x + cell.y), Kind::building, d});
    }
    for (const Value& v : m.people) {
        const Dict* d = v.dict_ptr();
        // The added 0.1 puts a person in front of a building at the same depth. On cell (4, 5) the
        // building has depth 9 and the person 9.1, while a person at (3.8, 5) has 8.9 and is drawn
        // behind it.
        if (d && !get_bool(*d, "aboard", false) && on_screen(point_of(*d)))
            items.push_back(
                {get_float(*d, "x", 0) + get_float(*d, "y", 0) + 0.1, Kind::person, d});
    }
    // Equal depths keep the order of collection (village, deposit, building, person), so
    // overlapping objects do not swap from one redraw to the next.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.depth < b.depth; });
    for (const Item& it : items) {
        switch (it.kind) {
            case Kind::village: village(*it.record); break;
            case Kind::deposit: deposit(*it.record); break;
            case Kind::building: building(*it.record); break;
            case Kind::person: person(*it.record); break;
        }
    }
}

void MapRedraw::building(const Dict& b) const {
    const Point at = map.project(to_point(cell_of(b)));
    const std::int64_t id = get_int(b, "id", -1);
    const std::string_view kind = get_string_view(b, "kind", "");
    const bool pad = is_pad(b);
    // The halo comes first so that the building stands on it, and is wider for a pad.
    if (map.selected_building == id) halo(at, pad ? 58.0F : 44.0F);

    if (researching(b)) {
        const Dict task = c.research_at(c.worlds->current, id);
        {
            const std::string key = get_string(task, "key", "");
            const double level = c.field(key).value_or(0.0);
            // A task without a stored duration gets 90 seconds plus 30 for each level: level 2
            // makes 150. With 60 seconds remaining the fraction is 0.6, and the bar fills 46.8 of
            // its 78 scaled pixels.
            const double duration = get_float(task, "duration", 90.0 + 30.0 * level);
            const double remaining = get_float(task, "remaining", 0.0);
            const double fraction = std::clamp(1.0 - remaining / std::max(1e-9, duration), 0.0, 1.0);
            paint.rect({{at.x - 40 * s, at.y - 120 * s}, {80 * s, 9 * s}}, BAR_DARK);
            paint.rect({{at.x - 39 * s, at.y - 119 * s}, {static_cast<float>(78 * fraction) * s, 7 * s}},
                       {0.1F, 0.75F, 1.0F, 1.0F});
            // Rounded up, so the caption shows 1 second and not 0 while a fraction of a second is
            // left.
            const auto seconds = static_cast<int>(std::ceil(std::max(0.0, remaining)));
            paint.text({at.x - 40 * s, at.y - 124 * s},
                       trf("%s %d%% • %ds", vortana::campaign::tech_name(key),
                           whole_percent(fraction), seconds),
                       12 * s, {0.4F, 0.95F, 1.0F, 1.0F}, 2.0F);
        }
    }

    const double upgrade = get_float(b, "upgrade_remaining", 0.0);
    if (upgrade > 0.0) {
        // If the duration is missing, the remaining time stands in for it and the bar stays empty
        // instead of showing a made-up value. With 15 of 60 seconds left, part is 0.75.
        const double part =
            std::clamp(1.0 - upgrade / std::max(1e-9, get_float(b, "upgrade_duration", upgrade)), 0.0, 1.0);
        paint.rect({{at.x - 32 * s, at.y - 98 * s}, {64 * s, 7 * s}}, BAR_DARK);
        paint.rect({{at.x - 31 * s, at.y - 97 * s}, {static_cast<float>(62 * part) * s, 5 * s}},
                   {0.96F, 0.7F, 0.18F, 1.0F});
        paint.text({at.x - 12 * s, at.y - 103 * s}, trf("%d%%", whole_percent(part)), 12,
                   Color::white(), 2.0F);
    }

    const ArtFrame frame = art ? art->building_frame(kind) : ArtFrame{};
    // An unfinished building shows its pale picture, two posts and a progress bar, then returns.
    // Parked ships, captions and turrets therefore wait until it is complete.
    if (!finished(b)) {
        const double progress = std::clamp(get_float(b, "progress", 0.0), 0.0, 1.0);
        if (frame.valid()) {
            // Opacity grows with the work from 0.3 to 0.85 and is 0.575 halfway, so even a
            // building close to completion still looks different from a finished one.
            sprite(&frame, {84, 87}, at + Point{0, 7 * s},
                   {0.75F, 0.82F, 0.87F, static_cast<float>(0.3 + 0.55 * progress)});
        }
        const Color post{0.8F, 0.57F, 0.26F, 1.0F};
        paint.line({at.x - 23 * s, at.y}, {at.x - 23 * s, at.y - 45 * s}, post, 2 * s);
        paint.line({at.x + 23 * s, at.y}, {at.x + 23 * s, at.y - 45 * s}, post, 2 * s);
        paint.rect({{at.x - 28 * s, at.y - 51 * s}, {56 * s, 7 * s}}, BAR_DARK);
        paint.rect({{at.x - 27 * s, at.y - 50 * s}, {static_cast<float>(54 * progress) * s, 5 * s}},
                   {0.2F, 0.78F, 0.9F, 1.0F});
        paint.text({at.x - 10 * s, at.y - 56 * s}, trf("%d%%", whole_percent(progress)), 12,
                   Color::white(), 2.0F);
        return;
    }

    // The surface was already laid by pad_surfaces(), so what remains is the ships standing on it
    // and the caption.
    if (pad) {
        parked_ships(b, at);
        outlined({at.x - 45 * s, at.y + 22 * s},
                 get_bool(b, "field_pad", false) ? tr("İniş alanı") : tr("Kalkış üssü"), 12,
                 {0.8F, 0.94F, 1.0F, 1.0F}, 2.0F);
        return;
    }

    // A tower needs both its base and its head pictures. If either list is empty, it falls through
    // and is drawn like any other building.
    if (kind == colony_art::AA_TOWER_KIND && art && !art->aa_parts.empty() && !art->aa_heads.empty()) {
        sprite(&art->aa_parts[0], {84, 72}, at);
        // The head's picture is chosen by pitch and angle and set 40 scaled pixels above the foot,
        // after the base so that it covers it. An index outside the list gives null from
        // frame_at(), and then the base stands alone.
        const int head = colony_map_frames::aa_head(get_int(b, "aim_pitch", 1),
                                                   get_float(b, "aim_angle", 0.0));
        sprite(frame_at(art->aa_heads, head), {90, 64}, at - Point{0, 40 * s});
        return;
    }

    const bool enemy_center = is_center(b) && get_string_view(b, "owner", "player") == "enemy";
    if (frame.valid()) {
        sprite(&frame, {84, 87}, at + Point{0, 7 * s});
        // Names show just for the selected or hovered building and for enemy centres, which keeps
        // a dense colony readable.
        const bool titled = map.selected_building == id || map.hover == cell_of(b) || enemy_center;
        if (titled) {
            outlined({at.x - 40 * s, at.y + 22 * s},
                     enemy_center ? tr("BOT KOLONİ MERKEZİ") : colony_model::name_of(kind), 11,
                     TITLE);
        }
        return;
    }
    // Reached when there is no valid picture: the building is then put together from plain shapes.
    drawn_building(b, at);
}

void MapRedraw::drawn_building(const Dict& b, Point at) const {
    const std::string_view kind = get_string_view(b, "kind", "");
    // Offsets are given in unscaled pixels from the origin, and the scale is applied here, so
    // callers must not scale them again.
    auto quad = [&](std::initializer_list<Vec2f> offsets, Point origin, Color color) {
        std::vector<Vec2f> pts;
        for (const Vec2f o : offsets)
            pts.push_back({origin.x + o.x * s, origin.y + o.y * s});
        paint.fill(pts, color);
    };
    // The translucent shadow goes first, under every shape that follows.
    quad({{-18, -2}, {8, -10}, {30, 0}, {4, 12}}, at + Point{7 * s, 6 * s}, {0, 0, 0, 0.24F});
    // A box of half-width w, half-depth d and height h standing on the point.
    auto box = [&](Point base, float w, float d, float h, Color color) {
        // The left side, the darker right side, then the top in full colour, as if lit from the
        // left. Heights are subtracted because y grows downwards: with d = 10 and h = 17 the top's
        // front corner lies 7 above the base point.
        quad({{-w, 0}, {0, d}, {0, d - h}, {-w, -h}}, base, scaled(color, 0.75F));
        quad({{0, d}, {w, 0}, {w, -h}, {0, d - h}}, base, scaled(color, 0.55F));
        quad({{-w, -h}, {0, d - h}, {w, -h}, {0, -d - h}}, base, color);
    };
    const bool farm = kind == "farm", ranch = kind == "ranch";
    if (farm || ranch) {
        diamond(at, 0.9F, {0.42F, 0.31F, 0.13F, 1.0F});
        if (farm) {
            for (int i = 0; i < 5; ++i) {
                // k takes the values -9, -4.5, 0, 4.5 and 9. Moving each line by (k, -k / 2) keeps
                // the five parallel and spreads them over the field.
                const float k = static_cast<float>(i - 2) * 4.5F;
                paint.line({at.x + (-14 + k) * s, at.y + (-5 - k * 0.5F) * s},
                           {at.x + (6 + k) * s, at.y + (5 - k * 0.5F) * s},
                           {0.35F, 0.75F, 0.25F, 1.0F}, 1.6F * s);
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                // The index shifts the phase, so the three dots bob out of step, each by at most
                // 1.2 scaled pixels.
                const float bob = static_cast<float>(std::sin(map.clock * 3.0 + i)) * 1.2F;
                paint.circle({at.x + (-10 + 9 * i) * s, at.y + (2 - 3 * (i % 2) + bob) * s}, 2.6F * s,
                             {0.93F, 0.9F, 0.84F, 1.0F});
            }
        }
        box(at + Point{14 * s, -4 * s}, 6, 3, 7, {0.6F, 0.3F, 0.2F, 1.0F});
    } else {
        Color color{0.62F, 0.65F, 0.63F, 1.0F};
        if (kind == "habitat") color = {0.6F, 0.42F, 0.25F, 1.0F};
        if (kind == "tech_center") color = {0.27F, 0.48F, 0.6F, 1.0F};
        if (kind == "fuel_depot") color = {0.62F, 0.5F, 0.2F, 1.0F};
        // The clamp keeps an extreme level from drawing a tower across the map. Heights run from
        // 14 at level 0 to 74 at level 20, and level 3 gives 23.
        const auto level = static_cast<float>(std::clamp<std::int64_t>(get_int(b, "level", 1), 0, 20));
        const float height = 14 + 3 * level;
        box(at, 19, 10, height, color);
        // The upper box rises with the lower one: its base is 15 above the cell at height 14 and
        // 18 above it at height 17.
        box(at + Point{-4 * s, -15 * s - (height - 14) * s}, 10, 6, 10, scaled(color, 1.1F));
        paint.circle({at.x - 9 * s, at.y - height * 0.55F * s}, 1.6F * s, {0.3F, 0.95F, 1.0F, 1.0F});
        paint.circle({at.x + 9 * s, at.y - height * 0.5F * s}, 1.6F * s, {0.3F, 0.95F, 1.0F, 1.0F});
        if (kind == "water_plant" || kind == "oxygen_plant" || kind == "fuel_depot")
            paint.circle({at.x + 14 * s, at.y - 4 * s}, 5 * s, scaled(color, 1.15F));
        if (kind == "iron_mine" || kind == "uranium_mine" || kind == "quarry") {
            const Color steel{0.3F, 0.3F, 0.32F, 1.0F};
            paint.line({at.x - 14 * s, at.y}, {at.x - 10 * s, at.y - 30 * s}, steel, 1.5F * s);
            paint.line({at.x - 6 * s, at.y}, {at.x - 10 * s, at.y - 30 * s}, steel, 1.5F * s);
        }
    }
    // Never smaller than 10, so names stay legible when zoomed out: scale 0.5 gives 10 and scale 2
    // gives 22.
    const float size = std::max(10.0F, std::floor(11 * s));
    outlined({at.x - 38 * s, at.y + 23 * s}, colony_model::name_of(kind), size, TITLE);
}

void MapRedraw::parked_ships(const Dict& pad, Point at) const {
    const std::int64_t pad_id = get_int(pad, "id", -1);
    const bool sortie = !m.natives.sortie.empty();
    for (const Value& v : view_ships(c)) {
        const Dict* ship = v.dict_ptr();
        if (!ship || get_int(*ship, "pad_id", -1) != pad_id || get_bool(*ship, "local_sortie", false))
            continue;
        const std::int64_t id = get_int(*ship, "id", -1);
        // During a sortie the active ship is away from its pad, so it must not be shown parked as
        // well.
        if (sortie && id == c.active_ship_id) continue;
        const std::string type = get_string(*ship, "type", "scout");
        const Point foot = at - Point{0, 10 * s};
        sprite(map.ship_texture(type), map.ship_bounds(type), foot);
        // Looks for somebody repairing this ship who has arrived, which an empty path tells. The
        // default of -2 for repair_id differs from the ship's default of -1, so two missing ids
        // never match.
        for (const Value& pv : m.people) {
            const Dict* p = pv.dict_ptr();
            if (p && get_string_view(*p, "job", "") == "repair" &&
                get_string_view(*p, "repair_type", "") == "ship" &&
                get_int(*p, "repair_id", -2) == id && get_array(*p, "path").empty()) {
                const double ratio = std::clamp(
                    get_float(*ship, "hp", 0.0) / std::max(1.0, get_float(*ship, "max_hp", 1.0)), 0.0, 1.0);
                paint.rect({{foot.x - 30 * s, foot.y - 64 * s}, {60 * s, 7 * s}}, BAR_DARK);
                paint.rect({{foot.x - 29 * s, foot.y - 63 * s}, {static_cast<float>(58 * ratio) * s, 5 * s}},
                           {0.25F, 1.0F, 0.48F, 1.0F});
                // One bar is enough, however many people work on the ship.
                break;
            }
        }
        // The fuel warning takes precedence over the selection ring, so a selected ship that is
        // short of fuel still shows the warning colour.
        if (fuel_warning(*ship)) {
            halo(at, 45, MapColors::FUEL_SHORT);
        } else if (map.selected_ship_id == id || has_id(map.selected_ship_ids, id)) {
            halo(at, 45);
        }
    }
    // A negative progress means that no takeoff is running.
    if (map.takeoff_progress >= 0.0) {
        const auto lift = static_cast<float>(std::max(0.0, map.takeoff_progress));
        auto rising = [&](const std::string& type, float exhaust_x, double hp, double max_hp) {
            // A rising ship climbs and shrinks together. At lift 0.5 its foot is 10 + 175 = 185
            // scaled pixels above the pad and its box is 0.775 of full size.
            const Point foot = at - Point{0, (10 + 350 * lift) * s};
            sprite(map.ship_texture(type), map.ship_bounds(type) * (1 - 0.45F * lift), foot);
            paint.line(foot + Point{exhaust_x * s, 5 * s}, foot + Point{exhaust_x * s, 22 * s},
                       {0.4F, 0.85F, 1.0F, 1.0F}, 3 * s);
            air_bar(foot, hp, max_hp);
        };
        // The player's ship comes from the campaign's own fields and the escorts from their flight
        // records. Each rises from the pad it belongs to, so this test is made anew for every pad
        // drawn.
        if (c.ship_pad_id == pad_id) rising(c.ship_type, -12, c.ship_hull, c.ship_max_hull);
        for (const Value& v : c.convoy_flights) {
            const Dict* escort = v.dict_ptr();
            if (escort && get_int(*escort, "pad_id", -1) == pad_id)
                rising(get_string(*escort, "type", "scout"), 0, get_float(*escort, "hp", 0.0),
                       get_float(*escort, "max_hp", 1.0));
        }
    }
}

// ---- Overlays ----

void MapRedraw::enemy_captions() const {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        // These captions go above the building and apply to centres owned by the enemy. A missing
        // owner counts as the player, so such a centre gets none.
        if (!b || !is_center(*b) || get_string_view(*b, "owner", "player") != "enemy") continue;
        const Cell cell = cell_of(*b);
        if (!m.known(cell) || !on_screen(to_point(cell))) continue;
        const Point at = map.project(to_point(cell));
        // With a network owner's name the caption carries that name, otherwise it uses the text
        // for a bot's centre.
        const std::string owner = get_string(*b, "net_owner_name", "");
        outlined({at.x - 65 * s, at.y - 100 * s},
                 owner.empty() ? tr("BOT KOLONİ MERKEZİ") : owner + " • " + tr("Koloni Merkezi"), 13,
                 MapColors::ENEMY_CENTRE, 5.0F);
    }
}

void MapRedraw::pending_orders() const {
    for (const auto& [sequence, order] : map.pending_orders) {
        const Point at = map.project(point_of_pair(order.get("point")));
        const std::string placement = get_string(order, "placement", "");
        if (!placement.empty() && art) {
            // A copy, so that the pad's picture can take its place when the kind has no valid
            // frame.
            ArtFrame frame = art->building_frame(placement);
            if (!frame.valid()) frame = art->pad;
            sprite(&frame, {84, 87}, at + Point{0, 7 * s}, {0.65F, 0.85F, 1.0F, 0.45F});
        }
        constexpr int POINTS = 24;
        Vec2f arc[POINTS];
        const double start = 3.0 * map.clock;
        for (int i = 0; i < POINTS; ++i) {
            // Dividing by POINTS - 1 lets the last point reach the full 4.8 radians, about 275
            // degrees. The start angle follows the clock, so the open ring turns once for about
            // every 2.1 units of it.
            const double a = start + 4.8 * i / (POINTS - 1);
            arc[i] = {at.x + 15 * s * static_cast<float>(std::cos(a)),
                      at.y + 15 * s * static_cast<float>(std::sin(a))};
        }
        // Left open on purpose of the spin: the gap is what makes the turning visible.
        paint.polyline(arc, {0.45F, 0.9F, 1.0F, 1.0F}, 2.0F);
        paint.text({at.x - 48 * s, at.y - 42 * s}, tr("Emir gönderiliyor…"), 12,
                   {0.6F, 0.9F, 1.0F, 1.0F}, 2.0F);
    }
}

void MapRedraw::placement_preview() const {
    const std::string& kind = map.placement();
    if (kind.empty() || !m.known(map.hover)) return;
    bool allowed = false;
    // Every shipyard kind needs a valid pad site, and those other than the platform also need a
    // tech center of at least level 1.
    if (kind.starts_with("shipyard:")) {
        allowed = m.valid_site("launch_pad", map.hover) &&
                  (kind == "shipyard:platform" || m.max_level("tech_center") > 0);
    } else {
        // An empty reason means nothing stands against the construction. The answer depends on the
        // current selection, so the colour can change without the mouse moving.
        allowed = m.valid_site(kind, map.hover) &&
                  m.construction_reason(kind, map.selection_ids()).empty();
    }
    // Without art there is no picture to preview, and the coloured diamond from terrain() alone
    // marks the site.
    if (!art) return;
    ArtFrame frame = art->building_frame(kind.starts_with("shipyard:") ? "" : std::string_view(kind));
    if (!frame.valid()) frame = art->pad;
    sprite(&frame, {84, 87}, map.project(to_point(map.hover)) + Point{0, 7 * s},
           allowed ? MapColors::PLACE_OK : MapColors::PLACE_REFUSED);
}

void MapRedraw::drag_box() const {
    // Dragging with ctrl moves the map, so it must not show a selection box.
    if (!map.mouse_down || !map.dragging || map.ctrl_pan) return;
    const Point a = map.drag_start, b = map.drag_point;
    // The smaller coordinate and the absolute difference keep the size positive whichever way the
    // mouse went: from (200, 150) to (120, 180) gives a box at (120, 150), 80 by 30.
    const Rect2f r{{std::min(a.x, b.x), std::min(a.y, b.y)},
                   {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
    paint.rect(r, {0.45F, 0.85F, 1.0F, 0.12F});
    paint.outline_rect(r, {0.65F, 0.92F, 1.0F, 0.9F}, 1.5F);
}

void MapRedraw::building_bars() const {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b) continue;
        const Cell cell = cell_of(*b);
        // A building the fog hides keeps its health hidden too.
        if (!m.known(cell) || !on_screen(to_point(cell))) continue;
        // A missing hp counts as full health, the maximum being the building's own.
        const double max_hp = std::max(1.0, get_float(*b, "max_hp", colony_model::BUILDING_HP));
        const double hp = std::max(0.0, get_float(*b, "hp", max_hp));
        const bool selected = map.selected_building == get_int(*b, "id", -1);
        // Undamaged buildings show no bar unless selected, so a healthy colony stays uncluttered.
        if (!selected && !(hp < max_hp)) continue;
        const double ratio = std::clamp(hp / max_hp, 0.0, 1.0);
        const Point at = map.project(to_point(cell));
        // The bar does not shrink below 90 by 18 pixels, so the percentage still fits when the map
        // is zoomed out: at scale 0.5 it keeps that size.
        const float w = std::max(90.0F, 90 * s), h = std::max(18.0F, 18 * s);
        // Just above the building's picture (its top is 80 above the cell), and above its
        // upgrade bar or research caption when they show, so that none of them overlap and
        // the bar stays clear of the neighbour behind.
        const float bottom = researching(*b)                               ? 136 * s
                             : get_float(*b, "upgrade_remaining", 0.0) > 0.0 ? 100 * s
                                                                           : 82 * s;
        // `bottom` is the gap between the cell's centre and the bar's lower edge. At scale 1
        // without other bars the health bar spans 100 to 82 pixels above the centre.
        Rect2f back{{at.x - w / 2, at.y - bottom - h}, {w, h}};
        // Strict comparisons: a bar that only touches the edge of a covered area does not count as
        // hidden.
        const auto under_a_notice = [&back](const Rect& cover) {
            return back.left() < cover.right() && cover.left() < back.right() &&
                   back.top() < cover.bottom() && cover.top() < back.bottom();
        };
        if (std::any_of(map.covered.begin(), map.covered.end(), under_a_notice))
            back.position.y = at.y + 16 * s;  // below the building's footprint
        paint.rect(back, BAR_DARK);
        paint.rect(
            {{back.left() + 1, back.top() + 1}, {static_cast<float>((w - 2) * ratio), h - 2}},
            combat_visuals::health_color(ratio));
        const std::string text = trf("%d%%", static_cast<int>(std::lround(ratio * 100.0)));
        const float size = std::max(13.0F, std::round(13 * s));
        const float tw = paint.text_width(text, size);
        // Half the text's width centres it sideways. The baseline lies 0.36 of the font size below
        // the bar's middle, 4.68 pixels at size 13, because digits stand on the baseline and must
        // come out level with the bar.
        paint.text({at.x - tw / 2, back.top() + h / 2 + size * 0.36F}, text, size, Color::white(), 2.0F);
    }
}

void MapRedraw::person_bars() const {
    std::vector<std::int64_t> ids = map.selection_ids();
    for (const Value& v : m.people) {
        const Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false)) continue;
        const std::int64_t id = get_int(*p, "id", -1);
        // Bars show for selected people and for those under care, even when they are not selected.
        if (!has_id(ids, id) && !get_bool(*p, "under_care", false)) continue;
        const double ratio =
            std::clamp(get_float(*p, "hp", 100.0) / std::max(1e-9, get_float(*p, "max_hp", 100.0)), 0.0, 1.0);
        const bool robot = get_string_view(*p, "role", "") == "robot";
        // The bar is 30 wide, so 15 to the left centres it. A robot's bar sits 30 scaled pixels
        // higher than a person's.
        const Point at = map.person_screen(*p) + Point{-15 * s, (robot ? -69 : -39) * s};
        paint.rect({at, {30 * s, 5 * s}}, {0.03F, 0.04F, 0.05F, 0.94F});
        paint.rect({{at.x + s, at.y + s}, {static_cast<float>(28 * ratio) * s, 3 * s}},
                   combat_visuals::health_color(ratio));
    }
}

void MapRedraw::rally_flag() const {
    Dict owner;
    // A selected building takes precedence over a selected village. With neither, the record stays
    // empty and nothing is drawn.
    if (map.selected_building >= 0)
        owner = m.get_building(map.selected_building);
    else if (map.selected_village >= 0)
        owner = m.natives.get_village(map.selected_village);
    if (owner.empty()) return;
    // The rally point may be missing or not an array, and both coordinates must be there before it
    // is projected.
    const Array* point = owner.get("rally_point").array_ptr();
    if (!point || point->size() < 2) return;
    const Point f = map.project(point_of_pair(owner.get("rally_point")));
    halo(f, 15, MapColors::RALLY_HALO);
    paint.line(f, f - Point{0, 32 * s}, {0.7F, 0.9F, 1.0F, 1.0F}, 2 * s);
    // The pennant hangs on the top 14 scaled pixels of the pole, from 32 down to 18, with its tip
    // at half that height, 17 to the right.
    const Vec2f pennant[3] = {f - Point{0, 32 * s}, f + Point{17 * s, -25 * s}, f - Point{0, 18 * s}};
    paint.fill(pennant, MapColors::RALLY_PENNANT);
}

void MapRedraw::help_lines() const {
    // The help gives way while something is being placed, even when it is switched on.
    if (!map.show_help || !map.placement().empty()) return;
    const float h = bounds.size.y;
    // Both lines hang from the map's lower edge and ignore the zoom, with their baselines 20
    // pixels apart.
    paint.text({16, h - 32},
               tr("Sürükle: çoklu seç • Ctrl+tık: ekle • Ctrl+sürükle: kaydır • H: merkez"), 13,
               HELP, 2.0F);
    paint.text({16, h - 12}, tr("Sol tık: seç / yerleştir   |   Sağ tık: görev ver / yürüt"), 13,
               HELP, 2.0F);
}

}  // namespace vortana
