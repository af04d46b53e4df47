/*
 * Answers the HTTP calls of the account service, the registration page, the game's room actions,
 * the proxy's port question and the update files. A request enters at handle, which refuses
 * oversized bodies and changes coming from other origins before it picks a handler by exact path.
 * Handlers turn requests away early, with their own checks of method, content type, session and
 * fields, before they change anything. A session token is made at login and handed out, while the
 * store is given only its SHA-256 digest, so later calls are hashed before the lookup. Room work
 * goes to rooms_, which may be null; room calls then get a fixed refusal or an empty list.
 */
#include "service_app.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "account_rules.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/sha256.hpp"
#include "registration_page.hpp"

namespace vortana::services_host {

namespace {

// Written by set_session_cookies and read by presented_token; the two must agree, and a new name
// would leave signed-in pages without their session.
constexpr std::string_view SESSION_COOKIE = "vortana_session";
// The page's session goes only to the account service and the game services, never to the
// page's own files or the rooms.
constexpr std::array<std::string_view, 2> COOKIE_PATHS{"/api/", "/vortana/service/"};
// Asked by the proxy before it forwards a room's WebSocket; the proxy serves nothing under it.
constexpr std::string_view ROOM_PORT_PATH = "/internal/room-port";

// The body as a JSON object; an error reply otherwise.
struct Body {
    // Stays empty when `error` is set.
    Dict fields;
    std::optional<HttpResponse> error;
};

// Valid JSON that is not an object, such as [1], is refused like broken JSON, so handlers can look
// up fields without testing the shape again.
Body json_body(const HttpRequest& request) {
    Body out;
    const JsonResult parsed = parse_json(request.body);
    if (!parsed.ok() || !parsed.value.is_dict()) {
        out.error = error_response(400, "invalid_json");
    } else {
        out.fields = parsed.value.as_dict();
    }
    return out;
}

// A POST must say it carries JSON: a page on another origin cannot send that without asking
// first, which the services never allow.
std::optional<HttpResponse> require_json_post(const HttpRequest& request) {
    if (request.method != "POST") {
        return error_response(405, "method_not_allowed");
    }
    const std::string_view type = request.header("content-type");
    // Parameters are cut off first, so "application/json; charset=utf-8" passes. Without a
    // semicolon, find gives npos and the whole text is compared, byte for byte.
    if (type.substr(0, type.find(';')) != "application/json") {
        return error_response(415, "unsupported_media_type");
    }
    return std::nullopt;
}

// A JSON POST naming a username and a password, both texts; an error reply otherwise. The
// views point into `fields`, which the result keeps.
struct Credentials {
    Dict fields;
    std::string_view username;
    std::string_view password;
    std::optional<HttpResponse> error;
};

// The first failing check decides the reply: 405 for the method, 415 for the type, 400
// invalid_json for the body, then 400 invalid_request when either field is not text.
Credentials credentials_of(const HttpRequest& request) {
    Credentials out;
    if (auto refused = require_json_post(request)) {
        out.error = std::move(refused);
        return out;
    }
    Body body = json_body(request);
    if (body.error) {
        out.error = std::move(body.error);
        return out;
    }
    out.fields = body.fields;
    const Value& name = out.fields.get("username");
    const Value& password = out.fields.get("password");
    if (!name.is_string() || !password.is_string()) {
        out.error = error_response(400, "invalid_request");
        return out;
    }
    // Taken from out.fields and not from the local `body`, which is gone once this returns.
    out.username = name.as_string_view({});
    out.password = password.as_string_view({});
    return out;
}

// The one shape in which me, login and registration describe an account to the client.
Dict user_record(std::int64_t id, const std::string& username) {
    return Dict{{"id", id}, {"username", username}};
}

// Sets (or, with an empty token and no age, clears) the page's session on every service path.
void set_session_cookies(HttpResponse& r, std::string_view token, std::int64_t max_age) {
    // A cookie carries a single Path, so each service path needs its own. Clearing sends the same
    // name and paths again with Max-Age=0, because a browser replaces a cookie only when these
    // match.
    for (const std::string_view path : COOKIE_PATHS) {
        r.headers.emplace_back("Set-Cookie", std::string(SESSION_COOKIE) + "=" +
                                                 std::string(token) + "; Path=" +
                                                 std::string(path) + "; Max-Age=" +
                                                 std::to_string(max_age) +
                                                 "; HttpOnly; Secure; SameSite=Strict");
    }
}

// Host names compare without ASCII case.
bool same_host_text(std::string_view a, std::string_view b) {
    // Folds A to Z only and leaves other bytes as they are. The lengths are compared first because
    // std::equal reads as many characters of b as a has.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

// Where a call comes from. Browsers name the page's origin on every POST; the game's desktop
// transport and command-line callers send none.
enum class CallOrigin { none, this_host, elsewhere };

// A missing Origin is `none`, not `elsewhere`, which lets the desktop client through. The port
// counts, as Host carries it: for Host "localhost:8443", an https origin with the same host and
// port is this_host, while plain http, another port or the text "null" is elsewhere.
CallOrigin origin_of(const HttpRequest& request) {
    const std::string_view origin = request.header("origin");
    if (origin.empty()) {
        return CallOrigin::none;
    }
    constexpr std::string_view SCHEME = "https://";
    const std::string_view host = request.header("host");
    // The prefix test must stay ahead of the last comparison: it ensures that the origin is at
    // least as long as SCHEME, and substr throws when it starts past the end.
    const bool ours = !host.empty() && origin.substr(0, SCHEME.size()) == SCHEME &&
                      same_host_text(origin.substr(SCHEME.size()), host);
    return ours ? CallOrigin::this_host : CallOrigin::elsewhere;
}

// Every method except GET and HEAD counts as a change, unknown ones included, so a new method
// falls under the stricter origin rules by default.
bool changes_state(const HttpRequest& request) {
    return request.method != "GET" && request.method != "HEAD";
}

// The session token a call presents: the header, or the page's cookie on the game's own calls
// (they name their client, which a page elsewhere cannot do without a preflight the host never
// grants). A call that changes anything uses the cookie only when it names this host as its
// origin; SameSite=Strict keeps the cookie off other sites' requests as well.
std::string_view presented_token(const HttpRequest& request) {
    const std::string_view token = request.header("x-vg-session");
    // A token in the header wins over the cookie. With neither that token nor a client name the
    // result is empty, even if the browser sent a cookie.
    if (!token.empty() || request.header("x-vg-client").empty()) {
        return token;
    }
    // Stricter than the check in handle: here a call without any Origin is refused the cookie as
    // well, since only this_host will do.
    if (changes_state(request) && origin_of(request) != CallOrigin::this_host) {
        return {};
    }
    return request.cookie(SESSION_COOKIE);
}

// The wait is a fixed 60 seconds and is not worked out from the limiter that refused.
HttpResponse too_many() {
    HttpResponse r = error_response(429, "too_many_requests");
    r.headers.emplace_back("Retry-After", "60");
    return r;
}

// Gives the error code the client sees; empty for `ok`, which register_account never passes in.
std::string_view name_error(NameCheck check) {
    switch (check) {
        case NameCheck::too_short:
            return "username_too_short";
        case NameCheck::too_long:
            return "username_too_long";
        case NameCheck::bad_text:
            return "username_invalid";
        case NameCheck::ok:
            break;
    }
    return {};
}

// The page, its script and its style all go out through here, so they carry the same policy
// headers. "no-cache" lets a browser keep a copy but makes it ask again before using it.
HttpResponse page(int status, std::string_view type, std::string_view body) {
    HttpResponse r;
    r.status = status;
    r.content_type = std::string(type);
    r.body = std::string(body);
    r.headers.emplace_back("Content-Security-Policy", std::string(PAGE_SECURITY_POLICY));
    r.headers.emplace_back("X-Frame-Options", "DENY");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

}  // namespace

// The limiters and the dummy hash read config_, because the parameter has been moved from; config_
// therefore has to be declared before them in the class. The dummy is the hash of a random token
// at the same cost as real passwords, made once for login to check unknown names against.
ServiceApp::ServiceApp(AccountStore& store, ServiceConfig config, const Clock& clock,
                       RoomService* rooms)
    : store_(store),
      rooms_(rooms),
      config_(std::move(config)),
      clock_(clock),
      login_accounts_(config_.login_per_account, clock),
      login_addresses_(config_.login_per_address, clock),
      register_addresses_(config_.register_per_address, clock),
      dummy_hash_(hash_password(new_token(), config_.hash_cost).value_or(std::string())) {}

// Whole seconds, rounded down: 1000.9 becomes 1000. Sessions are created and looked up on this
// same scale.
std::int64_t ServiceApp::now() const {
    return static_cast<std::int64_t>(std::floor(clock_.unix_time()));
}

// The address is the key of the login and registration limits. A caller can write X-Real-IP
// itself, so the header counts only when the configuration says that a proxy sets it; when it is
// absent, the connection's peer is used.
std::string ServiceApp::caller_address(const HttpRequest& request) const {
    if (config_.trust_proxy_address) {
        const std::string_view forwarded = request.header("x-real-ip");
        if (!forwarded.empty()) {
            return std::string(forwarded);
        }
    }
    return request.peer;
}

// Text that does not look like a token is dropped before any hashing or lookup. The store is asked
// by digest and with the current time.
std::optional<SessionUser> ServiceApp::session_of(const HttpRequest& request) {
    const std::string_view token = presented_token(request);
    if (!token_shape(token)) {
        return std::nullopt;
    }
    return store_.session_user(sha256_hex(token), now());
}

// Paths are compared whole, so a trailing slash or a longer path ends in the 404. The size check
// comes first and holds for every path.
HttpResponse ServiceApp::handle(const HttpRequest& request) {
    if (request.body.size() > config_.body_limit) {
        return error_response(413, "body_too_large");
    }
    // No page of another site changes anything here, with or without a session.
    if (changes_state(request) && origin_of(request) == CallOrigin::elsewhere) {
        return error_response(403, "origin_refused");
    }
    const std::string_view path = request.path();
    // Used for the page's own files only; the other handlers test the method themselves.
    const bool get = request.method == "GET";
    if (path == "/api/index.php") {
        return account_service(request);
    }
    if (path == "/vortana/service/preferences") {
        return preferences(request);
    }
    if (path == "/vortana/service/solo") {
        return solo(request);
    }
    if (path == "/vortana/service/rooms" || path == "/vortana/service/create" ||
        path == "/vortana/service/join") {
        // Passes the last part of the path, "join" for "/vortana/service/join". The condition
        // above leaves just three possible names, and room_action relies on that.
        return room_action(request, path.substr(path.rfind('/') + 1));
    }
    if (path == ROOM_PORT_PATH) {
        return room_port(request);
    }
    if (path == "/vortana/version.json") {
        return update_file(request, "version.json", "application/json");
    }
    if (path == "/vortana/VORTANA-Android.apk") {
        return update_file(request, "VORTANA-Android.apk",
                           "application/vnd.android.package-archive");
    }
    if (path == "/" || path == "/index.html") {
        return get ? page(200, "text/html; charset=utf-8", registration_page_html())
                   : error_response(405, "method_not_allowed");
    }
    if (path == "/register.js") {
        return get ? page(200, "text/javascript; charset=utf-8", registration_page_script())
                   : error_response(405, "method_not_allowed");
    }
    if (path == "/register.css") {
        return get ? page(200, "text/css; charset=utf-8", registration_page_style())
                   : error_response(405, "method_not_allowed");
    }
    return error_response(404, "not_found");
}

HttpResponse ServiceApp::account_service(const HttpRequest& request) {
    const std::optional<std::string> action = request.query_param("action");
    if (!action) {
        return error_response(400, "unknown_action");
    }
    using Handler = HttpResponse (ServiceApp::*)(const HttpRequest&);
    struct Action {
        std::string_view name;
        Handler handler;
    };
    // A new action needs a row here and a handler with the same signature. Names are matched
    // exactly, and an unknown one gets the same reply as a missing one.
    static constexpr std::array<Action, 4> ACTIONS{{
        {"me", &ServiceApp::me},
        {"login", &ServiceApp::login},
        {"logout", &ServiceApp::logout},
        {"register", &ServiceApp::registration},
    }};
    for (const Action& a : ACTIONS) {
        if (a.name == *action) {
            return (this->*a.handler)(request);
        }
    }
    return error_response(400, "unknown_action");
}

// Being a GET, this accepts the page's cookie without an Origin, which browsers often leave out of
// such calls.
HttpResponse ServiceApp::me(const HttpRequest& request) {
    if (request.method != "GET") {
        return error_response(405, "method_not_allowed");
    }
    const auto user = session_of(request);
    if (!user) {
        return error_response(401, "unauthorized");
    }
    return json_response(200, Dict{{"ok", true}, {"user", user_record(user->id, user->username)}});
}

// The limits are taken before the name and password are looked at, so an attempt with an
// impossible name counts too. An unknown name, a wrong password and a badly shaped one all get the
// same reply, which does not tell whether the account exists.
HttpResponse ServiceApp::login(const HttpRequest& request) {
    const Credentials given = credentials_of(request);
    if (given.error) {
        return *given.error;
    }
    const std::string_view name = trim_name(given.username);
    const std::string_view password = given.password;
    // Used for both the limiter and the lookup, so spellings that share a key also share one
    // allowance.
    const std::string key = username_key(name);
    // The address is asked first, and a refusal there skips the second call; an address that is
    // over its limit does not use up the attempts of the account it names.
    if (!login_addresses_.try_acquire(caller_address(request)) ||
        !login_accounts_.try_acquire(key)) {
        return too_many();
    }
    // No stored password can be of another shape, so these fail without a lookup.
    if (check_username(name) != NameCheck::ok || password.empty() ||
        password.size() > PASSWORD_MAX_BYTES) {
        return error_response(401, "invalid_login");
    }
    const auto account = store_.find_account(key);
    // An unknown name still costs one password check, against the dummy hash, so that a quick
    // reply does not give away which names exist.
    if (!account) {
        (void)verify_password(dummy_hash_, password);
        return error_response(401, "invalid_login");
    }
    if (!verify_password(account->password_hash, password)) {
        return error_response(401, "invalid_login");
    }
    // Only the account's limiter hears of the success. The attempts of the address stay counted,
    // so signing in to one account does not renew the allowance for trying others.
    login_accounts_.forgive(key);
    const std::string token = new_token();
    const std::int64_t t = now();
    store_.delete_expired_sessions(t);
    // One reading of the clock dates both ends: with t = 1000 and session_seconds = 3600 the
    // session expires at 4600.
    if (!store_.create_session(sha256_hex(token), account->id, t, t + config_.session_seconds)) {
        return error_response(500, "server_error");
    }
    // A page of this host gets its session only as an HttpOnly cookie; its reply's "token" is
    // the session's digest, which the client checks for shape and drops, and which opens
    // nothing. The desktop client keeps the token itself.
    const bool page = origin_of(request) == CallOrigin::this_host;
    HttpResponse r = json_response(200, Dict{{"ok", true},
                                             {"user", user_record(account->id, account->username)},
                                             {"token", page ? sha256_hex(token) : token}});
    // The cookie carries the real token, unlike the reply body, and is given the same lifetime as
    // the stored session.
    if (page) {
        set_session_cookies(r, token, config_.session_seconds);
    }
    return r;
}

HttpResponse ServiceApp::logout(const HttpRequest& request) {
    if (auto refused = require_json_post(request)) {
        return *refused;
    }
    const std::string_view token = presented_token(request);
    // The shape test comes first, so a malformed token never reaches the store. A well-formed
    // token that matches no session is answered with 401.
    const bool ended = token_shape(token) && store_.delete_session(sha256_hex(token));
    HttpResponse r =
        ended ? json_response(200, Dict{{"ok", true}}) : error_response(401, "unauthorized");
    // Done after a 401 as well, so a page holding the cookie of a session that has already ended
    // gets rid of it.
    if (origin_of(request) == CallOrigin::this_host) {
        set_session_cookies(r, "", 0);
    }
    return r;
}

// Works without a request and applies no rate limit, which is left to its caller. An empty error
// text marks success; the status 200 given then is not what the HTTP reply uses.
Registration ServiceApp::register_account(std::string_view username, std::string_view password) {
    const std::string_view name = trim_name(username);
    const NameCheck name_check = check_username(name);
    if (name_check != NameCheck::ok) {
        return Registration{400, std::string(name_error(name_check)), 0, {}};
    }
    switch (check_password(password)) {
        case PasswordCheck::too_short:
            return Registration{400, "password_too_short", 0, {}};
        case PasswordCheck::too_long:
            return Registration{400, "password_too_long", 0, {}};
        case PasswordCheck::ok:
            break;
    }
    const std::string key = username_key(name);
    // Spares the costly hash when the name is plainly taken. It does not settle the matter: two
    // calls may both pass here, and create_account then reports `taken` to the later one.
    if (store_.find_account(key)) {
        return Registration{409, "username_taken", 0, {}};
    }
    const auto hash = hash_password(password, config_.hash_cost);
    if (!hash) {
        return Registration{500, "server_error", 0, {}};
    }
    std::int64_t id = 0;
    // Stores the trimmed name as typed for display, with the key beside it for comparison.
    switch (store_.create_account(name, key, *hash, now(), &id)) {
        case CreateResult::created:
            return Registration{200, {}, id, std::string(name)};
        case CreateResult::taken:
            return Registration{409, "username_taken", 0, {}};
        case CreateResult::failed:
            break;
    }
    return Registration{500, "server_error", 0, {}};
}

// The limit is taken once the request is well formed, so broken JSON does not count against the
// address, while a refused name or password does.
HttpResponse ServiceApp::registration(const HttpRequest& request) {
    const Credentials given = credentials_of(request);
    if (given.error) {
        return *given.error;
    }
    if (!register_addresses_.try_acquire(caller_address(request))) {
        return too_many();
    }
    const Registration r = register_account(given.username, given.password);
    if (!r.error.empty()) {
        return error_response(r.status, r.error);
    }
    return json_response(201, Dict{{"ok", true}, {"user", user_record(r.id, r.username)}});
}

HttpResponse ServiceApp::preferences(const HttpRequest& request) {
    if (auto refused = require_json_post(request)) {
        return *refused;
    }
    const auto user = session_of(request);
    if (!user) {
        return error_response(401, "unauthorized");
    }
    Body body = json_body(request);
    if (body.error) {
        return *body.error;
    }
    // The field is optional: null means that it was not sent, and the call then changes nothing
    // and just reports the stored setting. A value that is present must be a boolean.
    const Value* hidden = body.fields.find("tutorial_hidden");
    // "version" has to be text, but its value is not looked at here.
    if (!body.fields.get("version").is_string() || (hidden && !hidden->is_bool())) {
        return error_response(400, "invalid_request");
    }
    if (hidden && !store_.set_tutorial_hidden(user->id, hidden->as_bool(false))) {
        return error_response(500, "server_error");
    }
    return json_response(200,
                         Dict{{"ok", true}, {"tutorial_hidden", store_.tutorial_hidden(user->id)}});
}

HttpResponse ServiceApp::solo(const HttpRequest& request) {
    if (auto refused = require_json_post(request)) {
        return *refused;
    }
    const auto user = session_of(request);
    // Read before the session is judged, because the error code for a caller who is not signed in
    // depends on the action. An unreadable body leaves the fields empty, so such a caller gets
    // "unauthorized" ahead of any 400.
    Body body = json_body(request);
    if (!user) {
        // Opening a match is a room action, whose callers tell "sign_in" apart.
        const std::string_view wanted = body.fields.get("action").as_string_view({});
        return error_response(401,
                              wanted == "new" || wanted == "resume" ? "sign_in" : "unauthorized");
    }
    if (body.error) {
        return *body.error;
    }
    const Value& action = body.fields.get("action");
    if (!body.fields.get("version").is_string() || !action.is_string()) {
        return error_response(400, "invalid_request");
    }
    const std::string_view name = action.as_string_view({});
    // Listing works without a room service and then gives an empty array, whereas "new" and
    // "resume" are refused with 501 below.
    if (name == "list") {
        return json_response(
            200, Dict{{"ok", true}, {"rooms", rooms_ ? rooms_->saved_matches(user->id) : Array()}});
    }
    if (name != "new" && name != "resume") {
        return error_response(400, "unknown_action");
    }
    if (!rooms_) {
        return error_response(501, "not_available");
    }
    return name == "new" ? rooms_->solo_new(*user, body.fields)
                         : rooms_->solo_resume(*user, body.fields);
}

// Expects one of the three names that handle passes. The order of the checks sets the reply:
// method and type first, then 501 without a room service, then the sign-in, and the body last.
HttpResponse ServiceApp::room_action(const HttpRequest& request, std::string_view action) {
    const bool list = action == "rooms";
    if (list ? request.method != "GET" : false) {
        return error_response(405, "method_not_allowed");
    }
    if (!list) {
        if (auto refused = require_json_post(request)) {
            return *refused;
        }
    }
    if (!rooms_) {
        return error_response(501, "not_available");
    }
    // The client tells "sign_in" apart: it stops reconnecting and asks for a sign-in.
    const auto user = session_of(request);
    if (!user) {
        return error_response(401, "sign_in");
    }
    if (list) {
        return rooms_->rooms(*user);
    }
    Body body = json_body(request);
    if (body.error) {
        return *body.error;
    }
    // Whatever is not "create" counts as a join at this point, so another action needs a branch of
    // its own.
    return action == "create" ? rooms_->create(*user, body.fields)
                              : rooms_->join(*user, body.fields);
}

// A wrong method, or having no room service, looks the same as an unknown path. The answer the
// proxy needs travels in the X-Room-Host and X-Room-Port headers, not in the body.
HttpResponse ServiceApp::room_port(const HttpRequest& request) {
    if (request.method != "GET" || !rooms_) {
        return error_response(404, "not_found");
    }
    // Anything but a running room's address is refused (403 is what the proxy passes on).
    const auto place = rooms_->place_for_address(request.header("x-original-uri"));
    if (!place) {
        return error_response(403, "room_missing");
    }
    HttpResponse r = json_response(200, Dict{{"ok", true}});
    // Another machine's address when the room runs under Agones.
    r.headers.emplace_back("X-Room-Host", place->host);
    r.headers.emplace_back("X-Room-Port", std::to_string(place->port));
    return r;
}

// `name` comes from the fixed texts in handle and never from the request, so a caller cannot
// choose another file of the folder.
HttpResponse ServiceApp::update_file(const HttpRequest& request, std::string_view name,
                                     std::string_view content_type) {
    if (request.method != "GET") {
        return error_response(405, "method_not_allowed");
    }
    const std::string path = join_path(config_.updates_dir, name);
    // An empty updates_dir turns updates off, whatever file_exists says about the joined path.
    if (config_.updates_dir.empty() || !file_exists(path)) {
        return error_response(404, "not_found");
    }
    HttpResponse r;
    r.content_type = std::string(content_type);
    // The reply names the file and leaves `body` empty, so a large package is not loaded into
    // memory here.
    r.file_path = path;
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

}  // namespace vortana::services_host
