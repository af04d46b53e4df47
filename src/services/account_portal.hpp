// The one object that knows whether a player is signed in: the account service calls, the
// session file between runs, sign-out, the account's two game-service calls (tutorial choice,
// saved ranked bot matches) and the account block of the main menu.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/signal.hpp"
#include "core/value.hpp"
#include "services/account_profiles.hpp"

namespace vortana {

class BrowserBridge;
class BrowserHost;
class Clock;
class HttpClient;
class TextField;
class VBox;

using ServiceReplyHandler = std::function<void(Dict)>;

class account_portal {
  public:
    static constexpr std::size_t TOKEN_LENGTH = 64;
    static constexpr std::string_view SESSION_FILE = "vortana-session.json";
    static constexpr std::string_view SERVICE_VERSION = "0.21.0";
    // The local stack of docs/services.md; a build may name another host.
    static constexpr std::string_view DEFAULT_HOST = "https://localhost:8443";

    struct Options {
        // The native transport; none (or a web build) leaves only the override and the browser.
        HttpClient* http = nullptr;
        std::string host{DEFAULT_HOST};
        bool web = false;
        bool exported = false;
        // Empty: SESSION_FILE in the per-user data folder.
        std::string session_path;
        const Clock* clock = nullptr;
        BrowserBridge* browser = nullptr;
        BrowserHost* browser_host = nullptr;
        // Hands an address to the system browser (the window's open-URL call).
        std::function<bool(const std::string&)> open_url;
    };

    explicit account_portal(Options options);
    ~account_portal();
    account_portal(const account_portal&) = delete;
    account_portal& operator=(const account_portal&) = delete;

    std::string token;
    Dict user;
    bool authenticated = false;
    // Signed in from the session file while the service could not be reached: local saves
    // only. The game services and online play are not called on its strength.
    bool offline = false;
    bool busy = false;
    std::string status;
    std::string session_path;
    account_profiles profiles;
    // When set, call_api answers from it and sends nothing.
    std::function<Dict(const std::string& action, const Dict& body, const std::string& bearer)>
        request_override;

    Signal<Dict> signed_in;
    Signal<> signing_out;
    Signal<> signed_out;
    Signal<> state_changed;

    // The account service; ends with the reply object or {"ok": false, "error": "connection"}.
    void call_api(const std::string& action, const Dict& body, const std::string& bearer,
                  ServiceReplyHandler done);
    static bool valid_user(const Value& value);
    bool store_session();
    void resume();
    void resume_browser();
    // The password is wiped from this call's copies once the request has been made.
    void login(const std::string& username, std::string password);
    void logout();
    void tutorial_preference(std::optional<bool> hidden, ServiceReplyHandler done);
    void saved_bot_matches(ServiceReplyHandler done);

    std::int64_t user_id() const { return get_int(user, "id", 0); }
    // Signed in with a session the service accepted in this run.
    bool online_ready() const { return authenticated && !offline; }
    bool web_build() const { return options_.web; }
    const std::string& host() const { return options_.host; }

    // The login controls (signed out) or the account line (signed in), and the status line.
    void add_controls(VBox& parent);
    void focus_login_field(TextField& field);
    std::string registration_url() const;
    void open_registration();

  private:
    struct Call;
    void game_service(const std::string& path, Dict body, std::size_t limit,
                      ServiceReplyHandler done);
    void finish_resume(const Dict& reply, const Dict& stored_user);
    void finish_login(const Dict& reply);

    Options options_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Overwrites a secret's bytes before its memory is given back.
void wipe_secret(std::string& secret) noexcept;

}  // namespace vortana
