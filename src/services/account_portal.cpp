/*
 * Keeps the player's account session: signs in, resumes, signs out and carries requests to the
 * account and game services. login and resume send their request through call_api, and the finish
 * functions turn the reply into user, token, authenticated, offline and status before the signals
 * go out. Native builds send the token themselves and keep it in a session file; web builds leave
 * the session to the browser and hold no token here. busy marks a login or resume in flight and
 * blocks login and logout meanwhile.
 */
#include "services/account_portal.hpp"

#include <filesystem>
#include <utility>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"
#include "engine/http.hpp"
#include "engine/widgets.hpp"
#include "services/browser_session.hpp"
#include "services/login_controls.hpp"

namespace vortana {
namespace {

constexpr std::string_view API = "/api/index.php";
constexpr std::string_view PREFERENCES = "/vortana/service/preferences";
constexpr std::string_view SOLO = "/vortana/service/solo";
constexpr std::string_view ACCOUNT_CLIENT = "pelvo";
constexpr std::string_view GAME_CLIENT = "vortana";
constexpr std::int64_t ACCOUNT_TIMEOUT_MS = 15'000;
constexpr std::int64_t GAME_TIMEOUT_MS = 12'000;
constexpr std::size_t ACCOUNT_BODY_LIMIT = 131'072;
constexpr std::size_t PREFERENCE_BODY_LIMIT = 8'192;

// The "connection" error is more than a message: finish_resume opens the stored account offline on
// it, while other errors end the session.
Dict connection_failure() {
    return Dict{{"ok", false}, {"error", "connection"}};
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(SPACE);
    // Text of nothing but whitespace ends here; substr would throw on npos. Otherwise, for two
    // spaces, "ada" and a space, first is 2, the last kept index is 4, and 3 characters are
    // copied.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(SPACE) - first + 1));
}

// Only the actions this program names travel in the address.
bool plain_action(std::string_view action) {
    if (action.empty()) return false;
    for (const char c : action) {
        // With lowercase letters and underscores only, the action can go into the query unescaped;
        // something like "me&x" is refused.
        if (!(c >= 'a' && c <= 'z') && c != '_') return false;
    }
    return true;
}

HttpRequest service_request(std::string url, std::string_view client, const std::string& session,
                            std::int64_t timeout_ms, std::size_t limit) {
    HttpRequest r;
    r.url = std::move(url);
    r.headers = {{"Content-Type", "application/json"}, {"X-VG-Client", std::string(client)}};
    // Without a session the header is left out altogether rather than sent empty, as for a login.
    if (!session.empty()) r.headers.emplace_back("X-VG-Session", session);
    r.timeout_ms = timeout_ms;
    r.body_limit = limit;
    return r;
}

}  // namespace

void wipe_secret(std::string& secret) noexcept {
    // Writing through volatile keeps the compiler from dropping the zeroing as dead stores. It has
    // to come before clear, which only resets the length and would leave the loop nothing to
    // cover.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = '\0';
    secret.clear();
}

account_portal::account_portal(Options options)
    : profiles(options.exported, options.clock), options_(std::move(options)) {
    session_path = options_.session_path.empty() ? join_path(user_data_dir(), SESSION_FILE)
                                                 : options_.session_path;
}

account_portal::~account_portal() = default;

// A value that is no dictionary, an id of zero or less, or a blank username all fail. Replies and
// the session file both pass through this check before their user is taken over.
bool account_portal::valid_user(const Value& value) {
    const Dict* d = value.dict_ptr();
    return d && get_int(*d, "id", 0) > 0 && !trimmed(d->get("username").as_string_view("")).empty();
}

// done may run before this returns, as with the override or a missing transport, so callers set
// busy and their other state first. It runs once, except that an HTTP reply arriving after the
// portal is gone is dropped.
void account_portal::call_api(const std::string& action, const Dict& body,
                              const std::string& bearer, ServiceReplyHandler done) {
    if (request_override) {
        done(request_override(action, body, bearer));
        return;
    }
    const std::string address = options_.host + std::string(API) + "?action=" + action;
    if (!plain_action(action)) {
        done(connection_failure());
        return;
    }
    if (options_.web) {
        if (!options_.browser || !options_.browser_host) {
            done(connection_failure());
            return;
        }
        // The bearer is not passed on here: in a web build the session belongs to the browser, and
        // token stays empty.
        browser_session::request(*options_.browser, *options_.browser_host, address,
                                 action == "me" ? BrowserMethod::get : BrowserMethod::post, body,
                                 std::string(ACCOUNT_CLIENT), std::move(done));
        return;
    }
    if (!options_.http) {
        done(connection_failure());
        return;
    }
    HttpRequest r =
        service_request(address, ACCOUNT_CLIENT, bearer, ACCOUNT_TIMEOUT_MS, ACCOUNT_BODY_LIMIT);
    // "me" only asks who is signed in, so it keeps the request's default method and carries no
    // body.
    if (action != "me") {
        r.method = HttpMethod::post;
        r.body = to_json(Value(body));
    }
    // The callers' callbacks capture the portal, so they must not run once it is destroyed; alive
    // expires with it.
    std::weak_ptr<int> alive = alive_;
    options_.http->start(std::move(r), [alive, done = std::move(done)](HttpReply reply) {
        std::optional<Value> object = json_object_reply(reply);
        // A login reply carries the token, so the raw text is wiped as soon as it is parsed, and
        // ahead of the alive check so that a late reply is wiped too.
        wipe_secret(reply.body);
        if (alive.expired()) return;
        // A reply that is not a JSON object counts as a connection failure, so during a resume an
        // error page leads to offline play and not to a sign-out.
        done(object ? object->as_dict() : connection_failure());
    });
}

void account_portal::game_service(const std::string& path, Dict body, std::size_t limit,
                                  ServiceReplyHandler done) {
    // An offline session was never confirmed by the server, so it gets a plain refusal without a
    // request being sent.
    if (!authenticated || offline) {
        done(Dict{{"ok", false}});
        return;
    }
    const std::string address = options_.host + path;
    if (options_.web) {
        if (!options_.browser || !options_.browser_host) {
            done(Dict{{"ok", false}, {"error", "connection"}});
            return;
        }
        browser_session::request(*options_.browser, *options_.browser_host, address,
                                 BrowserMethod::post, body, std::string(GAME_CLIENT),
                                 std::move(done));
        return;
    }
    if (!options_.http) {
        done(Dict{{"ok", false}});
        return;
    }
    HttpRequest r = service_request(address, GAME_CLIENT, token, GAME_TIMEOUT_MS, limit);
    r.method = HttpMethod::post;
    r.body = to_json(Value(body));
    std::weak_ptr<int> alive = alive_;
    options_.http->start(std::move(r), [alive, done = std::move(done)](HttpReply reply) {
        if (alive.expired()) return;
        std::optional<Value> object = json_object_reply(reply);
        done(object ? object->as_dict() : Dict{{"ok", false}});
    });
}

// Writes the token with just the user's id and name, which is what resume reads back. The atomic
// write leaves either the old file or the whole new one, readable by its owner only.
bool account_portal::store_session() {
    const Dict stored{
        {"token", token},
        {"user", Dict{{"id", user_id()}, {"username", user.get("username").as_string("")}}}};
    std::string text = to_json(Value(stored));
    std::string why;
    const std::filesystem::path parent = std::filesystem::path(session_path).parent_path();
    // A bare file name has no parent folder to create. The steps are chained, so why holds the
    // reason of the first that failed.
    bool ok = parent.empty() || make_dirs(parent.string(), &why);
    ok = ok && write_file_atomic(session_path, text, &why, nullptr, FileAccess::owner_only);
    wipe_secret(text);
    if (!ok) log_warning("the session was not stored: " + why);
    return ok;
}

// Reads the stored session and has the server confirm it with "me". A missing file, unreadable
// JSON or an invalid user ends quietly: the player is simply not signed in, and no signal is sent.
void account_portal::resume() {
    if (options_.web) {
        resume_browser();
        return;
    }
    std::optional<std::string> text = read_file(session_path);
    if (!text) return;
    const JsonResult parsed = parse_json(*text);
    wipe_secret(*text);
    const Dict* file = parsed.value.dict_ptr();
    if (!file || !valid_user(file->get("user"))) return;
    std::string stored_token = file->get("token").as_string("");
    if (stored_token.size() != TOKEN_LENGTH) {
        token.clear();
        return;
    }
    const Dict& file_user = *file->get("user").dict_ptr();
    // Rebuilt from the two stored fields and captured by the callback, as finish_resume needs it
    // if the server cannot be reached.
    const Dict stored_user{{"id", get_int(file_user, "id", 0)},
                           {"username", file_user.get("username").as_string("")}};
    token = stored_token;
    busy = true;
    status = tr("Velmor Game oturumu kontrol ediliyor…");
    state_changed.emit();
    call_api("me", {}, token, [this, stored_user](Dict reply) {
        busy = false;
        finish_resume(reply, stored_user);
    });
    wipe_secret(stored_token);
}

// There are three outcomes: a confirmed user is signed in online; a connection error signs in the
// stored user offline and keeps the token; any other answer means the server refused the session,
// and the token is dropped.
void account_portal::finish_resume(const Dict& reply, const Dict& stored_user) {
    if (get_bool(reply, "ok", false) && valid_user(reply.get("user"))) {
        user = reply.get("user").as_dict();
        authenticated = true;
        offline = false;
        status.clear();
        signed_in.emit(user);
    } else if (get_string_view(reply, "error", "") == "connection") {
        user = stored_user;
        authenticated = true;
        offline = true;
        status = tr("Çevrimdışı: son doğrulanmış hesabın bu bilgisayardaki kaydı açıldı.");
        signed_in.emit(user);
    } else {
        token.clear();
        user = Dict();
        authenticated = false;
        offline = false;
        status = tr("Oturumun süresi dolmuş. Lütfen yeniden giriş yapın.");
    }
    state_changed.emit();
}

// The web counterpart of resume: it has no session file, so it starts from a signed-out state and
// asks the server who the browser's session belongs to. There is no offline account here; a
// connection error only sets a message, and having no session leaves the status empty.
void account_portal::resume_browser() {
    token.clear();
    user = Dict();
    authenticated = false;
    offline = false;
    busy = true;
    call_api("me", {}, {}, [this](Dict reply) {
        busy = false;
        if (get_bool(reply, "ok", false) && valid_user(reply.get("user"))) {
            user = reply.get("user").as_dict();
            authenticated = true;
            status.clear();
            signed_in.emit(user);
        } else {
            status = get_string_view(reply, "error", "") == "connection"
                         ? tr("Giriş yapılamadı. Bağlantınızı kontrol edip yeniden deneyin.")
                         : std::string();
        }
        state_changed.emit();
    });
}

// password is taken by value so that this function owns a copy it can wipe, which it does on every
// way out. The name is trimmed but the password is not, since spaces may belong to it.
void account_portal::login(const std::string& username, std::string password) {
    if (busy) {
        wipe_secret(password);
        return;
    }
    const std::string name = trimmed(username);
    if (name.empty() || password.empty()) {
        wipe_secret(password);
        status = tr("Kullanıcı adı ve şifreyi girin.");
        state_changed.emit();
        return;
    }
    // Set before call_api, which may deliver the reply before it returns; set afterwards, busy
    // would stay true for good.
    busy = true;
    status = tr("Giriş yapılıyor…");
    state_changed.emit();
    Dict body{{"username", name}, {"password", password}};
    wipe_secret(password);
    call_api("login", body, {}, [this](Dict reply) {
        busy = false;
        finish_login(reply);
    });
}

void account_portal::finish_login(const Dict& reply) {
    const std::string_view reply_token = get_string_view(reply, "token", "");
    // All three must hold. The token's length is checked in web builds too, although the token
    // itself is then not kept.
    if (get_bool(reply, "ok", false) && valid_user(reply.get("user")) &&
        reply_token.size() == TOKEN_LENGTH) {
        user = reply.get("user").as_dict();
        token = options_.web ? std::string() : std::string(reply_token);
        authenticated = true;
        offline = false;
        status.clear();
        // A session that cannot be stored does not undo the login: the player is signed in for
        // this run, and the status says that it was not saved. The message is set after the clear
        // above, which would otherwise erase it.
        if (!options_.web && !store_session()) {
            status = tr("Giriş başarılı; oturum bu bilgisayara kaydedilemedi.");
        }
        signed_in.emit(user);
    } else {
        // A refused login also clears an account that was open before it, such as one resumed
        // offline.
        authenticated = false;
        offline = false;
        user = Dict();
        token.clear();
        const std::string_view error = get_string_view(reply, "error", "");
        if (error == "invalid_login") {
            status = tr("Kullanıcı adı/e-posta veya şifre hatalı.");
        } else if (error == "too_many_requests") {
            status = tr("Çok fazla giriş denemesi. Bir süre sonra tekrar deneyin.");
        } else {
            status = tr("Giriş yapılamadı. Bağlantınızı kontrol edip yeniden deneyin.");
        }
    }
    state_changed.emit();
}

void account_portal::logout() {
    // While a login or resume is pending, its reply would sign the user in again after the logout,
    // so the call is ignored.
    if (busy) return;
    // Sent while user and token are still in place, so listeners can make last use of them;
    // signed_out follows once they are gone.
    signing_out.emit();
    std::string old_token = std::move(token);
    // A moved-from string has no guaranteed content, so it is cleared explicitly.
    token.clear();
    user = Dict();
    authenticated = false;
    offline = false;
    status.clear();
    if (file_exists(session_path)) {
        std::string why;
        if (!remove_file(session_path, &why)) log_warning("the session file stays: " + why);
    }
    signed_out.emit();
    state_changed.emit();
    // The local sign-out is already complete and does not depend on the server, so the reply is
    // ignored. In a web build the token is always empty, yet the browser's session still has to be
    // ended.
    if (!old_token.empty() || options_.web) {
        call_api("logout", {}, old_token, [](const Dict&) {});
    }
    wipe_secret(old_token);
}

void account_portal::tutorial_preference(std::optional<bool> hidden, ServiceReplyHandler done) {
    Dict body{{"version", SERVICE_VERSION}};
    // Left out when unset, so the service can tell "no value given" from an explicit false.
    if (hidden) body.set("tutorial_hidden", *hidden);
    game_service(std::string(PREFERENCES), std::move(body), PREFERENCE_BODY_LIMIT, std::move(done));
}

void account_portal::saved_bot_matches(ServiceReplyHandler done) {
    game_service(std::string(SOLO), Dict{{"version", SERVICE_VERSION}, {"action", "list"}}, 0,
                 std::move(done));
}

std::string account_portal::registration_url() const {
    return options_.host + "/#uyelik";
}

void account_portal::open_registration() {
    const std::string url = registration_url();
    if (options_.web) {
        if (options_.browser) {
            // to_json quotes and escapes the address, which makes it a valid string literal inside
            // the script.
            options_.browser->run_script("window.open(" + to_json(Value(url)) +
                                         ",\"_blank\",\"noopener,noreferrer\");");
        }
        return;
    }
    if (!options_.open_url || !options_.open_url(url)) {
        log_warning("the registration page could not be opened: " + url);
    }
}

void account_portal::add_controls(VBox& parent) {
    login_controls::add(parent, *this);
}

void account_portal::focus_login_field(TextField& field) {
    field.grab_focus();
}

}  // namespace vortana
