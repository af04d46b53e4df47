// The in-app updater of Android builds: the manifest check and its schedule, the checks of the
// announced release, the offer, the package download with its progress, the size, digest and
// package checks, and the installer. The desktop build compiles and tests it but never makes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.hpp"
#include "core/value.hpp"
#include "engine/http.hpp"
#include "services/android_bridge.hpp"
#include "services/update_dialog.hpp"

namespace vortana {

// The updater's texts are pairs of their own, outside the catalogue, picked by its language.
struct UpdateText {
    std::string_view turkish;
    std::string_view english;
};

namespace update_texts {
// The check and the offer.
inline constexpr UpdateText check_failed{
    "Güncelleme bilgisi alınamadı. Bağlantını kontrol edip tekrar dene.",
    "Could not check for updates. Check your connection and try again."};
inline constexpr UpdateText not_verified{"Güncelleme bilgisi doğrulanamadı.",
                                         "Update information could not be verified."};
inline constexpr UpdateText none_published{
    "Android güncellemesi henüz sitede yayınlanmadı. Yüklü oyun sürümü: ",
    "No Android update has been published yet. Installed game version: "};
inline constexpr UpdateText invalid{"Güncelleme bilgisi doğrulanamadı; dosya indirilmedi.",
                                    "Update information is invalid; no file was downloaded."};
inline constexpr UpdateText installed_unreadable{
    "Yüklü Android sürümü okunamadı. Oyunu yeniden açıp tekrar dene.",
    "Could not read installed Android version. Restart the game and try again."};
inline constexpr UpdateText up_to_date{"Güncelsin! Bu sürüm zaten telefonunda yüklü.",
                                       "You're up to date! This version is already installed."};
inline constexpr UpdateText update_title{"VORTANA güncellemesi", "VORTANA update"};
inline constexpr UpdateText close{"Kapat", "Close"};
inline constexpr UpdateText new_version{"Yeni sürüm hazır: ", "New version: "};
inline constexpr UpdateText download_here{
    "APK uygulama içinde indirilecek. İlerleme yüzdesini burada görebilirsin.",
    "Download the APK here and follow its progress."};
inline constexpr UpdateText download_apk{"APK indir", "Download APK"};
inline constexpr UpdateText later{"Daha Sonra", "Later"};
// The download and the installer.
inline constexpr UpdateText version_unreadable{
    "Yüklü sürüm bilgisi okunamadı. Oyunu kapatıp yeniden açarak tekrar dene.",
    "Could not read the installed version. Restart the game and try again."};
inline constexpr UpdateText downloading{"Güncelleme indiriliyor", "Downloading update"};
inline constexpr UpdateText cancel{"Vazgeç", "Cancel"};
inline constexpr UpdateText connecting{"Bağlanıyor…", "Connecting…"};
inline constexpr UpdateText downloading_status{"İndiriliyor", "Downloading"};
inline constexpr UpdateText no_match{
    "İndirilen dosya güncelleme bilgisiyle eşleşmiyor. Yeniden indirmeyi dene.",
    "The downloaded file does not match the update information. Try downloading again."};
inline constexpr UpdateText package_refused{
    "APK'nin sürümü, uygulama kimliği veya imzası doğrulanamadı. Kurulum başlatılmadı.",
    "The APK version, app identity or signature could not be verified. Installation was not "
    "started."};
inline constexpr UpdateText download_failed{
    "İndirme tamamlanamadı. İnternet bağlantını kontrol edip yeniden dene.",
    "Download failed. Check your connection and try again."};
inline constexpr UpdateText retry{"Yeniden dene", "Retry"};
inline constexpr UpdateText verified{"İndirme doğrulandı. Android kurulum ekranını açabilirsin.",
                                     "Download verified. You can open the Android installer."};
inline constexpr UpdateText install{"Yükle", "Install"};
inline constexpr UpdateText allow_installs{
    "Bu uygulamadan yüklemeye izin ver; ardından oyuna dönüp Yükle düğmesine bas.",
    "Allow installs from this app, then return and press Install."};
inline constexpr UpdateText installer_file{"Kurulum dosyası açılamadı. Yeniden indirmeyi dene.",
                                           "Could not open installer. Try downloading again."};
inline constexpr UpdateText installer_failed{"Android kurulum ekranı açılamadı.",
                                             "Could not open the Android installer."};
}  // namespace update_texts

// What the updater asks of the main scene before an automatic offer.
class UpdateHost {
  public:
    virtual ~UpdateHost() = default;
    virtual bool main_menu_visible() const = 0;
    virtual bool online_panel_open() const = 0;
};

struct UpdaterSetup {
    HttpClient* http = nullptr;           // the manifest check; polled by its owner
    FileDownloader* downloader = nullptr;  // the package; the updater polls it every frame
    const Clock* clock = nullptr;
    AndroidBridge* bridge = nullptr;  // null outside Android; must outlive the updater
    std::string service_host;         // "https://host[:port]", no trailing slash
    std::string data_dir;             // the per-user data folder
    std::string package_id = "org.vortana.game";
    // The current language code ("tr", "en"); unset: the process-wide locale.
    std::function<std::string()> language;
};

enum class UpdateFailure { network, integrity, package };

class app_updater : public Control {
  public:
    static constexpr std::int64_t TIMED_CHECK_MS = 6'000;
    static constexpr std::int64_t RETRY_MS = 30'000;
    static constexpr int MAX_RETRIES = 3;
    static constexpr std::int64_t PERIODIC_MS = 300'000;
    static constexpr std::int64_t FOCUS_MS = 120'000;
    static constexpr std::int64_t MANIFEST_TIMEOUT_MS = 15'000;
    static constexpr std::size_t MANIFEST_BODY_LIMIT = 16'384;
    static constexpr std::int64_t DOWNLOAD_TIMEOUT_MS = 600'000;
    static constexpr double MAX_VERSION_CODE = 2'100'000'000.0;
    static constexpr double MAX_BYTES = 536'870'911.0;  // 2^29 - 1
    static constexpr Point OFFER_SIZE{650.0F, 230.0F};
    static constexpr Point NOTICE_SIZE{650.0F, 200.0F};
    static constexpr Point PROGRESS_SIZE{600.0F, 32.0F};
    static constexpr std::string_view MANIFEST_PATH = "/vortana/version.json";
    static constexpr std::string_view APK_URL_PATH = "/vortana/VORTANA-Android.apk";
    static constexpr std::string_view APK_FILE = "updates/Vortana-update.apk";

