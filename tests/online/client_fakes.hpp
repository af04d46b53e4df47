// Stand-ins for what the online client talks to: a game screen that records its calls, a
// WebSocket connection driven by the test, and a page host of a web build.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "engine/websocket.hpp"
#include "online/client_screen.hpp"
#include "online/page_host.hpp"

namespace vortana::test {

// Every call in order, as "name" or "name:detail", in a log the test may share with others.
class RecordingScreen final : public ClientScreen {
  public:
    // The pointer is dereferenced unchecked by log() and note(), so it must not be null. Giving
    // the same vector to SocketLog::events puts screen calls and sent frames into one order.
    explicit RecordingScreen(std::shared_ptr<std::vector<std::string>> log) : log_(std::move(log)) {}

    MapSelection chosen;
    bool warp_open = false;
    // Good for one answer: observe_captures puts it back to false as it returns it.
    bool new_capture = false;  // what observe_captures answers
    std::string status;
    std::vector<std::string> alarm;
    Array departures;
    double flight_progress = -1.0;
    std::string flight_text;
    bool flight_shown = false, choose_landing = false;
    bool refuel_shown = false;
    std::string refuel_caption;
    double warp_seconds = 0.0;
    std::string warp_title;
    int summaries = 0;
    bool victory = false;
    std::vector<Vec2> centered;
    std::vector<std::string> notices;

    void reset_captures(const Array& c) override { note("reset_captures:" + to_json(c)); }
    bool observe_captures(const Array&) override {
        note("observe_captures");
        return std::exchange(new_capture, false);
    }
    void rebuild_actions() override { note("rebuild_actions"); }
    void redraw_map() override { note("redraw_map"); }
    void hand_campaign() override { note("hand_campaign"); }
    // Reading or setting the selection leaves no log line, while clear_selection does. Tests look
    // at chosen instead.
    MapSelection selection() const override { return chosen; }
    void set_selection(const MapSelection& s) override { chosen = s; }
    void clear_selection() override {
        chosen = {};
        note("clear_selection");
    }
    void hide_context_drawer() override { note("hide_context_drawer"); }
    void center_view(Vec2 cell) override {
        // The log line carries no cell, so the cells themselves are kept here in call order.
        centered.push_back(cell);
        note("center_view");
    }
    void set_attack_locations(const std::vector<std::string>& names) override { alarm = names; }
    std::string planet_name(std::int64_t planet) const override {
        return "P" + std::to_string(planet);
    }
    void set_orbit_refuel(bool shown, const std::string& caption) override {
        refuel_shown = shown;
        refuel_caption = caption;
    }
    void set_status(const std::string& text) override { status = text; }
    void update_view_choice(const Dict&) override { note("update_view_choice"); }
    void set_flight_row(bool shown, double progress, const std::string& text,
                        bool choose) override {
        flight_shown = shown;
        flight_progress = progress;
        flight_text = text;
        choose_landing = choose;
    }
    void set_departures(const Array& d) override { departures = d; }
    bool warp_overlay_open() const override { return warp_open; }
    // Sets the flag that warp_overlay_open reports. No method here clears it, so a test that wants
    // the overlay closed sets warp_open to false itself.
    void open_warp_overlay(const std::string& title, double seconds) override {
        warp_open = true;
        warp_title = title;
        warp_seconds = seconds;
        note("open_warp_overlay");
    }
    void offer_arrival_landing() override { note("offer_arrival_landing"); }
    // Counts the calls, so a summary shown twice can be told from one shown once; only the latest
    // result is kept in victory.
    void show_match_summary(bool won, const Dict&, double, bool) override {
        ++summaries;
        victory = won;
        note("show_match_summary");
    }
    void show_notice(const std::string& text) override { notices.push_back(text); }
    void forget_pending_orders() override { note("forget_pending_orders"); }
    void reset_view_choice(std::int64_t planet) override {
        note("reset_view_choice:" + std::to_string(planet));
    }
    void settle_command(const Dict& result) override { note("settle_command:" + to_json(result)); }
    void landing_preview(const Dict&) override { note("landing_preview"); }

    std::vector<std::string>& log() { return *log_; }

