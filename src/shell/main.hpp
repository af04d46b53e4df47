// The client's main scene: it owns the player's campaign, decides whether the run is a testing
// session, builds the screens (the colony screen, the centred panel, the menu), runs the one
// frame step (the campaign, the alarms, the autosave, the voyage and the combat, each with its
// cap) and routes the input no control took. The alarms, the account portal, the updater, the
// voyages and the space map are connected here; the QA runtime has no unit yet, and its members
// here are named places that do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/campaign.hpp"
#include "core/clock.hpp"
#include "core/pcg32.hpp"
#include "core/value.hpp"
#include "engine/control.hpp"
#include "engine/node.hpp"
#include "engine/scene_tree.hpp"
#include "engine/websocket.hpp"
#include "shell/build_tags.hpp"
#include "shell/main_menu.hpp"
#include "shell/orbit_combat.hpp"

namespace vortana {

class AndroidBridge;
class AudioBackend;
class FileDownloader;
class AccountPortalLink;
class BrowserBridge;
class PageHost;
class SceneBrowserHost;
class HttpClient;
class account_portal;
class Label;
class Localization;
class Panel;
class TextureRegistry;
class Button;
class CanvasLayer;
class ProgressBar;
class planet_planner;
class landing_picker;
class colony_art;
class colony_ui;
class game_alarms;
class match_result;
class tutorial;
class TutorialPortal;
class laser_audio;
class mobile_flight_controls;
class orbit_beeps;
class orbit_hud;
class orbit_scene;
class landing_view;
class main;
class online_client;

// What the scene asks of the window it runs in. Tests and the headless runs pass none.
class ClientHost {
  public:
    virtual ~ClientHost() = default;
    virtual void set_title(const std::string& title) = 0;
    virtual void toggle_fullscreen() = 0;
    // Ends the program with this exit code once the current frame is over.
    virtual void quit(int code) = 0;
    // The frame drawn last, as PNG; false with the reason in *error.
    virtual bool screenshot(const std::string& path, std::string* error) = 0;
    // Mouse look: the pointer hidden and held in the window, motion reported relative; false
    // gives the pointer back.
    virtual void capture_mouse(bool captured) { (void)captured; }
    // Runs `job` once the frame being made has been drawn and before it is shown, so that a
    // screenshot there holds that frame; a host that draws nothing runs it at once.
    virtual void after_draw(std::function<void()> job) { job(); }
};

// What start-up decides from the command line and the build's tags alone.
struct SessionPlan {
    static constexpr std::string_view SCRIPT_FLAG = "--script";
    static constexpr std::string_view VISUAL_CHECK_FLAG = "--visual-check";
    static constexpr std::string_view TEST_PREFIX = "test_";
    // Outside testing sessions the campaign waits for sign-in with this save.
    static constexpr std::string_view SIGN_IN_PLACEHOLDER = "giris-bekleniyor.json";
    // Outside checks read this title, so it keeps its version whatever the build's.
    static constexpr std::string_view VISUAL_CHECK_TITLE = "VORTANA • 0.20.0 • DENEME";

    bool testing_session = false;
    bool visual_check = false;
    // The testing session's own script, as given; empty outside testing sessions by script.
    std::string script_path;
    std::string save_path;
    std::string title;
    // Empty: the language service keeps its own settings file.
    std::string language_settings_path;

