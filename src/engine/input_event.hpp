// Input events and key codes of our own: the window backend translates its platform events into
// these, and tests and the room server build the same events directly (synthetic input).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/node_geometry.hpp"

namespace vortana {

// KeyCode codes independent of any keyboard layout or platform. Letters and digits are the keys,
// not the characters they type (text arrives as TextEvent).
// clang-format off
enum class KeyCode : std::uint16_t {
    unknown = 0,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit_0, digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    escape, enter, tab, backspace, space, insert, del, home, end, page_up, page_down,
    left, right, up, down,
    shift, ctrl, alt, meta, caps_lock,
    minus, equal, comma, period, slash, backslash, semicolon, apostrophe, grave,
    bracket_left, bracket_right,
    kp_0, kp_1, kp_2, kp_3, kp_4, kp_5, kp_6, kp_7, kp_8, kp_9,
    kp_enter, kp_plus, kp_minus, kp_multiply, kp_divide, kp_period,
    print_screen, pause, menu,
    count_  // number of codes; not a key
};
// clang-format on

// A stable English name per key ("A", "7", "F5", "Escape", "PageUp", "Keypad+"), for scripts,
// logs and test messages; "Unknown" for KeyCode::unknown and codes out of range.
std::string_view key_name(KeyCode key);
// The key of a name given by key_name, compared without ASCII case; KeyCode::unknown otherwise.
KeyCode key_from_name(std::string_view name);

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;

    bool any() const { return shift || ctrl || alt || meta; }
    friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

// Mouse button indices as the platforms number them (1 left, 2 right, 3 middle).
enum class MouseButton : std::uint8_t { none = 0, left = 1, right = 2, middle = 3, x1 = 4, x2 = 5 };

// The bit of a button in MouseMotionEvent::button_mask (0 for MouseButton::none).
constexpr std::uint32_t mouse_button_bit(MouseButton button) {
    const auto index = static_cast<unsigned>(button);
    return index == 0 ? 0U : (1U << (index - 1U));
}

struct MouseButtonEvent {
    MouseButton button = MouseButton::left;
    bool pressed = true;
    Point position{};
    bool double_click = false;
    KeyModifiers modifiers{};
};

struct MouseMotionEvent {
    Point position{};
    Point relative{};               // movement since the previous motion event
    std::uint32_t button_mask = 0;  // buttons held, as mouse_button_bit
    KeyModifiers modifiers{};

    bool is_held(MouseButton button) const { return (button_mask & mouse_button_bit(button)) != 0; }
};

// Wheel and trackpad scrolling; delta.y > 0 scrolls up (away from the user), delta.x > 0 right.
struct MouseWheelEvent {
    Point position{};
    Point delta{};
    KeyModifiers modifiers{};
};

struct KeyEvent {
    KeyCode key = KeyCode::unknown;
    bool pressed = true;
    bool echo = false;  // a repeat of a held key
    KeyModifiers modifiers{};
};

// Typed text, UTF-8 (one character, or what an input method composed).
struct TextEvent {
    std::string text;
};

struct TouchEvent {
    int finger = 0;
    bool pressed = true;
    Point position{};
    // The press, and its release, of a second tap soon after and near the first.
    bool double_tap = false;
    // A release made up because the system took the touch away (focus lost, app paused).
    bool canceled = false;
};

// A finger moving on the screen while it touches it.
struct DragEvent {
    int finger = 0;
    Point position{};
    Point relative{};
};

// One event of any of the kinds above. Built implicitly from a kind:
//   tree.push_input(KeyEvent{.key = KeyCode::escape});
class InputEvent {
  public:
    using Data = std::variant<MouseButtonEvent, MouseMotionEvent, MouseWheelEvent, KeyEvent,
                              TextEvent, TouchEvent, DragEvent>;

    template <class E>
    requires std::is_constructible_v<Data, E&&> InputEvent(E&& event)  // NOLINT: implicit
        : data_(std::forward<E>(event)) {}

    template <class E>
    const E* as() const {
        return std::get_if<E>(&data_);
    }
    template <class E>
    bool is() const {
        return std::holds_alternative<E>(data_);
    }
    const Data& data() const { return data_; }

    // Mouse buttons, motion and wheel: routed to the nodes that want the mouse at position().
    bool is_mouse() const;
    // Keys and text: the focus owner receives them first.
    bool is_keyboard() const;
    // Touch and drag.
    bool is_touch() const;
    // Where a mouse, touch or drag event happens; none for keys and text.
    std::optional<Point> position() const;
    // A short English description for logs and failed tests ("key Escape pressed").
    std::string describe() const;

  private:
    Data data_;
};

// Turns a platform's finger reports into our touch events: small finger indices (the first
// free slot while a finger is down), the double-tap flag and cancelled releases, which some
// platforms do not report themselves.
class TouchTracker {
  public:
    static constexpr std::int64_t DOUBLE_TAP_MS = 300;
    static constexpr float DOUBLE_TAP_DISTANCE = 32.0F;

    // Nothing for a finger already down (a repeated report).
    std::optional<InputEvent> down(std::int64_t id, Point position, std::int64_t now_ms);
    // Nothing for a finger that went down before we looked.
    std::optional<InputEvent> up(std::int64_t id, Point position);
    std::optional<InputEvent> motion(std::int64_t id, Point position, Point relative);
    // A cancelled release for every finger down, which are all forgotten.
    std::vector<InputEvent> cancel_all();

    std::size_t fingers_down() const;

  private:
    struct Finger {
        std::int64_t id = 0;
        bool down = false;
        bool double_tap = false;
        Point position{};
    };
    std::optional<std::size_t> slot_of(std::int64_t id) const;

    std::vector<Finger> fingers_;
    // The last press that began a gesture (no other finger down), for double taps.
    std::optional<std::int64_t> last_tap_ms_;
    Point last_tap_position_{};
};

// Synthetic events as a script or the room server presses them.
inline InputEvent mouse_press(Point position, MouseButton button = MouseButton::left) {
    return MouseButtonEvent{.button = button, .pressed = true, .position = position};
}
inline InputEvent mouse_release(Point position, MouseButton button = MouseButton::left) {
    return MouseButtonEvent{.button = button, .pressed = false, .position = position};
}
inline InputEvent key_press(KeyCode key, KeyModifiers modifiers = {}) {
    return KeyEvent{.key = key, .pressed = true, .modifiers = modifiers};
}
inline InputEvent key_release(KeyCode key, KeyModifiers modifiers = {}) {
    return KeyEvent{.key = key, .pressed = false, .modifiers = modifiers};
}
inline InputEvent text_input(std::string text) {
    return TextEvent{std::move(text)};
}

}  // namespace vortana
