/*
 * Runs the file downloader against a scripted local server and checks the reported result together
 * with what is left on disk. A test scripts a path, builds a request with the shared fixture and
 * then pumps the downloader, since progress and callbacks are observed through polling. The
 * transfer runs on a worker of its own, so a cancelled or replaced download may still hold its
 * part file for a moment, and the tests wait for the folder to become clean. Generation numbers
 * tell which start a result belongs to.
 */
#include "engine/net/curl_download.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "support/fault_server.hpp"
#include "support/http_pump.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

using test::FaultScript;
using test::FaultServer;

constexpr std::size_t N = 300'000;  // the announced package size

// The temporary folder belongs to the base class, so it is torn down after the members. Of those,
// the downloader goes before the server it talks to.
class CurlDownloadTest : public test::TempFolderTest {
  protected:
    FaultServer server;
    // The test server's addresses are plain http, which has to be allowed explicitly.
    CurlFileDownloader downloader{HttpTransportSettings{.ca_file = {}, .allow_plain_http = true}};

    DownloadRequest request(const std::string& path, std::int64_t timeout_ms = 5000) {
        DownloadRequest r;
        r.url = server.url(path);
        r.headers = {{"Cache-Control", "no-cache"}};
        r.path = at("update.apk");
        // The limit equals the announced size, so a body of 300,000 bytes passes and one of
        // 300,001 is refused.
        r.size_limit = N;
        r.timeout_ms = timeout_ms;
        return r;
    }
    // Files in the folder besides the finished one: part files left behind.
    std::vector<std::string> leftovers() const {
        // Works by exclusion: whatever is not the finished file counts, so the check does not
        // depend on how part files are named.
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(root_))
            if (entry.path().filename() != "update.apk") out.push_back(entry.path().string());
        return out;
    }
    // A retired worker removes its part file in its own time, so the folder is checked repeatedly.
    // The short sleep gives that worker a chance to run between polls.
    void pump_until_clean() {
        EXPECT_TRUE(test::pump_until(
            [this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                downloader.poll();
            },
            [this] { return leftovers().empty(); }))
            << "a part file stayed behind";
    }
};

TEST_F(CurlDownloadTest, WholeBodyLandsAtItsPathWithItsDigest) {
    server.script("/vortana/VORTANA-Android.apk", FaultScript::of_size(N));
    // The script is registered under the bare path; the query travels with the request and is
    // checked separately below.
    DownloadRequest r = request("/vortana/VORTANA-Android.apk?v=7&sha256=ABC");
    const DownloadResult result = test::run_download(downloader, r);
    EXPECT_EQ(result.generation, 1U);
    EXPECT_EQ(result.error, HttpError::none);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.bytes, N);
    EXPECT_TRUE(result.file_written);
    // The expected digest and content are computed from a freshly built body, independent of what
    // the downloader reports.
    const std::string body = test::patterned_body(N);
    EXPECT_EQ(result.sha256, sha256_hex(body));
    EXPECT_EQ(read_file(r.path), body);
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(downloader.running());

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].query, "v=7&sha256=ABC");
    EXPECT_EQ(seen[0].headers.at("cache-control"), "no-cache");
    // Asking for a compressed body could make the bytes on the wire differ from the package whose
    // size and digest are compared.
    EXPECT_FALSE(seen[0].has_header("accept-encoding"));
}