    // The arguments without the program's name.
    static SessionPlan decide(const std::vector<std::string>& args, const BuildTags& tags);
};

struct LaunchOptions {
    std::vector<std::string> args;
    BuildTags tags;
    // Null: the system clock.
    const Clock* clock = nullptr;
    ClientHost* host = nullptr;
    Point screen_size{1280.0F, 720.0F};
    // The colony sprites and the textures the map's atlas goes into; none in headless runs.
    std::shared_ptr<const colony_art> art;
    TextureRegistry* textures = nullptr;
    // The sound of the maps and of later units; null: the maps stay silent and the scene keeps
    // a silent backend of its own.
    AudioBackend* audio = nullptr;
    // Where assets/ lies for the sounds; empty: the installation folder.
    std::string asset_root;
    // The service calls' transport; none: the account portal cannot reach the service.
    HttpClient* http = nullptr;
    // Empty: the account portal's default host.
    std::string service_host;
    // The room connections of online play, verified like the service calls; none: online play
    // cannot connect.
    WebSocketFactory sockets;
    // Hands an address to the system browser; none in headless runs.
    std::function<bool(const std::string&)> open_url;
    // Web builds: the page that runs the service calls with its cookie, and its visibility
    // hook; none elsewhere.
    BrowserBridge* browser = nullptr;
    PageHost* page = nullptr;
    // The screen takes touch input: the touch flight controls show over the arena.
    bool touch_screen = false;
    // Android builds: the platform's bridge and the package downloader the updater works
    // through; without a bridge the build has nothing to update and no updater.
    AndroidBridge* android = nullptr;
    FileDownloader* downloader = nullptr;
    // QA builds: puts the QA runtime under the scene as the last step of start-up. The QA
    // layer lies above this one, so the program hands it in; none elsewhere.
    std::function<void(main&)> qa_runtime;
};

class main : public Node {
  public:
    static constexpr double CAMPAIGN_STEP_CAP = 0.2;
    static constexpr double COMBAT_STEP_CAP = 0.05;
    // The campaign is saved in the first frame in which the clock exceeds this.
    static constexpr double AUTOSAVE_PERIOD = 5.0;
    static constexpr int PANEL_LAYER = 45;
    static constexpr int ALARM_LAYER = 30;

    // Runs the start-up sequence.
    main(Localization& localization, LaunchOptions options);
    ~main() override;

    std::shared_ptr<vortana::campaign> campaign;
    bool testing_session = false;
    std::string window_title;
    double save_clock = 0.0;
    std::string panel_title_key;
    // The frame step's own switch (the QA runtime turns it off; input stays on).
    bool frame_work = true;

    vortana::main_menu* main_menu = nullptr;
    // The colony screen of the world in view; a new one after every _refresh_surface.
    NodeHandle<colony_ui> hangar;
    MenuPortal* account_portal = nullptr;
    // The portal itself (outside testing sessions); `account_portal` is its face to the menu.
    std::unique_ptr<vortana::account_portal> accounts;
    // The account id whose tutorial choice was last asked in this run.
    std::int64_t tutorial_account_checked = -1;
    MenuUpdater* app_updater = nullptr;

    // Fields of later units that the frame step and the input handler read.
    NodeHandle<Node> online_panel;
    bool playing = false;
    std::string travel_phase;
    NodeHandle<Control> flight_planner;
    NodeHandle<Control> mission_banner;
    NodeHandle<Control> space_button;
    NodeHandle<Control> space_navigation;
    NodeHandle<Control> landing_picker;
    // Voyage controls (main_voyage.cpp): the banner's phase text and bar, the ship button that
    // opens the orbit-side planner and the landing button over the arena.
    Label* travel_label = nullptr;
    ProgressBar* travel_bar = nullptr;
    Button* ship_button = nullptr;
    Button* landing_button = nullptr;
    // The space map's layer and whether the arena played as it opened (main_navigation.cpp).
    CanvasLayer* navigation_layer = nullptr;
    bool navigation_was_playing = false;
    CanvasLayer* landing_picker_layer = nullptr;
    // The target world of the last accepted order.
    std::int64_t mission_choice = 0;
    // How long the arena's message line keeps a landing refusal.
    static constexpr double LANDING_REFUSAL_SECONDS = 4.0;
    // The landing view at screen layer 5 (its map and caption line are its children); none
    // while no landing or holding is shown (main_landing.cpp).
    NodeHandle<vortana::landing_view> landing_layer;
    // The voyage under way (the phase is `travel_phase`), as the transit snapshot keeps it.
    double travel_remaining = 0.0;
    double travel_total = 1.0;
    double departure_clock = 0.0;
    double fuel_exhaustion_ratio = 1.0;
    bool viewing_flight = true;
    std::int64_t landing_target = -1;
    bool landing_returning = false;
    // The campaign whose orbit the arena was set up for in this run; the arena's hull and
    // salvage mean nothing for any other.
    std::weak_ptr<vortana::campaign> arena_campaign;
    // The arena's tally that the centred panel's detail quotes.
    std::int64_t kills = 0;
    std::int64_t mission_salvage = 0;
    Pcg32 rng;
    // The orbital arena (main_orbit.cpp): its rule fields, the 3D world kept behind the colony
    // screen, the heads-up display, the beeps, the touch flight controls and the panel's buttons.
    OrbitArena arena;
    orbit_scene* orbit_world = nullptr;
    orbit_hud* hud_view = nullptr;
    laser_audio* orbit_lasers = nullptr;
    std::unique_ptr<orbit_beeps> beeps;
    mobile_flight_controls* touch_flight = nullptr;
    Button* battle_button = nullptr;
    Button* landing_panel_button = nullptr;
    Button* refuel_return_button = nullptr;
    Button* quit_panel_button = nullptr;
    // Keys and the mouse button held for the fight.
    OrbitInput held;
    // The 3D world to draw under the screens, or null while the colony screen covers it.
    const Node* world_view() const;
    Button* park_button = nullptr;
    // The battle button's action.
    void _start_or_resume();

