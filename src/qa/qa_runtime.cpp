/*
 * Runs the QA build's pages and its automatic check run inside the main scene. choose picks one
 * mode from the build tags and page parameters, and initialize either hands the scene to a page of
 * its own or first builds a fixed colony, checks the exported assets and then starts the chosen
 * mode. Only the staged run goes on in process: it waits, performs the Android checks where they
 * apply, steps the colony while its soldiers fire, and ends with a screenshot and a JSON report.
 * Checks go through one counter pair, so a failure is written out and counted but does not stop
 * the run.
 */
#include "qa/qa_runtime.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/laser_audio.hpp"
#include "colony_screen/mobile_colony_controls.hpp"
#include "colony_screen/unit_voice.hpp"
#include "core/files.hpp"
#include "core/float_chars.hpp"
#include "core/json.hpp"
#include "core/project_settings.hpp"
#include "core/sha256.hpp"
#include "engine/containers.hpp"
#include "qa/qa_colony_preview.hpp"
#include "qa/qa_heading_preview.hpp"
#include "qa/qa_online_preview.hpp"
#include "qa/qa_orders_preview.hpp"
#include "qa/qa_surface_preview.hpp"
#include "services/app_updater.hpp"
#include "shell/game_alarms.hpp"
#include "qa/qa_page.hpp"
#include "shell/main.hpp"
#include "shell/orbit_hud.hpp"
#include "shell/tutorial.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

constexpr std::string_view VERSION_SETTING = "application/config/version";
constexpr std::string_view VERSION_CODE_SETTING = "application/config/version_code";
constexpr std::size_t PEOPLE_ATLAS_FRAMES = 40;
constexpr std::size_t ALERT_SOUNDS = 4;
constexpr Vec2 VIEW_CENTER{10.0, 10.0};
constexpr Vec2 REVIEW_CENTER{8.0, 6.0};

// The QA colony's finished buildings, in the order they are added.
struct Placed {
    std::string_view kind;
    Cell cell;
};
// The water plant comes first, and build_qa_colony later finds it by kind to age its lake.
constexpr Placed QA_BUILDINGS[] = {
    {"water_plant", {6, 4}}, {"oxygen_plant", {11, 5}}, {"quarry", {15, 5}}, {"iron_mine", {4, 9}},
    {"house", {5, 5}},       {"tech_center", {12, 9}},  {"farm", {16, 9}},
};
constexpr double LAKE_AGE = 240.0;
constexpr double GREEN_RADIUS = 6.0;
constexpr Vec2 QA_UNIT_CELL{7.0, 14.0};
// A target that lives through the whole run, so the colony's soldiers keep firing.
Dict qa_attacker() {
    return Dict{{"uid", 10001},        {"x", 17.0},        {"y", 13.0},
                {"hp", 9000.0},        {"max_hp", 9000.0}, {"role", "soldier"},
                {"weapon", "laser"},   {"kind", "colonial"}, {"civilian", false}};
}

// The touch checks' cells and finger offsets.
constexpr Vec2 DESTINATION_CELL{10.0, 16.0};
// Where the invalid placement is tried: the nearest cell to this one that no house may take
// and that holds nothing a tap would select instead (open ground there may be a valid site on
// this world's layout).
constexpr Cell INVALID_PLACEMENT_NEAR{8, 8};
constexpr int INVALID_PLACEMENT_REACH = 6;
constexpr float FOOT_RAISE = 8.0F;  // × the map's scale factor
constexpr Point CAMERA_AT{0.6F, 0.55F};
constexpr Point SECOND_FINGER{50.0F, 0.0F};
constexpr Point SECOND_FINGER_MOVED{90.0F, 10.0F};

std::string platform_name(const BuildTags& tags) {
    // The tags are asked first; the compile-time platform is used only when neither fits, and
    // whatever is not Windows or Apple counts as Linux.
    if (tags.has(BuildTags::ANDROID)) return "Android";
    if (tags.has(BuildTags::WEB)) return "Web";
#if defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#else
    return "Linux";
#endif
}

template <class T>
void hide(const NodeHandle<T>& handle) {
    if (Control* c = handle.usable()) c->set_visible(false);
}

