/*
 * Checks which finished transfers count as a JSON object reply, and how a client that answers
 * calls from a function in the test queues and ends them. The client test follows start, cancel
 * and poll in turn: start only queues, poll runs the callbacks, and a call started inside a
 * callback waits for the poll after.
 */
#include "engine/http.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vortana {
namespace {

TEST(JsonObjectReply, OnlyAWholeTransferWithAJsonObjectIsAReply) {
    struct Row {
        HttpError error;
        int status;
        std::string body;
        bool object;
    };
    // The 401 row passes, so an error status does not reject a good object. The 302 row has a good
    // object too, but its transfer error rules it out.
    const std::vector<Row> rows = {
        {HttpError::none, 200, R"({"ok":true})", true},
        {HttpError::none, 401, R"({"ok":false,"error":"invalid_login"})", true},  // any status
        {HttpError::none, 200, R"([{"ok":true}])", false},
        {HttpError::none, 200, "null", false},
        {HttpError::none, 200, "", false},
        {HttpError::none, 200, "<html></html>", false},
        {HttpError::none, 200, "{\"name\":\"\xff\"}", false},  // not UTF-8
        {HttpError::none, 200, R"({"ok":true} trailing)", false},
        {HttpError::redirect, 302, R"({"ok":true})", false},
        {HttpError::body_too_large, 200, R"({"ok":true})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        const std::optional<Value> value = json_object_reply({row.error, row.status, row.body});
        EXPECT_EQ(value.has_value(), row.object);
        if (value) {
            EXPECT_TRUE(value->is_dict());
        }
    }
}

TEST(OverrideHttpClient, RecordsEachCallAndAnswersItInTheNextPoll) {
    OverrideHttpClient client;
    std::vector<std::string> order;
    HttpRequest first;
    first.url = "https://host/api/index.php?action=me";
    // Without an override a call cannot start, and still ends through its callback.
    client.start(first, [&](HttpReply r) {
        EXPECT_EQ(r.error, HttpError::cannot_start);
        order.push_back("unanswered");
    });
    // Set only after the first start, yet that call still ends with cannot_start in the poll
    // below: whether an override exists is settled at start.
    client.request_override = [](const HttpRequest& r) {
        return HttpReply{HttpError::none, 200, "{\"url\":\"" + r.url + "\"}"};
    };
    const HttpRequestId dropped = client.start(first, [&](HttpReply) { order.push_back("x"); });
    client.start(first, [&](HttpReply r) {
        order.push_back(r.body);
        client.start(first, [&](HttpReply) { order.push_back("chained"); });
    });
    EXPECT_TRUE(order.empty());  // never inside start
    EXPECT_EQ(client.active(), 3U);
    client.cancel(dropped);
    client.poll();
    // The cancelled call leaves no "x", and "chained" is not here yet because it was started
    // during this poll.
    EXPECT_EQ(order, (std::vector<std::string>{"unanswered", R"({"url":")" + first.url + "\"}"}));
    client.poll();
    EXPECT_EQ(order.back(), "chained");
    // Four starts: the unanswered, the cancelled, the answered and the chained one.
    EXPECT_EQ(client.sent.size(), 4U);
    EXPECT_EQ(client.active(), 0U);
}

}  // namespace
}  // namespace vortana
