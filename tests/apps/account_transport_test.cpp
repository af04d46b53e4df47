// The account portal over the client's real transport against a loopback server that answers
// the way a broken proxy or a wrong host would: what a sign-in says, and what a resumed session
// becomes (an offline sign-in, or a session the service has ended).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/files.hpp"
#include "core/json.hpp"
#include "engine/net/curl_http.hpp"
#include "services/account_portal.hpp"
#include "support/fault_server.hpp"
#include "support/http_pump.hpp"
#include "support/quiet_log.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

using test::FaultScript;
using test::FaultServer;

// This is exactly TOKEN_LENGTH characters long. It goes into the hand-written session file, and
// the last check expects it back in the x-vg-session header.
const std::string TOKEN(account_portal::TOKEN_LENGTH, 'f');
constexpr std::string_view API = "/api/index.php";
// Four of the five rows end a sign-in with this text; only invalid_login has its own.
const std::string UNREACHABLE = "Giriş yapılamadı. Bağlantınızı kontrol edip yeniden deneyin.";

enum class Resumed { offline, expired };

// One scripted reply serves both a sign-in and a resume, so each row carries an expectation for
// either.
struct Row {
    const char* what;
    FaultScript script;
    std::string login_status;
    Resumed resumed;
};

class AccountTransport : public test::TempFolderTest {
  protected:
    // Plain http is allowed here only: the loopback server speaks no TLS.
    CurlHttpClient http{HttpTransportSettings{.ca_file = {}, .allow_plain_http = true}};
    FaultServer server;
    test::QuietLog quiet;

    // Each call makes a new portal on the same transport, server and session path, so a resume has
    // to find its session in the file.
    std::unique_ptr<account_portal> portal() {
        account_portal::Options o;
        o.http = &http;
        o.host = server.url("");
        o.session_path = at("session.json");
        return std::make_unique<account_portal>(std::move(o));
    }
    // Pumps the shared transport until the portal is no longer busy. A timeout is recorded with
    // EXPECT, so the checks after it still run.
    void settle(account_portal& p) {
        EXPECT_TRUE(test::pump_until(
            [this] {
                http.wait(5);
                http.poll();
            },
            [&p] { return !p.busy; }));
    }
};

TEST_F(AccountTransport, RepliesThatAreNotTheServicesObjectFailAsAConnectionAndA401IsRead) {
    // The two 401 rows differ only in their error code: a sign-in shows a different text for each,
    // while a resume ends the session for both.
    const Row rows[] = {
        {"a redirect is never followed",
         FaultScript::redirect("http://127.0.0.1:1/api/index.php?action=login"), UNREACHABLE,
         Resumed::offline},
        {"a body over the account calls' limit",
         FaultScript::text(R"({"ok":false,"error":")" + std::string(140'000, 'x') + "\"}"),
         UNREACHABLE, Resumed::offline},
        {"a JSON array is no reply object", FaultScript::text(R"([{"ok":true}])"), UNREACHABLE,
         Resumed::offline},
        {"a 401's body is the service's answer",
         FaultScript::text(R"({"ok":false,"error":"invalid_login"})", 401),
         "Kullanıcı adı/e-posta veya şifre hatalı.", Resumed::expired},
        {"so is a 401 that ends the session",
         FaultScript::text(R"({"ok":false,"error":"unauthorized"})", 401), UNREACHABLE,
         Resumed::expired},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Set before either portal exists, so the login and the resume meet the same reply.
        server.script(std::string(API), row.script);

        auto signing_in = portal();
        signing_in->login("ada", "parola bir");
        settle(*signing_in);
        EXPECT_FALSE(signing_in->authenticated);
        EXPECT_TRUE(signing_in->token.empty());
        EXPECT_EQ(signing_in->status, row.login_status);
        // The previous row removed its file, so one found here could only come from this failed
        // login.
        EXPECT_FALSE(file_exists(at("session.json")));

        // Stands in for the file of an earlier successful run. Without it the resume would have no
        // session to ask about, hence ASSERT.
        ASSERT_TRUE(write_file_atomic(
            at("session.json"),
            to_json(
                Value(Dict{{"token", TOKEN}, {"user", Dict{{"id", 7}, {"username", "ada"}}}}))));
        auto resuming = portal();
        resuming->resume();
        settle(*resuming);
        if (row.resumed == Resumed::offline) {
            EXPECT_TRUE(resuming->authenticated);
            EXPECT_TRUE(resuming->offline);
            EXPECT_FALSE(resuming->online_ready());
            // No reply in these rows carries a user, so the 7 can only come from the session file.
            EXPECT_EQ(resuming->user_id(), 7);
        } else {
            EXPECT_FALSE(resuming->authenticated);
            EXPECT_TRUE(resuming->token.empty());
            EXPECT_EQ(resuming->status, "Oturumun süresi dolmuş. Lütfen yeniden giriş yapın.");
        }
        // The next row's check that a failed login leaves no file depends on this.
        remove_file(at("session.json"));
    }

    // Every row sent one login and one session check, and the password went in the body only.
    const auto seen = server.requests_to(std::string(API));
    // Five rows give ten requests in pairs, login then resume. ASSERT also guards the indexing of
    // seen[0] and seen[1] below.
    ASSERT_EQ(seen.size(), 2 * std::size(rows));
    EXPECT_EQ(seen[0].method, "POST");
    // Compared whole, so anything added to the query, the password included, would fail here.
    EXPECT_EQ(seen[0].query, "action=login");
    EXPECT_EQ(seen[0].headers.at("x-vg-client"), "pelvo");
    EXPECT_NE(seen[0].body.find("parola bir"), std::string::npos);
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].query, "action=me");
    EXPECT_EQ(seen[1].headers.at("x-vg-session"), TOKEN);
}

}  // namespace
}  // namespace vortana
