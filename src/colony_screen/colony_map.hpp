// The isometric colony map: a control over the campaign's world in view with its projection,
// camera, hit tests, selection, the input handler's camera and selection stages and the redraw
// through the Canvas interface. It runs headless too (no art, no audio): the room server sizes
// it and replays clicks into it. The campaign is never cached: it may be re-pointed between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "colony_screen/context_orders.hpp"
#include "core/signal.hpp"
#include "core/value.hpp"
#include "engine/control.hpp"
#include "engine/input_event.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;
class colony_art;
class colony_map_atlas;
class colony_map_links;
class colony_minimap;
class colony_model;
struct WorldRecord;
struct ArtFrame;

// Screen points of the projection and the hit tests are pixels from the map's top-left corner;
// input events carry window pixels, so a replay feeds project(point) + position().
class colony_map : public Control {
  public:
    // The map's size at zoom 1 that the scale factor is measured against.
    static constexpr double REFERENCE_WIDTH = 910.0;
    static constexpr double REFERENCE_HEIGHT = 600.0;
    static constexpr double MIN_ZOOM = 0.8;
    static constexpr double MAX_ZOOM = 2.5;
    static constexpr double ZOOM_STEP = 0.15;
    // Unscaled pixels a held button must move before a drag starts.
    static constexpr float DRAG_THRESHOLD = 8.0F;
    // Camera speed of a held arrow key, pixels per second.
    static constexpr double KEY_PAN_SPEED = 500.0;
    // At most one laser sound from the map this often.
    static constexpr double FIRE_INTERVAL = 0.075;
    static constexpr Cell NO_CELL{-1, -1};

    // Without art (null) every hit test and drawing uses its fall-back, as on the room server.
    explicit colony_map(std::shared_ptr<const colony_art> art = nullptr);
    ~colony_map() override;

    // --- State read and written by the hosts ---
    vortana::campaign* campaign = nullptr;
    Point pan{};
    double zoom = 1.0;
    std::int64_t selected_person = -1;
    std::vector<std::int64_t> selected_people;
    std::int64_t selected_building = -1;
    // Parts of the map, in its own coordinates, that the host's notices lie over: a building's
    // durability bar that would fall under one lies below its building instead.
    std::vector<Rect> covered;
    std::int64_t selected_ship_id = -1;
    std::vector<std::int64_t> selected_ship_ids;
    std::int64_t selected_village = -1;
    Cell selected_deposit = NO_CELL;
    Cell hover = NO_CELL;
    bool mouse_down = false;
    Point drag_start{};
    Point drag_point{};
    bool dragging = false;
    bool ctrl_pan = false;
    bool pending_double = false;
    bool show_help = true;
    // Preview maps switch the H key off.
    bool home_key_enabled = true;
    double clock = 0.0;
    double fire_clock = 0.0;
    double takeoff_progress = -1.0;
    std::vector<std::int64_t> route_fuel_short_ids;
    Array online_departures;
    std::map<std::int64_t, Dict> pending_orders;
    std::function<void(const Dict&)> network_action;
    std::function<void(Point)> preview_tap;
    // The unit voice (role, event "select", "accept" or "reject"), when the host has audio.
    // The unit replies of the colony model in view reach it, whichever world that is.
    std::function<void(const std::string&, const std::string&)> voice;

    // The command stage of the input handler (orders, placements, network commands), given a
    // click or a press with the clicked cell; true when it ends the handling. Unset, every
    // right click ends there.
    std::function<bool(const MouseButtonEvent&, Cell)> command_stage;

    // Emitted by notify_selection.
    Signal<> changed;

    // The minimap child the map makes, kept in its top right corner (owned by the tree); none
    // under server authority.
    colony_minimap* minimap = nullptr;
    static constexpr Point MINIMAP_INSET{192.0F, 12.0F};

    // --- Orders, placements and map commands (context_orders.cpp) ---
    // Set by the touch module while it drives the map; a right click then keeps a placement.
    bool touch_controls = false;
    // True on Windows builds, where a touch module never keeps a placement.
    bool windows_build = false;
    ContextRules rules;
    // The ships an order moves: selected_ship_ids, else the single selected ship.
    Ids selected_ships() const;
    bool ships_selected() const { return selected_ship_id >= 0 || !selected_ship_ids.empty(); }
    // What a right click at a screen point aims at ({"kind", "id"[, "key"]}).
    Dict order_target(Point q);
    // True when accepted; the outcome text is left in the model's note.
    bool apply_context_order(const Dict& target, Cell cell);
    // Fighters attack (the attack given the fighter ids), civilians walk to the target's
    // surroundings; one unit reply for the whole order.
    bool order_mixed(const Ids& ids, Cell cell, const std::function<bool(const Ids&)>& attack);
    // The minimap's ground order; announces nothing.
    void command_ground(Cell cell);
    bool placement_order_pending() const;
    void finish_placement_order(std::int64_t sequence, bool accepted);
    // The room's replay of a "map" command through this map's input handler: true when it was
    // carried out (for a placement: something was placed or started).
    bool replay_command(const Dict& command);

    const std::string& placement() const { return placement_; }
    // Raises placement_revision when the value differs.
    void set_placement(std::string value);
    std::int64_t placement_revision() const { return placement_revision_; }
    // A rebuilt screen's new map takes over the old one's placement with its revision, so that
    // the pending orders still match.
    void restore_placement(std::string value, std::int64_t revision) {
        placement_ = std::move(value);
        placement_revision_ = revision;
    }

    const colony_art* art() const { return art_.get(); }
    const colony_model* model() const;
    colony_model* model();

