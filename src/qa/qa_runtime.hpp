// The QA harness inside a QA build: by page parameters and build tags it shows one preview page
// or the tutorial, or builds the fixed QA colony in the main scene's colony screen, checks the
// exported assets, drives the Android update bridge and synthetic touches, steps the simulation
// for three seconds and writes a screenshot and a JSON report. An outside harness reads its
// lines and files; it never ends the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/value.hpp"
#include "engine/input_event.hpp"
#include "engine/node.hpp"
#include "qa/page_params.hpp"
#include "qa/qa_page.hpp"
#include "shell/build_tags.hpp"

namespace vortana {

class ClientHost;
class HttpClient;
class TextureRegistry;
class app_updater;
class campaign;
class colony_art;
class colony_map;
class colony_ui;
class main;
class mobile_colony_controls;

class qa_runtime : public Node {
  public:
    static constexpr double SETTLE_SECONDS = 0.8;
    static constexpr double RUN_SECONDS = 3.0;
    static constexpr double PRODUCE_CAP = 0.05;
    // The colony map's laser bursts must have emitted more than this many by the end.
    static constexpr std::int64_t MIN_BURSTS = 3;
    static constexpr int PAGE_LAYER = 90;
    static constexpr int PLACEMENT_REVIEW_FRAMES = 2;
    static constexpr std::string_view SCREENSHOT = "qa-runtime.png";
    static constexpr std::string_view REPORT = "qa-runtime.json";
    static constexpr std::string_view COLONY_SAVE = "qa-runtime-colony.json";
    static constexpr std::string_view COMPLETE_LINE = "VORTANA QA COMPLETE: ";
    static constexpr std::string_view FAIL_LINE = "QA FAIL: ";
    static constexpr std::string_view PLACEMENT_READY_LINE = "VORTANA PLACEMENT REVIEW READY";

    // What initialize chose, first match wins.
    enum class Mode {
        tutorial,
        colony_preview,
        orders_preview,
        heading_preview,
        placement_review,
        labor,
        surface_preview,
        online_preview,
        staged_run,
    };
    // Stages of the staged run.
    enum Stage : int { WAITING = 0, STEPPING = 4, FINISHED = 5 };

    struct Setup {
        BuildTags tags;
        // Only web builds (and the desktop stand-in) have any.
        page_params params;
        // The screenshot and the end of the frame's drawing; none: no picture.
        ClientHost* host = nullptr;
        std::shared_ptr<const colony_art> art;
        TextureRegistry* textures = nullptr;
        // The standard output and error lines; unset: the process's streams.
        std::function<void(std::string_view)> out;
        std::function<void(std::string_view)> err;
        // The files beside the page (the live pages' fixture); none: they cannot be fetched.
        HttpClient* http = nullptr;
    };

    explicit qa_runtime(Setup setup);
    ~qa_runtime() override;

    // The mode the tags and parameters choose; the QA colony is built for the modes from
    // heading_preview on.
    static Mode choose(const BuildTags& tags, const page_params& params);
    // Adds a runtime under the scene and initialises it with the scene, at once when the scene
    // is in a tree, else as the scene enters one (the screens' sounds and art load there).
    static qa_runtime& install(main& scene, Setup setup);
    void on_enter_tree() override;

    void initialize(main& scene);
    // Counts a check; a failed one adds a failure and writes its error line.
    void check(bool ok, std::string_view label);
    // The staged run.
    void process(double dt) override;
    // The screenshot and the report, after the current frame is drawn.
    void capture();
    // The report's JSON object as capture writes it.
    Dict report() const;
    // A screen touch straight into the gesture module's input handling.
    void touch_event(mobile_colony_controls& module, int finger, Point position, bool pressed);
    // A moving finger, for the two-finger gesture.
    void touch_drag(mobile_colony_controls& module, int finger, Point position, Point relative);
    void touch_checks();
    void updater_checks();
    void placement_review();

    // The fixed QA colony as a fresh campaign; the QA unit's id in *unit_id.
    static std::shared_ptr<campaign> build_qa_colony(const main& scene, std::int64_t* unit_id);

    main* game = nullptr;
    double age = 0.0;
    int stage = WAITING;
    int checks = 0;
    int failures = 0;
    std::int64_t unit_id = -1;

    Mode mode() const { return mode_; }
    // The staged run's frame step is on.
    bool running() const { return running_; }
    // Where the report and the screenshot go: the per-user data folder.
    static std::string output_path(std::string_view name);

  private:
    void hide_main_screens(main& scene, bool hide_hangar);
    PageSetup page_setup() const;
    void build_colony(main& scene);
    void asset_checks(main& scene);
    void show_tutorial(main& scene);
    void start_labor(main& scene);
    colony_ui* screen() const;
    colony_map* map() const;
    app_updater* find_updater() const;
    void write_out(std::string_view line) const;
    void write_err(std::string_view line) const;

    Setup setup_;
    Mode mode_ = Mode::staged_run;
    bool running_ = false;
    bool capture_pending_ = false;
    int placement_frames_ = -1;
    main* scene_ = nullptr;
    main* waiting_for_tree_ = nullptr;
};

}  // namespace vortana
