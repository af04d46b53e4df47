/*
 * Drives the account portal through resume, login, logout and the game service calls, and the
 * browser session through its polling, without any network. In most tests the portal's own
 * request_override answers account calls at once from a table, so the reply has to be set before
 * the call. Without it, requests go to the fake HTTP client and stay pending until poll(). Web
 * builds run against a fake page whose timers are fired by hand. Signals and overridden calls are
 * written into one event list, so a test can compare the order between them.
 */
#include "services/account_portal.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "engine/http.hpp"
#include "services/browser_session.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

// The length is what counts: 64 characters are accepted, and the tests build 63 and 65 of the same
// letter to show that both neighbours are refused.
const std::string TOKEN(64, 'a');
const std::string PASSWORD = "gizli parola 42";

Dict ok_user(std::int64_t id = 7, const char* name = "ada") {
    return Dict{{"id", id}, {"username", name}};
}

class PortalTest : public test::TempFolderTest {
  protected:
    // The base SetUp has to come first, since the folder used below comes from it. The install
    // folder and the user data folder are both pointed into the temporary folder, and the log is
    // collected so that a test can search it for secrets.
    void SetUp() override {
        TempFolderTest::SetUp();
        set_install_dir_override(root_.string());
        ::setenv("XDG_DATA_HOME", at("user").c_str(), 1);
        previous_sink_ = set_log_sink(
            [this](LogLevel, std::string_view line) { log_ += std::string(line) + "\n"; });
    }
    void TearDown() override {
        // The sink goes back first: the one set in SetUp writes into log_, which ends with this
        // fixture.
        set_log_sink(previous_sink_);
        ::unsetenv("XDG_DATA_HOME");
        set_install_dir_override(std::nullopt);
        TempFolderTest::TearDown();
    }

    // A portal answered by the override, recording the calls and the events in order.
    account_portal& make(bool web = false) {
        // Each call replaces portal_, so a reference from an earlier make() must not be used
        // afterwards. The stored session file is left alone, and a test that needs a clean start
        // removes it.
        account_portal::Options o;
        o.http = &http;
        o.web = web;
        o.session_path = at("session.json");
        portal_ = std::make_unique<account_portal>(o);
        // Answers inside the call, so login() and resume() are finished when they return. The
        // table is read at that moment, which lets a test fill replies after make(). An action
        // without an entry gets a refusal with no error name, and asking count() first keeps the
        // lookup from adding an empty entry.
        portal_->request_override = [this](const std::string& action, const Dict& body,
                                           const std::string& bearer) {
            // The bearer follows the action after a space, so a call without a token is recorded
            // as "logout " with the space left at the end.
            calls.push_back(action + " " + bearer);
            last_body = body;
            events.push_back("call " + action);
            return replies.count(action) ? replies[action] : Dict{{"ok", false}};
        };
        portal_->signed_in.connect(life, [this](const Dict&) { events.push_back("signed_in"); });
        portal_->signing_out.connect(life, [this] { events.push_back("signing_out"); });
        portal_->signed_out.connect(life, [this] { events.push_back("signed_out"); });
        portal_->state_changed.connect(life, [this] { events.push_back("state_changed"); });
        return *portal_;
    }
    void write_session(const std::string& token, const Value& user) {
        write_file_atomic(at("session.json"),
                          to_json(Value(Dict{{"token", token}, {"user", user}})));
    }

    OverrideHttpClient http;
    std::map<std::string, Dict> replies;
    std::vector<std::string> calls;
    std::vector<std::string> events;
    Dict last_body;
    std::string log_;
    Lifetime life;
    LogSink previous_sink_;
    // Declared last and so destroyed first, while the lists, the HTTP client and the lifetime that
    // its callbacks use still exist.
    std::unique_ptr<account_portal> portal_;
};

