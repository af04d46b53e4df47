/*
 * Wraps an SDL window with its OpenGL context and turns SDL's event queue into the engine's input
 * events. create() builds the window in stages and the destructor undoes those that were reached.
 * poll_events() drains the queue once per call, translating keys, buttons and modifiers through
 * the helpers here and passing fingers through touches_, which also produces the releases SDL does
 * not send. Input positions are in window units, while drawable_size() is in pixels, and the two
 * can differ.
 */
#include "engine/sdl/window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>


namespace vortana {

namespace {

// Each KMOD mask used here covers the left and the right key, so either one sets the flag.
KeyModifiers modifiers_from(Uint16 mod) {
    return {.shift = (mod & KMOD_SHIFT) != 0,
            .ctrl = (mod & KMOD_CTRL) != 0,
            .alt = (mod & KMOD_ALT) != 0,
            .meta = (mod & KMOD_GUI) != 0};
}

// For mouse events, which carry no modifiers of their own. Key events use the state stored in the
// event instead.
KeyModifiers current_modifiers() {
    return modifiers_from(static_cast<Uint16>(SDL_GetModState()));
}

// Buttons beyond the fifth become `none`, which poll_events() drops.
MouseButton button_from(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::middle;
        case SDL_BUTTON_X1:
            return MouseButton::x1;
        case SDL_BUTTON_X2:
            return MouseButton::x2;
        default:
            return MouseButton::none;
    }
}

// SDL's mask numbers the middle button 2 and the right one 3; ours the other way round.
std::uint32_t button_mask_from(Uint32 state) {
    // Bits are translated one by one rather than copied: SDL's right button is bit value 4 (button
    // 3) and must land on whatever bit mouse_button_bit() gives MouseButton::right.
    std::uint32_t mask = 0;
    for (Uint8 b = SDL_BUTTON_LEFT; b <= SDL_BUTTON_X2; ++b) {
        if ((state & SDL_BUTTON(b)) != 0) mask |= mouse_button_bit(button_from(b));
    }
    return mask;
}

// The attributes are global SDL state read when the context is created, so each attempt sets all
// three again; a second try would otherwise inherit the profile and version of the first.
bool try_context(SDL_Window* window, bool gles, SDL_GLContext* out) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    *out = SDL_GL_CreateContext(window);
    return *out != nullptr;
}

}  // namespace

// Null handles mark stages that were not reached, and the destructor tests for them.
struct Window::Native {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

Window::Window() : native_(std::make_unique<Native>()) {}

// Scancodes name physical key positions, so the result does not follow the user's keyboard layout.
// The range checks rely on KeyCode listing its letters, digits 1 to 9, F1 to F12 and keypad 1 to 9
// in unbroken runs as SDL does: SDL_SCANCODE_C is two past A and becomes KeyCode::a + 2. Inserting
// a value inside such a run would shift the keys after it.
KeyCode key_from_sdl_scancode(int scancode) {
    const auto sc = static_cast<SDL_Scancode>(scancode);
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::a) + (sc - SDL_SCANCODE_A));
    }
    // SDL orders the digit row 1..9, 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::digit_1) + (sc - SDL_SCANCODE_1));
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::f1) + (sc - SDL_SCANCODE_F1));
    }
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::kp_1) + (sc - SDL_SCANCODE_KP_1));
    }
    switch (sc) {
        // SDL places both zeros after their 9, outside the ranges above, so they are matched
        // singly.
        case SDL_SCANCODE_0:
            return KeyCode::digit_0;
        case SDL_SCANCODE_KP_0:
            return KeyCode::kp_0;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::escape;
        case SDL_SCANCODE_RETURN:
            return KeyCode::enter;
        case SDL_SCANCODE_TAB:
            return KeyCode::tab;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::backspace;
        case SDL_SCANCODE_SPACE:
            return KeyCode::space;
        case SDL_SCANCODE_INSERT:
            return KeyCode::insert;
        case SDL_SCANCODE_DELETE:
            return KeyCode::del;
        case SDL_SCANCODE_HOME:
            return KeyCode::home;
        case SDL_SCANCODE_END:
            return KeyCode::end;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::page_up;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::page_down;
        case SDL_SCANCODE_LEFT:
            return KeyCode::left;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::right;
        case SDL_SCANCODE_UP:
            return KeyCode::up;
        case SDL_SCANCODE_DOWN:
            return KeyCode::down;
        // Left and right variants of a modifier share one key code, so listeners cannot tell them
        // apart.
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::shift;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return KeyCode::ctrl;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return KeyCode::alt;
        case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RGUI:
            return KeyCode::meta;
        case SDL_SCANCODE_CAPSLOCK:
            return KeyCode::caps_lock;
        case SDL_SCANCODE_MINUS:
            return KeyCode::minus;
        case SDL_SCANCODE_EQUALS:
            return KeyCode::equal;
        case SDL_SCANCODE_COMMA:
            return KeyCode::comma;
        case SDL_SCANCODE_PERIOD:
            return KeyCode::period;
        case SDL_SCANCODE_SLASH:
            return KeyCode::slash;
        case SDL_SCANCODE_BACKSLASH:
            return KeyCode::backslash;
        case SDL_SCANCODE_SEMICOLON:
            return KeyCode::semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return KeyCode::apostrophe;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::grave;
        case SDL_SCANCODE_LEFTBRACKET:
            return KeyCode::bracket_left;
        case SDL_SCANCODE_RIGHTBRACKET:
            return KeyCode::bracket_right;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::kp_enter;
        case SDL_SCANCODE_KP_PLUS:
            return KeyCode::kp_plus;
        case SDL_SCANCODE_KP_MINUS:
            return KeyCode::kp_minus;
        case SDL_SCANCODE_KP_MULTIPLY:
            return KeyCode::kp_multiply;
        case SDL_SCANCODE_KP_DIVIDE:
            return KeyCode::kp_divide;
        case SDL_SCANCODE_KP_PERIOD:
            return KeyCode::kp_period;
        case SDL_SCANCODE_PRINTSCREEN:
            return KeyCode::print_screen;
        case SDL_SCANCODE_PAUSE:
            return KeyCode::pause;
        case SDL_SCANCODE_MENU:
        case SDL_SCANCODE_APPLICATION:
            return KeyCode::menu;
        default:
            // poll_events() still emits an event for such a key, with this code.
            return KeyCode::unknown;
    }
}

