// The transports against an HTTPS fault server with throwaway certificate authorities:
// verification is always on, and only the configured authority is trusted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "engine/net/curl_download.hpp"
#include "engine/net/curl_http.hpp"
#include "support/fault_server.hpp"
#include "support/http_pump.hpp"
#include "support/test_pki.hpp"

namespace vortana {
namespace {

using test::FaultScript;
using test::FaultServer;

// Runs the curl HTTP client and the curl file downloader against local HTTPS servers and checks
// which certificate setups get through. One temporary directory and one set of certificates are
// made before the first test, shared by both tests through static members, and removed after the
// last. Each test walks over authority files, builds a fresh transport per case with plain HTTP
// off, and compares the error with its side effects: requests that reached a server, or a file on
// disk.
class CurlTlsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps two runs at the same time out of each other's directory.
        dir_ =
            std::filesystem::temp_directory_path() / ("vortana-tls-" + std::to_string(::getpid()));
        pki_ = test::make_test_pki(dir_);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    // A failed assertion here keeps the test body from running, so missing certificates show up as
    // this message and not as a row of TLS errors.
    void SetUp() override { ASSERT_TRUE(pki_.ok) << "openssl could not make the certificates"; }

    static inline std::filesystem::path dir_;
    static inline test::TestPki pki_;
};

TEST_F(CurlTlsTest, OnlyTheConfiguredAuthorityAndTheRightNameVerify) {
    FaultServer good(test::TlsFiles{pki_.server_cert, pki_.server_key});
    FaultServer wrong_name(test::TlsFiles{pki_.wrong_name_cert, pki_.wrong_name_key});
    good.script("/api/index.php", FaultScript::text(R"({"ok":true})"));
    wrong_name.script("/api/index.php", FaultScript::text(R"({"ok":true})"));
    struct Row {
        const char* name;
        std::string ca_file;
        FaultServer* server;
        HttpError error;
    };
    // The first three rows share one server and differ only in the authority file; the last keeps
    // the right authority and changes the server. An empty ca_file leaves the choice to the
    // system's authorities, which do not know the throwaway one.
    const std::vector<Row> rows = {
        {"the right authority", pki_.ca, &good, HttpError::none},
        {"another authority", pki_.other_ca, &good, HttpError::tls},
        {"the system's authorities", "", &good, HttpError::tls},
        {"a certificate for another name", pki_.ca, &wrong_name, HttpError::tls},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CurlHttpClient client(
            HttpTransportSettings{.ca_file = row.ca_file, .allow_plain_http = false});
        HttpRequest r;
        r.url = row.server->url("/api/index.php?action=me");
        const HttpReply reply = test::run_request(client, r);
        EXPECT_EQ(http_error_name(reply.error), std::string(http_error_name(row.error)));
        EXPECT_EQ(json_object_reply(reply).has_value(), row.error == HttpError::none);
    }
    // Three rows go to this server but one request is recorded, so the refused rows stopped before
    // any HTTP was sent.
    EXPECT_EQ(good.requests_to("/api/index.php").size(), 1U);
    EXPECT_TRUE(wrong_name.requests().empty());
}

TEST_F(CurlTlsTest, DownloadsVerifyTheSameWay) {
    FaultServer server(test::TlsFiles{pki_.server_cert, pki_.server_key});
    server.script("/vortana/VORTANA-Android.apk", FaultScript::of_size(5000));
    const std::string target = (dir_ / "update.apk").string();
    // The refused authority goes first, while the target does not exist yet. In the other order
    // the file from the good download would still be there and the last check would fail.
    for (const std::string& ca : {pki_.other_ca, pki_.ca}) {
        SCOPED_TRACE(ca);
        CurlFileDownloader downloader(
            HttpTransportSettings{.ca_file = ca, .allow_plain_http = false});
        DownloadRequest r;
        r.url = server.url("/vortana/VORTANA-Android.apk");
        r.path = target;
        // Exactly the size of the body, so a file that just reaches the limit must still pass.
        r.size_limit = 5000;
        const DownloadResult result = test::run_download(downloader, r);
        const bool trusted = ca == pki_.ca;
        EXPECT_EQ(http_error_name(result.error),
                  std::string(http_error_name(trusted ? HttpError::none : HttpError::tls)));
        EXPECT_EQ(result.file_written, trusted);
        EXPECT_EQ(file_exists(target), trusted);
    }
}

}  // namespace
}  // namespace vortana