    // Parked and remote ships and the suspended orbit (main_parked.cpp).
    // The voyage fields into the campaign's transit snapshot (emptied when no phase runs).
    void _snapshot_transit();
    // The voyage fields back from the snapshot while the saved mission is active.
    void _restore_voyage();
    // Leaves the active ship where it is as a stranded ship and shows the colony.
    void _park_current_ship();
    // Takes stranded ship `index` under control into the arena at its location; the fight is
    // finished exactly when a fresh arrival there would find it finished (`_setup_orbit`),
    // then a kept OrbitState brings the frozen fight back.
    virtual void _resume_remote(std::int64_t index);
    // Shows a surface ship of a world and makes it the active one.
    void _navigate_ship(std::int64_t world, std::int64_t id);
    // Freezes the arena into a new, observed stranded record of the active ship; saves.
    void _suspend_orbit_view();
    void _restore_orbit_view(const Dict& state);

    // The voyages (main_voyage.cpp).
    void _build_mission_ui();
    void _build_landing_button();
    // The orbit-side planner for the ship in orbit.
    void _open_ship_menu();
    // The panel's "ANA KOLONİYE DÖN": the planner asked for the flight home to Mars.
    void _order_home();
    // The flight back to the origin from the orbit; true when the return leg began.
    bool _request_return();
    // The orbit-side planner, or null before it is built.
    planet_planner* orbit_planner() const;
    // The landing button's visibility and state for this frame.
    void _update_landing_button();

    // The space map and the landing requests (main_navigation.cpp).
    void _build_navigation();
    void _open_navigation();
    void _close_navigation();
    void _land_requested();
    void _begin_landing(std::int64_t index, bool returning = false);
    void _update_hull_bar();
    // The picker's confirmation and cancellation (Escape too).
    void _confirm_landing_picker();
    void _cancel_landing_picker();

    // The landing view and the atmospheric combat (main_landing.cpp).
    void _create_landing_view(std::int64_t index);
    void _clear_landing_view();
    void _show_flying_ship();
    void _apply_atmospheric_combat(std::int64_t index, double height, double dt);
    void _apply_landing_fire(double dt);
    bool _promote_landing_survivor();
    void _sync_landing_combat();
    // The window lost the focus: a fight pauses and lets go of keys, fingers and the mouse.
    void focus_lost();
    // The pointer is held for mouse look exactly while a fight is flown on screen (never on
    // Android); the host hears only the changes.
    bool mouse_captured() const { return mouse_captured_; }
    void _update_mouse_capture();
    // The siren, the spoken warnings and their two lines.
    std::unique_ptr<game_alarms> alarms;
    NodeHandle<Label> attack_label;
    NodeHandle<Label> alert_label;
    // The open match summary of the local campaign.
    NodeHandle<vortana::match_result> match_result_panel;
    // The open tutorial, and the account portal's side of it (the account unit sets it).
    NodeHandle<vortana::tutorial> tutorial_panel;
    TutorialPortal* tutorial_portal = nullptr;
    static constexpr int TUTORIAL_LAYER = 120;