// Returns null on failure, with the reason and SDL's message in `error` when that is given. On
// success the window has a current context and text input switched on.
std::unique_ptr<Window> Window::create(const WindowOptions& options, std::string* error) {
    auto fail = [error](std::string what) -> std::unique_ptr<Window> {
        if (error != nullptr) *error = std::move(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video");
    std::unique_ptr<Window> w(new Window());
    // These must come before SDL_CreateWindow, because the window's pixel format is chosen from
    // them.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // With high-DPI allowed, the drawable may have more pixels than the window has units, so
    // viewports need drawable_size().
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Desktop fullscreen covers the screen at its present resolution instead of switching the
    // display mode.
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         options.width, options.height, flags);
    if (window == nullptr) {
        // The Window does not hold a handle yet, so its destructor will not release the subsystem;
        // the init is balanced here by hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("window");
    }
    // From here on an early return lets the destructor destroy the window and quit the subsystem.
    w->native_->window = window;
    SDL_GLContext context = nullptr;
    // Desktop OpenGL 3.3 core is tried first and OpenGL ES 3.0 only after it fails. gles_ records
    // which kind the context is.
    if (!try_context(window, false, &context)) {
        w->gles_ = true;
        if (!try_context(window, true, &context)) return fail("OpenGL 3.3 core / ES 3.0 context");
    }
    w->native_->context = context;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    // Drivers (software ones, offscreen) may refuse the interval: the caller then paces itself.
    w->vsync_ = options.vsync && SDL_GL_GetSwapInterval() != 0;
    SDL_DisplayMode mode{};
    // SDL reports a rate of 0 when it does not know it; refresh_hz_ then keeps its earlier value.
    // The rate is that of display 0, wherever the window stands.
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        w->refresh_hz_ = mode.refresh_rate;
    // SDL_TEXTINPUT events arrive only while text input is on.
    SDL_StartTextInput();
    return w;
}

Window::~Window() {
    // The context goes before its window, and the video subsystem is released last.
    if (native_->context != nullptr) SDL_GL_DeleteContext(native_->context);
    if (native_->window != nullptr) {
        SDL_DestroyWindow(native_->window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

std::vector<InputEvent> Window::poll_events() {
    std::vector<InputEvent> out;
    // Describes this poll only, whereas quit_requested_ stays set once a quit event has been seen.
    lost_focus_ = false;
    int width = 0;
    int height = 0;
    // Needed to scale finger positions. It is read once, so all events of one poll use the same
    // size.
    SDL_GetWindowSize(native_->window, &width, &height);
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
                quit_requested_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch events carry it
                const MouseButton b = button_from(e.button.button);
                if (b == MouseButton::none) break;
                // Only a press can be a double click. SDL goes on counting quick clicks, so the
                // third press of a triple click is flagged too.
                out.emplace_back(MouseButtonEvent{
                    .button = b,
                    .pressed = e.type == SDL_MOUSEBUTTONDOWN,
                    .position = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)},
                    .double_click = e.type == SDL_MOUSEBUTTONDOWN && e.button.clicks >= 2,
                    .modifiers = current_modifiers()});
                break;
            }
            case SDL_MOUSEMOTION:
                // As with buttons, motion that SDL synthesises from a finger is dropped, or one
                // drag would arrive both as touch and as mouse.
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                out.emplace_back(MouseMotionEvent{
                    .position = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)},
                    .relative = {static_cast<float>(e.motion.xrel),
                                 static_cast<float>(e.motion.yrel)},
                    .button_mask = button_mask_from(e.motion.state),
                    .modifiers = current_modifiers()});
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                int mx = 0;
                int my = 0;
                // The pointer position is queried here, so it is where the pointer is when the
                // event is handled.
                SDL_GetMouseState(&mx, &my);
                // The precise values keep the fractions of smooth scrolling that the integer
                // fields lose.
                float dx = e.wheel.preciseX;
                float dy = e.wheel.preciseY;
                // A flipped device reports the opposite sign, so a delta of -1 is turned back into
                // 1 and scrolling has one meaning for receivers.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                    dx = -dx;
                    dy = -dy;
                }
                out.emplace_back(
                    MouseWheelEvent{.position = {static_cast<float>(mx), static_cast<float>(my)},
                                    .delta = {dx, dy},
                                    .modifiers = current_modifiers()});
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // A held key arrives as repeated presses with `echo` set, so receivers can ignore
                // all but the first.
                out.emplace_back(KeyEvent{.key = key_from_sdl_scancode(e.key.keysym.scancode),
                                          .pressed = e.type == SDL_KEYDOWN,
                                          .echo = e.key.repeat != 0,
                                          .modifiers = modifiers_from(e.key.keysym.mod)});
                break;
            case SDL_TEXTINPUT:
                // The text is UTF-8 and may hold more than one character. It is copied because `e`
                // is overwritten by the next poll.
                out.emplace_back(TextEvent{std::string(e.text.text)});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // SDL gives finger positions and movements as fractions of the window: x = 0.5 in
                // a window 800 wide becomes 400, the same units the mouse events use.
                const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
                const Point pos{e.tfinger.x * static_cast<float>(width),
                                e.tfinger.y * static_cast<float>(height)};
                std::optional<InputEvent> touch;
                if (e.type == SDL_FINGERDOWN) {
                    touch = touches_.down(id, pos, static_cast<std::int64_t>(e.tfinger.timestamp));
                } else if (e.type == SDL_FINGERUP) {
                    touch = touches_.up(id, pos);
                } else {
                    touch = touches_.motion(id, pos,
                                            {e.tfinger.dx * static_cast<float>(width),
                                             e.tfinger.dy * static_cast<float>(height)});
                }
                // The tracker may answer with nothing, in which case the finger event is dropped.
                if (touch) out.push_back(std::move(*touch));
                break;
            }
            // SDL2 reports no cancelled touch: a finger held while the window loses focus or
            // the app is paused would never be lifted, so its release is made up here.
            case SDL_WINDOWEVENT:
                // Of the window events only the loss of focus matters here; it falls through to
                // share the handling of an app sent to the background.
                if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) break;
                [[fallthrough]];
            case SDL_APP_WILLENTERBACKGROUND:
                lost_focus_ = true;
                for (InputEvent& canceled : touches_.cancel_all())
                    out.push_back(std::move(canceled));
                break;
            default:
                break;
        }
    }
    return out;
}

