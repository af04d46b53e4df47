// The updater's check and download through the real libcurl transports against the loopback
// fault server: the size cap at one byte over, short and wrong files, an upper-case digest, a
// redirect, the request's headers, and a cancel during a stall followed by a clean retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/json.hpp"
#include "core/sha256.hpp"
#include "engine/net/curl_download.hpp"
#include "engine/net/curl_http.hpp"
#include "engine/scene_tree.hpp"
#include "services/app_updater.hpp"
#include "support/fake_android_bridge.hpp"
#include "support/fault_server.hpp"
#include "support/http_pump.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

using test::FaultScript;
using test::FaultServer;

// This is both the size the release announces and the length of the body that the digest is taken
// from, so a script of N + 1 or N - 1 bytes is exactly one byte off.
constexpr std::size_t N = 200'000;
constexpr const char* APK = "/vortana/VORTANA-Android.apk";

// Both answers are constant, so nothing the updater asks of its host changes between the cases.
class AlwaysMenu final : public UpdateHost {
  public:
    bool main_menu_visible() const override { return true; }
    bool online_panel_open() const override { return false; }
};

// The updater holds raw pointers to http, downloader, clock, bridge and host. Members are
// destroyed in reverse order, so tree, declared after them, goes first and takes the updater with
// it. Moving tree above them would leave the updater with dangling pointers during teardown.
class UpdaterDownloadTest : public test::TempFolderTest {
  protected:
    void SetUp() override {
        // The base class comes first because data_dir below is taken from root_.
        TempFolderTest::SetUp();
        UpdaterSetup setup;
        setup.http = &http;
        setup.downloader = &downloader;
        setup.clock = &clock;
        setup.bridge = &bridge;
        setup.service_host = server.url("");
        setup.data_dir = root_.string();
        setup.language = [] { return std::string("tr"); };
        // The tree owns the updater; the member is just a borrowed pointer, valid as long as tree
        // lives.
        updater = &tree.root().emplace_child<app_updater>(std::move(setup));
        updater->set_rect({{0, 0}, {1280, 720}});
        updater->set_host(&host);
    }

    // An empty digest means the digest of body. The announced "bytes" stays N whatever the APK
    // script serves, which is how the size cases disagree with the release.
    std::string publish(const std::string& body, std::string digest = {}) {
        if (digest.empty()) digest = sha256_hex(body);
        const Dict release{{"available", true},
                           {"version_code", 58},
                           {"bytes", static_cast<std::int64_t>(N)},
                           {"package", "org.vortana.game"},
                           {"apk_url", server.url(APK)},
                           {"version_name", "0.22.58"},
                           {"sha256", digest}};
        server.script("/vortana/version.json",
                      FaultScript::text(to_json(Value(Dict{{"game", "vortana"}, {"android", release}}))));
        // The key has to be the absolute form of the updater's own APK path. Package name and
        // version code repeat the release, so a case can fail on the transfer, size or digest but
        // not on the archive's identity.
        bridge.archives[std::filesystem::absolute(updater->apk_path()).string()] =
            AndroidPackageInfo{"org.vortana.game", 58, std::vector<std::optional<std::string>>{"cert-A"}};
        return digest;
    }

    template <class Done>
    bool pump(Done&& done) {
        return test::pump_until(
            [this] {
                http.wait(2);
                http.poll();
                tree.step(0.016);
            },
            done);
    }

    // Checks by hand, accepts the offer and waits for the download's end.
    void check_and_download() {
        // A failed ASSERT returns from this helper alone, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        updater->check_updates(true);
        ASSERT_TRUE(pump([this] { return !updater->checking(); }));
        ASSERT_TRUE(pump([this] { return updater->dialog() != nullptr; }));
        Button* accept = updater->dialog()->button("Download");
        ASSERT_NE(accept, nullptr) << updater->dialog()->text().text();
        accept->press();
        // The end of the download may be success or failure; the caller tells them apart by
        // status() and verified().
        ASSERT_TRUE(pump([this] { return !updater->downloading(); })) << "never ended";
    }
    std::string status() const { return updater->dialog()->text().text(); }
    // A missing folder gives an empty list, since directory_iterator would throw on it. The
    // iteration order is unspecified, which does no harm while the expected lists hold at most one
    // name.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        if (std::filesystem::exists(root_ / "updates"))
            for (const auto& e : std::filesystem::directory_iterator(root_ / "updates"))
                out.push_back(e.path().filename().string());
        return out;
    }

    FaultServer server;
    CurlHttpClient http{HttpTransportSettings{.ca_file = {}, .allow_plain_http = true}};
    CurlFileDownloader downloader{HttpTransportSettings{.ca_file = {}, .allow_plain_http = true}};
    // The second value comes back in the version request as check=1800000000.
    ManualClock clock{0, 1'800'000'000.0};
    test::FakeAndroidBridge bridge;
    AlwaysMenu host;
    SceneTree tree;
    app_updater* updater = nullptr;
};

