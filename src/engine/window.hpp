// The game's window: a drawing surface with a GL context (OpenGL 3.3 core or ES 3.0 on desktops,
// WebGL2 on the web), its events translated into our InputEvents, and pixel read-back for
// screenshots. engine/sdl implements it for desktops, engine/web for the browser page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image.hpp"
#include "engine/input_event.hpp"

namespace vortana {

struct WindowOptions {
    std::string title = "VORTANA";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
};

class Window {
  public:
    // Null, with the reason in *error, when the window or the GL context cannot be set up.
    static std::unique_ptr<Window> create(const WindowOptions& options,
                                          std::string* error = nullptr);

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Every pending event translated; platform events we do not use are left out. A quit
    // request sets quit_requested() instead of producing an event.
    std::vector<InputEvent> poll_events();
    bool quit_requested() const { return quit_requested_; }
    // Whether the window lost the keyboard focus (or the app went to the background) in the
    // last poll_events.
    bool lost_focus() const { return lost_focus_; }
    void request_quit() { quit_requested_ = true; }

    void swap();
    // The drawable's size in pixels (larger than the window's on high-density screens).
    ImageSize drawable_size() const;
    // The window's size in the points that mouse events carry.
    ImageSize window_size() const;
    // The back buffer as drawn so far, rows top to bottom.
    Image read_pixels() const;
    // The read-back pixels written as PNG; false, with the reason in *error, when it fails.
    bool save_screenshot(const std::string& path, std::string* error = nullptr) const;
    // Waits until every submitted GL command has run (for timing frames).
    void finish_gl() const;
    // True when the context is OpenGL ES rather than desktop OpenGL core.
    bool is_gles() const { return gles_; }
    // Whether swaps wait for the display, and its refresh rate (60 when unknown).
    bool vsync_active() const { return vsync_; }
    int refresh_hz() const { return refresh_hz_; }

    void set_title(const std::string& title);
    void set_fullscreen(bool fullscreen);
    bool is_fullscreen() const;
    // Relative mouse mode for mouse look: the pointer hidden and kept in the window, motion
    // still reported. False when the platform refuses it.
    bool set_relative_mouse(bool on);
    bool relative_mouse() const;
    // Hands the address to the system browser (a new tab on the web). Only http:// and https://
    // addresses are passed on, so data from a save or the network cannot start local programs.
    bool open_url(std::string_view url);
    // Pixels of the window hidden by an on-screen keyboard; 0 on desktop.
    int screen_keyboard_height() const;

  private:
    // What the platform keeps of the window; defined by the backend.
    struct Native;

    Window();

    std::unique_ptr<Native> native_;
    bool gles_ = false;
    bool vsync_ = false;
    int refresh_hz_ = 60;
    TouchTracker touches_;
    bool quit_requested_ = false;
    bool lost_focus_ = false;
};

// Whether open_url would pass the address on.
bool is_web_url(std::string_view url);

}  // namespace vortana
