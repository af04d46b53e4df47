// The full-screen panel through which a signed-in player plays online: the room menu and its
// room service calls, the WebSocket connection to the room with its keep-alive, stale and stuck
// rules, reconnecting on a schedule, the room's messages, leaving with a save, ranked bot
// matches and the page hook of web builds. Decoded states go to apply_state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/signal.hpp"
#include "core/value.hpp"
#include "engine/websocket.hpp"
#include "engine/widgets.hpp"
#include "online/apply_state.hpp"
#include "online/online_campaign.hpp"
#include "online/online_delta.hpp"
#include "online/online_score_view.hpp"

namespace vortana {

class BrowserBridge;
class BrowserHost;
class ClientScreen;
class Clock;
class HttpClient;
class Label;
class OptionButton;
class PageHost;
class TextField;
class VBox;
class account_portal;

class online_client : public Control {
  public:
    static constexpr std::string_view VERSION = "0.21.0";
    static constexpr std::string_view SERVICE_PATH = "/vortana/service/";
    static constexpr std::string_view ROOM_PATH = "/vortana/ws/";
    static constexpr std::string_view CLIENT_NAME = "vortana";
    static constexpr std::int64_t SERVICE_TIMEOUT_MS = 15'000;
    static constexpr std::size_t SERVICE_BODY_LIMIT = 262'144;
    static constexpr std::size_t MAX_PACKET = 1'048'576;
    static constexpr std::int64_t PING_INTERVAL_MS = 10'000;
    static constexpr std::int64_t STALE_MS = 30'000;
    static constexpr std::int64_t STUCK_MS = 20'000;
    static constexpr std::int64_t FIRST_RETRY_MS = 1'000;
    static constexpr std::int64_t LONGEST_RETRY_S = 15;
    static constexpr std::int64_t LEAVE_WAIT_MS = 15'000;
    static constexpr std::size_t ROOM_CODE_LENGTH = 24;
    static constexpr std::int64_t MAX_BOTS = 4;
    static constexpr int CLOSE_NORMAL = 1000;

    using ScreenFactory = std::function<std::unique_ptr<ClientScreen>(online_client&)>;

    struct Options {
        // The native service transport; web builds use the page instead.
        HttpClient* http = nullptr;
        // "https://host[:port]": the room service lies under SERVICE_PATH and the rooms under
        // ROOM_PATH on it.
        std::string service_host;
        WebSocketFactory sockets;
        const Clock* clock = nullptr;
        bool web = false;
        BrowserBridge* browser = nullptr;
        BrowserHost* browser_host = nullptr;
        PageHost* page = nullptr;
        // Makes the game screen with the first state; none: the client runs without one.
        ScreenFactory make_screen;
    };

    explicit online_client(Options options);
    ~online_client() override;

    // Set by the main scene before the panel is shown.
    account_portal* portal = nullptr;
    std::int64_t bot_start_count = 0;
    std::string resume_bot_code;
    // When set, every service call goes to it and its reply is used.
    std::function<Dict(const std::string& action, const Dict& payload)> request_override;

    bool busy = false;
    std::string room;
    std::unique_ptr<WebSocketClient> peer;
    online_delta decoder;
    bool is_creator = false;
    std::int64_t sequence = 0;
    bool connection_ready = false;
    bool reconnecting = false;
    std::int64_t reconnect_attempt = 0;
    std::int64_t reconnect_at = 0;
    std::int64_t last_packet_at = 0;
    std::int64_t last_ping_at = 0;
    int last_close_code = 0;
    std::string last_close_reason;
    bool leaving = false;
    std::int64_t leave_started = 0;
    bool bot_launching = false;
    bool auto_start_bot = false;
    double last_server_ms = 0.0;

    online_campaign campaign;
    // The mirror's ownership ledger: the room's ranking once a state brought one.
    online_score_view ledger;
    AppliedState state;
    std::unique_ptr<ClientScreen> screen;

