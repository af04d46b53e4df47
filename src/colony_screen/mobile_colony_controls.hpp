// Finger input on the colony map turned into the map's own mouse actions and camera moves: a
// tap selects or orders, a held-then-dragged finger draws a selection box, a dragged finger
// pans and two fingers pinch-zoom and pan. Every touch reaches the map through this layer.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/control.hpp"
#include "engine/input_event.hpp"
#include "engine/widgets.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

// What the gestures need of the colony map. Every point here, like the gestures' own stored
// points and the blocking test, is a screen point: the convention of the engine's events,
// rectangles and drawing, so that the map's projection serves its drawing and its gestures.
class TouchMap {
  public:
    virtual ~TouchMap() = default;
    // The map as a control: its screen rect, whether it is shown, its parent and children.
    virtual Control& map_control() = 0;

    // The landing preview's hook, which takes taps instead of the map.
    virtual bool has_preview_tap() const = 0;
    virtual void preview_tap(Point point) = 0;
    // A building placement is in progress; the hover cell follows a point.
    virtual bool placing() const = 0;
    virtual void hover_at(Point point) = 0;
    // The map's own mouse handler (selection, placement, context order).
    virtual void mouse_button(const MouseButtonEvent& event) = 0;
    // People or a ship are selected.
    virtual bool has_selection() const = 0;
    // The foot points of the player's own people on the surface (not aboard).
    virtual std::vector<Point> own_people_feet() const = 0;
    virtual double scale_factor() const = 0;
    // Selects the own people and ships inside the rectangle.
    virtual void select_box(const Rect& rect, bool additive) = 0;
    // The selection box being dragged from start to point, drawn by the map; and dropped.
    virtual void show_box(Point start, Point point) = 0;
    virtual void clear_box() = 0;
    // Camera: the cell-space point under a point and back, the zoom and the pan.
    virtual Vec2 world_at(Point point) const = 0;
    virtual Point project(Vec2 cell_point) const = 0;
    virtual double zoom() const = 0;
    virtual void set_zoom(double zoom) = 0;
    virtual Point pan() const = 0;
    virtual void set_pan(Point pan) = 0;
};

// A toggle that fingers press as well as the mouse.
class TouchToggle : public CheckBox {
  public:
    using CheckBox::CheckBox;

  protected:
    bool gui_input(const InputEvent& event) override;

  private:
    bool touch_held_ = false;
};

class mobile_colony_controls : public Control {
  public:
    static constexpr float TAP_SLOP = 12.0F;            // a finger moved further stops tapping
    static constexpr double BOX_HOLD = 0.42;            // held this long, a drag draws a box
    static constexpr float PINCH_MIN_DISTANCE = 16.0F;  // closer fingers pan without zooming
    static constexpr double MIN_ZOOM = 0.8, MAX_ZOOM = 2.5;
    static constexpr float PERSON_REACH = 18.0F;  // × the map's scale: a tap on a person
    static constexpr Point TOGGLE_OFFSET{10.0F, 10.0F};
    static constexpr Point TOGGLE_SIZE{130.0F, 44.0F};

    mobile_colony_controls();

    // Keeps the map (which must outlive this control; add the control as the map's child) and
    // adds the "SEÇİME EKLE" toggle at its top left.
    void setup(TouchMap& map);

    // Screen points: the map hidden, the point off the map, or a sibling or child control of
    // the map over it.
    bool blocked(Point screen_point) const;
    static bool blocks_control(const Control& control, Point screen_point);
    // A press and a release of the button at a point, with the control flag when additive.
    void click(Point point, MouseButton button, bool double_click = false);

    void process(double dt) override;

    // Empty while no finger is down; else "tap", "pan", "box", "camera" or "ignore".
    const std::string& mode() const { return mode_; }
    bool additive() const { return toggle_ && toggle_->is_checked(); }
    TouchToggle* toggle() const { return toggle_; }
    double age() const { return age_; }

  protected:
    bool gui_input(const InputEvent& event) override;

  private:
    bool finger_down(const TouchEvent& e);
    bool finger_up(const TouchEvent& e);
    bool finger_moved(const DragEvent& e);
    void tap(Point point, bool double_tap);
    std::vector<std::pair<int, Point>>::iterator find_finger(int finger);

    TouchMap* map_ = nullptr;
    TouchToggle* toggle_ = nullptr;
    std::vector<std::pair<int, Point>> points_;  // fingers down, in the order they touched
    Point start_{};
    Point last_{};
    double age_ = 0.0;
    std::string mode_;
    bool double_tap_ = false;  // the gesture's first press was a double tap
};

}  // namespace vortana
