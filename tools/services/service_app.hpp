// The services behind the host: the account service ("/api/index.php?action=..."), the game
// services and the room service under "/vortana/service/", the proxy's room-port question,
// the registration page and the update files. One call
// answers one request; calls may come from several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "account_store.hpp"
#include "core/clock.hpp"
#include "http_message.hpp"
#include "password_hash.hpp"
#include "rate_limiter.hpp"
#include "room_service.hpp"

namespace vortana::services_host {

struct ServiceConfig {
    HashCost hash_cost = STRONG_COST;
    // Login attempts per account name and per address; a success forgives the account's.
    RateLimit login_per_account{5, 900};
    RateLimit login_per_address{30, 900};
    RateLimit register_per_address{10, 3600};
    std::int64_t session_seconds = 30 * 86400;
    std::size_t body_limit = 65536;
    // Where version.json and the package lie; empty serves none.
    std::string updates_dir;
    // Behind the local proxy every peer is 127.0.0.1; the proxy's X-Real-IP names the caller.
    bool trust_proxy_address = false;
};

// What a registration came to; `error` empty on success.
struct Registration {
    int status = 200;
    std::string error;
    std::int64_t id = 0;
    std::string username;
};

class ServiceApp {
  public:
    // Without a room service the room actions answer 501 "not_available".
    ServiceApp(AccountStore& store, ServiceConfig config, const Clock& clock,
               RoomService* rooms = nullptr);

    HttpResponse handle(const HttpRequest& request);

    // The registration rules and storage, shared by the page's endpoint and the command line.
    Registration register_account(std::string_view username, std::string_view password);

  private:
    HttpResponse account_service(const HttpRequest& request);
    HttpResponse me(const HttpRequest& request);
    HttpResponse login(const HttpRequest& request);
    HttpResponse logout(const HttpRequest& request);
    HttpResponse registration(const HttpRequest& request);
    HttpResponse preferences(const HttpRequest& request);
    HttpResponse solo(const HttpRequest& request);
    HttpResponse room_action(const HttpRequest& request, std::string_view action);
    HttpResponse room_port(const HttpRequest& request);
    HttpResponse update_file(const HttpRequest& request, std::string_view name,
                             std::string_view content_type);

    std::string caller_address(const HttpRequest& request) const;
    std::optional<SessionUser> session_of(const HttpRequest& request);
    std::int64_t now() const;

    AccountStore& store_;
    RoomService* rooms_;
    ServiceConfig config_;
    const Clock& clock_;
    RateLimiter login_accounts_;
    RateLimiter login_addresses_;
    RateLimiter register_addresses_;
    // Checked against for unknown names, so a login costs the same whether the name exists.
    std::string dummy_hash_;
};

}  // namespace vortana::services_host