    // The frame step, with the uncapped frame time.
    void process(double dt) override;
    // The input handler for what no control on screen consumed.
    bool handle_input(const InputEvent& event) override;
    // The mouse reaches the scene only while a fight is played (it turns the ship).
    bool wants_mouse(Point position) const override {
        (void)position;
        return playing;
    }
    // The window's close request: keeps the flight's state and saves when allowed; never
    // refused. The platform ends the program afterwards.
    void close_requested();

    // The colony screen exists and a game screen is in use.
    bool game_screens_live() const;
    bool menu_shown() const { return main_menu && main_menu->is_visible(); }

    AudioBackend& audio() const { return *audio_; }
    const Clock& clock() const;
    // The window's new size: the screens follow it.
    void resize(Point size);

    void _quit_game();
    void _language_changed(const std::string& locale);
    // Enters the local campaign where it stands: the end screens, a voyage, the orbit or the
    // colony screen; nothing without an account that may save.
    void _enter_game();
    // Backs up the current save (a failed copy changes nothing but the menu's error line),
    // then replaces the campaign by a fresh one against that many bots and shows its colony.
    void _start_new_campaign(int bot_count);
    // Ends play, replaces the colony screen by a new one for the world now in view and shows
    // it; with `arrival` the new map selects the active ship.
    void _refresh_surface(bool arrival = false);
    // The centred panel with a translated title and its body; records the title's source.
    void _show_panel(const std::string& title, const std::string& detail);
    bool panel_shown() const;
    // The centred panel's way back to the menu after defeat or victory.
    Button* defeat_menu_button() const { return defeat_menu_; }

    // The end screens: each is shown once, later calls keep the panel as it is.
    void _show_defeat();
    void _show_victory();
    // The summary of the local campaign over the panel; nothing while one is open.
    void show_match_summary(bool won);

    // The body of the centred panel under a title given as its Turkish source, translated;
    // empty for a title it does not know. The arena gives its kills and the mission's salvage.
    static std::string panel_detail(std::string_view title, std::int64_t kills,
                                    std::int64_t salvage);

    // "Kayitlar/Yedekler" of the installation folder.
    static std::string backup_folder();
    // "komutan-" with the Unix time, its decimal point as "-", and ".json".
    static std::string backup_name(double unix_time);

  protected:
    // Places of later units; the frame step calls them with capped times.
    virtual void _advance_flight(double dt);
    virtual void _process_combat(double dt);
    // The arena's hull and salvage into the campaign's mission fields.
    virtual void _take_arena_state();

  public:
    // Carries out a flight order of either planner: an instant hop in orbit, else a voyage.
    virtual void _launch_order(std::int64_t index, const std::string& mode, const Dict& cargo,
                               bool allow_short_fuel);
    // The space map's view switch.
    virtual void _navigate_world(std::int64_t index);

  protected:
    // The phases of `_advance_flight`.
    void _step_takeoff(double dt);
    void _step_leg(double dt);
    void _step_holding(double dt);
    void _step_landing(double dt);
    void _set_banner(const std::string& text, double percent);

