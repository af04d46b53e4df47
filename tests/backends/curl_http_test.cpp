/*
 * Runs the HTTP client against a scripted local server and checks both sides: the reply handed to
 * the caller and the request the server saw. The tests script a path, start a request and pump the
 * client until its callback has run; the fixture supplies the server, a client that accepts plain
 * http and a request builder. Transport errors and HTTP statuses are kept apart throughout, so a
 * 401 is a normal reply while a redirect or an oversized body is an error that still carries its
 * status. Refused addresses and headers must not reach the server at all.
 */
#include "engine/net/curl_http.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fault_server.hpp"
#include "support/http_pump.hpp"

namespace vortana {
namespace {

using test::FaultScript;
using test::FaultServer;

constexpr std::size_t N = 8192;  // the preference call's reply limit

// The client is declared after the server and so destroyed before it, which lets a request still
// open at the end of a test go first.
class CurlHttpTest : public ::testing::Test {
  protected:
    FaultServer server;
    CurlHttpClient client{HttpTransportSettings{.ca_file = {}, .allow_plain_http = true}};

    // Builds a request from the defaults plus address and limits. A limit of 0 means the body may
    // have any size, as the "no limit" row shows with 163,840 bytes.
    HttpRequest get(const std::string& path, std::size_t limit = 0, std::int64_t timeout = 5000) {
        HttpRequest r;
        r.url = server.url(path);
        r.body_limit = limit;
        r.timeout_ms = timeout;
        return r;
    }
};

TEST_F(CurlHttpTest, SendsMethodTargetHeadersAndBodyAndHandsBackAnyStatus) {
    server.script("/api/index.php",
                  FaultScript::text(R"({"ok":false,"error":"invalid_login"})", 401));
    HttpRequest login = get("/api/index.php?action=login", 131072);
    login.method = HttpMethod::post;
    login.headers = {{"Content-Type", "application/json"},
                     {"X-VG-Client", "pelvo"},
                     {"X-VG-Session", std::string(64, 't')}};
    login.body = R"({"username":"ada","password":"p w"})";
    // The server answers 401 with a JSON body. The client must hand back both unchanged, because
    // the caller reads the reason for the refusal from the body.
    const HttpReply reply = test::run_request(client, login);
    EXPECT_EQ(reply.error, HttpError::none);
    EXPECT_EQ(reply.status, 401);
    const std::optional<Value> object = json_object_reply(reply);
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->dict_ptr()->get("error").as_string(""), "invalid_login");

    HttpRequest me = get("/api/index.php?action=me");
    me.headers = {{"Content-Type", "application/json"}};
    // Sent through the same client right after the login, so a method, header or body left over
    // from the first call would show in the second.
    test::run_request(client, me);

    const auto seen = server.requests_to("/api/index.php");
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].query, "action=login");
    EXPECT_EQ(seen[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(seen[0].headers.at("x-vg-client"), "pelvo");
    EXPECT_EQ(seen[0].headers.at("x-vg-session"), std::string(64, 't'));
    EXPECT_EQ(seen[0].body, login.body);
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].query, "action=me");
    EXPECT_EQ(seen[1].headers.at("content-type"), "application/json");
    EXPECT_FALSE(seen[1].has_header("x-vg-session"));  // headers belong to their own call
    EXPECT_EQ(seen[1].body, "");
    // The caller set neither header. libcurl can add Expect to a POST by itself, so the check
    // looks at what went over the wire and not at the request object.
    for (const auto& r : seen) {
        EXPECT_FALSE(r.has_header("accept-encoding"));
        EXPECT_FALSE(r.has_header("expect"));
    }
}

// One scripted reply and what the client must make of it. A failed row expects 0 body bytes even
// if some had arrived, so a caller cannot mistake a fragment for a reply.
struct FaultRow {
    const char* name;
    FaultScript script;
    std::size_t limit;
    std::int64_t timeout_ms;
    HttpError error;
    int status;
    std::size_t body_bytes;  // of a reply that arrived
    bool json_object;
};

