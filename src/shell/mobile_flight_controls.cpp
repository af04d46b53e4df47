/*
 * Turns touches into motion, fire, refuelling and view turning for the orbit arena. gui_input
 * finds the button under a new finger and press records what that finger holds; release undoes
 * exactly that, so several fingers can act at once. A finger put down on the free middle area
 * turns the view instead. process ties visibility to a hook and drops all input when the controls
 * are inactive. initialize must come first, since it supplies the arena and creates the buttons.
 */
#include "shell/mobile_flight_controls.hpp"

#include <algorithm>

#include "core/translation.hpp"
#include "engine/input_event.hpp"
#include "engine/widgets.hpp"

namespace vortana {
namespace {

// Positions in buttons_, which follow the pad's entries. They must match the order in which
// initialize appends the buttons and the order of COLUMN_HEIGHTS.
constexpr int FIRE = 6, LAND = 7, REFUEL = 8, MENU = 9;
constexpr float PAD_LEFT = 18.0F, PAD_ABOVE_BOTTOM = 174.0F;
constexpr float COLUMN_FROM_RIGHT = 180.0F, COLUMN_ABOVE_BOTTOM = 230.0F;
constexpr float COLUMN_WIDTH = 160.0F, GAP = 6.0F;
// The column's four buttons (212 high) begin 230 above the bottom: small gaps keep the menu
// button off the screen's edge.
constexpr float COLUMN_GAP = 3.0F;
constexpr std::array<float, 4> COLUMN_HEIGHTS{68.0F, 50.0F, 50.0F, 44.0F};
constexpr float LOOK_LEFT_SHARE = 0.35F;

}  // namespace

mobile_flight_controls::mobile_flight_controls() : Control("MobileFlightControls") {
    set_mouse_filter(MouseFilter::pass);
}

void mobile_flight_controls::initialize(OrbitArena& arena, Hooks hooks, Point screen) {
    arena_ = &arena;
    hooks_ = std::move(hooks);
    for (const Pad& p : PAD)
        buttons_.push_back(&emplace_child<Button>("Pad", p.caption));
    buttons_.push_back(&emplace_child<Button>("Fire"));
    buttons_.push_back(&emplace_child<Button>("Land"));
    buttons_.push_back(&emplace_child<Button>("Refuel"));
    buttons_.push_back(&emplace_child<Button>("Menu"));
    retranslate();
    // The fingers are read here, not by the buttons.
    for (Button* b : buttons_)
        b->set_mouse_filter(MouseFilter::ignore);
    buttons_[FIRE]->set_tint({1.0F, 0.55F, 0.45F, 1.0F});
    place(screen);
}

void mobile_flight_controls::retranslate() {
    if (buttons_.size() <= MENU) return;
    buttons_[FIRE]->set_caption(tr("ATEŞ"));
    buttons_[LAND]->set_caption(tr("YÜZEYE İN"));
    buttons_[REFUEL]->set_caption(tr("YAKIT İKMALİ"));
    buttons_[MENU]->set_caption(tr("MENÜ"));
}

void mobile_flight_controls::place(Point screen) {
    set_rect({{0, 0}, screen});
    const float pad_top = screen.y - PAD_ABOVE_BOTTOM;
    for (std::size_t i = 0; i < PAD.size() && i < buttons_.size(); ++i) {
        // The pad is filled row by row, three to a row: entry 4 lands in column 1 of row 1.
        const auto col = static_cast<float>(i % 3);
        const auto row = static_cast<float>(i / 3);
        buttons_[i]->set_rect({{PAD_LEFT + col * (PAD_BUTTON + GAP), pad_top + row * (PAD_BUTTON + GAP)},
                               {PAD_BUTTON, PAD_BUTTON}});
    }
    float y = screen.y - COLUMN_ABOVE_BOTTOM;
    for (std::size_t k = 0; k < COLUMN_HEIGHTS.size() && FIRE + k < buttons_.size(); ++k) {
        buttons_[FIRE + k]->set_rect({{screen.x - COLUMN_FROM_RIGHT, y}, {COLUMN_WIDTH, COLUMN_HEIGHTS[k]}});
        y += COLUMN_HEIGHTS[k] + COLUMN_GAP;
    }
}

// Forgets the fingers and resets the arena's inputs together. A hidden control ignores touch
// releases, so without this a held direction or trigger would stay on.
void mobile_flight_controls::clear_inputs() {
    fingers_.clear();
    look_finger = -1;
    if (!arena_) return;
    arena_->mobile_motion = {};
    arena_->mobile_fire = false;
    arena_->mobile_refuel = false;
}

void mobile_flight_controls::process(double dt) {
    (void)dt;
    const bool active = arena_ && hooks_.active && hooks_.active();
    set_visible(active);
    if (!active) clear_inputs();
}

int mobile_flight_controls::button_at(Point p) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->rect().contains(p)) return static_cast<int>(i);
    }
    return -1;
}