// The whole part of a page number, 0 when it is empty or no number (the tutorial clamps it).
int page_number(const std::string& text) {
    double v = 0.0;
    const auto [end, ec] = float_chars::parse(text.data(), text.data() + text.size(), v);
    // Only a missing number is refused: the end of the parse is compared with the start of the
    // text, not with its end, so characters after a number are ignored. Infinities and NaN give 0
    // as well.
    if (ec != std::errc() || end == text.data() || !std::isfinite(v)) return 0;
    constexpr double LIMIT = 1e6;
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined. "2.9" gives 2, and 1e12 gives 1000000.
    return static_cast<int>(std::trunc(std::clamp(v, -LIMIT, LIMIT)));
}

// The nearest cell to `near` (rings outwards) where a house is refused and a tap finds no
// building, deposit or person to select; `near` itself when there is none.
Cell invalid_house_site(const colony_model& m, Cell near) {
    // Ring r holds the cells whose larger offset is exactly r, so the test below skips those
    // already seen in smaller rings. Ring 0 is `near` itself, ring 1 its 8 neighbours, and the
    // last ring, 6, closes a 13 by 13 square. Within a ring the cells are tried row by row.
    for (int r = 0; r <= INVALID_PLACEMENT_REACH; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                const Cell c{near.x + dx, near.y + dy};
                if (m.valid_site("house", c) || !m.building_at(c).empty() ||
                    !m.deposit_at(c).empty() || m.terrain(c) == "outside")
                    continue;
                bool person = false;
                for (const Value& v : m.people) {
                    const Dict p = v.as_dict();
                    // A person blocks each cell less than one away on both axes: someone at (8.5,
                    // 8.0) rules out (8, 8) and (9, 8). The default of -99 keeps a person without
                    // coordinates far from the cells searched around (8, 8).
                    person = person || (std::abs(get_float(p, "x", -99.0) - c.x) < 1.0 &&
                                        std::abs(get_float(p, "y", -99.0) - c.y) < 1.0);
                }
                if (!person) return c;
            }
        }
    }
    return near;
}

template <class T>
T* find_descendant(Node& root) {
    // Depth first: a child is tested before its own descendants, and a whole branch before the
    // next child. The root itself is not tested.
    for (Node* n : root.children()) {
        if (auto* hit = dynamic_cast<T*>(n)) return hit;
        if (T* inner = find_descendant<T>(*n)) return inner;
    }
    return nullptr;
}

}  // namespace

qa_runtime::qa_runtime(Setup setup) : Node("QaRuntime"), setup_(std::move(setup)) {}

qa_runtime::~qa_runtime() = default;

// The order decides when several apply. Tutorial, colony and orders need only be present, as their
// values are passed on to the page; the others must equal "1". On a build tagged MOBILE_QA the
// placement review comes before labor, surface and online, so qa_labor=1 has no effect there,
// while qa_heading=1 still does. With nothing set, the staged run is chosen.
qa_runtime::Mode qa_runtime::choose(const BuildTags& tags, const page_params& params) {
    if (params.has("qa_tutorial")) return Mode::tutorial;
    if (params.has("qa_colony")) return Mode::colony_preview;
    if (params.has("qa_orders")) return Mode::orders_preview;
    if (params.equals("qa_heading", "1")) return Mode::heading_preview;
    if (tags.has(BuildTags::MOBILE_QA)) return Mode::placement_review;
    if (params.equals("qa_labor", "1")) return Mode::labor;
    if (params.equals("qa_surface", "1")) return Mode::surface_preview;
    if (params.equals("qa_online", "1")) return Mode::online_preview;
    return Mode::staged_run;
}

// The scene owns the runtime, and the returned reference is valid as long as the scene keeps it.
// If the scene is already in the tree, initialize runs here; otherwise the scene is remembered and
// on_enter_tree does it. During add_child the pointer is still unset, so entering the tree at that
// moment does not initialize a second time.
qa_runtime& qa_runtime::install(main& scene, Setup setup) {
    auto& runtime = *scene.add_child(std::make_unique<qa_runtime>(std::move(setup)));
    if (scene.is_inside_tree()) {
        runtime.initialize(scene);
    } else {
        runtime.waiting_for_tree_ = &scene;
    }
    return runtime;
}

void qa_runtime::on_enter_tree() {
    // The exchange clears the pointer, so entering the tree again later does not build everything
    // anew.
    if (main* scene = std::exchange(waiting_for_tree_, nullptr)) initialize(*scene);
}

std::string qa_runtime::output_path(std::string_view name) {
    return join_path(user_data_dir(), name);
}

void qa_runtime::write_out(std::string_view line) const {
    if (setup_.out) {
        setup_.out(line);
        return;
    }
    std::fprintf(stdout, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stdout);
}

