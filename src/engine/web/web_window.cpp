// The web form of the window: the page's canvas with a WebGL2 context, its DOM events through
// Emscripten's html5 API queued as our InputEvents until the next poll.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <GLES3/gl3.h>

#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "engine/dom_input.hpp"
#include "engine/web/web_page.hpp"
#include "engine/window.hpp"

namespace vortana {

namespace {

// CSS selector for the element with the id canvas; the GL context, the sizes and the mousedown,
// wheel and touch callbacks look it up by this string.
constexpr const char* CANVAS = "#canvas";
// A second press of the same button this soon and this near counts as a double click.
constexpr double DOUBLE_CLICK_MS = 400.0;
// Checked per axis, so a press 4 points to the right and 4 down from the last one still counts.
constexpr float DOUBLE_CLICK_DISTANCE = 4.0F;

KeyModifiers modifiers_of(EM_BOOL shift, EM_BOOL ctrl, EM_BOOL alt, EM_BOOL meta) {
    return {.shift = shift != 0, .ctrl = ctrl != 0, .alt = alt != 0, .meta = meta != 0};
}

template <class E>
KeyModifiers modifiers_of(const E& e) {
    return modifiers_of(e.shiftKey, e.ctrlKey, e.altKey, e.metaKey);
}

}  // namespace

// State the DOM callbacks write and poll_events() drains. Its address is their user data, so the
// object must stay where it is until ~Window() has removed them.
struct Window::Native {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::vector<InputEvent> pending;
    // Latched by blur or a hidden page and cleared by poll_events(), so a loss of focus between
    // two polls is not missed.
    bool blurred = false;
    bool relative = false;
    // The last press, for double clicks.
    MouseButton last_button = MouseButton::none;
    // Far enough in the past that the first press cannot pair with it.
    double last_press_ms = -1.0e9;
    Point last_press{};
    Point mouse{};
    // Where each finger was last reported, for the movement of the next report.
    std::map<std::int64_t, Point> fingers;
    // Back pointer for the touch callback, which needs the window's touches_; create() sets it
    // before it registers callbacks.
    Window* owner = nullptr;
};

Window::Window() : native_(std::make_unique<Native>()) {}

namespace {

Point mouse_point(const EmscriptenMouseEvent& e) {
    // The canvas fills the page from its top-left corner: page points are canvas points.
    return {static_cast<float>(e.clientX), static_cast<float>(e.clientY)};
}

}  // namespace

// Returns null when no context can be had, with the cause in error if the caller passed one.
// Callbacks are registered only after the context exists, so a failed window leaves none behind
// with a pointer to it.
std::unique_ptr<Window> Window::create(const WindowOptions& options, std::string* error) {
    std::unique_ptr<Window> w(new Window());
    Native& n = *w->native_;
    n.owner = w.get();
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    // RGBA like the scene renderer's multisampled target: WebGL2 blits samples only between
    // equal formats. The page behind is as dark as the game's background.
    attrs.alpha = EM_TRUE;
    attrs.depth = EM_TRUE;
    attrs.antialias = EM_FALSE;  // the scene renderer keeps its own multisampled target
    attrs.premultipliedAlpha = EM_FALSE;
    // Screenshots read the picture back inside the frame that drew it, so the browser may
    // discard the buffer once it has shown it (no copy per frame).
    attrs.preserveDrawingBuffer = EM_FALSE;
    n.context = emscripten_webgl_create_context(CANVAS, &attrs);
    if (n.context <= 0) {
        if (error) *error = "WebGL2 context: the browser refused it";
        return nullptr;
    }
    emscripten_webgl_make_context_current(n.context);
    w->gles_ = true;
    // requestAnimationFrame paces the frames to the display.
    w->vsync_ = options.vsync;
    // An assumed rate; nothing here measures the display.
    w->refresh_hz_ = 60;
    w->set_title(options.title);

    // Points at the heap object behind native_, which stays put when the unique_ptr to the window
    // is returned.
    void* data = &n;
    // One keydown can queue a KeyEvent and then a TextEvent: the first names the key by its code,
    // the second carries what it typed. A key with an unknown code can still give its text. The
    // return value decides whether the browser's own action for the key is suppressed.
    auto key = [](int type, const EmscriptenKeyboardEvent* e, void* user) -> EM_BOOL {
        auto& native = *static_cast<Native*>(user);
        const KeyModifiers mods = modifiers_of(*e);
        const KeyCode code = key_from_dom_code(e->code);
        const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        if (code != KeyCode::unknown) {
            native.pending.emplace_back(KeyEvent{
                .key = code, .pressed = down, .echo = down && e->repeat != 0, .modifiers = mods});
        }
        if (down) {
            if (auto text = text_from_dom_key(e->key, mods))
                native.pending.emplace_back(TextEvent{std::move(*text)});
        }
        return dom_key_taken(code, mods) ? EM_TRUE : EM_FALSE;
    };
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, key);

