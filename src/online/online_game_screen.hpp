// The online game screen: the colony screen in its compact layout over the client's mirror of
// the campaign, with every player action sent to the room as a numbered command, plus the
// client's own toolbar (planet view, home colony, send ships, orbital refuel, tutorial, leave),
// the flight row, the arrival landing through the landing picker and the warp overlay of a
// fleet coming in. The online client makes it with the first state and talks to it through
// ClientScreen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/translation.hpp"
#include "core/value.hpp"
#include "engine/node.hpp"
#include "online/client_screen.hpp"

namespace vortana {

class AudioBackend;
class Button;
class Clock;
class Control;
class HBox;
class Label;
class OptionButton;
class ProgressBar;
class TextureRegistry;
class campaign;
class colony_art;
class colony_attack_alert;
class colony_ui;
class landing_picker;
class online_client;
class planet_planner;
class warp_travel;

class online_game_screen final : public ClientScreen {
  public:
    static constexpr float TOOLBAR_HEIGHT = 26.0F;
    static constexpr float TOOLBAR_CAPTION = 12.0F;
    static constexpr float STATUS_SIZE = 13.0F;
    static constexpr float FLIGHT_TEXT_SIZE = 12.0F;
    static constexpr float FLIGHT_BAR_WIDTH = 140.0F;
    static constexpr float FLIGHT_BAR_HEIGHT = 12.0F;
    static constexpr const char* REFUSED_NOTE =
        N_("Emir uygulanamadı. Güncel kaynak, personel ve hedefi kontrol edin.");
    static constexpr const char* LANDING_REFUSED =
        N_("İniş kabul edilmedi; başka bir platform seçin.");

    // What the host gives the screen; every field may stay unset (headless, tests).
    struct Options {
        std::shared_ptr<const colony_art> art;
        TextureRegistry* textures = nullptr;
        // The maps' sound and the attack alarm's; null: silent.
        AudioBackend* audio = nullptr;
        std::string asset_root;
        // Opens the tutorial panel above the game screen.
        std::function<void()> open_tutorial;
        // Shows the match summary; its main-menu request should leave the room.
        std::function<void(bool victory, const Dict& ranking, double elapsed, bool ranked)>
            show_summary;
    };

    // The arrival landing being asked for: from the preview request until the landing is
    // accepted, the picker is cancelled or another planet is viewed.
    struct LandingRequest {
        std::int64_t group = -1;
        std::int64_t target = -1;
        std::vector<std::int64_t> ships;
    };

    online_game_screen(online_client& client, Options options);
    ~online_game_screen() override;
    online_game_screen(const online_game_screen&) = delete;
    online_game_screen& operator=(const online_game_screen&) = delete;

    // Builds the screen into the client's panel (in place of what the panel showed).
    void build_game();

    // Completes one command and sends it; its number, or 0 when it was dropped (no open
    // connection, no state on it yet, no screen).
    std::int64_t issue(Dict command);
    void request_view(std::int64_t planet);
    // Sends the selected ships to the target, landing chosen on arrival, after a local quote.
    void choose_landing(std::int64_t target);
    void request_arrival_landing(std::int64_t group);
    void show_landing_preview(const Dict& record);

    std::int64_t last_reply_sequence = 0;
    std::int64_t pending_flight = 0;
    std::int64_t pending_landing = 0;
    std::optional<LandingRequest> landing_request;
    std::set<std::int64_t> offered_groups;
    std::string planets_signature;

    // Parts of the screen, for the client's frame and tests; null before build_game.
    colony_ui* ui() const;
    OptionButton* planet_choice() const { return planet_choice_; }
    // The status line: the colony screen's extra header label.
    Label* status() const;
    Button* orbit_refuel_button() const { return orbit_refuel_; }
    HBox* flight_row() const { return flight_row_; }
    Label* flight_label() const { return flight_label_; }
    ProgressBar* flight_bar() const { return flight_bar_; }
    Button* flight_button() const { return flight_button_; }
    planet_planner* planner() const;
    landing_picker* picker() const;
    warp_travel* warp() const;
    colony_attack_alert* attack_alert() const;

    // --- ClientScreen ---
    void reset_captures(const Array& conquests) override;
    bool observe_captures(const Array& conquests) override;
    void rebuild_actions() override;
    void redraw_map() override;
    void hand_campaign() override;
    MapSelection selection() const override;
    void set_selection(const MapSelection& selection) override;
    void clear_selection() override;
    void hide_context_drawer() override;
    void center_view(Vec2 cell) override;
    void set_attack_locations(const std::vector<std::string>& planet_names) override;
    std::string planet_name(std::int64_t planet) const override;
    void set_orbit_refuel(bool shown, const std::string& caption) override;
    void set_status(const std::string& text) override;
    void update_view_choice(const Dict& view) override;
    void set_flight_row(bool shown, double progress, const std::string& text,
                        bool choose_landing) override;
    void set_departures(const Array& departures) override;
    bool warp_overlay_open() const override;
    void open_warp_overlay(const std::string& title, double seconds) override;
    void offer_arrival_landing() override;
    void show_match_summary(bool victory, const Dict& ranking, double elapsed,
                            bool ranked) override;
    void show_notice(const std::string& text) override;
    void forget_pending_orders() override;
    void reset_view_choice(std::int64_t planet) override;
    void settle_command(const Dict& result) override;
    void landing_preview(const Dict& message) override;

  private:
    // A callback that does nothing once the screen is gone (its controls may outlive it
    // until the frame's sweep).
    template <class F>
    auto guarded(F f) {
        return [alive = std::weak_ptr<int>(alive_), f = std::move(f)](auto&&... args) {
            if (!alive.expired()) f(std::forward<decltype(args)>(args)...);
        };
    }
    Button& tool(const std::string& caption, std::function<void()> press);
    void build_planner();
    void send_selected_ships();
    void close_picker();
    void close_warp();
    void info(const std::string& text);
    void select_viewed(std::int64_t planet);

    online_client& client_;
    Options options_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    NodeHandle<Control> game_;
    NodeHandle<colony_ui> ui_;
    NodeHandle<landing_picker> picker_;
    NodeHandle<warp_travel> warp_;
    NodeHandle<colony_attack_alert> alert_;
    NodeHandle<planet_planner> planner_;
    std::shared_ptr<campaign> planner_campaign_;
    std::unique_ptr<AudioBackend> silent_;
    OptionButton* planet_choice_ = nullptr;
    Button* orbit_refuel_ = nullptr;
    HBox* flight_row_ = nullptr;
    Label* flight_label_ = nullptr;
    ProgressBar* flight_bar_ = nullptr;
    Button* flight_button_ = nullptr;
};

}  // namespace vortana