TEST_F(CurlDownloadTest, FaultRowsLeaveTheOldFileAndNoPartFile) {
    struct Row {
        const char* name;
        FaultScript script;
        std::int64_t timeout_ms;
        HttpError error;
        int status;
        bool written;
    };
    // A status such as 404 is a completed exchange, so its error is none, yet its body must not
    // replace the file. The dropped and stalled rows separate a status of 0, where no reply came,
    // from 200, where the headers arrived and the body did not finish.
    const std::vector<Row> rows = {
        // One byte short arrives whole; the caller's size and digest check refuses it.
        {"N-1 bytes", FaultScript::of_size(N - 1), 5000, HttpError::none, 200, true},
        {"N+1 bytes", FaultScript::of_size(N + 1), 5000, HttpError::body_too_large, 200, false},
        {"N+1 bytes, chunked", FaultScript::of_size(N + 1, true), 5000, HttpError::body_too_large,
         200, false},
        {"404", FaultScript::text("missing", 404), 5000, HttpError::none, 404, false},
        {"302", FaultScript::redirect("/elsewhere"), 5000, HttpError::redirect, 302, false},
        {"dropped before the reply", FaultScript::drop_before_reply(), 5000, HttpError::transfer, 0,
         false},
        {"dropped mid-body", FaultScript::drop_mid_body(N, 70'000), 5000, HttpError::transfer, 200,
         false},
        {"stall", FaultScript::stall_after(N, 70'000), 200, HttpError::timeout, 200, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew for each row, because a row that succeeds replaces the file: the first one
        // leaves N - 1 bytes there, and the next would no longer find "old".
        ASSERT_TRUE(write_file_atomic(at("update.apk"), "old"));
        // The row's index in the vector gives each script its own path, such as /row/0. This needs
        // the loop variable to be a reference; a copy would have an unrelated address.
        const std::string path = "/row/" + std::to_string(&row - rows.data());
        server.script(path, row.script);
        const DownloadResult result = test::run_download(downloader, request(path, row.timeout_ms));
        EXPECT_EQ(http_error_name(result.error), std::string(http_error_name(row.error)));
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.file_written, row.written);
        if (row.written) {
            EXPECT_EQ(read_file(at("update.apk")), row.script.body);
            EXPECT_EQ(result.sha256, sha256_hex(row.script.body));
        } else {
            EXPECT_EQ(read_file(at("update.apk")), "old");
        }
        EXPECT_TRUE(leftovers().empty());
    }
    EXPECT_TRUE(server.requests_to("/elsewhere").empty());
}

TEST_F(CurlDownloadTest, ProgressCountsBytesAndACancelRemovesThePartAndNeverReports) {
    server.script("/stall", FaultScript::stall_after(N, 100'000));
    bool reported = false;
    // The 60 second time-out is far longer than the test should run, so the cancel is what ends
    // this transfer and not the clock.
    downloader.start(request("/stall", 60'000), [&](DownloadResult) { reported = true; });
    EXPECT_TRUE(downloader.running());
    // Waiting for an exact count works because the server stops after 100,000 bytes and the number
    // then stands still.
    ASSERT_TRUE(test::pump_until([this] { downloader.poll(); },
                                 [this] { return downloader.received() == 100'000; }));
    downloader.cancel();
    EXPECT_FALSE(downloader.running());
    EXPECT_EQ(downloader.received(), 0U);
    pump_until_clean();  // the stalled worker wakes at once and removes its part file
    EXPECT_FALSE(reported);
    EXPECT_FALSE(file_exists(at("update.apk")));
}

TEST_F(CurlDownloadTest, ANewStartRetiresTheRunningOneWhoseEndIsIgnored) {
    server.script("/stall", FaultScript::stall_after(N, 1000));
    server.script("/slow", FaultScript::delayed(300, "late"));
    server.script("/good", FaultScript::of_size(N));
    std::vector<std::uint64_t> reported;
    const auto note = [&reported](DownloadResult r) { reported.push_back(r.generation); };
    // Generations count the starts on one downloader from 1; the three starts here must give 1, 2
    // and 3.
    EXPECT_EQ(downloader.start(request("/stall", 60'000), note), 1U);
    ASSERT_TRUE(test::pump_until([this] { downloader.poll(); },
                                 [this] { return downloader.received() > 0; }));
    // The second ends whole while nobody polls, after the third has replaced it.
    EXPECT_EQ(downloader.start(request("/slow"), note), 2U);
    EXPECT_EQ(downloader.received(), 0U);
    // The reply is delayed by 300 ms, so 500 ms without a poll lets it end unreported. The third
    // start must then discard that finished result.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const DownloadResult third = test::run_download(downloader, request("/good"));
    EXPECT_EQ(third.generation, 3U);
    EXPECT_TRUE(third.file_written);
    EXPECT_EQ(read_file(at("update.apk")), test::patterned_body(N));
    pump_until_clean();
    // Checked after the last pumping, so a late report from the first or second download would
    // have shown up by now.
    EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace vortana