// Three outcomes are told apart. A missing or malformed file ends the resume without a call or an
// event. A "connection" error keeps the stored user signed in but offline. Another refusal, or an
// ok without a user, signs out.
TEST_F(PortalTest, ResumeFollowsTheFileAndTheReply) {
    struct Case {
        const char* name;
        std::optional<std::string> token;  // nullopt: no session file
        Value user;
        Dict me;
        bool called, signed_in, offline;
        const char* status;
    };
    const Dict bad_user{{"id", 0}, {"username", "x"}};
    const Case cases[] = {
        {"no file", std::nullopt, Value(), {}, false, false, false, ""},
        {"user without id", TOKEN, Value(bad_user), {}, false, false, false, ""},
        {"token of 63", std::string(63, 'a'), Value(ok_user()), {}, false, false, false, ""},
        {"token of 65", std::string(65, 'a'), Value(ok_user()), {}, false, false, false, ""},
        {"accepted", TOKEN, Value(ok_user()), Dict{{"ok", true}, {"user", ok_user(7, "Ada")}}, true,
         true, false, ""},
        {"unreachable", TOKEN, Value(ok_user()), Dict{{"ok", false}, {"error", "connection"}}, true,
         true, true, "Çevrimdışı: son doğrulanmış hesabın bu bilgisayardaki kaydı açıldı."},
        {"expired", TOKEN, Value(ok_user()), Dict{{"ok", false}, {"error", "unauthorized"}}, true,
         false, false, "Oturumun süresi dolmuş. Lütfen yeniden giriş yapın."},
        {"ok without user", TOKEN, Value(ok_user()), Dict{{"ok", true}}, true, false, false,
         "Oturumun süresi dolmuş. Lütfen yeniden giriş yapın."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the file of the case before has to go, or the "no file"
        // row would find a session.
        remove_file(at("session.json"));
        calls.clear();
        events.clear();
        if (c.token) write_session(*c.token, c.user);
        account_portal& p = make();
        replies["me"] = c.me;
        p.resume();
        EXPECT_EQ(!calls.empty(), c.called);
        if (c.called) {
            EXPECT_EQ(calls[0], "me " + TOKEN);
        }
        EXPECT_EQ(p.authenticated, c.signed_in);
        EXPECT_EQ(p.offline, c.offline);
        EXPECT_EQ(p.status, c.status);
        EXPECT_FALSE(p.busy);
        // The token is held exactly when the user is signed in, and that includes the offline
        // case.
        EXPECT_EQ(p.token.empty(), !c.signed_in);
        if (!c.called) {
            EXPECT_TRUE(events.empty()) << "no event without a check";
        }
        if (c.signed_in) {
            EXPECT_EQ(events.back(), "state_changed");
        }
        // Resume leaves the file in place even when the session was refused; it is logout that
        // removes it.
        if (c.token) {
            EXPECT_TRUE(file_exists(at("session.json"))) << "the file stays";
        }
    }
}

TEST_F(PortalTest, OfflineSignInOpensLocalSavesOnlyAndCallsNoGameService) {
    write_session(TOKEN, Value(ok_user(7, "ada")));
    account_portal& p = make();
    replies["me"] = Dict{{"ok", false}, {"error", "connection"}};
    p.resume();
    ASSERT_TRUE(p.authenticated);
    EXPECT_EQ(p.user_id(), 7);
    EXPECT_FALSE(p.online_ready());
    // Optionals tell a callback that was not run from one that got an empty reply. Both are filled
    // without http.poll(), so the portal answers by itself as long as it is offline.
    std::optional<Dict> pref, solo;
    p.tutorial_preference(std::nullopt, [&](Dict d) { pref = d; });
    p.saved_bot_matches([&](Dict d) { solo = d; });
    EXPECT_EQ(pref, (Dict{{"ok", false}}));
    EXPECT_EQ(solo, (Dict{{"ok", false}}));
    EXPECT_TRUE(http.sent.empty());
}

// A reply counts as a sign-in only if its parts all hold: ok, a user whose name is not blank and,
// outside the web, a token of 64 characters. One bad part refuses the whole reply and leaves
// token, user and file empty.
TEST_F(PortalTest, LoginRepliesAreJudgedWhole) {
    struct Case {
        const char* name;
        Dict reply;
        bool web;
        const char* status;  // null: signed in
    };
    const char* other = "Giriş yapılamadı. Bağlantınızı kontrol edip yeniden deneyin.";
    const Case cases[] = {
        {"token of 64", Dict{{"ok", true}, {"user", ok_user()}, {"token", TOKEN}}, false, nullptr},
        {"token of 63", Dict{{"ok", true}, {"user", ok_user()}, {"token", std::string(63, 'a')}},
         false, other},
        {"token of 65", Dict{{"ok", true}, {"user", ok_user()}, {"token", std::string(65, 'a')}},
         false, other},
        {"blank name", Dict{{"ok", true}, {"user", ok_user(7, "  ")}, {"token", TOKEN}}, false,
         other},
        {"invalid_login", Dict{{"ok", false}, {"error", "invalid_login"}}, false,
         "Kullanıcı adı/e-posta veya şifre hatalı."},
        {"too_many_requests", Dict{{"ok", false}, {"error", "too_many_requests"}}, false,
         "Çok fazla giriş denemesi. Bir süre sonra tekrar deneyin."},
        {"connection", Dict{{"ok", false}, {"error", "connection"}}, false, other},
        {"web drops the token", Dict{{"ok", true}, {"user", ok_user()}, {"token", TOKEN}}, true,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove_file(at("session.json"));
        events.clear();
        account_portal& p = make(c.web);
        replies["login"] = c.reply;
        // The spaces around the name are trimmed before sending. The password must arrive
        // unchanged.
        p.login("  ada  ", PASSWORD);
        EXPECT_EQ(get_string_view(last_body, "username", ""), "ada");
        EXPECT_EQ(get_string_view(last_body, "password", ""), PASSWORD);
        EXPECT_FALSE(p.busy);
        EXPECT_EQ(p.authenticated, c.status == nullptr);
        EXPECT_EQ(p.status, c.status ? c.status : "");
        if (c.status) {
            EXPECT_TRUE(p.token.empty());
            EXPECT_TRUE(p.user.empty());
            EXPECT_FALSE(file_exists(at("session.json")));
        } else if (c.web) {
            EXPECT_TRUE(p.token.empty());
            EXPECT_FALSE(file_exists(at("session.json")));
        } else {
            EXPECT_EQ(p.token, TOKEN);
            const JsonResult stored = parse_json(read_file(at("session.json")).value_or(""));
            // The whole document is compared, so a further key in the session file would fail
            // here.
            EXPECT_EQ(stored.value, Value(Dict{{"token", TOKEN},
                                               {"user", Dict{{"id", 7}, {"username", "ada"}}}}));
            struct stat st {};
            ASSERT_EQ(::stat(at("session.json").c_str(), &st), 0);
            // The mask drops the file type bits. What is left has to be 0600, read and write for
            // the owner alone, because the file holds the session token.
            EXPECT_EQ(st.st_mode & 0777, 0600U);
        }
        // The first state_changed comes before the call and the last one after the outcome is
        // stored. signed_in stands between the call and the last change, and a refused login lacks
        // it.
        const std::vector<std::string> order =
            c.status ? std::vector<std::string>{"state_changed", "call login", "state_changed"}
                     : std::vector<std::string>{"state_changed", "call login", "signed_in",
                                                "state_changed"};
        EXPECT_EQ(events, order);
    }
    // Checked after all the cases, so the log of refused logins is searched as well as that of
    // accepted ones.
    EXPECT_EQ(log_.find(PASSWORD), std::string::npos);
    EXPECT_EQ(log_.find(TOKEN), std::string::npos);
}

TEST_F(PortalTest, EmptyFieldsAndBusyPortalSendNothing) {
    account_portal& p = make();
    p.login("   ", PASSWORD);
    EXPECT_EQ(p.status, "Kullanıcı adı ve şifreyi girin.");
    p.login("ada", "");
    p.busy = true;
    p.login("ada", PASSWORD);
    p.logout();
    EXPECT_TRUE(calls.empty());
    // The two events come from the blank name and the empty password, which each set a status. The
    // login and the logout on a busy portal return without a call and without an event.
    EXPECT_EQ(events, (std::vector<std::string>{"state_changed", "state_changed"}));
}

TEST_F(PortalTest, AFailedSessionWriteKeepsTheSignIn) {
    account_portal::Options o;
    // The path leads through a plain file, so its folder cannot be created. This makes the write
    // fail whatever rights the user has.
    o.session_path = at("no-such-folder-file/x/session.json");
    write_file_atomic(at("no-such-folder-file"), "a file where a folder should be");
    account_portal p(o);
    p.request_override = [](const std::string&, const Dict&, const std::string&) {
        return Dict{{"ok", true}, {"user", ok_user()}, {"token", TOKEN}};
    };
    p.login("ada", PASSWORD);
    EXPECT_TRUE(p.authenticated);
    EXPECT_EQ(p.status, "Giriş başarılı; oturum bu bilgisayara kaydedilemedi.");
}

TEST_F(PortalTest, LogoutClearsFirstAndSendsTheOldTokenLast) {
    account_portal& p = make();
    replies["login"] = Dict{{"ok", true}, {"user", ok_user()}, {"token", TOKEN}};
    p.login("ada", PASSWORD);
    ASSERT_TRUE(file_exists(at("session.json")));
    events.clear();
    calls.clear();
    bool cleared_at_signed_out = false;
    // Reads the portal from inside the signal, because the point is what a listener finds at that
    // moment: token, user and session file must already be gone.
    p.signed_out.connect(life, [&] {
        cleared_at_signed_out = p.token.empty() && !p.authenticated && p.user.empty() &&
                                !file_exists(at("session.json"));
    });
    p.logout();
    EXPECT_TRUE(cleared_at_signed_out);
    // signing_out is sent before anything is cleared away and the server call comes last. That
    // call still carries the old token although the portal's own is empty by then, so logout has
    // to keep a copy before clearing.
    EXPECT_EQ(events, (std::vector<std::string>{"signing_out", "signed_out", "state_changed",
                                                "call logout"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"logout " + TOKEN}));

    // Without a token nothing is sent; a web build ends its cookie session all the same.
    calls.clear();
    p.logout();
    EXPECT_TRUE(calls.empty());
    // This replaces the portal, so p is not used after it. The web portal holds no token, and the
    // call is recorded with an empty bearer.
    account_portal& web = make(true);
    web.logout();
    EXPECT_EQ(calls, (std::vector<std::string>{"logout "}));
}

TEST_F(PortalTest, GameServiceCallsGoOverTheTransportWithTheSession) {
    account_portal& p = make();
    replies["login"] = Dict{{"ok", true}, {"user", ok_user()}, {"token", TOKEN}};
    std::optional<Dict> signed_out_reply;
    // Before sign-in the reply comes straight back, with no poll() and no request sent.
    p.tutorial_preference(true, [&](Dict d) { signed_out_reply = d; });
    EXPECT_EQ(signed_out_reply, (Dict{{"ok", false}}));
    EXPECT_TRUE(http.sent.empty());

    p.login("ada", PASSWORD);
    // The portal's own override answers account actions such as login. The game service calls pass
    // it by and reach the HTTP client, so they are answered here: the saved matches succeed and
    // the preference call times out.
    http.request_override = [](const HttpRequest& r) {
        if (r.url.ends_with("/solo"))
            return HttpReply{HttpError::none, 200,
                             R"({"ok":true,"rooms":[{"code":"K1","bots":2}]})"};
        return HttpReply{HttpError::timeout, 0, {}};
    };
    std::optional<Dict> pref, solo;
    p.tutorial_preference(false, [&](Dict d) { pref = d; });
    p.saved_bot_matches([&](Dict d) { solo = d; });
    // Both requests are pending until this poll, which delivers the two replies. They are recorded
    // in the order they were made, so sent[0] is the preference call.
    http.poll();
    ASSERT_EQ(http.sent.size(), 2U);
    const HttpRequest& first = http.sent[0];
    EXPECT_EQ(first.url, "https://localhost:8443/vortana/service/preferences");
    EXPECT_EQ(first.method, HttpMethod::post);
    EXPECT_EQ(parse_json(first.body).value,
              Value(Dict{{"version", "0.21.0"}, {"tutorial_hidden", false}}));
    EXPECT_EQ(first.body_limit, 8192U);
    EXPECT_EQ(first.timeout_ms, 12000);
    EXPECT_EQ(http.sent[1].body_limit, 0U);
    const HttpHeaders want{
        {"Content-Type", "application/json"}, {"X-VG-Client", "vortana"}, {"X-VG-Session", TOKEN}};
    EXPECT_EQ(first.headers, want);
    // The timeout reaches the caller as a plain refusal without an error name, the same reply as
    // when signed out.
    EXPECT_EQ(pref, (Dict{{"ok", false}}));
    ASSERT_TRUE(solo.has_value());
    EXPECT_EQ(to_json(solo->get("rooms")), R"([{"code":"K1","bots":2}])");
}

TEST_F(PortalTest, AccountCallsOverTheTransport) {
    account_portal::Options o;
    o.http = &http;
    o.session_path = at("session.json");
    // Built directly and not by make(), so no override is set and the account calls go to the HTTP
    // client.
    account_portal p(o);
    http.request_override = [](const HttpRequest&) {
        // The status is 401, yet the error name in the body decides the message. Taken as a lost
        // connection, it would show the general text instead.
        return HttpReply{HttpError::none, 401, R"({"ok":false,"error":"invalid_login"})"};
    };
    p.login("ada", PASSWORD);
    EXPECT_TRUE(p.busy);
    http.poll();
    EXPECT_FALSE(p.busy);
    EXPECT_EQ(p.status, "Kullanıcı adı/e-posta veya şifre hatalı.");
    ASSERT_EQ(http.sent.size(), 1U);
    EXPECT_EQ(http.sent[0].url, "https://localhost:8443/api/index.php?action=login");
    EXPECT_EQ(http.sent[0].body_limit, 131072U);
    EXPECT_EQ(http.sent[0].timeout_ms, 15000);
    // Account calls name a different client than the game service calls do, and a login has no
    // token yet, so there is no session header.
    EXPECT_EQ(http.sent[0].headers,
              (HttpHeaders{{"Content-Type", "application/json"}, {"X-VG-Client", "pelvo"}}));

    // "me" is a GET without a body, with the stored token; an array reply is "connection".
    write_file_atomic(at("session.json"),
                      to_json(Value(Dict{{"token", TOKEN}, {"user", ok_user()}})));
    http.request_override = [](const HttpRequest&) {
        return HttpReply{HttpError::none, 200, "[]"};
    };
    // "[]" is valid JSON with status 200 but not an object, so it counts as an unreachable server
    // and the stored user stays signed in offline. The login was the first request, which makes
    // this one sent[1].
    p.resume();
    http.poll();
    EXPECT_EQ(http.sent[1].method, HttpMethod::get);
    EXPECT_EQ(http.sent[1].body, "");
    EXPECT_TRUE(p.offline);
}

// The request is still pending when the block ends and the portal is destroyed. The reply is set
// and delivered only after that, so a callback that held the bare portal would reach freed memory.
TEST_F(PortalTest, RepliesAfterThePortalIsGoneAreDropped) {
    {
        account_portal::Options o;
        o.http = &http;
        o.session_path = at("session.json");
        account_portal p(o);
        p.login("ada", PASSWORD);
    }
    http.request_override = [](const HttpRequest&) { return HttpReply{}; };
    http.poll();  // must not touch the freed portal
    SUCCEED();
}

// The page, and the host's timers run by hand.
class FakePage : public BrowserBridge, public BrowserHost {
  public:
    std::vector<std::string> scripts;
    std::map<std::string, std::string> globals;
    std::vector<std::function<void()>> timers;
    std::function<void(const std::string& key)> on_fetch;
    int reads = 0;
    std::int64_t usec = 5;

    void run_script(const std::string& s) override {
        scripts.push_back(s);
        // Finds the reply variable's name in the script and cuts it at the next quote. The name is
        // built from instance_id() and ticks_usec(), here "vortana_request_12_5", and on_fetch
        // uses it to store a reply as the page would.
        const std::size_t at = s.find("vortana_request_");
        if (on_fetch && at != std::string::npos) on_fetch(s.substr(at, s.find('"', at) - at));
    }
    std::optional<std::string> read_global(const std::string& name) override {
        // Misses are counted too, so reads is the number of polls made.
        ++reads;
        auto it = globals.find(name);
        if (it == globals.end()) return std::nullopt;
        return it->second;
    }
    void delete_global(const std::string& name) override { globals.erase(name); }
    std::uint64_t instance_id() const override { return 12; }
    std::int64_t ticks_usec() const override { return usec; }
    // The delay is ignored; the job waits until run_timers() is called.
    void after(double, std::function<void()> then) override { timers.push_back(std::move(then)); }
    // The list is taken out before it is run, so a poll that sets its next timer lands in the
    // following round. False means that nothing is waiting, which ends the loops that run until
    // the session stops asking.
    bool run_timers() {
        if (timers.empty()) return false;
        auto now = std::move(timers);
        timers.clear();
        for (auto& t : now)
            t();
        return true;
    }
};

TEST(BrowserSession, PollsUntilTheReplyOrGivesUpAfter170Polls) {
    FakePage page;
    std::optional<Dict> reply;
    int polls_before_reply = 3;
    page.on_fetch = [&](const std::string& key) { EXPECT_EQ(key, "vortana_request_12_5"); };
    browser_session::request(page, page, "https://h/api/index.php?action=me", BrowserMethod::get,
                             {}, "pelvo", [&](Dict d) { reply = d; });
    // The first polls find no variable, and the session has to go on asking. Once three reads are
    // made the reply is stored, and a later poll picks it up.
    while (!reply && page.reads < polls_before_reply)
        page.run_timers();
    page.globals["vortana_request_12_5"] = R"({"ok":true,"user":{"id":3,"username":"x"}})";
    while (!reply && page.run_timers()) {
    }
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(get_bool(*reply, "ok", false));
    EXPECT_TRUE(page.globals.empty()) << "the variable is deleted";
    // GET sends no body; the options enter as JSON.
    EXPECT_EQ(page.scripts[0].find("\"body\""), std::string::npos);
    EXPECT_NE(page.scripts[0].find(R"("redirect":"error")"), std::string::npos);

    // An array and a text that is not JSON both become a "connection" error. No timer is run here:
    // the variable is set while the script runs, and the first read happens inside request()
    // itself.
    for (const char* text : {"[1]", "not json"}) {
        FakePage other;
        std::optional<Dict> r;
        other.on_fetch = [&](const std::string& key) { other.globals[key] = text; };
        browser_session::request(other, other, "https://h/x", BrowserMethod::post, {}, "vortana",
                                 [&](Dict d) { r = d; });
        EXPECT_EQ(r, (Dict{{"ok", false}, {"error", "connection"}})) << text;
    }

    FakePage silent;
    std::optional<Dict> late;
    // The body's quote is escaped twice, once for JSON and once more for the script's string
    // literal, so it appears in the script as three backslashes and a quote. The quotes around the
    // key get a single backslash.
    browser_session::request(silent, silent, "https://h/x", BrowserMethod::post,
                             Dict{{"a", "\");alert(1);//"}}, "vortana", [&](Dict d) { late = d; });
    // No reply is ever stored, so this ends only because the session stops setting timers. It
    // gives up after 170 reads.
    while (silent.run_timers()) {
    }
    EXPECT_EQ(silent.reads, 170);
    EXPECT_EQ(late, (Dict{{"ok", false}, {"error", "connection"}}));
    // A body's quote cannot end the script's string literal.
    EXPECT_NE(silent.scripts[0].find(R"(\"a\":\"\\\");alert(1);//\")"), std::string::npos);
}

TEST_F(PortalTest, WebBuildsSignInThroughThePageAndOpenRegistrationWithoutOpener) {
    FakePage page;
    // The reply is stored while the script runs, so login() finishes within the call and no timer
    // has to be fired. It contains a token on purpose: a web build has to drop it and write no
    // file.
    page.on_fetch = [&](const std::string& key) {
        page.globals[key] =
            to_json(Value(Dict{{"ok", true}, {"user", ok_user()}, {"token", TOKEN}}));
    };
    account_portal::Options o;
    o.web = true;
    o.browser = &page;
    o.browser_host = &page;
    o.session_path = at("session.json");
    account_portal p(o);
    p.login("ada", PASSWORD);
    EXPECT_TRUE(p.authenticated);
    EXPECT_TRUE(p.token.empty());
    EXPECT_FALSE(file_exists(at("session.json")));
    EXPECT_EQ(page.scripts[0].find(TOKEN), std::string::npos);
    p.open_registration();
    // With noopener the opened page gets no handle to the game's window, and noreferrer keeps the
    // game's address out of the request.
    EXPECT_EQ(page.scripts.back(),
              R"(window.open("https://localhost:8443/#uyelik","_blank","noopener,noreferrer");)");
}

}  // namespace
}  // namespace vortana
