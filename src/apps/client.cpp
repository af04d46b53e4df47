/*
 * Brings up the window, canvas, backends and main scene in a fixed order, then repeats one frame
 * until something asks to end. open() runs once, from start(), and fills the members that frame()
 * and draw() use without checking; the destructor takes them down in an order of its own. The
 * scene calls back through the host methods: quit() only sets a flag that frame() returns, and
 * after_draw() only fills a queue that frame() empties.
 */
#include "apps/client.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "apps/page_files.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/files.hpp"
#include "core/format.hpp"
#include "core/log.hpp"
#include "engine/audio.hpp"
#include "engine/control.hpp"
#include "engine/font.hpp"
#include "engine/gl/gl_canvas.hpp"
#include "engine/gl/gl_scene_renderer.hpp"
#include "engine/gl/gl_textures.hpp"
#include "engine/http.hpp"
#include "engine/scene3d_frame.hpp"
#include "engine/scene_tree.hpp"
#include "engine/window.hpp"
#include "qa/page_params.hpp"
#include "qa/page_probe.hpp"
#include "qa/qa_runtime.hpp"
#include "shell/localization.hpp"
#include "shell/session_script.hpp"

namespace vortana {
namespace {

constexpr std::string_view FONT = "assets/fonts/DejaVuSans.ttf";
// Tried when the font under the asset root does not load; absolute, so it ignores that root.
constexpr std::string_view SYSTEM_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr Color BACKGROUND{0.02F, 0.02F, 0.03F, 1.0F};

Point point_of(ImageSize size) {
    return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

// Unset and empty variables both come back as "", so callers need only test empty().
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string local_service_host() {
    const std::string port = environment("VORTANA_HTTPS_PORT");
    return "https://localhost:" + (port.empty() ? std::string("8443") : port);
}

std::string local_service_ca_file() {
    std::string data = environment("VORTANA_DATA");
    if (data.empty()) data = user_data_dir();
    return join_path(join_path(data, "tls"), "ca.pem");
}

void lay_out_scene(Node& root) {
    // The walk stops at a queued control and leaves what lies below to its layout(); plain nodes
    // and controls that are not queued are just passed through.
    if (auto* c = dynamic_cast<Control*>(&root); c && c->is_layout_queued()) {
        c->layout();
        c->layout();
        return;
    }
    for (Node* n : root.children())
        lay_out_scene(*n);
}

void draw_scene(Canvas& canvas, SceneTree& tree) {
    std::vector<const Control*> clips;
    for (Node* node : tree.draw_order()) {
        const auto* control = dynamic_cast<const Control*>(node);
        if (!control) continue;
        // One vector serves all controls, so the previous control's clips must be dropped first.
        clips.clear();
        for (const Node* n = node->parent(); n; n = n->parent()) {
            const auto* c = dynamic_cast<const Control*>(n);
            if (c && c->clips_contents()) clips.push_back(c);
        }
        // Ancestors were collected from the nearest outwards; reversing pushes the outermost
        // rectangle first.
        for (auto it = clips.rbegin(); it != clips.rend(); ++it)
            canvas.push_clip_rect((*it)->rect());
        control->draw(canvas);
        // One pop for each push, so no clip leaks into the next control in the drawing order.
        for (std::size_t i = 0; i < clips.size(); ++i)
            canvas.pop_clip_rect();
    }
}

// clock_ reads options_, not the moved-from parameter; this relies on options_ being declared
// before clock_.
client::client(ClientOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? options_.clock : &SystemClock::instance()) {}

client::~client() {
    // The scene holds textures of the registry, voices of the backend and service calls.
    tree_.reset();
    // Holds a reference to the HTTP client that platform_ owns, so it goes before platform_.
    page_files_.reset();
    http_ = nullptr;
    audio_ = nullptr;
    scene_renderer_.reset();
    // The default font is shared by all controls and would otherwise outlive this client.
    Control::set_default_font(nullptr);
    // The canvas was created over the texture registry, so it is released first.
    canvas_.reset();
    textures_.reset();
    platform_.reset();
    localization_.reset();
    // Last of the resets, because the GL objects above belong to this window's context.
    window_.reset();
}

std::unique_ptr<client> client::start(ClientOptions options, std::string* error) {
    std::unique_ptr<client> out(new client(std::move(options)));
    std::string why;
    // A failed open() leaves some members null; dropping `out` then runs the destructor on that
    // half-built client. `why` gives open() a valid place to write even when the caller passed no
    // error string.
    if (!out->open(&why)) {
        if (error) *error = why;
        return nullptr;
    }
    return out;
}

bool client::open(std::string* error) {
    // Taken before any loading, as the zero point of the first colony frame's logged time.
    started_usec_ = clock_->ticks_usec();
    const std::string root = options_.asset_root.empty() ? install_dir() : options_.asset_root;
    const SessionPlan plan = SessionPlan::decide(options_.args, options_.tags);
    // The script is read before the window is made, so a broken one fails without opening a
    // window.
    if (plan.testing_session && !plan.script_path.empty()) {
        session_script::Parsed parsed = session_script::load(plan.script_path);
        if (!parsed.ok()) {
            *error = parsed.error;
            return false;
        }
        script_ = std::make_unique<session_script>(std::move(parsed.commands));
    }

    window_ = Window::create({.title = "VORTANA", .vsync = options_.vsync}, error);
    if (!window_) return false;
    textures_ = std::make_unique<GlTextureRegistry>();
    canvas_ = GlCanvas::create(*textures_, error);
    if (!canvas_) return false;

    // A missing font is not fatal: asset root first, then the system's copy, then a warning.
    FontResult font = Font::load(join_path(root, FONT));
    if (!font.ok()) font = Font::load(std::string(SYSTEM_FONT));
    if (font.ok()) {
        font_ = std::shared_ptr<const Font>(std::move(font.font));
        Control::set_default_font(font_);
    } else {
        log_warning("no interface font, texts are drawn approximately: " + font.error);
    }

    platform_ = make_client_platform(options_);
    if (!platform_->audio) platform_->audio = std::make_unique<NullAudioBackend>();
    audio_ = platform_->audio.get();
    http_ = platform_->http.get();

    Localization::Options language;
    language.tags = options_.tags;
    language.catalogue_path = join_path(root, Localization::CATALOGUE);
    localization_ = std::make_unique<Localization>(language);

    tree_ = std::make_unique<SceneTree>();
    LaunchOptions launch;
    launch.http = http_;
    launch.sockets = platform_->sockets;
    launch.browser = platform_->browser;
    launch.page = platform_->page;
    // The first host that is set wins: the options', the platform's, then the local stack's.
    if (!options_.service_host.empty()) {
        launch.service_host = options_.service_host;
    } else if (!platform_->service_host.empty()) {
        launch.service_host = platform_->service_host;
    } else {
        launch.service_host = local_service_host();
    }
    launch.open_url = [this](const std::string& url) { return window_->open_url(url); };
    launch.args = options_.args;
    launch.tags = options_.tags;
    launch.clock = options_.clock;
    launch.host = this;
    // Remembers the size the scene is told, so that frame() calls resize() only on a change.
    screen_ = window_->window_size();
    launch.screen_size = point_of(screen_);
    launch.art = std::make_shared<colony_art>(*textures_, root);
    launch.textures = textures_.get();
    launch.audio = audio_;
    launch.asset_root = root;
    if (options_.tags.qa()) {
        qa_runtime::Setup qa;
        qa.tags = options_.tags;
        if (platform_->has_page_query) qa.params = page_params::from_query(platform_->page_query);
        // Must follow the query: that assignment replaces the whole params object, address
        // included.
        if (!platform_->page_address.empty()) qa.params.set_address(platform_->page_address);
        if (http_) {
            page_files_ = std::make_unique<page_files>(*http_);
            qa.http = page_files_.get();
        }
        qa.host = this;
        qa.art = launch.art;
        qa.textures = textures_.get();
        // Captures the setup by value, since the local `qa` is gone once this block ends.
        launch.qa_runtime = [qa](vortana::main& scene) { qa_runtime::install(scene, qa); };
    }
    // The tree owns the scene; scene_ is a borrowed pointer, valid until tree_ is reset.
    scene_ = tree_->root().add_child(std::make_unique<vortana::main>(*localization_, launch));
    // A page opened with "qa_probe=1" tells a browser test where its controls are.
    if (platform_->browser && platform_->has_page_query) {
        page_probe::install(*scene_, *platform_->browser,
                            page_params::from_query(platform_->page_query));
    }
    // Created after all the loading, so the first frame time does not include it.
    timer_ = std::make_unique<FrameTimer>(*clock_);
    return true;
}

bool client::frame() {
    const double dt = timer_->tick();
    // Input, focus, size and finished replies all reach the scene before its step, so the step
    // works on this frame's state.
    for (const InputEvent& event : window_->poll_events())
        tree_->push_input(event);
    if (window_->lost_focus()) scene_->focus_lost();
    // Closing the window ends here at once, with no further step, drawing or swap.
    if (window_->quit_requested()) {
        scene_->close_requested();
        quit(0);
        return false;
    }
    if (const ImageSize size = window_->window_size(); !(size == screen_)) {
        screen_ = size;
        scene_->resize(point_of(size));
    }
    if (http_) http_->poll();
    // Delivers file replies only; the network requests made through page_files_ are served by the
    // poll above.
    if (page_files_) page_files_->poll();
    tree_->step(dt);
    audio_->advance(dt);
    draw();
    ++frames_;
    // Logged once, at the first frame where the hangar is usable, visible and not under the menu.
    if (!first_colony_frame_logged_ && scene_->hangar.usable() &&
        scene_->hangar.usable()->is_visible() && !scene_->menu_shown()) {
        first_colony_frame_logged_ = true;
        const double ms = static_cast<double>(clock_->ticks_usec() - started_usec_) / 1000.0;
        log_info(format("first colony frame drawn %.0f ms after start", ms));
    }
    std::vector<std::function<void()>> jobs;
    // Swapped out before running: a job that calls after_draw() queues for the next frame instead
    // of growing the vector being walked.
    jobs.swap(after_draw_);
    for (const auto& job : jobs)
        job();
    if (script_) script_->after_frame(*scene_, *localization_, *this, dt);
    window_->swap();
    // A quit() from the scene, a job or the script still lets this frame be drawn and swapped.
    return !quitting_;
}

// At 60 Hz the period is about 16.7 ms. Without vsync a 2 ms frame waits 14.7 ms; with vsync the
// floor is 15 ms, so it waits 13 ms and a 16.7 ms frame waits nothing.
double frame_cap_wait(bool vsync_active, int refresh_hz, double frame_seconds) {
    const double period = 1.0 / static_cast<double>(refresh_hz > 0 ? refresh_hz : 60);
    // Drivers (software ones, offscreen ones) may accept a swap interval and never wait on
    // it: a frame that comes back well inside the period was not paced, so it is capped all
    // the same. A paced frame takes the whole period and waits nothing here.
    const double floor = vsync_active ? period * VSYNC_SLACK : period;
    // Written as a negation so that NaN is caught along with negative times; both wait the whole
    // floor.
    if (!(frame_seconds >= 0.0)) return floor;
    return std::max(0.0, floor - frame_seconds);
}

int client::run() {
    // Wall time, not the session's clock: the cap only spares the machine.
    using Steady = std::chrono::steady_clock;
    while (true) {
        const Steady::time_point began = Steady::now();
        if (!frame()) break;
        // Includes the swap, so time the driver spent waiting for the display counts as part of
        // the frame.
        const double took = std::chrono::duration<double>(Steady::now() - began).count();
        const double wait =
            frame_cap_wait(options_.vsync && window_->vsync_active(), window_->refresh_hz(), took);
        if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    return exit_code_;
}

void client::draw() {
    // After the step, so controls the step has queued are placed before they are drawn.
    lay_out_scene(tree_->root());
    const ImageSize pixels = window_->drawable_size();
    const ImageSize points = window_->window_size();
    // Comes before begin_frame(), because world_drawn_ decides whether the canvas clears to the
    // background.
    draw_world(pixels);
    if (world_drawn_) {
        // The 2D layers go over the 3D picture.
        canvas_->begin_frame(pixels, std::nullopt);
    } else {
        canvas_->begin_frame(pixels, BACKGROUND);
    }
    // High-density screens: the screens are laid out in window points.
    const bool scaled = points.width > 0 && points.height > 0 && points != pixels;
    // An 800x600 point window with 1600x1200 pixels scales by 2 both ways. The zero checks keep
    // the division valid for a window without a size.
    if (scaled) {
        canvas_->push_transform(Transform2f::scaling(
            {static_cast<float>(pixels.width) / static_cast<float>(points.width),
             static_cast<float>(pixels.height) / static_cast<float>(points.height)}));
    }
    draw_scene(*canvas_, *tree_);
    if (scaled) canvas_->pop_transform();
    canvas_->end_frame();
}

void client::draw_world(ImageSize pixels) {
    // Reset first, so each early return below reports a frame without a world.
    world_drawn_ = false;
    world_draw_calls_ = 0;
    const Node* world = scene_->world_view();
    // After one failed start the renderer is not tried again, which also keeps the error from
    // being logged every frame.
    if (!world || world_failed_) return;
    if (!scene_renderer_) {
        std::string why;
        scene_renderer_ = GlSceneRenderer::create(&why);
        if (!scene_renderer_) {
            // The screens still work; the arena stays dark.
            world_failed_ = true;
            log_error("the 3D renderer cannot start: " + why);
            return;
        }
    }
    // The frame and its builder are kept and reused; build() refills the frame from the node tree
    // and render() then reads it.
    if (!scene_frame_) scene_frame_ = std::make_unique<SceneFrame>();
    if (!frame_builder_) frame_builder_ = std::make_unique<SceneFrameBuilder>();
    frame_builder_->build(*world, pixels, *scene_frame_);
    scene_renderer_->render(*scene_frame_, pixels, font_);
    world_drawn_ = true;
    world_draw_calls_ = scene_renderer_->draw_calls();
    if (!first_world_frame_logged_) {
        first_world_frame_logged_ = true;
        log_info(format("first arena frame drawn: %d meshes in %d draw calls",
                        static_cast<long long>(scene_frame_->instance_count()),
                        static_cast<long long>(world_draw_calls_)));
    }
}

void client::page_leaving() {
    // Leaves quitting_ alone, so frames can go on if the page returns. Once quitting, the scene is
    // not asked again.
    if (scene_ && !quitting_) scene_->close_requested();
}

void client::set_title(const std::string& title) {
    if (window_) window_->set_title(title);
}

void client::toggle_fullscreen() {
    window_->set_fullscreen(!window_->is_fullscreen());
}

void client::quit(int code) {
    // The first call wins: quit(2) followed by quit(0) still exits with 2.
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = code;
}

void client::capture_mouse(bool captured) {
    // Only a failed capture is worth a message; a failed release stays silent.
    if (!window_->set_relative_mouse(captured) && captured) {
        log_info("relative mouse mode is not available: the pointer stays free");
    }
}

void client::after_draw(std::function<void()> job) {
    after_draw_.push_back(std::move(job));
}

bool client::screenshot(const std::string& path, std::string* error) {
    return window_->save_screenshot(path, error);
}

}  // namespace vortana
