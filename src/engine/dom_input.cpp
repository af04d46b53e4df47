#include "engine/dom_input.hpp"

#include <array>
#include <utility>

#include "engine/font_utf8.hpp"

namespace vortana {

namespace {

// Browsers send about 100 pixels, or 3 lines, for one notch of a wheel.
constexpr double PIXELS_PER_STEP = 100.0;
constexpr double LINES_PER_STEP = 3.0;

// Codes that are not a run of letters, digits, F-keys or keypad digits.
constexpr std::pair<std::string_view, KeyCode> NAMED_CODES[] = {
    {"Escape", KeyCode::escape},
    {"Enter", KeyCode::enter},
    {"Tab", KeyCode::tab},
    {"Backspace", KeyCode::backspace},
    {"Space", KeyCode::space},
    {"Insert", KeyCode::insert},
    {"Delete", KeyCode::del},
    {"Home", KeyCode::home},
    {"End", KeyCode::end},
    {"PageUp", KeyCode::page_up},
    {"PageDown", KeyCode::page_down},
    {"ArrowLeft", KeyCode::left},
    {"ArrowRight", KeyCode::right},
    {"ArrowUp", KeyCode::up},
    {"ArrowDown", KeyCode::down},
    {"ShiftLeft", KeyCode::shift},
    {"ShiftRight", KeyCode::shift},
    {"ControlLeft", KeyCode::ctrl},
    {"ControlRight", KeyCode::ctrl},
    {"AltLeft", KeyCode::alt},
    {"AltRight", KeyCode::alt},
    {"MetaLeft", KeyCode::meta},
    {"MetaRight", KeyCode::meta},
    {"OSLeft", KeyCode::meta},  // older browsers' names of the meta keys
    {"OSRight", KeyCode::meta},
    {"CapsLock", KeyCode::caps_lock},
    {"Minus", KeyCode::minus},
    {"Equal", KeyCode::equal},
    {"Comma", KeyCode::comma},
    {"Period", KeyCode::period},
    {"Slash", KeyCode::slash},
    {"Backslash", KeyCode::backslash},
    {"IntlBackslash", KeyCode::backslash},
    {"Semicolon", KeyCode::semicolon},
    {"Quote", KeyCode::apostrophe},
    {"Backquote", KeyCode::grave},
    {"BracketLeft", KeyCode::bracket_left},
    {"BracketRight", KeyCode::bracket_right},
    {"NumpadEnter", KeyCode::kp_enter},
    {"NumpadAdd", KeyCode::kp_plus},
    {"NumpadSubtract", KeyCode::kp_minus},
    {"NumpadMultiply", KeyCode::kp_multiply},
    {"NumpadDivide", KeyCode::kp_divide},
    {"NumpadDecimal", KeyCode::kp_period},
    {"PrintScreen", KeyCode::print_screen},
    {"Pause", KeyCode::pause},
    {"ContextMenu", KeyCode::menu},
    {"F1", KeyCode::f1},
    {"F2", KeyCode::f2},
    {"F3", KeyCode::f3},
    {"F4", KeyCode::f4},
    {"F5", KeyCode::f5},
    {"F6", KeyCode::f6},
    {"F7", KeyCode::f7},
    {"F8", KeyCode::f8},
    {"F9", KeyCode::f9},
    {"F10", KeyCode::f10},
    {"F11", KeyCode::f11},
    {"F12", KeyCode::f12},
};

KeyCode offset_key(KeyCode first, int offset) {
    return static_cast<KeyCode>(static_cast<int>(first) + offset);
}

}  // namespace

KeyCode key_from_dom_code(std::string_view code) {
    // "KeyA".."KeyZ", "Digit0".."Digit9", "Numpad0".."Numpad9": one character after a prefix.
    auto single_after = [code](std::string_view prefix, char low, char high) -> int {
        if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return -1;
        const char c = code.back();
        return c >= low && c <= high ? c - low : -1;
    };
    if (const int i = single_after("Key", 'A', 'Z'); i >= 0) return offset_key(KeyCode::a, i);
    if (const int i = single_after("Digit", '0', '9'); i >= 0)
        return offset_key(KeyCode::digit_0, i);
    if (const int i = single_after("Numpad", '0', '9'); i >= 0) return offset_key(KeyCode::kp_0, i);
    for (const auto& [name, key] : NAMED_CODES) {
        if (name == code) return key;
    }
    return KeyCode::unknown;
}

MouseButton button_from_dom(int button) {
    switch (button) {
        case 0:
            return MouseButton::left;
        case 1:
            return MouseButton::middle;
        case 2:
            return MouseButton::right;
        case 3:
            return MouseButton::x1;
        case 4:
            return MouseButton::x2;
        default:
            return MouseButton::none;
    }
}

std::uint32_t button_mask_from_dom(std::uint32_t buttons) {
    // The DOM's mask numbers the secondary button 2 and the middle one 4, unlike its `button`.
    constexpr std::array<std::pair<std::uint32_t, MouseButton>, 5> BITS{{
        {1U, MouseButton::left},
        {2U, MouseButton::right},
        {4U, MouseButton::middle},
        {8U, MouseButton::x1},
        {16U, MouseButton::x2},
    }};
    std::uint32_t mask = 0;
    for (const auto& [bit, button] : BITS) {
        if ((buttons & bit) != 0) mask |= mouse_button_bit(button);
    }
    return mask;
}

Point wheel_delta_from_dom(double delta_x, double delta_y, DomDeltaMode mode) {
    double per_step = 1.0;
    if (mode == DomDeltaMode::pixel) per_step = PIXELS_PER_STEP;
    if (mode == DomDeltaMode::line) per_step = LINES_PER_STEP;
    // The DOM's y grows downwards; ours counts scrolling up as positive.
    return {static_cast<float>(delta_x / per_step), static_cast<float>(-delta_y / per_step)};
}

std::optional<std::string> text_from_dom_key(std::string_view key, KeyModifiers modifiers) {
    if (key.empty() || modifiers.ctrl || modifiers.meta) return std::nullopt;
    // Named keys ("Enter", "ArrowLeft", "Dead") are words; a typed character is one code point.
    std::size_t at = 0;
    const char32_t first = next_code_point(key, at);
    if (at != key.size() || first == REPLACEMENT_CHARACTER) return std::nullopt;
    if (first < 0x20 || first == 0x7F) return std::nullopt;
    return std::string(key);
}

bool dom_key_taken(KeyCode key, KeyModifiers modifiers) {
    // F11 stays the game's (its full-screen key), or the browser would toggle its own too.
    if (key == KeyCode::f5 || key == KeyCode::f12) return false;
    // Copy, paste, reload and the like with the control or command key stay the browser's.
    return !(modifiers.ctrl || modifiers.meta);
}

}  // namespace vortana