    auto button = [](int type, const EmscriptenMouseEvent* e, void* user) -> EM_BOOL {
        auto& native = *static_cast<Native*>(user);
        const MouseButton b = button_from_dom(e->button);
        if (b == MouseButton::none) return EM_FALSE;
        const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        // A locked pointer has no moving page position, so the last one from before the lock is
        // used.
        const Point at = native.relative ? native.mouse : mouse_point(*e);
        bool double_click = false;
        if (down) {
            const double now = emscripten_get_now();
            // Presses of one button in place at 0, 300 and 600 ms give single, double, single; a
            // fourth at 900 ms pairs with the third.
            double_click = b == native.last_button &&
                           now - native.last_press_ms <= DOUBLE_CLICK_MS &&
                           std::fabs(at.x - native.last_press.x) <= DOUBLE_CLICK_DISTANCE &&
                           std::fabs(at.y - native.last_press.y) <= DOUBLE_CLICK_DISTANCE;
            // A third press starts a new pair.
            native.last_button = double_click ? MouseButton::none : b;
            native.last_press_ms = now;
            native.last_press = at;
        }
        native.pending.emplace_back(MouseButtonEvent{.button = b,
                                                     .pressed = down,
                                                     .position = at,
                                                     .double_click = double_click,
                                                     .modifiers = modifiers_of(*e)});
        return EM_TRUE;
    };
    // Presses count only on the canvas, while keys, releases and motion are heard on the whole
    // window.
    emscripten_set_mousedown_callback(CANVAS, data, EM_TRUE, button);
    // Releases outside the canvas still end a drag.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, button);

