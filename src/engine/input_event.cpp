/*
 * Translates key codes to names and back, tells what kind of event an InputEvent holds and where
 * it happened, prints events for logs, and numbers the fingers of a touch screen. The InputEvent
 * queries keep no state and probe the variant one kind at a time. TouchTracker does keep state: a
 * finger's index in fingers_ is the number its events carry, so slots are reused but not removed.
 * A finger has to be reported through down() before motion() or up() gives an event for it.
 */
#include "engine/input_event.hpp"

#include <array>
#include <charconv>
#include <cstddef>

#include "core/float_chars.hpp"

namespace vortana {

namespace {

// In the order of the KeyCode enumeration; a static_assert keeps the two in step.
// clang-format off
constexpr std::array<std::string_view, static_cast<std::size_t>(KeyCode::count_)> KEY_NAMES = {
    "Unknown",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Escape", "Enter", "Tab", "Backspace", "Space", "Insert", "Delete", "Home", "End",
    "PageUp", "PageDown",
    "Left", "Right", "Up", "Down",
    "Shift", "Ctrl", "Alt", "Meta", "CapsLock",
    "Minus", "Equal", "Comma", "Period", "Slash", "Backslash", "Semicolon", "Apostrophe",
    "Grave", "BracketLeft", "BracketRight",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7",
    "Keypad8", "Keypad9",
    "KeypadEnter", "Keypad+", "Keypad-", "Keypad*", "Keypad/", "KeypadPeriod",
    "PrintScreen", "Pause", "Menu",
};
// clang-format on
static_assert(KEY_NAMES.back() == "Menu", "a key name is missing or extra");

// Changes only A to Z, so the comparison of key names does not depend on the locale.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ascii_case(std::string_view a, std::string_view b) {
    // Besides being a quick way out, this keeps b[i] in range below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::string format_number(float v) {
    std::array<char, 32> buf{};
    const auto res = float_chars::shortest(buf.data(), buf.data() + buf.size(), v);
    // The characters have no terminating zero, so the string is built from the range up to
    // res.ptr.
    return std::string(buf.data(), res.ptr);
}

std::string format_point(Point p) {
    return "(" + format_number(p.x) + ", " + format_number(p.y) + ")";
}

// Each part brings its own leading space, so the result can be appended to any description and is
// empty when nothing is held. The order is fixed, whatever was pressed first.
std::string format_modifiers(const KeyModifiers& m) {
    std::string out;
    if (m.ctrl) out += " +ctrl";
    if (m.shift) out += " +shift";
    if (m.alt) out += " +alt";
    if (m.meta) out += " +meta";
    return out;
}

const char* state(bool pressed) {
    return pressed ? " pressed" : " released";
}

}  // namespace

std::string_view key_name(KeyCode key) {
    const auto index = static_cast<std::size_t>(key);
    // KeyCode::count_ equals the table size, so it falls in here along with larger values.
    if (index >= KEY_NAMES.size()) return KEY_NAMES[0];
    return KEY_NAMES[index];
}

// A table index is also the code's value, which is why the order of KEY_NAMES matters: "f1"
// matches entry 37 after "Unknown", 26 letters and 10 digits, and KeyCode::f1 is 37. The search
// starts at 1 because "Unknown" gives KeyCode::unknown anyway.
KeyCode key_from_name(std::string_view name) {
    for (std::size_t i = 1; i < KEY_NAMES.size(); ++i)
        if (equal_ascii_case(KEY_NAMES[i], name)) return static_cast<KeyCode>(i);
    return KeyCode::unknown;
}

// This and the next two tests split the seven kinds between them without overlap, so a new kind
// must be added to one of them or it belongs to none.
bool InputEvent::is_mouse() const {
    return is<MouseButtonEvent>() || is<MouseMotionEvent>() || is<MouseWheelEvent>();
}

bool InputEvent::is_keyboard() const {
    return is<KeyEvent>() || is<TextEvent>();
}

bool InputEvent::is_touch() const {
    return is<TouchEvent>() || is<DragEvent>();
}

// A kind that carries a position needs its own line here, or it is reported as having none.
std::optional<Point> InputEvent::position() const {
    if (const auto* e = as<MouseButtonEvent>()) return e->position;
    if (const auto* e = as<MouseMotionEvent>()) return e->position;
    if (const auto* e = as<MouseWheelEvent>()) return e->position;
    if (const auto* e = as<TouchEvent>()) return e->position;
    if (const auto* e = as<DragEvent>()) return e->position;
    return std::nullopt;
}

