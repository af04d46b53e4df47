// The desktop client: the SDL2 window with its OpenGL canvas, the audio device, the language
// service and the main scene, run as one frame loop (events, the scene's step, drawing by screen
// layer, the testing session's script, the swap). The executable and the benchmarks drive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "engine/image.hpp"
#include "engine/websocket.hpp"
#include "shell/build_tags.hpp"
#include "shell/main.hpp"

namespace vortana {

class AudioBackend;
class BrowserBridge;
class HttpClient;
class PageHost;
class Canvas;
class GlCanvas;
class GlTextureRegistry;
class GlSceneRenderer;
class Font;
struct SceneFrame;
class SceneFrameBuilder;
class Node;
class SceneTree;
class Window;
class session_script;

struct ClientOptions {
    // The command line without the program's name.
    std::vector<std::string> args;
    BuildTags tags;
    // Where assets/ lies; empty: the installation folder.
    std::string asset_root;
    bool vsync = true;
    // Null: the system clock.
    const Clock* clock = nullptr;
    // Empty: the local service stack (VORTANA_HTTPS_PORT, its CA under VORTANA_DATA).
    std::string service_host;
    std::string service_ca_file;
};

// The backends the client runs on besides the window and the GL canvas: the desktop's (SDL
// audio, libcurl, Boost.Beast; client_desktop.cpp) or the browser page's (web_platform.cpp).
struct ClientPlatform {
    virtual ~ClientPlatform() = default;

    std::unique_ptr<AudioBackend> audio;
    std::unique_ptr<HttpClient> http;
    WebSocketFactory sockets;
    // Web builds: the page that runs the service calls, and its visibility hook.
    BrowserBridge* browser = nullptr;
    PageHost* page = nullptr;
    // Where the service lies; empty: the options' host, else the local stack.
    std::string service_host;
    // The query of the page the QA pages are chosen by ("" without a page).
    std::string page_query;
    bool has_page_query = false;
    // The page's own address, which the files beside it are resolved against ("" unknown).
    std::string page_address;
};

// Made once the window's GL context exists.
std::unique_ptr<ClientPlatform> make_client_platform(const ClientOptions& options);

// The local stack's host and CA file as scripts/services sets them up.
std::string local_service_host();
std::string local_service_ca_file();

// Lays out every queued control under root twice: wrapped texts report their height for the
// width of the previous pass, so one pass leaves a new label overlapping what follows it.
void lay_out_scene(Node& root);

// Draws the shown controls of a tree by screen layer and drawing order, each inside the
// clipping rectangles of its ancestors.
void draw_scene(Canvas& canvas, SceneTree& tree);

// Without vsync a frame loop would spin: the seconds to wait after a frame that took
// `frame_seconds` so frames come no faster than the display's refresh (60 Hz when unknown).
// With vsync reported the floor is a little under the period, so a frame the swap really
// paced waits nothing while a driver that only pretends to wait is still capped.
inline constexpr double VSYNC_SLACK = 0.9;
double frame_cap_wait(bool vsync_active, int refresh_hz, double frame_seconds);

class client final : public ClientHost {
  public:
    // Exit code of a run that could not start (no window, a broken script).
    static constexpr int START_FAILED = 2;

    // Null, with the reason in *error, when the window or the session's script fails.
    static std::unique_ptr<client> start(ClientOptions options, std::string* error);
    ~client() override;
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // One frame: input, the scene's step with the frame time, drawing, the script, the swap.
    // False once the program is to end.
    bool frame();
    // Frames until the end; the exit code.
    int run();
    // The page is being left (closed, reloaded, or kept in the browser's back-forward cache,
    // from which it may come back and go on): the scene saves as on closing.
    void page_leaving();
    int exit_code() const { return exit_code_; }
    std::uint64_t frames() const { return frames_; }

    vortana::main& scene() { return *scene_; }
    // Whether the last frame drew the 3D world under the screens, and its draw calls.
    bool world_drawn() const { return world_drawn_; }
    std::size_t world_draw_calls() const { return world_draw_calls_; }
    Window& window() { return *window_; }

    void set_title(const std::string& title) override;
    void toggle_fullscreen() override;
    void quit(int code) override;
    bool screenshot(const std::string& path, std::string* error) override;
    void capture_mouse(bool captured) override;
    void after_draw(std::function<void()> job) override;

  private:
    explicit client(ClientOptions options);
    bool open(std::string* error);
    void draw();
    // The main scene's 3D world, when it shows one, over the whole drawable.
    void draw_world(ImageSize pixels);

    ClientOptions options_;
    const Clock* clock_;
    std::unique_ptr<Window> window_;
    // The audio device and the service transports; the HTTP client, polled once per frame,
    // outlives the scene.
    std::unique_ptr<ClientPlatform> platform_;
    HttpClient* http_ = nullptr;
    // QA builds: the files beside the page, read through http_ or from disk.
    std::unique_ptr<HttpClient> page_files_;
    std::unique_ptr<GlTextureRegistry> textures_;
    std::unique_ptr<GlCanvas> canvas_;
    std::shared_ptr<const Font> font_;
    // Made at the first frame that shows the 3D world.
    std::unique_ptr<GlSceneRenderer> scene_renderer_;
    std::unique_ptr<SceneFrameBuilder> frame_builder_;
    std::unique_ptr<SceneFrame> scene_frame_;
    bool world_failed_ = false;
    bool first_world_frame_logged_ = false;
    bool world_drawn_ = false;
    std::size_t world_draw_calls_ = 0;
    AudioBackend* audio_ = nullptr;
    std::unique_ptr<Localization> localization_;
    std::unique_ptr<SceneTree> tree_;
    vortana::main* scene_ = nullptr;
    std::unique_ptr<session_script> script_;
    std::unique_ptr<FrameTimer> timer_;
    ImageSize screen_;
    std::int64_t started_usec_ = 0;
    bool first_colony_frame_logged_ = false;
    bool quitting_ = false;
    // Run after the current frame's drawing, before its swap.
    std::vector<std::function<void()>> after_draw_;
    int exit_code_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace vortana