    auto motion = [](int, const EmscriptenMouseEvent* e, void* user) -> EM_BOOL {
        auto& native = *static_cast<Native*>(user);
        const Point relative{static_cast<float>(e->movementX), static_cast<float>(e->movementY)};
        // With the pointer locked the position stays where the lock began.
        if (!native.relative) native.mouse = mouse_point(*e);
        native.pending.emplace_back(
            MouseMotionEvent{.position = native.mouse,
                             .relative = relative,
                             .button_mask = button_mask_from_dom(e->buttons),
                             .modifiers = modifiers_of(*e)});
        return EM_FALSE;
    };
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, motion);

    auto wheel = [](int, const EmscriptenWheelEvent* e, void* user) -> EM_BOOL {
        auto& native = *static_cast<Native*>(user);
        // The DOM defines modes 0 to 2 (pixels, lines, pages); a larger value is read as 0.
        const auto mode = static_cast<DomDeltaMode>(e->deltaMode <= 2 ? e->deltaMode : 0);
        native.pending.emplace_back(
            MouseWheelEvent{.position = mouse_point(e->mouse),
                            .delta = wheel_delta_from_dom(e->deltaX, e->deltaY, mode),
                            .modifiers = modifiers_of(e->mouse)});
        return EM_TRUE;
    };
    emscripten_set_wheel_callback(CANVAS, data, EM_TRUE, wheel);

    // One callback serves the four touch events. The tracker turns a changed finger into at most
    // one InputEvent, and native.fingers supplies the previous position, which the DOM event does
    // not carry.
    auto touch = [](int type, const EmscriptenTouchEvent* e, void* user) -> EM_BOOL {
        auto& native = *static_cast<Native*>(user);
        const auto now = static_cast<std::int64_t>(emscripten_get_now());
        for (int i = 0; i < e->numTouches && i < 32; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            // The list also holds fingers that did not change in this event; reporting them would
            // repeat their last state.
            if (t.isChanged == 0) continue;
            const Point at{static_cast<float>(t.clientX), static_cast<float>(t.clientY)};
            const auto id = static_cast<std::int64_t>(t.identifier);
            std::optional<InputEvent> out;
            TouchTracker& tracker = native.owner->touches_;
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                native.fingers[id] = at;
                out = tracker.down(id, at, now);
            } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                const auto was = native.fingers.find(id);
                // A move from a finger not in the map counts from its own position, giving
                // movement 0. From (100, 50) to (103, 48) the movement is (3, -2).
                const Point from = was != native.fingers.end() ? was->second : at;
                native.fingers[id] = at;
                out = tracker.motion(id, at, {at.x - from.x, at.y - from.y});
            } else {
                // Forgotten at the end, so a later finger given the same identifier does not
                // inherit an old position.
                native.fingers.erase(id);
                out = tracker.up(id, at);
            }
            if (out) native.pending.push_back(std::move(*out));
        }
        // The page would otherwise scroll, zoom and make up mouse events from the touches.
        return EM_TRUE;
    };
    emscripten_set_touchstart_callback(CANVAS, data, EM_TRUE, touch);
    emscripten_set_touchmove_callback(CANVAS, data, EM_TRUE, touch);
    emscripten_set_touchend_callback(CANVAS, data, EM_TRUE, touch);
    emscripten_set_touchcancel_callback(CANVAS, data, EM_TRUE, touch);

    // Only raises the flag; the canceling happens in poll_events(), behind the events already
    // queued.
    auto blur = [](int, const EmscriptenFocusEvent*, void* user) -> EM_BOOL {
        static_cast<Native*>(user)->blurred = true;
        return EM_FALSE;
    };
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, blur);
    auto visibility = [](int, const EmscriptenVisibilityChangeEvent* e, void* user) -> EM_BOOL {
        if (e->hidden != 0) static_cast<Native*>(user)->blurred = true;
        return EM_FALSE;
    };
    emscripten_set_visibilitychange_callback(data, EM_TRUE, visibility);
    auto lock = [](int, const EmscriptenPointerlockChangeEvent* e, void* user) -> EM_BOOL {
        // The browser may end the lock by itself, as on Escape, so the flag follows its event and
        // not only our own requests.
        static_cast<Native*>(user)->relative = e->isActive != 0;
        return EM_FALSE;
    };
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, data, EM_TRUE,
                                              lock);
    return w;
}

// Passing a null callback removes the handler. What create() registered must go, with the same
// targets, before native_ is freed, since the handlers hold a pointer to it; a handler added there
// needs its removal here.
Window::~Window() {
    const char* targets[] = {CANVAS};
    for (const char* target : targets) {
        emscripten_set_mousedown_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_wheel_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchstart_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchmove_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchend_callback(target, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchcancel_callback(target, nullptr, EM_TRUE, nullptr);
    }
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                              nullptr);
    // A create() that failed also ends here, with no context to destroy.
    if (native_->context > 0) emscripten_webgl_destroy_context(native_->context);
}

