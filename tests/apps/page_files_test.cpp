// The QA client's fetches of files beside its page: file:// addresses answered from disk as a
// web server would, everything else left to the network transport.
#include "apps/page_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace vortana {
namespace {

// Sends requests through page_files, with files in a temporary folder on one side and a
// stand-alone network client with a preset answer on the other. The helper starts one request,
// polls the file side and then the network side, and hands back whatever the callback stored. A
// table of addresses and body limits then fixes the error, status and body for each kind of
// request. The last test cancels between start and poll, the gap in which a file request is still
// pending.
class PageFilesTest : public test::TempFolderTest {
  protected:
    // One request through the page's transport, its reply after one poll.
    std::optional<HttpReply> fetch(const std::string& url, std::size_t limit = 0) {
        std::optional<HttpReply> got;
        HttpRequest r;
        r.url = url;
        r.body_limit = limit;
        // The callback refers to the local result, so the reply has to come within the two polls
        // below; an empty optional tells the caller that none did.
        files_.start(r, [&got](HttpReply reply) { got = std::move(reply); });
        files_.poll();
        network_.poll();
        return got;
    }

    OverrideHttpClient network_;
    // Built from network_, so it must stay declared below it: members are constructed in
    // declaration order.
    page_files files_{network_};
};

TEST_F(PageFilesTest, FileAddressesAreReadFromDiskAndTheRestGoesToTheNetwork) {
    std::ofstream(at("qa-fixture.json")) << R"({"url": "ws://127.0.0.1:28504"})";
    network_.request_override = [](const HttpRequest&) {
        return HttpReply{HttpError::none, 200, "from the network"};
    };
    struct Case {
        std::string url;
        // Zero means no limit: the 31-byte fixture comes back whole with 0 and is refused with 8.
        std::size_t limit;
        HttpError error;
        // A missing file counts as an answered request, 404 without an error; status 0 goes with
        // the requests that end in an error.
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"file://" + at("qa-fixture.json"), 0, HttpError::none, 200, R"({"url": "ws://127.0.0.1:28504"})"},
        {"file://" + at("missing.json"), 0, HttpError::none, 404, ""},
        {"file://" + at("qa-fixture.json"), 8, HttpError::body_too_large, 0, ""},
        {"file://relative/qa-fixture.json", 0, HttpError::cannot_start, 0, ""},
        {"https://qa.test/run/qa-fixture.json", 0, HttpError::none, 200, "from the network"},
    };
    for (const Case& c : cases) {
        const std::optional<HttpReply> reply = fetch(c.url, c.limit);
        ASSERT_TRUE(reply) << c.url;
        EXPECT_EQ(reply->error, c.error) << c.url;
        EXPECT_EQ(reply->status, c.status) << c.url;
        EXPECT_EQ(reply->body, c.body) << c.url;
    }
    // Only the https address reached the network.
    ASSERT_EQ(network_.sent.size(), 1U);
    EXPECT_EQ(network_.sent[0].url, "https://qa.test/run/qa-fixture.json");
}

TEST_F(PageFilesTest, ACancelledFileRequestNeverAnswers) {
    std::ofstream(at("page.json")) << "{}";
    bool answered = false;
    HttpRequest r;
    r.url = "file://" + at("page.json");
    const HttpRequestId id = files_.start(r, [&answered](HttpReply) { answered = true; });
    EXPECT_EQ(files_.active(), 1U);
    // Cancelled before the first poll, since the poll is what would deliver the answer.
    files_.cancel(id);
    files_.poll();
    EXPECT_FALSE(answered);
    EXPECT_EQ(files_.active(), 0U);
}

}  // namespace
}  // namespace vortana
