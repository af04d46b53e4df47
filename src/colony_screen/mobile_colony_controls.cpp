/*
 * Translates touch and drag events into the mouse clicks, box selection, panning and zooming of a
 * TouchMap. The fingers that are down sit in points_ in order of arrival, and mode_ says what the
 * current gesture has become: a tap turns into a pan or a box once it moves, and a second finger
 * turns it into a camera gesture. Nothing is handled until setup has supplied the map. After that,
 * process must run regularly, because it follows the map's rectangle and measures how long a
 * finger is held.
 */
#include "colony_screen/mobile_colony_controls.hpp"

#include <algorithm>
#include <cmath>

#include "core/translation.hpp"

namespace vortana {

namespace {

float length(Point p) {
    return std::hypot(p.x, p.y);
}

Point midpoint(Point a, Point b) {
    return (a + b) * 0.5F;
}

}  // namespace

bool TouchToggle::gui_input(const InputEvent& event) {
    if (const auto* t = event.as<TouchEvent>()) {
        if (is_disabled() || !is_shown_in_tree()) return false;
        if (t->pressed) {
            if (!rect().contains(t->position)) return false;
            touch_held_ = true;
            return true;
        }
        // The toggle acts on release, and only if the press began on it. A release outside is
        // still consumed but changes nothing, so sliding off abandons the press.
        if (!touch_held_) return false;
        touch_held_ = false;
        if (rect().contains(t->position) && !t->canceled) press();
        return true;
    }
    return CheckBox::gui_input(event);
}

mobile_colony_controls::mobile_colony_controls() : Control("mobile_colony_controls") {
    set_mouse_filter(MouseFilter::ignore);  // blocks only through its toggle
}

void mobile_colony_controls::setup(TouchMap& map) {
    map_ = &map;
    // Setup may be repeated with another map; the toggle is made once. The zero-time process call
    // places everything at once without ageing a held finger.
    if (!toggle_) {
        toggle_ = &emplace_child<TouchToggle>("additive", tr("SEÇİME EKLE"));
        toggle_->set_custom_minimum_size(TOGGLE_SIZE);
    }
    process(0.0);
}

bool mobile_colony_controls::blocks_control(const Control& control, Point screen_point) {
    if (!control.is_visible() || !control.rect().contains(screen_point)) return false;
    // A control that ignores the mouse is looked through, but its children may still block. They
    // are reached only where the point also lies inside the parent's rectangle.
    if (control.mouse_filter() != MouseFilter::ignore) return true;
    for (Node* child : control.children()) {
        const auto* c = dynamic_cast<const Control*>(child);
        if (c && blocks_control(*c, screen_point)) return true;
    }
    return false;
}

bool mobile_colony_controls::blocked(Point screen_point) const {
    // Without a map, or outside it, a point counts as blocked, so no gesture can start there. The
    // map itself is left out of the sibling check, as it would otherwise block every point of its
    // own.
    if (!map_) return true;
    const Control& map = map_->map_control();
    if (!map.is_shown_in_tree() || !map.rect().contains(screen_point)) return true;
    const auto any_blocks = [&](const Node& parent) {
        for (Node* child : parent.children()) {
            const auto* c = dynamic_cast<const Control*>(child);
            if (c && c != &map && blocks_control(*c, screen_point)) return true;
        }
        return false;
    };
    return (map.parent() && any_blocks(*map.parent())) || any_blocks(map);
}

void mobile_colony_controls::click(Point point, MouseButton button, bool double_click) {
    if (!map_) return;
    // A press and a release at the same point make a full click for the map's mouse handling. The
    // additive toggle takes the place of a held Ctrl key.
    MouseButtonEvent e{.button = button,
                       .pressed = true,
                       .position = point,
                       .double_click = double_click,
                       .modifiers = {.ctrl = additive()}};
    map_->mouse_button(e);
    e.pressed = false;
    map_->mouse_button(e);
}

void mobile_colony_controls::process(double dt) {
    if (!map_) return;
    age_ += dt;
    const Rect& r = map_->map_control().rect();
    set_rect(r);
    if (toggle_) {
        // Grows beyond the fixed size when the translated text needs more room.
        const Point size{std::max(TOGGLE_SIZE.x, toggle_->minimum_size().x),
                         std::max(TOGGLE_SIZE.y, toggle_->minimum_size().y)};
        toggle_->set_rect({r.position + TOGGLE_OFFSET, size});
    }
}

std::vector<std::pair<int, Point>>::iterator mobile_colony_controls::find_finger(int finger) {
    return std::find_if(points_.begin(), points_.end(),
                        [finger](const auto& p) { return p.first == finger; });
}

bool mobile_colony_controls::gui_input(const InputEvent& event) {
    if (!map_) return false;
    if (const auto* t = event.as<TouchEvent>()) return t->pressed ? finger_down(*t) : finger_up(*t);
    if (const auto* d = event.as<DragEvent>()) return finger_moved(*d);
    return false;
}

bool mobile_colony_controls::finger_down(const TouchEvent& e) {
    // Only the first finger is tested, so a second one can join a pinch even when it lands on a
    // control.
    if (points_.empty() && blocked(e.position)) return false;
    const Point p = e.position;
    if (const auto it = find_finger(e.finger); it != points_.end()) {
        it->second = p;  // a repeated report of a finger already down
        return true;
    }
    points_.emplace_back(e.finger, p);
    if (points_.size() == 1) {
        start_ = last_ = p;
        age_ = 0.0;
        mode_ = "tap";
        double_tap_ = e.double_tap;
    } else {
        // Ends a pending tap or box, so lifting the fingers after a pinch neither clicks nor
        // selects.
        mode_ = "camera";
        map_->clear_box();
    }
    return true;
}

void mobile_colony_controls::tap(Point point, bool double_tap) {
    // The order sets the priority: a preview tap comes before placing, and placing before
    // selection. While placing, the hover position is moved first so that the click acts where the
    // finger is.
    if (map_->has_preview_tap()) {
        map_->preview_tap(point);
        return;
    }
    if (map_->placing()) {
        map_->hover_at(point);
        click(point, MouseButton::left);
        return;
    }
    const float reach = PERSON_REACH * static_cast<float>(map_->scale_factor());
    const std::vector<Point> feet = map_->own_people_feet();
    const bool on_person =
        std::any_of(feet.begin(), feet.end(), [&](Point f) { return length(point - f) < reach; });
    // With a selection, a single tap away from the player's own people becomes a right click. A
    // tap on a person, a double tap or a tap with nothing selected becomes a left click. The reach
    // scales with the map, so it covers the same map distance at each zoom.
    if (map_->has_selection() && !on_person && !double_tap) {
        click(point, MouseButton::right);
    } else {
        click(point, MouseButton::left, double_tap);
    }
}

bool mobile_colony_controls::finger_up(const TouchEvent& e) {
    const auto it = find_finger(e.finger);
    if (it == points_.end()) return false;
    if (points_.size() == 1) {
        const Point p = e.position;
        if (mode_ == "tap" && !e.canceled) {
            tap(p, e.double_tap || double_tap_);
        } else if (mode_ == "box") {
            // Gives a positive size for any drag direction: from (200, 150) to (120, 180) the box
            // starts at (120, 150) and measures 80 by 30.
            const Rect box{{std::min(start_.x, p.x), std::min(start_.y, p.y)},
                           {std::abs(p.x - start_.x), std::abs(p.y - start_.y)}};
            map_->select_box(box, additive());
            map_->clear_box();
        }
    }
    // Found again: the map's handlers ran in between.
    if (const auto done = find_finger(e.finger); done != points_.end()) points_.erase(done);
    // Fingers left after one lifts are ignored for taps, single-finger pans and boxes until all
    // are up, so the end of a pinch does not drag the map.
    mode_ = points_.empty() ? "" : "ignore";
    return true;
}

bool mobile_colony_controls::finger_moved(const DragEvent& e) {
    const auto it = find_finger(e.finger);
    if (it == points_.end()) return false;
    const Point p = e.position;
    if (points_.size() >= 2) {
        const Point a = points_[0].second, b = points_[1].second;
        const float d = length(b - a);
        // The map point between the fingers must be read before the finger moves, and the pan set
        // after the zoom; together they keep that point under the new midpoint. Fingers spreading
        // from 100 to 150 pixels multiply the zoom by 1.5, within its limits.
        const Vec2 anchor = map_->world_at(midpoint(a, b));
        it->second = p;
        const Point na = points_[0].second, nb = points_[1].second;
        // Avoids dividing by a tiny distance, which would make the zoom jump; panning still works.
        if (d > PINCH_MIN_DISTANCE) {
            map_->set_zoom(std::clamp(map_->zoom() * (length(nb - na) / d), MIN_ZOOM, MAX_ZOOM));
        }
        map_->set_pan(map_->pan() + (midpoint(na, nb) - map_->project(anchor)));
        return true;
    }
    // Small jitter stays a tap. The choice is made once, at the first move beyond the slop: a
    // finger held long enough draws a box, a quicker one pans, and placing or a preview allows
    // only panning.
    if (mode_ == "tap" && length(p - start_) > TAP_SLOP) {
        mode_ = age_ >= BOX_HOLD && !map_->placing() && !map_->has_preview_tap() ? "box" : "pan";
    }
    if (mode_ == "pan") {
        map_->set_pan(map_->pan() + (p - last_));
    } else if (mode_ == "box") {
        map_->show_box(start_, p);
    }
    it->second = p;
    // Updated during the tap phase as well, so the first pan step covers just the latest movement.
    last_ = p;
    return true;
}

}  // namespace vortana