  private:
    // The colony screen on screen layer 1 with its five events connected.
    void _build_hangar();
    void _show_hangar();
    // Does nothing: the screen refreshes itself in its own frame step.
    void _refresh_hangar() {}
    // The centred panel, hidden, on the panel layer.
    void _build_panel();
    // Places of later units, named as they will be; each does nothing yet.
    // The orbital arena and its combat.
    void _build_space_scene();
  public:
    void _setup_orbit();
  private:
    void _reset_battle_buttons();
    void _clear_arena();
    void _check_fuel_depot();
    void _upgrade(int number);
    void _turn_ship(Point motion);
    // The panel's arena buttons, and their visibility whenever the panel shows.
    void _build_arena_buttons(Control& column);
    void _arena_panel_shown();
    // The arena's buttons, the depot's marker and the touch controls in the new language.
    void _arena_language_changed();
    // Held keys and the mouse button for the fight; consumes nothing.
    void _track_held(const InputEvent& event);
    // The beeps, lasers, panel and save the last step asked for.
    void _apply_arena_requests();
    // The voyages, the space map, the landing picker and the touch flight controls.
    void _build_travel_views();
    void _build_touch_controls();
    // The orbit-side planner and the space map follow a replaced campaign.
    void _give_planner_campaign();
    // The voyage and space map controls at the screen's size, and in the new language.
    void _place_travel_views();
    void _travel_language_changed();
    // The alarms, made at start-up and called by the frame step with capped times.
    void _build_support_alerts();
    void _build_attack_alarm();
    void _update_attack_alarm(double dt);
    void _update_support_alerts(double dt);
    // The end screens' common part: the screens and the alarm stop, the panel shows the end.
    void _end_match(const std::string& title, const std::string& detail);
    // The account portal, the online panel, the tutorial, the updater and the QA runtime.
    void _make_account_portal();
    void _show_tutorial();
    // Online and ranked play are not built yet: the menu says so.
    void _open_online(int bots, const std::string& code);
    void _open_ranked_bots(int count);

  public:
    // The account hooks: the portal's events, the tutorial offer and the saved-match list.
    // True in a testing session; otherwise only while the portal is signed in as the campaign's
    // account. Every save on the account's behalf and every entry into the game asks it.
    virtual bool _account_can_save() const;
    // An online panel made as the menu's online button makes it (the launch's transports, the
    // clock, the game screen with its tutorial and match summary hooks), not yet in a tree.
    std::unique_ptr<online_client> make_online_client(int bots, const std::string& code);
    void _account_ready(const Dict& user);
    void _account_signing_out();
    void _account_signed_out();
    void _clear_account_scene();
    void _check_tutorial(std::int64_t uid);
    void _refresh_ranked_saves();
    void on_enter_tree() override;

  private:
    // Android builds: the updater under the scene, its host the scene, handed to the menu, and
    // outside testing sessions and placement reviews its automatic monitoring started.
    void _make_updater();
    void _make_qa_runtime() {
        if (options_.qa_runtime) options_.qa_runtime(*this);
    }

    // Keys and mouse motion while a fight is played; true when consumed.
    bool _play_input(const InputEvent& event);

    bool arena_set_up_here() const;

    class UpdaterLink;
    std::unique_ptr<UpdaterLink> updater_link_;
    Localization& localization_;
    LaunchOptions options_;
    std::unique_ptr<AudioBackend> own_audio_;
    AudioBackend* audio_ = nullptr;
    CanvasLayer* hangar_layer_ = nullptr;
    CanvasLayer* panel_layer_ = nullptr;
    Panel* panel_ = nullptr;
    Label* panel_title_ = nullptr;
    Label* panel_detail_ = nullptr;
    Button* defeat_menu_ = nullptr;
    CanvasLayer* alarm_layer_ = nullptr;
    CanvasLayer* tutorial_layer_ = nullptr;
    std::unique_ptr<AccountPortalLink> portal_link_;
    // The timers and clock the page requests of web builds poll with; made with the portal.
    std::unique_ptr<SceneBrowserHost> browser_host_;
    SceneBrowserHost& _browser_host();
    // The save the campaign started with while signed out; nothing reads or writes it.
    std::string placeholder_save_;
    bool resume_pending_ = false;
    // The menu's error line is the saved-match one, which a later good fetch may clear.
    bool ranked_error_shown_ = false;
    bool mouse_captured_ = false;
};

}  // namespace vortana