    // Emitted once, just before the panel frees itself.
    Signal<> closed;

    // First showing: the ledger, then a resume, a new ranked bot match or the room menu.
    // Runs by itself when the panel enters a tree.
    void open();

    // One room service call; `done` gets the reply, or {"ok": false, "error": "busy"} at once
    // while another call runs, or "connection" when the service cannot be reached. Replies
    // after the panel is gone are dropped.
    void request(const std::string& action, const Dict& payload, std::function<void(Dict)> done);
    void refresh_rooms();
    void create_room(bool cooperative);
    void join_room(const std::string& code);
    void connect_room(const Dict& reply);
    // The room connection as connect_room opens it, past the address check: a new socket with
    // these buffers carrying the ticket for a hello not yet sent, the decoder reset and the
    // page hook installed. False (no socket kept) when the connection cannot even start.
    bool open_room_socket(const std::string& ws, const std::string& ticket,
                          const WebSocketOptions& socket);
    // The message as one text frame while the connection is open; false when dropped.
    bool send(const Dict& message);
    void connection_lost();
    void retry_connection();
    void receive(const Dict& packet);
    void leave();
    void finish_leave();
    void start_background();
    static std::string error_text(std::string_view code);
    void start_bot_match(std::int64_t count);
    void resume_bot_match(const std::string& code);
    void build_bot_error(const std::string& reason);
    void build_menu();
    // Empties the panel (menu, lobby) for the game screen, which takes it over.
    void clear_for_game();
    const Clock& clock() const { return *clock_; }
    void show_loading(const std::string& text);
    void hide_loading();
    void apply_state(const Dict& view);
    // Every frame while the panel exists (and from the page hook between frames).
    void frame_step();

    // Whether a RoomAdmission's address may be opened: exactly "wss://", the service's own
    // host and ROOM_PATH, then a plain room path.
    static bool room_address_allowed(std::string_view ws, std::string_view service_host);
    // The seconds from one reconnect attempt to the next after the n-th: 2, 4, 8, 15, 15 …
    static std::int64_t retry_delay_s(std::int64_t attempt);

    // What the panel shows, for the screens above and tests.
    std::string status_text() const;
    // Empty while the loading overlay is hidden.
    std::string loading_text() const;
    bool menu_shown() const;
    bool bot_error_shown() const;
    bool is_closed() const { return closed_; }
    // Whether an admission ticket is still held: only between the admission and the hello.
    bool holds_ticket() const { return !ticket_.empty(); }
    Button* start_button() const { return start_match_; }
    std::function<void(std::string_view)> state_probe;

    void process(double dt) override;
    void on_enter_tree() override;
    void layout() override;

  private:
    std::int64_t now() const;
    void clear_content();
    void set_status(const std::string& text);
    void connect_failed(const std::string& text);
    void end_launch();
    void show_lobby(const Dict& message);
    void back_to_menu(const std::string& status);
    void page_tick(bool hidden);
    void drop_peer();
    void sweep_loading_bar();
    Button& button(Node& parent, const std::string& text, std::function<void()> action);

    Options options_;
    const Clock* clock_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool opened_ = false;
    bool closed_ = false;
    std::function<void()> pending_open_;
    std::string ticket_;
    bool hello_sent_ = false;
    bool ping_sent_ = false;
    bool page_hook_ = false;
    bool keyframe_asked_ = false;
    bool start_sent_ = false;

    Panel* background_ = nullptr;
    VBox* content_ = nullptr;
    Label* status_ = nullptr;
    VBox* menu_ = nullptr;
    VBox* rooms_ = nullptr;
    OptionButton* humans_ = nullptr;
    OptionButton* bots_ = nullptr;
    TextField* code_field_ = nullptr;
    Button* start_match_ = nullptr;
    Control* bot_error_ = nullptr;
    Panel* loading_ = nullptr;
    Label* loading_label_ = nullptr;
    ProgressBar* loading_bar_ = nullptr;
};

}  // namespace vortana
