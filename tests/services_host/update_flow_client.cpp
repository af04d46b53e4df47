// One whole update through the game's own HTTP layer against the local stack: a manual check,
// the offer accepted, the download over verified HTTPS, the size, digest and package checks.
// The Android runtime is the tests' fake, answering the package checks for the version given.
//
// Usage: update_flow_client HOST CA_FILE DATA_DIR VERSION_CODE EXPECTED
//   EXPECTED: "verified", "integrity" (the file does not match) or "network"
// Exit 0 when the download ended as expected.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "core/clock.hpp"
#include "engine/net/curl_download.hpp"
#include "engine/net/curl_http.hpp"
#include "engine/scene_tree.hpp"
#include "services/app_updater.hpp"
#include "support/fake_android_bridge.hpp"

namespace {

using namespace vortana;

class MenuHost final : public UpdateHost {
  public:
    bool main_menu_visible() const override { return true; }
    bool online_panel_open() const override { return false; }
};

int run(const std::string& host, const std::string& ca, const std::string& data,
        std::int64_t code, const std::string& expected) {
    const HttpTransportSettings tls{.ca_file = ca, .allow_plain_http = false};
    CurlHttpClient http(tls);
    CurlFileDownloader downloader(tls);
    test::FakeAndroidBridge bridge;
    MenuHost menu;
    SceneTree tree;
    UpdaterSetup setup;
    setup.http = &http;
    setup.downloader = &downloader;
    setup.clock = &SystemClock::instance();
    setup.bridge = &bridge;
    setup.service_host = host;
    setup.data_dir = data;
    setup.language = [] { return std::string("en"); };
    auto& updater = tree.root().emplace_child<app_updater>(std::move(setup));
    updater.set_rect({{0, 0}, {1280, 720}});
    updater.set_host(&menu);
    bridge.archives[std::filesystem::absolute(updater.apk_path()).string()] =
        AndroidPackageInfo{bridge.package, code, std::vector<std::optional<std::string>>{"cert-A"}};

    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto pump_until = [&](auto done) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            http.wait(5);
            http.poll();
            tree.step(0.016);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };

    updater.check_updates(true);
    if (!pump_until([&] { return !updater.checking() && updater.dialog(); })) {
        std::puts("the check never ended");
        return 1;
    }
    Button* accept = updater.dialog()->button("Download");
    if (!accept) {
        std::printf("no offer: %s\n", updater.dialog()->text().text().c_str());
        return 1;
    }
    accept->press();
    if (!pump_until([&] { return !updater.downloading(); })) {
        std::puts("the download never ended");
        return 1;
    }
    const std::string status = updater.dialog() ? updater.dialog()->text().text() : "";
    std::printf("status: %s\n", status.c_str());
    const bool file = std::filesystem::exists(updater.apk_path());
    std::string outcome = "network";
    if (updater.verified() && file)
        outcome = "verified";
    else if (status == update_texts::no_match.english && !file)
        outcome = "integrity";
    else if (file)
        outcome = "a file left behind";
    std::printf("outcome: %s\n", outcome.c_str());
    return outcome == expected ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: update_flow_client HOST CA_FILE DATA_DIR VERSION_CODE EXPECTED\n", stderr);
        return 2;
    }
    return run(argv[1], argv[2], argv[3], std::stoll(argv[4]), argv[5]);
}