  private:
    // The prefix tells these lines from a socket's "sent" lines in a shared log:
    // reset_view_choice(2) is stored as "screen reset_view_choice:2".
    void note(std::string what) { log_->push_back("screen " + std::move(what)); }
    std::shared_ptr<std::vector<std::string>> log_;
};

// What every fake connection made by one factory shares with the test: it outlives them.
struct SocketLog {
    std::vector<std::string> urls;
    std::vector<std::string> sent;  // every frame of every connection, in order
    std::vector<std::pair<int, std::string>> closes;
    WebSocketOptions options;
    bool refuse_connect = false;
    // Not an owner: the FakeSocket constructor sets it and the destructor clears it, so a test
    // must look here again after a reconnect.
    class FakeSocket* current = nullptr;  // the live connection, null once dropped
    std::shared_ptr<std::vector<std::string>> events;  // "sent <frame>" lines, if set
};

// A connection without any network: the test sets ready and fills inbox, and the client under test
// sees both through the overridden methods.
class FakeSocket final : public WebSocketClient {
  public:
    explicit FakeSocket(SocketLog& log) : log_(log) { log_.current = this; }
    ~FakeSocket() override {
        // A replacement may be built before the old connection is destroyed. The check keeps the
        // old one from clearing the pointer to the new one.
        if (log_.current == this) log_.current = nullptr;
    }

    // Stays at connecting until the test changes it, and send_text refuses frames until it is
    // open.
    WebSocketState ready = WebSocketState::connecting;
    std::vector<WebSocketPacket> inbox;
    // WebSocket keeps 1006 for a connection lost without a close frame, so a test that only sets
    // ready to closed reports such a loss.
    int code = 1006;
    std::string reason;

    void deliver(const std::string& text) { inbox.push_back({text, text.size(), false}); }
    void deliver(const Dict& message) { deliver(to_json(Value(message))); }
    // Goes straight to closed and adds nothing to SocketLog::closes, which holds only the client's
    // own closes. Frames already in the inbox can still be taken.
    void close_from_peer(int c, std::string r) {
        ready = WebSocketState::closed;
        code = c;
        reason = std::move(r);
    }

    bool connect(const std::string& url) override {
        // Recorded before the refusal is looked at, so refused attempts show up in urls too.
        log_.urls.push_back(url);
        return !log_.refuse_connect;
    }
    void poll() override {}
    WebSocketState state() const override { return ready; }
    bool send_text(const std::string& text) override {
        // A frame refused here appears neither in sent nor in events.
        if (ready != WebSocketState::open) return false;
        log_.sent.push_back(text);
        if (log_.events) log_.events->push_back("sent " + text);
        return true;
    }
    // Empties the inbox as it hands it over, so a frame is delivered once.
    std::vector<WebSocketPacket> take_packets() override { return std::exchange(inbox, {}); }
    void close(int c, const std::string& r) override {
        log_.closes.emplace_back(c, r);
        // Stops at closing, as a real close waits for the peer; the test finishes it with
        // close_from_peer.
        ready = WebSocketState::closing;
    }
    int close_code() const override { return code; }
    std::string close_reason() const override { return reason; }

  private:
    SocketLog& log_;
};

// The factory and its sockets hold the log by reference, so the log must be declared before them
// and outlive them.
inline WebSocketFactory fake_sockets(SocketLog& log) {
    return [&log](const WebSocketOptions& options) -> std::unique_ptr<WebSocketClient> {
        // Overwritten by each new connection, so only the latest options can be read.
        log.options = options;
        return std::make_unique<FakeSocket>(log);
    };
}

// The page of a web build: the test flips its visibility and runs its timer.
class FakePage final : public PageHost {
  public:
    std::function<void(bool)> tick;
    int starts = 0, stops = 0;
    bool hidden = false;

    void start(std::function<void(bool)> t) override {
        // Starting again while running counts as a stop first: two starts in a row leave starts at
        // 2 and stops at 1.
        if (tick) stop();
        ++starts;
        tick = std::move(t);
        // Reports the current visibility at once, before any change or timer.
        tick(hidden);
    }
    void stop() override {
        ++stops;
        tick = nullptr;
    }
    void set_hidden(bool h) {
        hidden = h;
        // Calls back even when the value is the same as before; without a running callback it only
        // stores the value.
        if (tick) tick(hidden);
    }
    // The 250 ms timer while hidden.
    void timer() {
        if (tick && hidden) tick(hidden);
    }
};

}  // namespace vortana::test