// A redirect has to be recognised by its status even when no body follows, so the scripted body is
// emptied here.
FaultScript no_body_redirect() {
    FaultScript s = FaultScript::redirect("/elsewhere", 307);
    s.body.clear();
    return s;
}

TEST_F(CurlHttpTest, FaultServerRows) {
    // The limit is inclusive: 8,192 bytes pass and 8,193 are refused. Both sizes are also sent
    // chunked, where no length is announced and the excess can only be noticed while the body
    // arrives. The two time-out rows differ in status: 0 when the delay comes before the reply,
    // 200 when the stall comes after the headers.
    const std::vector<FaultRow> rows = {
        {"json object", FaultScript::text(R"({"ok":true})"), N, 5000, HttpError::none, 200, 11,
         true},
        {"non-JSON body", FaultScript::text("<html>busy</html>"), N, 5000, HttpError::none, 200, 17,
         false},
        {"JSON array", FaultScript::text(R"([{"ok":true}])"), N, 5000, HttpError::none, 200, 13,
         false},
        {"302 with a Location", FaultScript::redirect("/elsewhere"), N, 5000, HttpError::redirect,
         302, 0, false},
        {"307 without a body", no_body_redirect(), N, 5000, HttpError::redirect, 307, 0, false},
        {"oversized, announced", FaultScript::of_size(20 * N), N, 5000, HttpError::body_too_large,
         200, 0, false},
        {"oversized, chunked", FaultScript::of_size(20 * N, true), N, 5000,
         HttpError::body_too_large, 200, 0, false},
        {"N bytes", FaultScript::of_size(N), N, 5000, HttpError::none, 200, N, false},
        {"N-1 bytes", FaultScript::of_size(N - 1), N, 5000, HttpError::none, 200, N - 1, false},
        {"N+1 bytes", FaultScript::of_size(N + 1), N, 5000, HttpError::body_too_large, 200, 0,
         false},
        {"N bytes, chunked", FaultScript::of_size(N, true), N, 5000, HttpError::none, 200, N,
         false},
        {"N+1 bytes, chunked", FaultScript::of_size(N + 1, true), N, 5000,
         HttpError::body_too_large, 200, 0, false},
        {"no limit", FaultScript::of_size(20 * N), 0, 5000, HttpError::none, 200, 20 * N, false},
        {"dropped before the reply", FaultScript::drop_before_reply(), N, 5000, HttpError::transfer,
         0, 0, false},
        {"dropped mid-body", FaultScript::drop_mid_body(N, 100), N, 5000, HttpError::transfer, 200,
         0, false},
        {"delay past the time-out", FaultScript::delayed(3000, "{}"), N, 150, HttpError::timeout, 0,
         0, false},
        {"stall mid-body", FaultScript::stall_after(N, 100), N, 150, HttpError::timeout, 200, 0,
         false},
    };
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The position in the table gives each row a path of its own. The loop must take the row
        // by reference for this subtraction to be valid.
        const std::string path = "/row/" + std::to_string(&row - rows.data());
        server.script(path, row.script);
        const HttpReply reply = test::run_request(client, get(path, row.limit, row.timeout_ms));
        // Turning one side into a std::string compares the text of the names rather than two
        // pointers, and a failure prints readable words.
        EXPECT_EQ(http_error_name(reply.error), std::string(http_error_name(row.error)));
        EXPECT_EQ(reply.status, row.status);
        EXPECT_EQ(reply.body.size(), row.body_bytes);
        // The content is compared where the whole scripted body is expected. Rows that expect
        // nothing back are covered by the size check above.
        if (row.body_bytes > 0 && row.script.body.size() == row.body_bytes) {
            EXPECT_EQ(reply.body, row.script.body);
        }
        // Only a complete reply whose top level is an object counts. The delayed row scripts a
        // valid "{}" and must still give no object, because it timed out.
        EXPECT_EQ(json_object_reply(reply).has_value(), row.json_object);
    }
    EXPECT_TRUE(server.requests_to("/elsewhere").empty()) << "a redirect was followed";
}