void qa_runtime::write_err(std::string_view line) const {
    if (setup_.err) {
        setup_.err(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

colony_ui* qa_runtime::screen() const {
    return scene_ ? scene_->hangar.usable() : nullptr;
}

colony_map* qa_runtime::map() const {
    colony_ui* ui = screen();
    return ui ? ui->map_view : nullptr;
}

// The colony modes pass false for `hide_hangar`, because the colony they build is shown on that
// very screen; the tutorial covers it and passes true.
void qa_runtime::hide_main_screens(main& scene, bool hide_hangar) {
    scene.testing_session = true;
    scene.frame_work = false;
    if (scene.main_menu) scene.main_menu->set_visible(false);
    if (hide_hangar) hide(scene.hangar);
    if (scene.hud_view) scene.hud_view->set_visible(false);
    hide(scene.space_button);
}

// Each page gets its own copy of the outputs and a share of the art, so it can keep or move its
// setup without touching this one.
PageSetup qa_runtime::page_setup() const {
    PageSetup page;
    page.art = setup_.art;
    page.textures = setup_.textures;
    page.out = setup_.out;
    page.err = setup_.err;
    page.host = setup_.host;
    page.http = setup_.http;
    return page;
}

// The first three modes return before `game` is set and build no colony here. All the others share
// the colony and the asset checks, and of these only the staged run reaches the end and sets
// running_. Without it, process does no more than count down to the placement review.
void qa_runtime::initialize(main& scene) {
    scene_ = &scene;
    mode_ = choose(setup_.tags, setup_.params);
    switch (mode_) {
        case Mode::tutorial:
            show_tutorial(scene);
            return;
        case Mode::colony_preview:
            emplace_child<qa_colony_preview>().initialize(scene, setup_.params.value("qa_colony"),
                                                          page_setup());
            return;
        case Mode::orders_preview:
            emplace_child<qa_orders_preview>().initialize(scene, setup_.params.value("qa_orders"),
                                                          page_setup());
            return;
        default:
            break;
    }

    game = &scene;
    hide_main_screens(scene, false);
    build_colony(scene);
    asset_checks(scene);
    switch (mode_) {
        case Mode::heading_preview:
            emplace_child<qa_heading_preview>().initialize(scene);
            return;
        case Mode::placement_review:
            // The review is put off by this many frames; process counts them down and calls
            // placement_review once, on reaching 0.
            placement_frames_ = PLACEMENT_REVIEW_FRAMES;
            return;
        case Mode::labor:
            start_labor(scene);
            return;
        case Mode::surface_preview:
            emplace_child<qa_surface_preview>().initialize(scene, setup_.params, page_setup());
            return;
        case Mode::online_preview:
            emplace_child<qa_online_preview>().initialize(scene, setup_.params, page_setup());
            return;
        default:
            break;
    }
    stage = WAITING;
    age = 0.0;
    running_ = true;
}

void qa_runtime::show_tutorial(main& scene) {
    hide_main_screens(scene, true);
    auto& layer = scene.emplace_child<CanvasLayer>("QaTutorialLayer", PAGE_LAYER);
    auto& panel = layer.emplace_child<tutorial>(setup_.art, scene.clock());
    const Point size = scene.main_menu ? scene.main_menu->size() : Point{1280.0F, 720.0F};
    panel.set_rect({{0.0F, 0.0F}, size});
    panel.open();
    if (setup_.textures && setup_.art) panel.map->build_atlas(*setup_.textures);
    // The page is shown once the panel is built; the panel clamps the number to its pages.
    panel.show_page(page_number(setup_.params.value("qa_tutorial")));
    panel.layout();
}

// Makes a colony with the same layout on each call: full stock, explored ground, finished
// buildings, an idle worker, soldiers in a small group and one attacker for them. The id of the
// placed worker goes to `unit_id` if that is not null, and is -1 when the colony has no worker.
std::shared_ptr<campaign> qa_runtime::build_qa_colony(const main& scene, std::int64_t* unit_id) {
    campaign::Options made;
    made.clock = &scene.clock();
    auto c = std::make_shared<campaign>(made);
    c->save_path = output_path(COLONY_SAVE);
    c->bots.initialized = true;
    c->sector_state.configure_bots(1);
    for (std::string_view resource : RESOURCES)
        c->set_resource(resource, 500.0);
    colony_model& m = c->colony();
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{1});
    for (const Placed& b : QA_BUILDINGS)
        m.add_building(b.kind, b.cell, true, 1);
    for (const Value& v : m.buildings) {
        // The edits are made on a Dict taken from the list and are not written back, here and for
        // the people below, so they depend on that Dict sharing its contents with the list entry.
        Dict b = v.as_dict();
        if (get_string(b, "kind", "") != "water_plant") continue;
        b.set("lake_age", LAKE_AGE);
        b.set("green_radius", GREEN_RADIUS);
    }
    // The lake's age is set above, before this rebuild, so that the lake is made from it.
    m.rebuild_lakes();
    m.rebuild_paths();
    std::int64_t unit = -1;
    for (const Value& v : m.people) {
        Dict p = v.as_dict();
        if (get_string(p, "role", "") != "worker") continue;
        p.set("x", QA_UNIT_CELL.x);
        p.set("y", QA_UNIT_CELL.y);
        // An old path or job would lead the worker away from the cell the touch checks expect, so
        // both are reset along with the position.
        p.set("path", Array{});
        p.set("job", "idle");
        unit = get_int(p, "id", -1);
        break;
    }
    for (const Value& v : m.people) {
        Dict p = v.as_dict();
        if (get_string(p, "role", "") != "soldier") continue;
        const std::int64_t id = get_int(p, "id", 0);
        // Spreads the soldiers by id over three columns and two rows: id 7 stands at (13, 14), id
        // 8 at (14, 13). Ids that differ by 6 share a cell.
        p.set("x", 12.0 + static_cast<double>(id % 3));
        p.set("y", 13.0 + static_cast<double>(id % 2));
    }
    m.attackers = Array{qa_attacker()};
    if (unit_id) *unit_id = unit;
    return c;
}

void qa_runtime::build_colony(main& scene) {
    // The campaign is replaced first, then the surface is refreshed from it, and the camera is set
    // last, on the map as the refresh leaves it.
    scene.campaign = build_qa_colony(scene, &unit_id);
    // The flight planner takes the campaign from the scene once the voyages give it one.
    scene._refresh_surface();
    if (colony_map* m = map()) qa_page::center_map(*m, VIEW_CENTER);
}

// Each asset is looked up through null tests, so with no map its check fails and is reported
// instead of crashing. The alert clips hang on the scene rather than the map; they pass only if
// there are exactly four and each is valid and not empty.
void qa_runtime::asset_checks(main& scene) {
    colony_map* m = map();
    const colony_art* art = m ? m->art() : nullptr;
    check(art && art->ship.valid(), "exported ship texture");
    check(art && art->people.size() == PEOPLE_ATLAS_FRAMES, "exported people atlas");
    check(art && art->ground.valid(), "exported terrain texture");
    const laser_audio* lasers = m ? m->links().audio() : nullptr;
    check(lasers && lasers->loaded("infantry"), "exported laser audio");
    const unit_voice* voice = m ? m->links().voice() : nullptr;
    check(voice && voice->has_clip("tr-worker-select"), "exported unit voice audio");
    bool alerts = scene.alarms && scene.alarms->alert_sounds.size() == ALERT_SOUNDS;
    if (alerts) {
        for (const auto& [key, clip] : scene.alarms->alert_sounds)
            alerts = alerts && clip.valid() && !clip.empty();
    }
    check(alerts, "exported life-support voice alerts");
}

void qa_runtime::start_labor(main& scene) {
    campaign& c = *scene.campaign;
    // With these three at zero, update_labor has to share out the work under shortage. The screen
    // is then processed with zero time, so that it shows the result without the game moving on.
    for (std::string_view resource : {"food", "water", "oxygen"})
        c.set_resource(resource, 0.0);
    c.colony().update_labor(colony_worlds::stock(c));
    if (colony_ui* ui = screen()) ui->process(0.0);
}

void qa_runtime::check(bool ok, std::string_view label) {
    ++checks;
    if (ok) return;
    ++failures;
    write_err(std::string(FAIL_LINE) + std::string(label));
}

// Drives the timed part of the run. Age is counted from initialize while WAITING, reset on the
// change to STEPPING, and compared with RUN_SECONDS from there. Once the stage is FINISHED, only
// the pending capture is left to do.
void qa_runtime::process(double dt) {
    if (placement_frames_ > 0 && --placement_frames_ == 0) placement_review();
    if (capture_pending_) {
        // This test stands before the stages, so a flag set at the end of one call is acted on in
        // the next. Clearing it first makes the capture happen once.
        capture_pending_ = false;
        capture();
    }
    if (!running_ || !game) return;
    age += dt;
    if (stage == WAITING) {
        if (age <= SETTLE_SECONDS) return;
        // Both sets of checks run within this one call, before the first produce below, so
        // resources and people do not move between their steps on account of this class.
        if (setup_.tags.has(BuildTags::ANDROID)) {
            updater_checks();
            touch_checks();
        }
        stage = STEPPING;
        age = 0.0;
        return;
    }
    if (stage != STEPPING) return;
    // A long frame advances the colony by no more than PRODUCE_CAP, while age takes the full dt.
    // On a slow device the run therefore lasts as long but covers less game time.
    game->campaign->produce(std::min(dt, PRODUCE_CAP));
    if (age <= RUN_SECONDS) return;
    colony_map* m = map();
    // One check asks that enough bursts were fired over the run, the other that the bolts alive at
    // this moment stay within the pool's limit.
    check(m && m->links().lasers().emitted() > MIN_BURSTS, "exported moving laser bursts");
    check(m && m->links().lasers().bolts().size() <= laser_bursts::MAX_BOLTS,
          "bounded projectile pool");
    stage = FINISHED;
    // The picture is taken of the next frame, once it is drawn.
    capture_pending_ = true;
}

// Gives the figures as they are when called, so it belongs after the last check. A missing map
// counts as 0 lasers.
Dict qa_runtime::report() const {
    const Value version = project_settings::get(VERSION_SETTING);
    colony_map* m = map();
    return Dict{{"platform", platform_name(setup_.tags)},
                {"version", version.as_string(VORTANA_VERSION)},
                {"checks", checks},
                {"failures", failures},
                {"lasers", m ? m->links().lasers().emitted() : 0}};
}

void qa_runtime::capture() {
    // The steps are independent: a folder or screenshot that fails is reported, and the report is
    // still tried. COMPLETE_LINE with the JSON is printed in every case, so it marks the end of
    // the run and not its success; for that, read "failures".
    const auto write = [this] {
        std::string why;
        const std::string folder = user_data_dir();
        if (!make_dirs(folder, &why)) {
            write_err("QA: the output folder cannot be made: " + why);
        } else if (setup_.host && !setup_.host->screenshot(output_path(SCREENSHOT), &why)) {
            write_err("QA: the screenshot was not written: " + why);
        }
        const std::string text = to_json(Value(report()));
        if (!write_file_atomic(output_path(REPORT), text, &why)) {
            write_err("QA: the report was not written: " + why);
        }
        write_out(std::string(COMPLETE_LINE) + text);
    };
    if (setup_.host) {
        // The host calls this later, and the lambda holds a bare `this`, so the runtime must still
        // exist when the frame has been drawn. Without a host there is no picture to wait for, and
        // the report is written at once.
        setup_.host->after_draw(write);
    } else {
        write();
    }
}

void qa_runtime::touch_event(mobile_colony_controls& module, int finger, Point position,
                             bool pressed) {
    module.handle_input(TouchEvent{.finger = finger, .pressed = pressed, .position = position});
}

void qa_runtime::touch_drag(mobile_colony_controls& module, int finger, Point position,
                            Point relative) {
    module.handle_input(DragEvent{.finger = finger, .position = position, .relative = relative});
}

// Feeds made-up finger events to the map's gesture module and looks at what they changed. The
// order matters: the destination tap needs the worker picked by the first tap. Each gesture starts
// with the context drawer hidden, and the points are the map's own coordinates plus its position.
void qa_runtime::touch_checks() {
    colony_ui* ui = screen();
    colony_map* m = map();
    mobile_colony_controls* module = m ? m->links().touch() : nullptr;
    check(module != nullptr, "Android gesture module installed");
    if (!module || !ui) return;
    const auto hide_drawer = [ui] {
        if (ui->context_drawer) ui->context_drawer->set_visible(false);
    };
    const auto tap = [&](Point at) {
        touch_event(*module, 0, at, true);
        touch_event(*module, 0, at, false);
    };
    colony_model& model = game->campaign->colony();

    hide_drawer();
    const Dict unit = model.get_person(unit_id);
    const float scale = static_cast<float>(m->scale_factor());
    // Aims 8 pixels, times the map's scale, above the person's projected point: at scale 2 that is
    // 16 pixels higher.
    tap(m->position() + m->person_screen(unit) - Point{0.0F, FOOT_RAISE * scale});
    const std::vector<std::int64_t> picked = m->selection_ids();
    check(std::find(picked.begin(), picked.end(), unit_id) != picked.end(),
          "synthetic Android touch selects the worker");

    hide_drawer();
    tap(m->position() + m->project(DESTINATION_CELL));
    const Dict moved = model.get_person(unit_id);
    const Array path = get_array(moved, "path");
    // Either sign of an order is enough, the job or a path that has been laid.
    check(get_string(moved, "job", "") == "move" || !path.empty(),
          "synthetic Android destination touch issues movement");

    hide_drawer();
    const Point pan = m->pan;
    const double zoom = m->zoom;
    // On a map of 1000 by 600 the first finger lands at (600, 330) from its corner. The second
    // goes down 50 pixels to the right and is dragged by (40, 10), so the fingers move apart and
    // also shift; a change in pan or in zoom passes.
    const Point p = m->position() + Point{m->size().x * CAMERA_AT.x, m->size().y * CAMERA_AT.y};
    touch_event(*module, 0, p, true);
    touch_event(*module, 1, p + SECOND_FINGER, true);
    touch_drag(*module, 1, p + SECOND_FINGER_MOVED, SECOND_FINGER_MOVED - SECOND_FINGER);
    touch_event(*module, 1, p + SECOND_FINGER_MOVED, false);
    touch_event(*module, 0, p, false);
    check(!(m->pan == pan) || m->zoom != zoom, "two-finger camera gesture pans or zooms");

    hide_drawer();
    // The worker is selected by hand here, so this check does not depend on what the earlier
    // gestures left selected.
    m->selected_people = {unit_id};
    m->selected_person = unit_id;
    m->set_placement("house");
    // Nothing is produced between this reading and the check, so the two amounts can be compared
    // exactly.
    const double iron = game->campaign->resource("iron");
    const Cell site = invalid_house_site(model, INVALID_PLACEMENT_NEAR);
    tap(m->position() + m->project({static_cast<double>(site.x), static_cast<double>(site.y)}));
    check(m->placement() == "house" && game->campaign->resource("iron") == iron,
          "invalid touch placement keeps construction selection without spending resources");
    m->set_placement("");
    hide_drawer();
}

app_updater* qa_runtime::find_updater() const {
    return scene_ ? find_descendant<app_updater>(*scene_) : nullptr;
}

// Tries the update package at the updater's own path against three manifests: one with the
// installed version code, one with a code one higher, and one with size and digest as well. The
// package must therefore carry the installed code itself. If it is not there, that one failure is
// counted and the rest is skipped.
void qa_runtime::updater_checks() {
    app_updater* updater = find_updater();
    const std::int64_t code = project_settings::get(VERSION_CODE_SETTING).as_int(0);
    check(updater && updater->installed_version_code() == code,
          "Android bridge reads actual installed version code");
    const std::string apk = updater ? updater->apk_path() : std::string();
    const bool present = updater && file_exists(apk);
    check(present, "isolated QA update candidate is available");
    if (!present) return;
    updater->set_metadata(Dict{{"version_code", code}});
    check(updater->valid_android_package(false),
          "Android validates candidate package identity and matching signing certificate");
    updater->set_metadata(Dict{{"version_code", code + 1}});
    check(!updater->valid_android_package(false),
          "Android rejects APK whose embedded version differs from manifest");
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(apk, ec);
    const std::optional<std::string> digest = sha256_file_hex(apk);
    Dict release{{"version_code", code},
                 {"bytes", ec ? std::int64_t{-1} : static_cast<std::int64_t>(bytes)},
                 {"sha256", digest.value_or("")}};
    updater->set_metadata(release);
    check(app_updater::valid_file(apk, release),
          "Android update candidate passes exact size and SHA256 checks");
}

void qa_runtime::placement_review() {
    colony_ui* ui = screen();
    if (!game || !ui || !ui->map_view) return;
    // The attacker is removed so that no fighting goes on around the placement under review. The
    // ready line comes last, after the worker, the building and the camera are set, so whoever
    // waits for it finds the view complete.
    game->campaign->colony().attackers = Array();
    ui->select_person(unit_id);
    ui->choose_build("oxygen_plant");
    qa_page::center_map(*ui->map_view, REVIEW_CENTER);
    write_out(PLACEMENT_READY_LINE);
}

}  // namespace vortana