// All cases share one updater and one folder. The first N+1 case follows a verified one, so it
// also needs the earlier APK to be gone before the folder can be empty.
TEST_F(UpdaterDownloadTest, SizeDigestAndTransferFaults) {
    const std::string body = test::patterned_body(N);
    std::string upper = sha256_hex(body);
    // The parameter is unsigned char because toupper is undefined for negative values other than
    // EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    struct Case {
        const char* what;
        FaultScript script;
        std::string digest;  // empty: the body's
        std::string_view status;
        bool verified;
    };
    // One byte too many ends as a failed download, while one byte too few is a complete transfer
    // that then fails the match. The chunked variants carry no Content-Length, so there the limit
    // has to work on the bytes as they arrive.
    const std::vector<Case> cases = {
        {"N bytes", FaultScript::of_size(N), {}, update_texts::verified.turkish, true},
        {"N bytes chunked", FaultScript::of_size(N, true), {}, update_texts::verified.turkish, true},
        {"an upper-case digest", FaultScript::of_size(N), upper, update_texts::verified.turkish,
         true},
        {"N+1 bytes", FaultScript::of_size(N + 1), {}, update_texts::download_failed.turkish,
         false},
        {"N+1 bytes chunked", FaultScript::of_size(N + 1, true), {},
         update_texts::download_failed.turkish, false},
        {"N-1 bytes", FaultScript::of_size(N - 1), {}, update_texts::no_match.turkish, false},
        {"a wrong digest", FaultScript::of_size(N), sha256_hex("other"),
         update_texts::no_match.turkish, false},
        {"a redirect", FaultScript::redirect("/elsewhere.apk"),
         {}, update_texts::download_failed.turkish, false},
        {"a dropped connection", FaultScript::drop_mid_body(N, N / 2), {},
         update_texts::download_failed.turkish, false},
        {"not found", FaultScript::text("gone", 404), {}, update_texts::download_failed.turkish,
         false},
    };
    for (const Case& c : cases) {
        server.script(APK, c.script);
        publish(body, c.digest);
        ASSERT_NO_FATAL_FAILURE(check_and_download()) << c.what;
        EXPECT_EQ(status(), c.status) << c.what;
        EXPECT_EQ(updater->verified(), c.verified) << c.what;
        if (c.verified) {
            EXPECT_EQ(files(), std::vector<std::string>{"Vortana-update.apk"}) << c.what;
            // The expected hash is that of patterned_body(N), so this also needs of_size(N) to
            // serve those same bytes.
            EXPECT_EQ(sha256_file_hex(updater->apk_path()), sha256_hex(body)) << c.what;
        } else {
            EXPECT_TRUE(files().empty()) << c.what << ": a file stayed behind";
        }
    }
    const std::vector<test::RecordedRequest> sent = server.requests_to(APK);
    ASSERT_FALSE(sent.empty());
    for (const test::RecordedRequest& r : sent) {
        // Without this header the client offers no compression, so size and digest apply to the
        // bytes as sent.
        EXPECT_FALSE(r.has_header("accept-encoding"));
        EXPECT_EQ(r.headers.at("cache-control"), "no-cache");
        // Just the prefix is compared, because the digest differs between the cases.
        EXPECT_TRUE(r.query.starts_with("v=58&sha256=")) << r.query;
    }
    const std::vector<test::RecordedRequest> checks = server.requests_to("/vortana/version.json");
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(checks[0].query, "check=1800000000");
}

TEST_F(UpdaterDownloadTest, CancelDuringAStallThenACleanRetry) {
    const std::string body = test::patterned_body(N);
    // The server goes quiet after 66,666 of 200,000 bytes.
    server.script(APK, FaultScript::stall_after(N, N / 3));
    publish(body);
    updater->check_updates(true);
    ASSERT_TRUE(pump([this] { return updater->dialog() != nullptr; }));
    ASSERT_TRUE(updater->dialog()->button("Download")->press());
    ASSERT_TRUE(pump([this] { return downloader.received() >= N / 3; }));
    // A third of the file would be about 33.3 on the bar; the test asks merely for a value
    // strictly between the ends.
    EXPECT_GT(updater->dialog()->progress()->value(), 0.0);
    EXPECT_LT(updater->dialog()->progress()->value(), 100.0);

    ASSERT_TRUE(updater->dialog()->button("Close")->press());  // "Vazgeç"
    // The state must change within the press itself, with no pumping in between. Removing the
    // partial file may take further rounds, so that is waited for.
    EXPECT_FALSE(updater->downloading());
    ASSERT_TRUE(pump([this] { return files().empty(); })) << "the partial file stayed";

    // Only the APK script changes. The release published above still describes this body, so it
    // isn't published again.
    server.script(APK, FaultScript::of_size(N));
    ASSERT_NO_FATAL_FAILURE(check_and_download());
    EXPECT_TRUE(updater->verified()) << status();
    EXPECT_EQ(sha256_file_hex(updater->apk_path()), sha256_hex(body));
    EXPECT_EQ(files(), std::vector<std::string>{"Vortana-update.apk"});
}

}  // namespace
}  // namespace vortana