TEST_F(CurlHttpTest, AddressesThatCannotStartOrConnect) {
    CurlHttpClient strict;  // the shipped settings: https only
    struct Row {
        CurlHttpClient* client;
        std::string url;
        HttpError error;
    };
    // The first row uses an address the other client accepts, so the refusal comes from the
    // settings alone. The ftp row shows that allowing plain http does not open other schemes. Port
    // 1 gives a well-formed address that starts and then fails to connect.
    const std::vector<Row> rows = {
        {&strict, server.url("/x"), HttpError::cannot_start},  // plain http refused
        {&client, "ftp://127.0.0.1/x", HttpError::cannot_start},
        {&client, "not an address", HttpError::cannot_start},
        {&client, "http://127.0.0.1:1/x", HttpError::connect},  // nothing listens there
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        HttpRequest r;
        r.url = row.url;
        r.timeout_ms = 2000;
        EXPECT_EQ(http_error_name(test::run_request(*row.client, r).error),
                  std::string(http_error_name(row.error)));
    }
    // A header that would smuggle a line of its own into the request.
    const std::vector<std::pair<std::string, std::string>> bad_headers = {
        {"X-VG-Session", "token\r\nX-Admin: yes"},
        {"X-VG-Session", std::string("tok\0en", 6)},
        {"X-VG-Session: x", "y"},
        {"", "y"},
    };
    // The names and values cover a line break, a zero byte, a colon inside the name and an empty
    // name. The zero byte needs the explicit length 6, since a plain literal would end after
    // "tok". Each must be refused before anything is sent.
    for (const auto& [name, value] : bad_headers) {
        HttpRequest r;
        r.url = server.url("/x");
        r.headers = {{name, value}};
        EXPECT_STREQ(http_error_name(test::run_request(client, r).error), "cannot_start") << name;
    }
    // The refused https-only request and the bad headers were all aimed at this server, so an
    // empty log proves that they were stopped on the client's side.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlHttpTest, RequestsRunSideBySideAndACancelledOneNeverCallsBack) {
    server.script("/stall", FaultScript::stall_after(N, 10));
    server.script("/quick", FaultScript::text("{}"));
    bool stalled_called = false;
    int quick_calls = 0;
    std::optional<HttpReply> chained;
    // With 60 seconds allowed, the stalled request stays open through the whole test and cannot
    // end by time-out before it is cancelled.
    const HttpRequestId stalled =
        client.start(get("/stall", N, 60'000), [&](HttpReply) { stalled_called = true; });
    // The callback runs from within poll and starts another request there, so the client must cope
    // with its set of requests growing while it delivers replies.
    client.start(get("/quick"), [&](HttpReply r) {
        ++quick_calls;
        EXPECT_TRUE(r.ok());
        // A callback may start the next call; it ends in a later poll.
        client.start(get("/quick"), [&](HttpReply again) { chained = std::move(again); });
        // Starting a request must not call back on the spot; the chained reply has to be still
        // empty at this point.
        EXPECT_FALSE(chained.has_value());
    });
    // The wait gives the transfers up to 5 ms to make progress and the poll delivers what has
    // finished. The stalled request must not hold up the quick ones.
    ASSERT_TRUE(test::pump_until(
        [&] {
            client.wait(5);
            client.poll();
        },
        [&] { return chained.has_value(); }));
    EXPECT_EQ(quick_calls, 1);
    EXPECT_TRUE(chained->ok());
    // Both quick requests have ended and left the count, which also shows that delivered requests
    // are removed.
    EXPECT_EQ(client.active(), 1U);  // the stalled one is still waiting

    client.cancel(stalled);
    EXPECT_EQ(client.active(), 0U);
    // Further polls after the cancel give a wrongly kept callback the chance to run, so the flag
    // below is a real check.
    for (int i = 0; i < 5; ++i)
        client.poll();
    EXPECT_FALSE(stalled_called);
}

}  // namespace
}  // namespace vortana
