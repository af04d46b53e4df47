// Browser input as the web window receives it, translated into our events: the DOM's physical
// key codes ("KeyA", "Digit7", "Numpad+"...), its mouse button numbers and masks, and its wheel
// deltas. Pure, so the desktop tests check the tables the web build uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input_event.hpp"

namespace vortana {

// The key of a KeyboardEvent.code; KeyCode::unknown for codes we do not name.
KeyCode key_from_dom_code(std::string_view code);

// The button of MouseEvent.button (0 main, 1 middle, 2 secondary, 3 back, 4 forward).
MouseButton button_from_dom(int button);
// MouseEvent.buttons (1 main, 2 secondary, 4 middle, 8 back, 16 forward) as mouse_button_bit.
std::uint32_t button_mask_from_dom(std::uint32_t buttons);

// WheelEvent.deltaMode values.
enum class DomDeltaMode : std::uint8_t { pixel = 0, line = 1, page = 2 };
// Scroll steps as our wheel events count them (one per notch, y > 0 away from the user) from a
// WheelEvent's deltas, which point down and come in pixels, lines or pages.
Point wheel_delta_from_dom(double delta_x, double delta_y, DomDeltaMode mode);

// The text a keydown types: KeyboardEvent.key when it names one character (not "Enter",
// "Shift", "Dead"...) and no control or command key is held; nothing otherwise.
std::optional<std::string> text_from_dom_key(std::string_view key, KeyModifiers modifiers);

// Whether the page should keep the browser from acting on the key as well (scrolling, moving
// the focus, quick find, its own full screen on F11); reloads (F5), the developer tools (F12)
// and control or command shortcuts stay the browser's.
bool dom_key_taken(KeyCode key, KeyModifiers modifiers);

}  // namespace vortana