void mobile_flight_controls::press(int finger, int button) {
    // A finger reported down twice without a release would add its pad vector twice; letting go
    // first prevents that.
    release(finger);
    Finger& f = fingers_[finger];
    if (button < static_cast<int>(PAD.size())) {
        f.hold = Hold::pad;
        f.pad = static_cast<std::size_t>(button);
        arena_->mobile_motion += PAD[f.pad].vector;
    } else if (button == FIRE) {
        f.hold = Hold::fire;
        arena_->mobile_fire = true;
    } else if (button == REFUEL) {
        f.hold = Hold::refuel;
        arena_->mobile_refuel = true;
    } else if (button == LAND) {
        // Landing and the menu act once on touch and set no arena input, so there is nothing to
        // undo when the finger lifts.
        if (hooks_.land) hooks_.land();
    } else if (button == MENU) {
        if (hooks_.pause) hooks_.pause();
    }
}

void mobile_flight_controls::release(int finger) {
    const auto it = fingers_.find(finger);
    if (it == fingers_.end()) return;
    // The entry is copied because erasing it invalidates the iterator. It is erased before held()
    // looks, so that only the other fingers count: with two on the fire button, lifting one keeps
    // the fire on.
    const Finger f = it->second;
    fingers_.erase(it);
    const auto held = [this](Hold h) {
        return std::any_of(fingers_.begin(), fingers_.end(),
                           [h](const auto& kv) { return kv.second.hold == h; });
    };
    switch (f.hold) {
        case Hold::pad: arena_->mobile_motion -= PAD[f.pad].vector; break;
        case Hold::fire: arena_->mobile_fire = held(Hold::fire); break;
        case Hold::refuel: arena_->mobile_refuel = held(Hold::refuel); break;
        case Hold::none: break;
    }
    // Rounding of many presses never leaves a drift.
    if (fingers_.empty()) arena_->mobile_motion = {};
}

bool mobile_flight_controls::gui_input(const InputEvent& event) {
    if (!arena_ || !is_visible()) return false;
    if (const auto* t = event.as<TouchEvent>()) {
        if (!t->pressed) {
            // Asked before release removes the entry, so that the lift of a finger that held a
            // button is reported as handled.
            const bool had = fingers_.count(t->finger) > 0;
            release(t->finger);
            if (t->finger == look_finger) look_finger = -1;
            return had;
        }
        const int button = button_at(t->position);
        if (button >= 0) {
            press(t->finger, button);
            return true;
        }
        const float w = size().x;
        // On a 1000 wide screen the look area starts just right of 350 and ends before the right
        // column. The touch is not claimed, so others can still receive it.
        if (t->position.x > w * LOOK_LEFT_SHARE && t->position.x < w - RIGHT_COLUMN)
            look_finger = t->finger;
        return false;
    }
    if (const auto* d = event.as<DragEvent>()) {
        // Only the look finger turns the view. A finger that slides off a button keeps holding
        // that button until it lifts.
        if (d->finger != look_finger) return false;
        orbit_combat::turn(*arena_, d->relative.x, d->relative.y, LOOK_TURN);
        return true;
    }
    return false;
}

}  // namespace vortana