// Fits the drawing buffer to the page, then hands over the queue and leaves it empty. lost_focus_
// describes the time since the previous poll only.
std::vector<InputEvent> Window::poll_events() {
    // The page may have been resized: the drawing buffer follows the canvas's size on screen.
    double css_w = 0.0;
    double css_h = 0.0;
    emscripten_get_element_css_size(CANVAS, &css_w, &css_h);
    const double ratio = emscripten_get_device_pixel_ratio();
    // The buffer is in device pixels: 801 CSS pixels at a ratio of 1.5 are 1201.5, rounded to
    // 1202.
    const int want_w = static_cast<int>(std::lround(css_w * ratio));
    const int want_h = static_cast<int>(std::lround(css_h * ratio));
    int have_w = 0;
    int have_h = 0;
    emscripten_get_canvas_element_size(CANVAS, &have_w, &have_h);
    // Setting a canvas size clears its picture even when the size is unchanged, so it is done only
    // on a real change. A size of 0, as for a hidden canvas, keeps the old buffer.
    if (want_w > 0 && want_h > 0 && (want_w != have_w || want_h != have_h))
        emscripten_set_canvas_element_size(CANVAS, want_w, want_h);

    std::vector<InputEvent> out;
    out.swap(native_->pending);
    lost_focus_ = native_->blurred;
    native_->blurred = false;
    if (lost_focus_) {
        // Fingers may lift while the page is away without their end being reported, so the touches
        // are canceled here. The cancels go after the queued events, behind the touches they end.
        native_->fingers.clear();
        for (InputEvent& canceled : touches_.cancel_all())
            out.push_back(std::move(canceled));
    }
    return out;
}

void Window::swap() {
    // The browser shows the picture when the frame's callback returns.
}

// In device pixels, the unit of the drawing buffer; window_size() gives the same canvas in CSS
// pixels, the unit of the event positions.
ImageSize Window::drawable_size() const {
    int w = 0;
    int h = 0;
    emscripten_get_canvas_element_size(CANVAS, &w, &h);
    return {w, h};
}

ImageSize Window::window_size() const {
    double w = 0.0;
    double h = 0.0;
    emscripten_get_element_css_size(CANVAS, &w, &h);
    return {static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
}

void Window::set_title(const std::string& title) {
    web_page::set_title(title);
}

// The request may still be refused later, and the empty catch swallows that; is_fullscreen() tells
// what came of it.
void Window::set_fullscreen(bool fullscreen) {
    // The whole page: the canvas fills it already and keeps following its size. Browsers allow
    // it only soon after a click or key, which the frame after one still is.
    web_page::run_script(fullscreen ? "(function(e) { if (e.requestFullscreen) "
                                      "e.requestFullscreen().catch(function() {}); })"
                                      "(document.documentElement);"
                                    : "if (document.fullscreenElement) "
                                      "document.exitFullscreen().catch(function() {});");
}

bool Window::is_fullscreen() const {
    EmscriptenFullscreenChangeEvent state{};
    return emscripten_get_fullscreen_status(&state) == EMSCRIPTEN_RESULT_SUCCESS &&
           state.isFullscreen != 0;
}

// Off takes effect at once. On is only a request: true means accepted or deferred until a user
// input, and relative_mouse() turns true when the browser reports the lock.
bool Window::set_relative_mouse(bool on) {
    if (!on) {
        emscripten_exit_pointerlock();
        native_->relative = false;
        return true;
    }
    const EMSCRIPTEN_RESULT r = emscripten_request_pointerlock(CANVAS, EM_TRUE);
    return r == EMSCRIPTEN_RESULT_SUCCESS || r == EMSCRIPTEN_RESULT_DEFERRED;
}

bool Window::relative_mouse() const {
    return native_->relative;
}

bool Window::open_url(std::string_view url) {
    if (!is_web_url(url)) return false;
    return web_page::open_tab(std::string(url));
}

int Window::screen_keyboard_height() const {
    return 0;
}

}  // namespace vortana
