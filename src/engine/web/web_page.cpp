/*
 * Connects the program to the page, through scripts in one direction and exported C functions in
 * the other. The visibility tick, the frame function and the leave hook each sit in a
 * function-local static, where the page's callbacks find them, so setting one replaces the last.
 * Page values are read by running small scripts that return text, and saving goes through a script
 * that lets one copy run at a time.
 */
#include "engine/web/web_page.hpp"

#include <emscripten/emscripten.h>

#include <utility>

#include "core/json.hpp"
#include "core/value.hpp"

namespace vortana::web_page {

namespace {

std::function<void(bool)>& visibility_tick() {
    static std::function<void(bool)> tick;
    return tick;
}

std::function<bool()>& frame_function() {
    static std::function<bool()> frame;
    return frame;
}

void run_frame(void*) {
    // A copy: the frame may replace the loop.
    const auto frame = frame_function();
    // An empty function ends the loop just as a false result does; clearing it then frees what the
    // frame captured.
    if (!frame || !frame()) {
        emscripten_cancel_main_loop();
        frame_function() = nullptr;
    }
}

std::function<void()>& leave_hook() {
    static std::function<void()> hook;
    return hook;
}

// Page values reach scripts only as JSON literals, never as script text.
std::string literal(const std::string& text) {
    return to_json(Value(text));
}

}  // namespace

// NOLINTBEGIN: the page's side of the hooks, in JavaScript.
// clang-format off
EM_JS(void, vortana_js_set_title, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(int, vortana_js_open_tab, (const char* url), {
    try {
        // With noopener the browser returns null even when the tab opens, so the result tells only
        // whether the call threw.
        window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, vortana_js_visibility_start, (int poll_ms), {
    var page = Module.vortanaVisibility || (Module.vortanaVisibility = {});
    if (page.stop) page.stop();
    var tick = function() {
        _vortana_page_visibility(document.hidden ? 1 : 0);
    };
    var timer = setInterval(
        function() {
            // Changes come through the event, so the timer reports only while hidden: with 1000 ms
            // there is one true on hiding, another about every second, and one false on showing.
            if (document.hidden) tick();
        },
        poll_ms);
    document.addEventListener("visibilitychange", tick);
    page.stop = function() {
        clearInterval(timer);
        document.removeEventListener("visibilitychange", tick);
        page.stop = null;
    };
    tick();
});

EM_JS(void, vortana_js_visibility_stop, (), {
    var page = Module.vortanaVisibility;
    if (page && page.stop) page.stop();
});

// One listener serves for the page's whole life; a later on_leave() only swaps the hook it calls.
EM_JS(void, vortana_js_on_leave, (), {
    if (Module.vortanaLeaving) return;
    Module.vortanaLeaving = true;
    window.addEventListener(
        "pagehide", function() { _vortana_page_leaving(); });
});

EM_JS(void, vortana_js_persist_files, (), {
    var sync = Module.vortanaSync || (Module.vortanaSync = {running : false, again : false});
    if (sync.running) {
        sync.again = true;
        return;
    }
    var run = function() {
        sync.running = true;
        // Cleared before the copy starts, so that a request made during it is seen at its end.
        // Three requests during one copy lead to a single further copy, even if the first one
        // failed.
        sync.again = false;
        FS.syncfs(
            false, function(err) {
                if (err) console.warn("VORTANA: saving to the browser's storage failed", err);
                sync.running = false;
                if (sync.again) run();
            });
    };
    run();
});
// clang-format on
// NOLINTEND

void run_script(const std::string& script) {
    emscripten_run_script(script.c_str());
}

std::optional<std::string> read_global(const std::string& name) {
    // A leading mark tells a string apart from null, which comes back as no text at all.
    const std::string script =
        "(function(v){return typeof v===\"string\"?\"s\"+v:\"n\";})"
        "(globalThis[" +
        literal(name) + "])";
    // A variable holding "abc" comes back as "sabc" and gives "abc"; a number or a missing
    // variable comes back as "n" and gives nothing.
    const char* out = emscripten_run_script_string(script.c_str());
    if (out == nullptr || out[0] != 's') return std::nullopt;
    // Copied at once, since the next script run may reuse the buffer.
    return std::string(out + 1);
}

void delete_global(const std::string& name) {
    run_script("delete globalThis[" + literal(name) + "];");
}

std::string origin() {
    const char* out = emscripten_run_script_string("String(location.origin)");
    return out ? std::string(out) : std::string();
}

std::string location_search() {
    const char* out = emscripten_run_script_string("String(location.search)");
    return out ? std::string(out) : std::string();
}

std::string location_href() {
    const char* out = emscripten_run_script_string("String(location.href)");
    return out ? std::string(out) : std::string();
}

bool open_tab(const std::string& url) {
    return vortana_js_open_tab(url.c_str()) != 0;
}

void set_title(const std::string& title) {
    vortana_js_set_title(title.c_str());
}

void start_visibility(std::function<void(bool hidden)> tick, int hidden_poll_ms) {
    // Stored before the script starts, because the script reports the current state before it
    // returns.
    visibility_tick() = std::move(tick);
    vortana_js_visibility_start(hidden_poll_ms);
}

void stop_visibility() {
    vortana_js_visibility_stop();
    visibility_tick() = nullptr;
}

void on_leave(std::function<void()> leaving) {
    leave_hook() = std::move(leaving);
    vortana_js_on_leave();
}

void run_frames(std::function<bool()> frame) {
    frame_function() = std::move(frame);
    // 0 frames a second: the browser's animation frames, paced by the display.
    emscripten_set_main_loop_arg(run_frame, nullptr, 0, 0);
}

void persist_files() {
    vortana_js_persist_files();
}

}  // namespace vortana::web_page

extern "C" {

EMSCRIPTEN_KEEPALIVE void vortana_page_visibility(int hidden) {
    // A copy: the tick may stop or restart the hook.
    const auto tick = vortana::web_page::visibility_tick();
    if (tick) tick(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void vortana_page_leaving() {
    const auto hook = vortana::web_page::leave_hook();
    if (hook) hook();
    // Comes after the hook, so that files the hook writes are part of the copy; it runs without a
    // hook as well.
    vortana::web_page::persist_files();
}

}  // extern "C"
