/*
 * Runs ServiceApp in the test process by handing HttpRequest objects straight to handle() and
 * checking the status, JSON body and headers that come back, so no socket is opened. Each test
 * gets its own database file in a temporary folder, one registered account and a clock that the
 * test moves by hand. Claims about side effects are checked a second way, through row counts and
 * lookups on the AccountStore that the app shares. Requests come in two shapes: a desktop client
 * that sends its token in x-vg-session, and a web page that sends Host, Origin, a client name and
 * a cookie.
 */
#include "service_app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "core/json.hpp"
#include "core/sha256.hpp"
#include "support/temp_folder.hpp"

namespace vortana::services_host {
namespace {

// One answer in two forms. The body stays an empty Dict when call() gets something other than a
// JSON object, such as the HTML page; raw keeps what the Dict can't show, such as repeated headers
// and file_path.
struct Reply {
    int status = 0;
    Dict body;
    HttpResponse raw;
};

// The members are destroyed in reverse order, so app_ goes before the store_ and clock_ it was
// built on. Keep that order when adding members.
class ServiceAppTest : public test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        std::string error;
        store_ = AccountStore::open(at("services.sqlite3"), &error);
        // A fatal failure here also skips the test body, so no test goes on to dereference a null
        // store_.
        ASSERT_TRUE(store_) << error;
        ServiceConfig config;
        config.hash_cost = TEST_COST;
        config.login_per_account = {5, 900};
        config.login_per_address = {100, 900};
        config.register_per_address = {100, 3600};
        config.updates_dir = at("updates");
        app_ = std::make_unique<ServiceApp>(*store_, config, clock_);
        // Registers through the app directly rather than by a request, which leaves one account
        // and no session. The row counts in the tests start from that state.
        ASSERT_EQ(app_->register_account("Ayla", PASSWORD).error, "");
    }

    // Sends one request from 127.0.0.1. Headers are passed as given, so a test decides by them
    // which kind of client it plays.
    Reply call(std::string method, std::string target, std::string body = {},
               std::vector<std::pair<std::string, std::string>> headers = {}) {
        HttpRequest r;
        r.method = std::move(method);
        r.target = std::move(target);
        r.body = std::move(body);
        r.peer = "127.0.0.1";
        r.headers = std::move(headers);
        // A POST is labelled JSON unless the caller named a type itself. That lets the
        // form-encoded row of the bad-input table reach the app with its own content type.
        if (r.method == "POST" && r.header("content-type").empty()) {
            r.headers.emplace_back("content-type", "application/json");
        }
        Reply out;
        out.raw = app_->handle(r);
        out.status = out.raw.status;
        const JsonResult parsed = parse_json(out.raw.body);
        // Not each reply is a JSON object, so anything else leaves body empty and the getters then
        // return their defaults. For that reason the tests pass a default that differs from the
        // value they expect.
        if (parsed.ok() && parsed.value.is_dict()) {
            out.body = parsed.value.as_dict();
        }
        return out;
    }
    // Builds its request apart from call() so that the peer address can vary. It sends neither
    // Origin nor x-vg-client, which makes it a desktop sign-in whose body carries the real token.
    // It takes for granted that the reply is a JSON object, and it makes no test assertions, so
    // threads can run it.
    Reply login(const std::string& name, const std::string& password,
                const std::string& address = "127.0.0.1") {
        HttpRequest r;
        r.method = "POST";
        r.target = "/api/index.php?action=login";
        r.body = to_json(Dict{{"username", name}, {"password", password}});
        r.peer = address;
        r.headers = {{"content-type", "application/json"}};
        Reply out;
        out.raw = app_->handle(r);
        out.status = out.raw.status;
        out.body = parse_json(out.raw.body).value.as_dict();
        return out;
    }
    Reply me(const std::string& token) {
        return call("GET", "/api/index.php?action=me", {}, {{"x-vg-session", token}});
    }
    // The fallback text is no error code the tests expect, so a reply without an error can't pass
    // for a refusal.
    static std::string error_of(const Reply& r) { return get_string(r.body, "error", "<none>"); }

    static constexpr const char* PASSWORD = "correct horse";
    // Moves when a test calls advance_seconds, which lets limits and expiry be checked to the
    // exact second without waiting.
    ManualClock clock_;
    std::unique_ptr<AccountStore> store_;
    std::unique_ptr<ServiceApp> app_;
};

