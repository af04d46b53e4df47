// A scripted Android runtime for the updater's tests: package information of the installed
// app and of package files, the install permission, the file provider and the activities
// started; UI-thread calls wait in a queue until the test runs them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/android_bridge.hpp"

namespace vortana::test {

class FakeAndroidBridge final : public AndroidBridge {
  public:
    std::string package = "org.vortana.game";
    // The installed app; nullopt as if the package manager raised an exception.
    std::optional<AndroidPackageInfo> installed =
        AndroidPackageInfo{"org.vortana.game", 57, std::vector<std::optional<std::string>>{"cert-A"}};
    // Package files by absolute path; a path not listed is no readable package.
    std::map<std::string, AndroidPackageInfo> archives;
    int sdk = 30;
    bool may_install = true;
    bool provider_answers = true;
    bool activity_starts = true;

    std::vector<int> installed_flags;  // the flags of every installed_info call
    std::vector<std::pair<std::string, std::string>> uri_requests;  // authority, path
    std::vector<AndroidIntent> started;
    std::vector<std::function<void()>> ui_queue;

    std::string own_package() override { return package; }
    std::optional<AndroidPackageInfo> installed_info(int flags) override {
        installed_flags.push_back(flags);
        return installed;
    }
    std::optional<AndroidPackageInfo> archive_info(const std::string& path, int) override {
        const auto it = archives.find(path);
        if (it == archives.end()) return std::nullopt;
        return it->second;
    }
    int sdk_int() override { return sdk; }
    bool can_request_installs() override { return may_install; }
    std::optional<std::string> uri_for_file(const std::string& authority,
                                            const std::string& path) override {
        uri_requests.emplace_back(authority, path);
        if (!provider_answers) return std::nullopt;
        return "content://" + authority + "/updates/Vortana-update.apk";
    }
    bool start_activity(const AndroidIntent& intent) override {
        started.push_back(intent);
        return activity_starts;
    }
    void run_on_ui(std::function<void()> fn) override { ui_queue.push_back(std::move(fn)); }

    // Runs the queued UI-thread calls, as the UI thread would.
    void run_ui() {
        std::vector<std::function<void()>> calls;
        calls.swap(ui_queue);
        for (auto& call : calls) call();
    }
};

}  // namespace vortana::test
