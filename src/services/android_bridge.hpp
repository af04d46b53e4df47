// What the updater needs of the Android runtime, behind one interface: package information of
// the installed app and of a package file, the install permission, the file provider, intents
// and the UI thread. The Android build implements it over JNI; tests script a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vortana {

// Package information as the package manager gives it. A certificate is its encoded bytes;
// nullopt for a missing one (or one whose bytes could not be read).
struct AndroidPackageInfo {
    std::string package_name;
    std::int64_t version_code = 0;
    // nullopt when the information carries no signature array at all.
    std::optional<std::vector<std::optional<std::string>>> signatures;
};

struct AndroidIntent {
    std::string action;
    std::string data;  // the intent's data address
    std::string type;  // its MIME type, empty for none
    int flags = 0;
};

class AndroidBridge {
  public:
    // Package manager flag: include the signing certificates.
    static constexpr int GET_SIGNATURES = 64;
    // Intent flag: grant the receiver read access to the data address.
    static constexpr int GRANT_READ_URI_PERMISSION = 1;

    virtual ~AndroidBridge() = default;
    // The running app's package name.
    virtual std::string own_package() = 0;
    // Every call below answers nullopt or false when the platform raised an exception.
    virtual std::optional<AndroidPackageInfo> installed_info(int flags) = 0;
    virtual std::optional<AndroidPackageInfo> archive_info(const std::string& path, int flags) = 0;
    virtual int sdk_int() = 0;
    virtual bool can_request_installs() = 0;
    // The file provider's content address for a file; nullopt when it gives none.
    virtual std::optional<std::string> uri_for_file(const std::string& authority,
                                                    const std::string& path) = 0;
    virtual bool start_activity(const AndroidIntent& intent) = 0;
    // Runs `fn` on the Android UI thread, later; it must not touch the scene.
    virtual void run_on_ui(std::function<void()> fn) = 0;
};

}  // namespace vortana
