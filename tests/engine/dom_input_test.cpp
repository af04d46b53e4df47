/*
 * Pins down the translation from browser keyboard, mouse and wheel values to the engine's own
 * input types. The functions under test are called directly with plain values, so no browser or
 * scene is needed. Most cases sit in tables of input and expected result, and key codes are
 * checked in both directions: known codes give the right key, and every key can be reached from
 * some code. The last test covers which keys the game takes and which stay with the browser.
 */
#include "engine/dom_input.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vortana {
namespace {

TEST(DomInput, KeyCodesMapToOurKeys) {
    // Patterned names need the exact prefix plus one character in range, with case respected:
    // "KeyA" maps, while "Keya" and "KeyAA" do not. Left and right variants fold into one key, as
    // "ShiftRight" gives shift.
    const struct {
        std::string_view code;
        KeyCode key;
    } cases[] = {
        {"KeyA", KeyCode::a},
        {"KeyZ", KeyCode::z},
        {"Digit0", KeyCode::digit_0},
        {"Digit9", KeyCode::digit_9},
        {"Numpad0", KeyCode::kp_0},
        {"Numpad7", KeyCode::kp_7},
        {"F1", KeyCode::f1},
        {"F12", KeyCode::f12},
        {"Escape", KeyCode::escape},
        {"ArrowUp", KeyCode::up},
        {"ShiftRight", KeyCode::shift},
        {"OSLeft", KeyCode::meta},
        {"Quote", KeyCode::apostrophe},
        {"NumpadEnter", KeyCode::kp_enter},
        {"NumpadDecimal", KeyCode::kp_period},
        // Near misses of the patterned names stay unknown.
        {"Key", KeyCode::unknown},
        {"KeyAA", KeyCode::unknown},
        {"Keya", KeyCode::unknown},
        {"Digit10", KeyCode::unknown},
        {"NumpadX", KeyCode::unknown},
        {"F13", KeyCode::unknown},
        {"", KeyCode::unknown},
        {"escape", KeyCode::unknown},
    };
    for (const auto& c : cases) {
        // The code is printed on failure, since the line number is the same for every row.
        EXPECT_EQ(key_from_dom_code(c.code), c.key) << c.code;
    }
}

TEST(DomInput, EveryKeyHasADomCode) {
    // One code per key is enough here, so paired modifiers appear with their left variant only.
    // The letter, digit, keypad and function key codes are added by the loops below.
    std::vector<std::string> codes = {"Escape",         "Enter",          "Tab",
                                      "Backspace",      "Space",          "Insert",
                                      "Delete",         "Home",           "End",
                                      "PageUp",         "PageDown",       "ArrowLeft",
                                      "ArrowRight",     "ArrowUp",        "ArrowDown",
                                      "ShiftLeft",      "ControlLeft",    "AltLeft",
                                      "MetaLeft",       "CapsLock",       "Minus",
                                      "Equal",          "Comma",          "Period",
                                      "Slash",          "Backslash",      "Semicolon",
                                      "Quote",          "Backquote",      "BracketLeft",
                                      "BracketRight",   "NumpadEnter",    "NumpadAdd",
                                      "NumpadSubtract", "NumpadMultiply", "NumpadDivide",
                                      "NumpadDecimal",  "PrintScreen",    "Pause",
                                      "ContextMenu"};
    for (char c = 'A'; c <= 'Z'; ++c)
        codes.push_back(std::string("Key") + c);
    for (char c = '0'; c <= '9'; ++c) {
        codes.push_back(std::string("Digit") + c);
        codes.push_back(std::string("Numpad") + c);
    }
    for (int f = 1; f <= 12; ++f)
        codes.push_back("F" + std::to_string(f));
    // A code that maps to the wrong key is not reported itself; it shows up as a key missing from
    // this set.
    std::set<KeyCode> reached;
    for (const std::string& code : codes)
        reached.insert(key_from_dom_code(code));
    // Walks the enumeration's values from 1 up to, but not including, count_. A key added before
    // count_ therefore fails here until some code in the list maps to it.
    for (int k = 1; k < static_cast<int>(KeyCode::count_); ++k) {
        EXPECT_TRUE(reached.contains(static_cast<KeyCode>(k))) << key_name(static_cast<KeyCode>(k));
    }
}

TEST(DomInput, MouseButtonsAndMasks) {
    // `button` numbers the middle button 1 and the secondary 2; `buttons` the other way round.
    EXPECT_EQ(button_from_dom(0), MouseButton::left);
    EXPECT_EQ(button_from_dom(1), MouseButton::middle);
    EXPECT_EQ(button_from_dom(2), MouseButton::right);
    EXPECT_EQ(button_from_dom(4), MouseButton::x2);
    // Numbers outside 0 to 4 give none, negative ones included, rather than an out-of-range
    // button.
    EXPECT_EQ(button_from_dom(5), MouseButton::none);
    EXPECT_EQ(button_from_dom(-1), MouseButton::none);
    EXPECT_EQ(button_mask_from_dom(2), mouse_button_bit(MouseButton::right));
    EXPECT_EQ(button_mask_from_dom(4), mouse_button_bit(MouseButton::middle));
    // Bits are translated one by one and joined: 1 is left, 4 is middle and 16 is x2.
    EXPECT_EQ(button_mask_from_dom(1 | 4 | 16), mouse_button_bit(MouseButton::left) |
                                                    mouse_button_bit(MouseButton::middle) |
                                                    mouse_button_bit(MouseButton::x2));
    // Bit 32 belongs to no known button and is dropped, leaving an empty mask.
    EXPECT_EQ(button_mask_from_dom(32), 0U);
}

// One notch is 100 pixels, 3 lines or 1 page, depending on the mode. The sign of y is flipped and
// that of x is kept: -250 pixels down become 2.5 notches up, while 50 pixels across stay 0.5.
// Fractions survive, so fine scrolling is not rounded away.
TEST(DomInput, WheelDeltasBecomeNotchesUpPositive) {
    const struct {
        double dx, dy;
        DomDeltaMode mode;
        Point expected;
    } cases[] = {
        {0.0, 100.0, DomDeltaMode::pixel, {0.0F, -1.0F}},  // one notch towards the user
        {0.0, -250.0, DomDeltaMode::pixel, {0.0F, 2.5F}},
        {50.0, 0.0, DomDeltaMode::pixel, {0.5F, 0.0F}},
        {0.0, 3.0, DomDeltaMode::line, {0.0F, -1.0F}},
        {-1.0, -1.0, DomDeltaMode::page, {-1.0F, 1.0F}},
    };
    for (const auto& c : cases) {
        const Point got = wheel_delta_from_dom(c.dx, c.dy, c.mode);
        EXPECT_FLOAT_EQ(got.x, c.expected.x);
        EXPECT_FLOAT_EQ(got.y, c.expected.y);
    }
}

TEST(DomInput, TypedTextIsOneCharacterWithoutCommandKeys) {
    // Text comes out only for a single printable code point with neither ctrl nor meta held. The
    // length is counted in code points, so "ş" passes with its two bytes, while named keys such as
    // "Enter" fail. Alt and shift do not block text. The control character 0x7F and malformed
    // UTF-8 give no value, which is distinct from an empty string.
    const struct {
        std::string_view key;
        KeyModifiers mods;
        std::optional<std::string> text;
    } cases[] = {
        {"a", {}, "a"},
        {"A", {.shift = true}, "A"},
        {"ş", {}, "ş"},
        {"€", {.alt = true}, "€"},  // AltGr combinations type characters
        {" ", {}, " "},
        {"Enter", {}, std::nullopt},
        {"Dead", {}, std::nullopt},
        {"Shift", {.shift = true}, std::nullopt},
        {"c", {.ctrl = true}, std::nullopt},
        {"v", {.meta = true}, std::nullopt},
        {"", {}, std::nullopt},
        {"\x7f", {}, std::nullopt},
        {"\xff", {}, std::nullopt},  // not UTF-8
    };
    for (const auto& c : cases) {
        // Compares optionals, so a missing text and an unexpected one both fail.
        EXPECT_EQ(text_from_dom_key(c.key, c.mods), c.text) << c.key;
    }
}

// True means the game takes the key and false leaves it to the browser. Tab, space and backspace
// have browser actions of their own, such as moving focus or scrolling, which would disturb play.
TEST(DomInput, BrowserKeepsReloadsAndCommandShortcuts) {
    EXPECT_TRUE(dom_key_taken(KeyCode::tab, {}));
    EXPECT_TRUE(dom_key_taken(KeyCode::space, {}));
    // Shift does not hand a key back to the browser, unlike ctrl and meta in the cases below.
    EXPECT_TRUE(dom_key_taken(KeyCode::backspace, {.shift = true}));
    EXPECT_TRUE(dom_key_taken(KeyCode::f11, {}));  // the game's full-screen key
    EXPECT_FALSE(dom_key_taken(KeyCode::f5, {}));
    EXPECT_FALSE(dom_key_taken(KeyCode::f12, {}));
    // The modifiers count as well as the key: ctrl and meta combinations such as reload and copy
    // stay with the browser.
    EXPECT_FALSE(dom_key_taken(KeyCode::r, {.ctrl = true}));
    EXPECT_FALSE(dom_key_taken(KeyCode::c, {.meta = true}));
}

}  // namespace
}  // namespace vortana