// The rows run in order against one store, so a row that stored something would also fail the
// counts of the rows after it. Two of them are failed logins to Ayla that get as far as
// invalid_login, below the limit of five; adding several more would turn later ones into 429.
TEST_F(ServiceAppTest, BadInputIsRefusedWithAClearErrorAndStoresNothing) {
    // Has the length and lower-case hex form of a real token but was never issued. The rows with
    // 63 characters or capitals break the form instead, and get the same 401.
    const std::string forged(64, 'a');
    const std::string session = "x-vg-session";
    struct Row {
        const char* what;
        std::string method, target, body;
        std::vector<std::pair<std::string, std::string>> headers;
        int status;
        const char* error;
    };
    const std::string reg = "/api/index.php?action=register";
    const std::string login_at = "/api/index.php?action=login";
    // The default password is acceptable, so a refusal of a registration built with it comes from
    // the name alone.
    const auto named = [](const std::string& name, const std::string& password = "long enough") {
        return to_json(Dict{{"username", name}, {"password", password}});
    };
    // Sizes sit one step past a limit where they can: 65537 bytes is 65536 + 1, and passwords have
    // 73 and 7 bytes against limits of 72 and 8. The oversized body is all spaces, which isn't
    // valid JSON either, so the 413 shows that size is judged before parsing. " aYLA " collides
    // with "Ayla" once trimmed and compared without letter case. At login, a wrong password, an
    // overlong one and an unknown name share one error, so the reply doesn't tell which names
    // exist.
    const std::vector<Row> rows = {
        {"malformed JSON", "POST", login_at, R"({"username": "Ayla",)", {}, 400, "invalid_json"},
        {"a JSON array", "POST", reg, "[1, 2]", {}, 400, "invalid_json"},
        {"an empty body", "POST", reg, "", {}, 400, "invalid_json"},
        {"a number for the name",
         "POST",
         login_at,
         R"({"username": 5, "password": "x"})",
         {},
         400,
         "invalid_request"},
        {"null for the password",
         "POST",
         reg,
         R"({"username": "Bora", "password": null})",
         {},
         400,
         "invalid_request"},
        {"a missing password", "POST", reg, R"({"username": "Bora"})", {}, 400, "invalid_request"},
        {"a body over the cap", "POST", reg, std::string(65537, ' '), {}, 413, "body_too_large"},
        {"an unknown action",
         "POST",
         "/api/index.php?action=drop",
         "{}",
         {},
         400,
         "unknown_action"},
        {"no action", "GET", "/api/index.php", "", {}, 400, "unknown_action"},
        {"a badly encoded action",
         "GET",
         "/api/index.php?action=%zz",
         "",
         {},
         400,
         "unknown_action"},
        {"a 255-character name",
         "POST",
         reg,
         named(std::string(255, 'n')),
         {},
         400,
         "username_too_long"},
        {"a name with a line break", "POST", reg, named("Bo\nra"), {}, 400, "username_invalid"},
        {"a name with a control byte",
         "POST",
         reg,
         named(std::string("Bo\x01ra")),
         {},
         400,
         "username_invalid"},
        {"a name with DEL", "POST", reg, named("Bo\x7fra"), {}, 400, "username_invalid"},
        {"a name with a direction override",
         "POST",
         reg,
         named("Bo\xE2\x80\xAEra"),
         {},
         400,
         "username_invalid"},
        {"a blank name", "POST", reg, named("   "), {}, 400, "username_too_short"},
        {"a password of 73 bytes",
         "POST",
         reg,
         named("Bora", std::string(73, 'p')),
         {},
         400,
         "password_too_long"},
        {"a password of 7 bytes",
         "POST",
         reg,
         named("Bora", "1234567"),
         {},
         400,
         "password_too_short"},
        {"a taken name in other letter case",
         "POST",
         reg,
         named(" aYLA "),
         {},
         409,
         "username_taken"},
        {"a login with a 73-byte password",
         "POST",
         login_at,
         named("Ayla", std::string(73, 'p')),
         {},
         401,
         "invalid_login"},
        {"a login with a wrong password",
         "POST",
         login_at,
         named("Ayla", "wrong horse"),
         {},
         401,
         "invalid_login"},
        {"a login to an unknown name", "POST", login_at, named("Nobody"), {}, 401, "invalid_login"},
        {"a login by GET", "GET", login_at, "", {}, 405, "method_not_allowed"},
        {"a login sent as a form",
         "POST",
         login_at,
         named("Ayla", PASSWORD),
         {{"content-type", "application/x-www-form-urlencoded"}},
         415,
         "unsupported_media_type"},
        {"me without a session", "GET", "/api/index.php?action=me", "", {}, 401, "unauthorized"},
        {"me with a forged session",
         "GET",
         "/api/index.php?action=me",
         "",
         {{session, forged}},
         401,
         "unauthorized"},
        {"me with a 63-character session",
         "GET",
         "/api/index.php?action=me",
         "",
         {{session, forged.substr(1)}},
         401,
         "unauthorized"},
        {"me with a session in capitals",
         "GET",
         "/api/index.php?action=me",
         "",
         {{session, std::string(64, 'A')}},
         401,
         "unauthorized"},
        {"logout with a forged session",
         "POST",
         "/api/index.php?action=logout",
         "{}",
         {{session, forged}},
         401,
         "unauthorized"},
        {"preferences without a session",
         "POST",
         "/vortana/service/preferences",
         R"({"version": "0.21.0", "tutorial_hidden": true})",
         {},
         401,
         "unauthorized"},
        {"saved matches with a forged session",
         "POST",
         "/vortana/service/solo",
         R"({"version": "0.21.0", "action": "list"})",
         {{session, forged}},
         401,
         "unauthorized"},
        {"an unknown path", "GET", "/api/../etc/passwd", "", {}, 404, "not_found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Reply r = call(row.method, row.target, row.body, row.headers);
        EXPECT_EQ(r.status, row.status);
        // The default is true, so a refusal that leaves out "ok" fails here as well.
        EXPECT_FALSE(get_bool(r.body, "ok", true));
        EXPECT_EQ(error_of(r), row.error);
        EXPECT_EQ(store_->count_rows("accounts"), 1);
        EXPECT_EQ(store_->count_rows("sessions"), 0);
        EXPECT_EQ(store_->count_rows("preferences"), 0);
    }
}

TEST_F(ServiceAppTest, NamesThatLookLikeCodeAreStoredAndShownAsText) {
    for (const std::string name : {"x'); DROP TABLE accounts; --", "<script>alert(1)</script>",
                                   "\"%s%n\\u0000", "Ömer Çağrı Şen"}) {
        SCOPED_TRACE(name);
        const Reply made = call("POST", "/api/index.php?action=register",
                                to_json(Dict{{"username", name}, {"password", "long enough"}}));
        ASSERT_EQ(made.status, 201);
        const Reply in = login(name, "long enough");
        ASSERT_EQ(in.status, 200);
        EXPECT_EQ(get_string(get_dict(in.body, "user"), "username", ""), name);
        const Reply who = me(get_string(in.body, "token", ""));
        EXPECT_EQ(get_string(get_dict(who.body, "user"), "username", ""), name);
    }
    // Ayla plus the four names above. The count also shows that the DROP TABLE text was kept as
    // data.
    EXPECT_EQ(store_->count_rows("accounts"), 5);
    EXPECT_TRUE(store_->intact());
}

TEST_F(ServiceAppTest, SessionLivesFromLoginToLogoutAndIsStoredOnlyAsADigest) {
    // The spaces around the name are dropped, and the reply shows the name as it was registered.
    const Reply in = login("  Ayla ", PASSWORD);
    ASSERT_EQ(in.status, 200);
    const std::string token = get_string(in.body, "token", "");
    ASSERT_EQ(token.size(), 64u);
    const Dict user = get_dict(in.body, "user");
    EXPECT_GT(get_int(user, "id", 0), 0);
    EXPECT_EQ(get_string(user, "username", ""), "Ayla");

    const Reply who = me(token);
    EXPECT_EQ(who.status, 200);
    EXPECT_TRUE(get_bool(who.body, "ok", false));
    EXPECT_EQ(get_dict(who.body, "user"), user);
    // The store finds the session by the SHA-256 hex of the token. The raw token finds nothing, so
    // a copy of the table can't be used directly to sign in.
    EXPECT_TRUE(store_->session_user(sha256_hex(token), 1'700'000'000));
    EXPECT_FALSE(store_->session_user(token, 1'700'000'000));

    // Neither the token nor the password is anywhere in the database's files.
    std::string bytes;
    // In SQLite's write-ahead mode, recent commits can still sit in the -wal file and not yet in
    // the main one, so both are searched. If there is no -wal file, the stream reads as empty.
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream in_file(at(std::string("services.sqlite3") + suffix), std::ios::binary);
        bytes += std::string(std::istreambuf_iterator<char>(in_file), {});
    }
    // Finding the digest proves that the bytes read do include the session row. Without this
    // check, the two searches below would also pass on an empty read.
    EXPECT_NE(bytes.find(sha256_hex(token)), std::string::npos);
    EXPECT_EQ(bytes.find(token), std::string::npos);
    EXPECT_EQ(bytes.find(PASSWORD), std::string::npos);

    const Reply out = call("POST", "/api/index.php?action=logout", "{}", {{"x-vg-session", token}});
    EXPECT_EQ(out.status, 200);
    // The logged-out token, replayed, opens nothing.
    EXPECT_EQ(error_of(me(token)), "unauthorized");
    // The first logout removed the session, so a second one with the same token is an unauthorized
    // request and not a repeated success.
    EXPECT_EQ(call("POST", "/api/index.php?action=logout", "{}", {{"x-vg-session", token}}).status,
              401);
    EXPECT_EQ(store_->count_rows("sessions"), 0);
}

TEST_F(ServiceAppTest, SessionsExpireAndEachLoginHasItsOwnToken) {
    // Both logins happen at the same clock reading, so the tokens can't differ by time alone, and
    // the second login leaves the first session alive.
    const std::string first = get_string(login("Ayla", PASSWORD).body, "token", "");
    const std::string second = get_string(login("Ayla", PASSWORD).body, "token", "");
    EXPECT_NE(first, second);
    EXPECT_EQ(me(first).status, 200);
    EXPECT_EQ(me(second).status, 200);
    // A session lasts 30 * 86400 = 2,592,000 seconds. At 2,591,999 it still works, and one second
    // later it doesn't. The use just before the end also shows that a request doesn't prolong it.
    clock_.advance_seconds(30 * 86400 - 1);
    EXPECT_EQ(me(first).status, 200);
    clock_.advance_seconds(1);
    EXPECT_EQ(error_of(me(first)), "unauthorized");
    // The next login sweeps the expired sessions away.
    login("Ayla", PASSWORD);
    // The two expired sessions are gone and the new one remains: 2 - 2 + 1 = 1.
    EXPECT_EQ(store_->count_rows("sessions"), 1);
}

TEST_F(ServiceAppTest, WrongPasswordsLockTheAccountForTheWindow) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(error_of(login("Ayla", "wrong horse")), "invalid_login");
    }
    // The right password is refused too, because the limit is checked before the password. The
    // lower-case spelling shares the count with "Ayla", so changing letter case gives no new
    // attempts.
    const Reply locked = login("ayla", PASSWORD);
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(error_of(locked), "too_many_requests");
    // Refused at 899 seconds, accepted at 900. The refused tries at 0 and 899 seconds don't push
    // the end of the window back.
    clock_.advance_seconds(899);
    EXPECT_EQ(login("Ayla", PASSWORD).status, 429);
    clock_.advance_seconds(1);
    EXPECT_EQ(login("Ayla", PASSWORD).status, 200);
    // A success forgives the account's earlier misses.
    for (int i = 0; i < 4; ++i) {
        // If attempts were merely added up, the success above and these four misses would make
        // five, and the next login would get 429.
        login("Ayla", "wrong horse");
    }
    EXPECT_EQ(login("Ayla", PASSWORD).status, 200);
    EXPECT_EQ(login("Ayla", "wrong horse").status, 401);
}

// Needs its own app because the fixture allows 100 logins per address. The new store has no
// accounts, so an attempt that passes the limit ends in 401, and the names differ so that no
// single name gathers the count.
TEST_F(ServiceAppTest, OneAddressIsLimitedAcrossNames) {
    std::string error;
    auto store = AccountStore::open(at("other.sqlite3"), &error);
    ServiceConfig config;
    config.hash_cost = TEST_COST;
    config.login_per_address = {3, 60};
    ServiceApp app(*store, config, clock_);
    const auto attempt = [&](const std::string& name, const std::string& address) {
        HttpRequest r;
        r.method = "POST";
        r.target = "/api/index.php?action=login";
        r.headers = {{"content-type", "application/json"}, {"x-real-ip", "10.0.0.9"}};
        r.body = to_json(Dict{{"username", name}, {"password", "whatever1"}});
        r.peer = address;
        return app.handle(r).status;
    };
    EXPECT_EQ(attempt("a1a", "10.0.0.1"), 401);
    EXPECT_EQ(attempt("b2b", "10.0.0.1"), 401);
    EXPECT_EQ(attempt("c3c", "10.0.0.1"), 401);
    EXPECT_EQ(attempt("d4d", "10.0.0.1"), 429);
    // Another address is counted apart; a forwarded address is ignored unless trusted.
    EXPECT_EQ(attempt("d4d", "10.0.0.2"), 401);
}

TEST_F(ServiceAppTest, ConcurrentLoginsOfOneAccountGetDistinctTokensOrAreThrottled) {
    // Starts the logins as close together as possible: the threads spin until go is set, then each
    // writes to its own slot. The vector has its full size beforehand and is read after the joins,
    // so the slots need no lock. Setting go must come before the joins, or they would wait
    // forever.
    const auto run = [&](int threads, const std::string& password) {
        std::vector<Reply> replies(static_cast<std::size_t>(threads));
        std::vector<std::thread> pool;
        std::atomic<bool> go{false};
        for (int i = 0; i < threads; ++i) {
            pool.emplace_back([&, i] {
                while (!go) {
                    std::this_thread::yield();
                }
                replies[static_cast<std::size_t>(i)] = login("Ayla", password);
            });
        }
        go = true;
        for (auto& t : pool) {
            t.join();
        }
        return replies;
    };
    std::set<std::string> tokens;
    for (const Reply& r : run(4, PASSWORD)) {
        EXPECT_EQ(r.status, 200);
        tokens.insert(get_string(r.body, "token", ""));
    }
    // A set drops duplicates, so four entries mean four different tokens.
    EXPECT_EQ(tokens.size(), 4u);
    EXPECT_EQ(store_->count_rows("sessions"), 4);
    for (const std::string& t : tokens) {
        EXPECT_EQ(me(t).status, 200);
    }
    // Wrong passwords at once: only the limit's worth is ever checked.
    int refused = 0, throttled = 0;
    for (const Reply& r : run(12, "wrong horse")) {
        refused += r.status == 401;
        throttled += r.status == 429;
    }
    // Twelve attempts against a limit of five give exactly 5 checked and 12 - 5 = 7 throttled.
    // That holds only if an attempt is counted before its password is checked; counting afterwards
    // would let more threads through at once. The four successes above didn't use up any of the
    // five.
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(throttled, 7);
    EXPECT_EQ(store_->count_rows("sessions"), 4);
}

TEST_F(ServiceAppTest, GameServicesServeTheSignedInAccount) {
    const std::string token = get_string(login("Ayla", PASSWORD).body, "token", "");
    const auto prefs = [&](const std::string& body) {
        return call("POST", "/vortana/service/preferences", body, {{"x-vg-session", token}});
    };
    // With nothing stored yet the reply must say false; the default of true makes a missing key
    // fail.
    EXPECT_FALSE(get_bool(prefs(R"({"version": "0.21.0"})").body, "tutorial_hidden", true));
    EXPECT_TRUE(get_bool(prefs(R"({"version": "0.21.0", "tutorial_hidden": true})").body,
                         "tutorial_hidden", false));
    // A string where a boolean belongs is refused as a whole, and the read below shows that the
    // stored true survived.
    const Reply wrong = prefs(R"({"version": "0.21.0", "tutorial_hidden": "no"})");
    EXPECT_EQ(wrong.status, 400);
    EXPECT_TRUE(get_bool(prefs(R"({"version": "0.21.0"})").body, "tutorial_hidden", false));

    const Reply list =
        call("POST", "/vortana/service/solo", R"({"version": "0.21.0", "action": "list"})",
             {{"x-vg-session", token}});
    EXPECT_EQ(list.status, 200);
    EXPECT_TRUE(get_bool(list.body, "ok", false));
    EXPECT_TRUE(list.body.get("rooms").is_array());
    EXPECT_EQ(error_of(call("POST", "/vortana/service/solo",
                            R"({"version": "0.21.0", "action": "x"})", {{"x-vg-session", token}})),
              "unknown_action");
    // The browser's cookie counts only on the game's own calls, which name their client.
    const std::string cookie = "vortana_session=" + token;
    // The two calls differ in x-vg-client alone: the same cookie gives 401 without it and 200 with
    // it.
    EXPECT_EQ(call("GET", "/api/index.php?action=me", {}, {{"cookie", cookie}}).status, 401);
    EXPECT_EQ(
        call("GET", "/api/index.php?action=me", {}, {{"cookie", cookie}, {"x-vg-client", "pelvo"}})
            .status,
        200);
}

// The page of a web build, as the browser sends its calls: from https://localhost:8443.
constexpr const char* PAGE_HOST = "localhost:8443";
constexpr const char* PAGE_ORIGIN = "https://localhost:8443";

// Returns a list because one reply can set several cookies under the same header name. The order
// is kept, and the sign-in test relies on it to tell the two paths apart.
std::vector<std::string> set_cookies(const HttpResponse& r) {
    std::vector<std::string> out;
    for (const auto& [name, value] : r.headers) {
        if (name == "Set-Cookie") {
            out.push_back(value);
        }
    }
    return out;
}

TEST_F(ServiceAppTest, APageSignsInWithAnHttpOnlyCookieAndNeverSeesTheToken) {
    const auto page_call = [&](const std::string& method, const std::string& target,
                               const std::string& body, const std::string& cookie,
                               const std::string& client = "vortana") {
        std::vector<std::pair<std::string, std::string>> headers = {
            {"host", PAGE_HOST}, {"origin", PAGE_ORIGIN}, {"x-vg-client", client}};
        if (!cookie.empty()) {
            // Another cookie comes first, so the app has to find its own by name and can't take
            // the start of the header.
            headers.emplace_back("cookie", "theme=dark; vortana_session=" + cookie);
        }
        return call(method, target, body, headers);
    };
    const Reply in =
        page_call("POST", "/api/index.php?action=login",
                  to_json(Dict{{"username", "Ayla"}, {"password", PASSWORD}}), "", "pelvo");
    ASSERT_EQ(in.status, 200);
    const std::vector<std::string> cookies = set_cookies(in.raw);
    // One cookie for each of two paths, so the browser sends the session to the account calls and
    // the game services but not with requests for other paths.
    ASSERT_EQ(cookies.size(), 2u);
    std::string session;
    for (const std::string& c : cookies) {
        EXPECT_NE(c.find("; HttpOnly; Secure; SameSite=Strict"), std::string::npos) << c;
        // 2,592,000 seconds is the same 30 days the session itself lasts.
        EXPECT_NE(c.find("; Max-Age=2592000"), std::string::npos) << c;
        // Skips the 16 characters of "vortana_session=" and takes the 64 of the token. The page's
        // own script can't read this value because of HttpOnly; the test reads it from the raw
        // header.
        session = c.substr(std::string("vortana_session=").size(), 64);
    }
    EXPECT_NE(cookies[0].find("; Path=/api/;"), std::string::npos) << cookies[0];
    EXPECT_NE(cookies[1].find("; Path=/vortana/service/;"), std::string::npos) << cookies[1];

    // The reply's "token" has the shape the client checks, and it opens nothing.
    const std::string shown = get_string(in.body, "token", "");
    ASSERT_EQ(shown.size(), 64u);
    EXPECT_NE(shown, session);
    // The shown value is tried both as a header and as a cookie, since either could open a session
    // if it were real.
    EXPECT_EQ(me(shown).status, 401);
    EXPECT_EQ(page_call("GET", "/api/index.php?action=me", "", shown).status, 401);

    // Every later call of the page is signed in by the cookie alone.
    const Reply who = page_call("GET", "/api/index.php?action=me", "", session, "pelvo");
    EXPECT_EQ(get_string(get_dict(who.body, "user"), "username", ""), "Ayla");
    EXPECT_TRUE(get_bool(page_call("POST", "/vortana/service/preferences",
                                   R"({"version": "0.21.0", "tutorial_hidden": true})", session)
                             .body,
                         "tutorial_hidden", false));
    EXPECT_EQ(page_call("POST", "/vortana/service/solo", R"({"version": "0.21.0", "action": "list"})",
                        session)
                  .status,
              200);

    // Sign-out ends the session and clears both cookies.
    const Reply out = page_call("POST", "/api/index.php?action=logout", "{}", session, "pelvo");
    EXPECT_EQ(out.status, 200);
    for (const std::string& c : set_cookies(out.raw)) {
        // rfind with position 0 matches only at the start of the text, so the cookie's value must
        // be empty. Max-Age=0 then makes the browser drop it. A browser identifies a cookie by
        // name and path, so each path needs its own clearing header.
        EXPECT_EQ(c.rfind("vortana_session=; Path=/", 0), 0u) << c;
        EXPECT_NE(c.find("Max-Age=0;"), std::string::npos) << c;
    }
    // The loop above would pass without checking anything if no cookie came back, so the count is
    // checked too.
    EXPECT_EQ(set_cookies(out.raw).size(), 2u);
    // Replays the old cookie as if the browser had kept it: the session has ended on the server,
    // not just in the browser.
    EXPECT_EQ(page_call("GET", "/api/index.php?action=me", "", session, "pelvo").status, 401);
    EXPECT_EQ(store_->count_rows("sessions"), 0);
}

// Without an Origin or a client name the reply carries the working token in its body, and neither
// sign-in nor sign-out sets a cookie.
TEST_F(ServiceAppTest, TheDesktopSignInKeepsItsTokenAndGetsNoCookie) {
    const Reply in = login("Ayla", PASSWORD);
    EXPECT_TRUE(set_cookies(in.raw).empty());
    const std::string token = get_string(in.body, "token", "");
    EXPECT_EQ(me(token).status, 200);
    const Reply out = call("POST", "/api/index.php?action=logout", "{}", {{"x-vg-session", token}});
    EXPECT_EQ(out.status, 200);
    EXPECT_TRUE(set_cookies(out.raw).empty());
}

TEST_F(ServiceAppTest, OnlyPagesOfThisHostChangeAnythingWithTheCookie) {
    const std::string token = get_string(login("Ayla", PASSWORD).body, "token", "");
    const std::string cookie = "vortana_session=" + token;
    const std::string prefs = R"({"version": "0.21.0", "tutorial_hidden": true})";
    using Headers = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        const char* what;
        std::string method, target, body;
        Headers headers;
        int status;
    };
    const std::string me_at = "/api/index.php?action=me";
    const std::string prefs_at = "/vortana/service/preferences";
    // A change with the cookie but no Origin gets 401, because the cookie isn't counted. A foreign
    // Origin gets 403 whatever else is sent, even a valid token header or a registration that
    // needs no session. Scheme, host and port must all match, so http or port 9443 is foreign,
    // while LOCALHOST matches because letter case in the host is ignored. A read without an Origin
    // still works, but it needs the client name.
    const std::vector<Row> rows = {
        {"a read by the page", "GET", me_at, "",
         Headers{{"host", PAGE_HOST}, {"origin", PAGE_ORIGIN}, {"x-vg-client", "pelvo"},
                 {"cookie", cookie}},
         200},
        // A same-origin GET carries no Origin.
        {"a read without an origin", "GET", me_at, "",
         Headers{{"host", PAGE_HOST}, {"x-vg-client", "pelvo"}, {"cookie", cookie}}, 200},
        {"a change by the page", "POST", prefs_at, prefs,
         Headers{{"host", PAGE_HOST}, {"origin", "https://LOCALHOST:8443"},
                 {"x-vg-client", "vortana"}, {"cookie", cookie}},
         200},
        {"the cookie without a client name", "GET", me_at, "",
         Headers{{"host", PAGE_HOST}, {"cookie", cookie}}, 401},
        {"a change with the cookie and no origin", "POST", prefs_at, prefs,
         Headers{{"host", PAGE_HOST}, {"x-vg-client", "vortana"}, {"cookie", cookie}}, 401},
        {"a change from another site", "POST", prefs_at, prefs,
         Headers{{"host", PAGE_HOST}, {"origin", "https://example.org"},
                 {"x-vg-client", "vortana"}, {"cookie", cookie}},
         403},
        {"another port of this host", "POST", prefs_at, prefs,
         Headers{{"host", PAGE_HOST}, {"origin", "https://localhost:9443"},
                 {"x-vg-client", "vortana"}, {"cookie", cookie}},
         403},
        {"plain http", "POST", prefs_at, prefs,
         Headers{{"host", PAGE_HOST}, {"origin", "http://localhost:8443"},
                 {"x-vg-client", "vortana"}, {"cookie", cookie}},
         403},
        {"an opaque origin", "POST", prefs_at, prefs,
         Headers{{"host", PAGE_HOST}, {"origin", "null"}, {"x-vg-client", "vortana"},
                 {"cookie", cookie}},
         403},
        {"another site, even with the token header", "POST", prefs_at, prefs,
         Headers{{"host", PAGE_HOST}, {"origin", "https://example.org"}, {"x-vg-session", token}},
         403},
        {"a sign-out from another site", "POST", "/api/index.php?action=logout", "{}",
         Headers{{"host", PAGE_HOST}, {"origin", "https://example.org"},
                 {"x-vg-client", "pelvo"}, {"cookie", cookie}},
         403},
        {"a registration from another site", "POST", "/api/index.php?action=register",
         to_json(Dict{{"username", "Bora"}, {"password", "long enough"}}),
         Headers{{"host", PAGE_HOST}, {"origin", "https://example.org"}}, 403},
    };
    for (const Row& row : rows) {
        const Reply r = call(row.method, row.target, row.body, row.headers);
        EXPECT_EQ(r.status, row.status) << row.what;
        if (row.status == 403) {
            EXPECT_EQ(error_of(r), "origin_refused") << row.what;
        }
    }
    // Nothing refused took effect: the session lives and no account was made.
    EXPECT_EQ(me(token).status, 200);
    EXPECT_FALSE(store_->find_account("bora"));
}

TEST_F(ServiceAppTest, StartPageAndUpdateFiles) {
    const Reply page = call("GET", "/");
    EXPECT_EQ(page.status, 200);
    const std::string& html = page.raw.body;
    EXPECT_NE(html.find("id=\"uyelik\""), std::string::npos);
    // The page, which is in Turkish, states "3 to 32 characters" for the name and, below, "8 to 72
    // bytes" for the password. These must agree with the limits the app enforces, where 7 and 73
    // bytes are refused.
    EXPECT_NE(html.find("3 ile 32 karakter"), std::string::npos);
    EXPECT_NE(html.find("8 ile 72 bayt"), std::string::npos);
    // Every script is a file of the host; the policy allows nothing inline.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    bool policy = false;
    for (const auto& [name, value] : page.raw.headers) {
        // A single header has to meet both conditions. Looking for "unsafe" anywhere in it rules
        // out 'unsafe-inline' and 'unsafe-eval' together.
        policy = policy || (name == "Content-Security-Policy" &&
                            value.find("script-src 'self'") != std::string::npos &&
                            value.find("unsafe") == std::string::npos);
    }
    EXPECT_TRUE(policy);
    EXPECT_EQ(call("GET", "/register.js").status, 200);

    // The updates folder doesn't exist yet, although the app was already given its path. The later
    // 200 shows that files are looked up when requested and not at startup.
    EXPECT_EQ(call("GET", "/vortana/version.json?check=1").status, 404);
    std::filesystem::create_directories(root_ / "updates");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next request.
    std::ofstream(at("updates/version.json")) << R"({"game": "vortana"})";
    const Reply manifest = call("GET", "/vortana/version.json?check=1700000000");
    EXPECT_EQ(manifest.status, 200);
    // The app answers with the path of the file to send, and the query string plays no part in
    // choosing it.
    EXPECT_EQ(manifest.raw.file_path, at("updates/version.json"));
    EXPECT_EQ(call("POST", "/vortana/version.json").status, 405);
    // The folder exists by now but this file doesn't, so the answer is 404 despite the query.
    EXPECT_EQ(call("GET", "/vortana/VORTANA-Android.apk?v=1&sha256=00").status, 404);
}

}  // namespace
}  // namespace vortana::services_host