// Flags are written only when set, and modifiers come last, as in "key A released +ctrl +shift".
std::string InputEvent::describe() const {
    if (const auto* e = as<MouseButtonEvent>()) {
        std::string out = "mouse button " + std::to_string(static_cast<int>(e->button)) +
                          state(e->pressed) + " at " + format_point(e->position);
        if (e->double_click) out += " double-click";
        return out + format_modifiers(e->modifiers);
    }
    if (const auto* e = as<MouseMotionEvent>()) {
        return "mouse motion to " + format_point(e->position) + " by " + format_point(e->relative) +
               " mask " + std::to_string(e->button_mask) + format_modifiers(e->modifiers);
    }
    if (const auto* e = as<MouseWheelEvent>()) {
        return "mouse wheel " + format_point(e->delta) + " at " + format_point(e->position) +
               format_modifiers(e->modifiers);
    }
    if (const auto* e = as<KeyEvent>()) {
        return "key " + std::string(key_name(e->key)) + state(e->pressed) +
               (e->echo ? " echo" : "") + format_modifiers(e->modifiers);
    }
    if (const auto* e = as<TextEvent>()) return "text \"" + e->text + "\"";
    if (const auto* e = as<TouchEvent>()) {
        return "touch " + std::to_string(e->finger) + state(e->pressed) + " at " +
               format_point(e->position) + (e->double_tap ? " double" : "") +
               (e->canceled ? " canceled" : "");
    }
    if (const auto* e = as<DragEvent>()) {
        return "drag " + std::to_string(e->finger) + " to " + format_point(e->position) + " by " +
               format_point(e->relative);
    }
    // The kinds in Data all return above; this gives the function a result for one that is added
    // there but not here.
    return "event";
}

std::optional<std::size_t> TouchTracker::slot_of(std::int64_t id) const {
    for (std::size_t i = 0; i < fingers_.size(); ++i) {
        // A lifted finger leaves its old id in the slot, so the id counts only while down is set.
        if (fingers_[i].down && fingers_[i].id == id) return i;
    }
    return std::nullopt;
}

// Counts flags rather than slots, since slots stay in the vector after their finger has lifted.
std::size_t TouchTracker::fingers_down() const {
    std::size_t n = 0;
    for (const Finger& f : fingers_)
        n += f.down ? 1 : 0;
    return n;
}

std::optional<InputEvent> TouchTracker::down(std::int64_t id, Point position, std::int64_t now_ms) {
    if (slot_of(id)) return std::nullopt;
    bool double_tap = false;
    // Only a press with no other finger down can begin or complete a double tap. The second finger
    // of a pinch therefore neither gets the flag nor disturbs the remembered tap.
    if (fingers_down() == 0) {
        const Point d = position - last_tap_position_;
        // last_tap_ms_ is tested before it is read. Time runs from press to press and both limits
        // are inclusive: presses at 1000 and 1300 ms pair, 1301 does not. Distances are compared
        // squared, which saves the root: 20 right and 20 down give 800, within 32 * 32 = 1024.
        double_tap = last_tap_ms_ && now_ms - *last_tap_ms_ <= DOUBLE_TAP_MS &&
                     d.x * d.x + d.y * d.y <= DOUBLE_TAP_DISTANCE * DOUBLE_TAP_DISTANCE;
        // A double tap ends the pair: a third tap starts a new one.
        last_tap_ms_ = double_tap ? std::nullopt : std::optional<std::int64_t>(now_ms);
        last_tap_position_ = position;
    }
    // Takes the lowest free slot: with fingers 0 and 1 down, lifting 0 makes the next press 0
    // again while the other stays 1. The vector grows only when every slot is taken.
    std::size_t slot = 0;
    while (slot < fingers_.size() && fingers_[slot].down)
        ++slot;
    if (slot == fingers_.size()) fingers_.emplace_back();
    fingers_[slot] = {.id = id, .down = true, .double_tap = double_tap, .position = position};
    return TouchEvent{.finger = static_cast<int>(slot),
                      .pressed = true,
                      .position = position,
                      .double_tap = double_tap};
}

std::optional<InputEvent> TouchTracker::up(std::int64_t id, Point position) {
    const auto slot = slot_of(id);
    if (!slot) return std::nullopt;
    Finger& f = fingers_[*slot];
    // The slot is freed but not erased, since erasing would renumber the fingers after it. Its
    // double_tap flag stays readable, so the release carries the same flag as its press.
    f.down = false;
    return TouchEvent{.finger = static_cast<int>(*slot),
                      .pressed = false,
                      .position = position,
                      .double_tap = f.double_tap};
}

std::optional<InputEvent> TouchTracker::motion(std::int64_t id, Point position, Point relative) {
    const auto slot = slot_of(id);
    if (!slot) return std::nullopt;
    // Remembered for cancel_all, which is given no position and reports the last known one.
    fingers_[*slot].position = position;
    return DragEvent{.finger = static_cast<int>(*slot), .position = position, .relative = relative};
}

std::vector<InputEvent> TouchTracker::cancel_all() {
    std::vector<InputEvent> out;
    for (std::size_t i = 0; i < fingers_.size(); ++i) {
        Finger& f = fingers_[i];
        if (!f.down) continue;
        f.down = false;
        out.emplace_back(TouchEvent{.finger = static_cast<int>(i),
                                    .pressed = false,
                                    .position = f.position,
                                    .double_tap = f.double_tap,
                                    .canceled = true});
    }
    // Forgetting the last tap keeps the first press after an interruption from pairing with one
    // before it.
    last_tap_ms_.reset();
    return out;
}

}  // namespace vortana