void Window::swap() {
    SDL_GL_SwapWindow(native_->window);
}

ImageSize Window::drawable_size() const {
    // In pixels, the size to use for GL viewports. On a display with a scale of 2, a window of
    // 800x600 units can have a drawable of 1600x1200.
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(native_->window, &w, &h);
    return {w, h};
}

ImageSize Window::window_size() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(native_->window, &w, &h);
    return {w, h};
}

void Window::set_title(const std::string& title) {
    SDL_SetWindowTitle(native_->window, title.c_str());
}

void Window::set_fullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(native_->window,
                            fullscreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0U);
}

bool Window::is_fullscreen() const {
    // The desktop flag includes the bit of plain fullscreen, so a nonzero result covers either
    // mode.
    return (SDL_GetWindowFlags(native_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool Window::set_relative_mouse(bool on) {
    // In relative mode SDL hides the cursor and keeps reporting movement at the window's edge.
    // False means the platform refused the change.
    return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
}

bool Window::relative_mouse() const {
    return SDL_GetRelativeMouseMode() == SDL_TRUE;
}

bool Window::open_url(std::string_view url) {
    // An address that is_web_url() rejects is never handed to the system. The copy below supplies
    // the terminating null that a string_view need not have.
    if (!is_web_url(url)) return false;
    return SDL_OpenURL(std::string(url).c_str()) == 0;
}

int Window::screen_keyboard_height() const {
    // Without a visible screen keyboard nothing is reserved. Otherwise the result is in drawable
    // pixels, not window units: a height of 2400 gives 960. Multiplying before dividing matters,
    // since 2 / 5 alone is 0 in integers.
    if (SDL_HasScreenKeyboardSupport() == SDL_FALSE ||
        SDL_IsScreenKeyboardShown(native_->window) == SDL_FALSE)
        return 0;
    // SDL 2 says only that the keyboard is up, not how tall it is; phones keep it under about
    // two fifths of the screen, so that much is kept clear.
    return drawable_size().height * 2 / 5;
}

}  // namespace vortana
