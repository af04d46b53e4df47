/*
 * Runs the laser bolts from frame to frame, picks the sound that goes with them, and passes the
 * helpers' questions and gestures on to the map. Each frame process feeds the bolts from the
 * model, and draw_lasers later paints what is left of them through a canvas that shifts screen
 * points to map pixels. The remaining calls are thin forwards that subtract the map's position
 * from points going in and add it to points coming out. Audio and touch are optional: their
 * pointers stay null until attached, and calls that need the voice do nothing before that.
 */
#include "colony_screen/colony_map_links.hpp"

#include <span>
#include <utility>
#include <vector>

#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_atlas.hpp"
#include "colony_screen/laser_audio.hpp"
#include "colony_screen/unit_voice.hpp"
#include "core/project_settings.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

namespace {

// The bolts' lines and flashes through the map's painter, so that a batching canvas draws them
// from the atlas with the sprites; the bolts come in screen points, the painter draws from the
// map's corner. The few other shapes go straight to the painter's canvas.
class PainterCanvas final : public Canvas {
  public:
    // Keeps a reference to the painter, so it must not outlive the painter; draw_lasers builds one
    // on the stack for a single pass.
    PainterCanvas(MapPainter& paint, Point origin) : paint_(paint), origin_(origin) {}

  protected:
    // The last flag, antialiasing, is dropped here because the painter's line takes no such
    // argument.
    void do_draw_line(Vec2f from, Vec2f to, Color color, float width, bool) override {
        paint_.line(from - origin_, to - origin_, color, width);
    }
    void do_draw_circle(Vec2f center, float radius, Color color) override {
        paint_.circle(center - origin_, radius, color);
    }
    void do_draw_polygon(std::span<const Vec2f> points, std::span<const Color> colors,
                         std::span<const Vec2f> uvs, TextureId texture) override {
        paint_.canvas().draw_polygon(shifted(points), colors, uvs, texture);
    }
    void do_draw_polyline(std::span<const Vec2f> points, std::span<const Color> colors, float width,
                          bool antialiased) override {
        paint_.canvas().draw_polyline_colors(shifted(points), colors, width, antialiased);
    }
    void do_draw_arc(Vec2f center, float radius, float start_angle, float end_angle,
                     int point_count, Color color, float width, bool antialiased) override {
        paint_.canvas().draw_arc(center - origin_, radius, start_angle, end_angle, point_count,
                                 color, width, antialiased);
    }
    void do_draw_rect(const Rect2f& rect, Color color, bool filled, float width) override {
        paint_.canvas().draw_rect({rect.position - origin_, rect.size}, color, filled, width);
    }
    // The quad arrives const, so a copy is moved; everything in it but the position passes through
    // unchanged.
    void do_draw_texture(const TextureQuad& quad) override {
        TextureQuad moved = quad;
        moved.rect.position = moved.rect.position - origin_;
        paint_.canvas().draw_texture(moved);
    }
    void do_draw_string(const Font& font, Vec2f baseline, std::string_view text, float size,
                        Color color, const TextOutline& outline) override {
        paint_.canvas().draw_string(font, baseline - origin_, text, size, color, outline);
    }

  private:
    // The spans are read-only views of the caller's points, hence the copy. With the origin at
    // (100, 40), a point (130, 90) becomes (30, 50).
    std::vector<Vec2f> shifted(std::span<const Vec2f> points) const {
        std::vector<Vec2f> out(points.begin(), points.end());
        for (Vec2f& p : out)
            p = p - origin_;
        return out;
    }

    MapPainter& paint_;
    Point origin_;
};

}  // namespace

colony_map_links::colony_map_links(colony_map& map) : map_(map) {}

colony_map_links::~colony_map_links() = default;

void colony_map_links::attach_audio(AudioBackend& backend, const Clock& clock,
                                    std::string asset_root) {
    // audio_ alone serves as the guard, since both players are created together below.
    if (audio_ || project_settings::server_authority()) return;
    audio_ = &map_.emplace_child<laser_audio>(backend, clock, asset_root);
    // The asset root is copied into the laser player above and moved only here, at its last use;
    // swapping the two lines would need the copy and the move swapped too.
    voice_ = &map_.emplace_child<unit_voice>(backend, clock, std::move(asset_root));
    // The callback captures this plain pointer instead of the links object. It stays usable as
    // long as the voice child lives, and the map owns both the child and the callback.
    unit_voice* voice = voice_;
    map_.voice = [voice](const std::string& role, const std::string& event) {
        voice->respond(role, event);
    };
}

// Returns the same layer on every call; setup runs only when it is created, and receives this
// object as its view of the map.
mobile_colony_controls& colony_map_links::attach_touch() {
    if (!touch_) {
        touch_ = &map_.emplace_child<mobile_colony_controls>();
        touch_->setup(*this);
    }
    return *touch_;
}