    // --- Projection and camera ---
    double scale_factor() const;
    Point project(Vec2 world) const;
    Vec2 world_at(Point screen) const;
    Cell cell_at(Point screen) const;
    void center_on(Vec2 world);
    // Keeps the world point under the pointer while the zoom changes, within the input range.
    void zoom_at(Point screen, double new_zoom);
    // A camera carried over from an earlier map of the same screen with the size it was laid
    // out at; the first frame then leaves it where it is instead of centring on the colony.
    void restore_camera(Point kept_pan, double kept_zoom, Point laid_at);
    Point laid_size() const { return laid_size_; }

    // --- Hit tests: the record hit, or an empty map ---
    Dict building_under_mouse(Point q) const;
    // The own ship under q: the fleet is settled first (fleet_in_view), then ship_at reads.
    Dict ship_under_mouse(Point q);
    bool ship_hit(Point q) { return !ship_under_mouse(q).empty(); }
    // The own ship of the record under q, without touching anything.
    Dict ship_at(const WorldRecord& record, Point q) const;
    Dict enemy_aircraft_under_mouse(Point q) const;
    Dict enemy_under_mouse(Point q) const;
    Dict village_under_mouse(Point q) const;
    Dict deposit_under_mouse(Point q) const;
    // The person whose click box holds q, testing from the last to the first; not aboard.
    Dict person_under_mouse(Point q) const;
    bool person_box_contains(const Dict& person, Point q) const;
    Point person_screen(const Dict& person) const;
    Point friendly_ship_foot(const Dict& ship) const;
    const ArtFrame* ship_texture(std::string_view kind = {},
                                 std::optional<double> heading = std::nullopt) const;
    Point ship_bounds(std::string_view kind = {}) const;
    // Heights in metres: an own mission's `height` (65 × `lift` without it) and an enemy
    // aircraft's `height_m` (180 × `lift` without it).
    static double mission_height(const Dict& mission);
    static double aircraft_height(const Dict& aircraft);
    // The projection of a world point raised by a height in metres (map units).
    Point raised(Vec2 world, double height) const;
    // The record of the world in view as the ship hit test and the drag box see it: the home
    // record made and its ships normalised (a pad or a pilot may be added). The one write of
    // the map's reads, kept here; null without a record.
    WorldRecord* fleet_in_view();
    // The first own air mission of this ship, or an empty map.
    Dict mission_of(std::int64_t ship_id) const;

    // The rectangle a frame of w by h fills in a box of W by H map units with its foot at F.
    struct Fitted {
        Rect rect;
        float factor = 0.0F;
    };
    Fitted fit(const ArtFrame& frame, Point box, Point foot) const;
    // The image a frame's pixel hit tests read: its sheet's CPU copy, which the art keeps for
    // the map's life (null for an invalid frame).
    static const Image* hit_mask(const ArtFrame& frame);
    // Alpha 0..1 of the frame pixel under q in a fitted rectangle; 0 outside it.
    static float alpha_under(const ArtFrame& frame, const Fitted& fitted, Point q);

    // --- Selection ---
    std::vector<std::int64_t> selection_ids() const;
    void select_unit(std::int64_t id, bool additive = false, bool same_type = false);
    void select_box(Rect box, bool additive = false);
    void select_ship(std::int64_t id, bool additive = false, bool same_type = false);
    void select_fleet(std::string_view kind = "all");
    std::int64_t selected_envoy() const;
    void notify_selection();
    void clear_people_selection();
    void clear_ship_selection();

    // --- Frame work and drawing ---
    void on_enter_tree() override;
    void process(double dt) override;
    // What a redraw changes in the campaign (research tasks bound to their centres); the frame
    // step calls it before the redraw, and a host drawing by hand calls it first. A hidden map
    // never needs it: the campaign step binds the same way.
    void prepare_redraw();
    void draw(Canvas& canvas) const override;
    bool clips_contents() const override { return true; }
    // Keeps the minimap in the top right corner.
    void layout() override;
    // The single texture the sprites and shapes are drawn from when art is loaded (so that a
    // batching canvas draws them in one run); made on first use from the art's sheets. The
    // minimap uploads its terrain picture to the same registry.
    void build_atlas(TextureRegistry& textures);
    const colony_map_atlas* atlas() const { return atlas_.get(); }

    // The laser bolts, the unit voice and the touch gestures of this map.
    colony_map_links& links() { return *links_; }
    const colony_map_links& links() const { return *links_; }

  protected:
    bool gui_input(const InputEvent& event) override;

  private:
    bool handle_button(const MouseButtonEvent& e);
    void handle_motion(const MouseMotionEvent& e);
    void selection_click(Point q, bool additive, bool same_type, bool shift);
    bool command_click(const MouseButtonEvent& e, Cell c);
    void send_map_command(Point q, int button);
    void offer_active_ship();
    // Connects the unit replies of the model in view when it is not the one followed.
    void follow_replies();
    Dict view_ship(std::int64_t id) const;
    void place_minimap();

    std::shared_ptr<const colony_art> art_;
    std::unique_ptr<colony_map_atlas> atlas_;
    std::unique_ptr<colony_map_links> links_;
    std::string placement_;
    std::int64_t placement_revision_ = 0;
    std::set<KeyCode> held_keys_;
    bool middle_down_ = false;
    bool centered_once_ = false;
    // The size the view was last laid out at: a new size keeps the world point at the center.
    Point laid_size_{};
    std::weak_ptr<const colony_model> replies_from_;
    Lifetime replies_;
    // What the last click of the command stage achieved, read by replay_command.
    bool placed_ = false;
    std::optional<bool> order_result_;
};

}  // namespace vortana