    explicit app_updater(UpdaterSetup setup);
    // Ends a running check or download; a download's partial file goes with it.
    ~app_updater() override;
    app_updater(const app_updater&) = delete;
    app_updater& operator=(const app_updater&) = delete;

    // Set by the main scene; automatic offers wait while it is unset.
    void set_host(UpdateHost* host) { host_ = host; }

    std::string manifest_url() const;
    std::string apk_url() const;
    std::string apk_path() const;

    // Starts the automatic monitoring (the timed, periodic, retry and focus checks).
    void check_later();
    // One manifest check; manual for the menu button.
    void check_updates(bool manual = true);
    void receive_manifest(std::string_view body, bool manual);
    bool can_offer_automatically() const;
    // The installed package's version code; 0 when it cannot be read.
    std::int64_t installed_version_code() const;
    bool update_needed(const Dict& release) const;
    // The release data's checks, against this build's package and address.
    bool valid_manifest(const Value& release) const;
    static bool valid_manifest(const Value& release, std::string_view package,
                               std::string_view apk_url);
    static bool positive_integer(const Value& value, double maximum);
    // The offer, as for the menu button: shows the up-to-date notice when the release is no
    // longer newer. Returns the dialog shown.
    UpdateDialog* offer(const Dict& release, bool en);

    // Starts, or starts again, the download of the release last offered.
    void download();
    // The file has the release's size and SHA-256 (either letter case in the release).
    static bool valid_file(const std::string& path, const Dict& release);
    // The file at the package path is this game's package with the release's version code,
    // newer than the installed one when asked, signed with exactly the installed certificates.
    bool valid_android_package(bool require_newer = true) const;
    // Opens the installer (or first the install permission) for a verified file.
    void install();

    // The application regained focus.
    void on_focus_in();
    // The schedule, the automatic offer, the download's progress and end.
    void process(double dt) override;

    std::string tr_text(const UpdateText& text) const;

    // What the updater is doing, for the menu and the tests.
    bool checking() const { return checking_; }
    bool downloading() const { return downloading_; }
    bool verified() const { return verified_; }
    bool update_available() const { return update_available_; }
    bool automatic_pending() const { return automatic_pending_; }
    bool automatic_monitoring() const { return automatic_monitoring_; }
    int automatic_retries() const { return automatic_retries_; }
    std::int64_t automatic_retry_at() const { return automatic_retry_at_; }
    std::int64_t offered_version_code() const { return offered_version_code_; }
    std::int64_t last_check_msec() const { return last_check_msec_; }
    bool english() const { return english_; }
    const Dict& metadata() const { return metadata_; }
    // The release the package and file checks compare against; the QA harness sets its own.
    void set_metadata(Dict release) { metadata_ = std::move(release); }
    // The current dialog, null when none.
    UpdateDialog* dialog() const { return dialog_; }

  private:
    struct Inbox;

    std::int64_t now_msec() const;
    bool language_is_english() const;
    UpdateDialog* offer_release(const Dict& release, bool en, bool manual);
    UpdateDialog& open_dialog(const UpdateText& title, Point size);
    void close_dialog();
    void notice(std::string text);
    void already_current();
    void clear_download();
    void remove_candidate();
    void cancel_download();
    void completed(const DownloadResult& result);
    void failed(UpdateFailure reason);
    void show_progress();
    void install_on_ui();
    void apply_inbox();

    UpdaterSetup setup_;
    UpdateHost* host_ = nullptr;
    bool checking_ = false;
    bool update_available_ = false;
    HttpRequestId manifest_request_ = 0;
    bool automatic_pending_ = false;
    bool automatic_monitoring_ = false;
    std::int64_t offered_version_code_ = 0;
    std::int64_t last_check_msec_ = -PERIODIC_MS;
    std::int64_t automatic_retry_at_ = 0;
    int automatic_retries_ = 0;
    std::optional<std::int64_t> timed_check_at_;
    bool focus_check_due_ = false;
    bool english_ = false;
    Dict metadata_;
    UpdateDialog* dialog_ = nullptr;
    std::vector<std::unique_ptr<Node>> retired_;  // closed dialogs, deleted in the next step
    std::uint64_t generation_ = 0;  // the current download's
    bool downloading_ = false;
    bool verified_ = false;
    std::shared_ptr<Inbox> inbox_;
};

}  // namespace vortana