void colony_map_links::language_switched() {
    if (voice_) voice_->language_switched();
}

// Without a voice the signal is not remembered, so a call made before attach_audio has no later
// effect.
void colony_map_links::follow_language(Signal<std::string>& changed) {
    if (voice_) voice_->follow_language(changed);
}

// The bolts are updated first, then the sortie adds its source, and the sound events are read
// last, after both steps. Without a model nothing advances.
void colony_map_links::process(double dt) {
    const colony_model* m = map_.model();
    if (!m) return;
    lasers_.update(dt, *m);
    const Dict& sortie = m->natives.sortie;
    if (get_string_view(sortie, "phase", "") == "attack") {
        const Vec2 at = point_of(sortie);
        // Start and end share one cell point, so only the height changes: from 65 + 20 = 85 down
        // to 0. The fixed name identifies the sortie as the same source in every frame.
        lasers_.source("native-sortie", at, at, SORTIE_ALTITUDE + SORTIE_MUZZLE, 0.0, "player",
                       "ship", SORTIE_INTERVAL);
    }
    // At most one laser sound from the map per FIRE_INTERVAL; the frame's other shots are silent.
    if (audio_ && !lasers_.audio_events().empty() && map_.fire_clock <= 0.0) {
        // The pacing clock is only set here and is not counted down in this function. It is left
        // alone when there is no audio or no event.
        audio_->fire(lasers_.audio_events().front());
        map_.fire_clock = colony_map::FIRE_INTERVAL;
    }
}

// Bolts are projected through this object, which adds the map's position, and the canvas subtracts
// it again. At position (100, 40), map pixel (30, 50) becomes (130, 90) and then (30, 50) once
// more.
void colony_map_links::draw_lasers(MapPainter& paint) const {
    if (lasers_.bolts().empty()) return;
    PainterCanvas canvas(paint, map_.position());
    lasers_.draw_on(canvas, *this);
}

Point colony_map_links::local(Point screen) const {
    return screen - map_.position();
}

// Adds the position that local takes away; the two shifts must stay opposite or picking and
// drawing drift apart.
Point colony_map_links::project(Vec2 cell_point) const {
    return map_.project(cell_point) + map_.position();
}

double colony_map_links::scale_factor() const {
    return map_.scale_factor();
}

Control& colony_map_links::map_control() {
    return map_;
}

bool colony_map_links::has_preview_tap() const {
    return static_cast<bool>(map_.preview_tap);
}

void colony_map_links::preview_tap(Point point) {
    if (map_.preview_tap) map_.preview_tap(local(point));
}

bool colony_map_links::placing() const {
    return !map_.placement().empty();
}

void colony_map_links::hover_at(Point point) {
    map_.hover = map_.cell_at(local(point));
}

// The event is handed over unshifted, unlike the calls around it that convert to local points
// first.
void colony_map_links::mouse_button(const MouseButtonEvent& event) {
    map_.handle_input(event);
}

// A ship is selected through its own id, apart from the list; 0 is a valid ship id and a negative
// one means none.
bool colony_map_links::has_selection() const {
    return !map_.selection_ids().empty() || map_.selected_ship_id >= 0;
}

// People aboard are left out; a record without the flag counts as being on the ground.
std::vector<Point> colony_map_links::own_people_feet() const {
    std::vector<Point> feet;
    const colony_model* m = map_.model();
    if (!m) return feet;
    for (const Value& v : m->people) {
        const Dict* p = v.dict_ptr();
        if (p && !get_bool(*p, "aboard", false))
            feet.push_back(map_.person_screen(*p) + map_.position());
    }
    return feet;
}

// Only the corner is shifted, as a size is the same in both coordinate systems.
void colony_map_links::select_box(const Rect& rect, bool additive) {
    map_.select_box({local(rect.position), rect.size}, additive);
}

// Puts the map into the state of a mouse drag by setting both flags; clear_box drops the flags but
// leaves the two points as they were.
void colony_map_links::show_box(Point start, Point point) {
    map_.mouse_down = map_.dragging = true;
    map_.drag_start = local(start);
    map_.drag_point = local(point);
}

void colony_map_links::clear_box() {
    map_.mouse_down = map_.dragging = false;
}

Vec2 colony_map_links::world_at(Point point) const {
    return map_.world_at(local(point));
}

double colony_map_links::zoom() const {
    return map_.zoom;
}

void colony_map_links::set_zoom(double zoom) {
    map_.zoom = zoom;
}

// Pan passes through without the position shift in both directions, so a value read here can be
// handed straight back to set_pan.
Point colony_map_links::pan() const {
    return map_.pan;
}

void colony_map_links::set_pan(Point pan) {
    map_.pan = pan;
}

}  // namespace vortana
