/*
 * Looks for a newer Android build, downloads it, checks it and hands it to the system installer. A
 * check fetches the manifest, receive_manifest keeps a newer release in metadata_, and an accepted
 * offer leads through download and completed to install. process drives this once a frame: it
 * starts due checks, shows held offers and polls the downloader. The flags checking_, downloading_
 * and verified_ decide which step may run, and verified_ must be true before the installer is
 * opened. Installer steps run on the Android UI thread and report through the inbox, which process
 * empties.
 */
#include "services/app_updater.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/project_settings.hpp"
#include "core/sha256.hpp"
#include "core/translation.hpp"

namespace vortana {

// Status lines the installer steps hand over from the UI thread; applied on the main thread.
struct app_updater::Inbox {
    // post runs on the UI thread while apply_inbox runs on the main thread, so both take this lock
    // before touching statuses.
    std::mutex mutex;
    std::vector<UpdateText> statuses;
    void post(const UpdateText& text) {
        std::lock_guard lock(mutex);
        statuses.push_back(text);
    }
};

namespace {

// Appended to the package name to form the provider authority, which has to equal the one declared
// in the app's Android manifest or no content address can be made.
constexpr std::string_view FILE_PROVIDER_SUFFIX = ".fileprovider";
constexpr std::string_view MANAGE_UNKNOWN_APP_SOURCES =
    "android.settings.MANAGE_UNKNOWN_APP_SOURCES";
constexpr std::string_view ACTION_VIEW = "android.intent.action.VIEW";
constexpr std::string_view PACKAGE_ARCHIVE_TYPE = "application/vnd.android.package-archive";
constexpr int SDK_INSTALL_PERMISSION = 26;

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A value's text as the manifest's fields are read: strings as they are, other values in
// their JSON form; absence and null are empty.
std::string text_of(const Value& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return v.as_string("");
    return to_json(v);
}

// A missing or non-numeric code counts as 0, which update_needed cannot take for a newer version
// because it requires an installed code above 0.
std::int64_t version_code_of(const Dict& release) {
    const Value& v = release.get("version_code");
    return v.is_number() ? static_cast<std::int64_t>(v.as_float(0.0)) : 0;
}

std::string installed_version_name() {
    const Value v = project_settings::get("application/config/version");
    return v.is_null() ? std::string(VORTANA_VERSION) : text_of(v);
}

}  // namespace

app_updater::app_updater(UpdaterSetup setup)
    : Control("AppUpdater"), setup_(std::move(setup)), inbox_(std::make_shared<Inbox>()) {
    set_mouse_filter(MouseFilter::ignore);
}

// The manifest callback captures this, so a pending request is cancelled before the object goes. A
// running download is cancelled and its file removed, while a finished, verified file stays on
// disk because downloading_ is already false.
app_updater::~app_updater() {
    if (checking_ && setup_.http) setup_.http->cancel(manifest_request_);
    if (downloading_) cancel_download();
}

std::string app_updater::manifest_url() const {
    return setup_.service_host + std::string(MANIFEST_PATH);
}

std::string app_updater::apk_url() const {
    return setup_.service_host + std::string(APK_URL_PATH);
}

std::string app_updater::apk_path() const {
    return join_path(setup_.data_dir, APK_FILE);
}

std::int64_t app_updater::now_msec() const {
    return setup_.clock->ticks_msec();
}

// Any code other than exactly "en" selects the Turkish texts. The result is cached in english_
// when a check starts or an offer is made.
bool app_updater::language_is_english() const {
    return (setup_.language ? setup_.language() : locale()) == "en";
}

std::string app_updater::tr_text(const UpdateText& text) const {
    return std::string(english_ ? text.english : text.turkish);
}

// --- The check -------------------------------------------------------------------------------

void app_updater::check_later() {
    // Besides arming the one-shot timed check, this flag enables the focus, retry and periodic
    // checks, none of which run until it is set.
    automatic_monitoring_ = true;
    timed_check_at_ = now_msec() + TIMED_CHECK_MS;
}

// One check runs at a time, and a call made while another is in flight is dropped. During a
// download no check starts, because a new manifest would replace the metadata_ the file is
// verified against; a manual call then just shows the download dialog again.
void app_updater::check_updates(bool manual) {
    english_ = language_is_english();
    if (downloading_) {
        if (manual && dialog_) dialog_->popup(rect());
        return;
    }
    if (checking_) return;
    checking_ = true;
    last_check_msec_ = now_msec();

    HttpRequest request;
    // The time in whole seconds changes the address from one check to the next, so together with
    // the no-cache header an old manifest is not served from a cache.
    request.url = manifest_url() + "?check=" +
                  std::to_string(static_cast<std::int64_t>(setup_.clock->unix_time()));
    request.headers = {{"Cache-Control", "no-cache"}};
    request.timeout_ms = MANIFEST_TIMEOUT_MS;
    request.body_limit = MANIFEST_BODY_LIMIT;
    manifest_request_ = setup_.http->start(std::move(request), [this, manual](HttpReply reply) {
        checking_ = false;
        manifest_request_ = 0;
        // A manual failure is shown and uses up no retry. An automatic one stays silent and
        // schedules another try until MAX_RETRIES is reached; after that the count returns to 0
        // only when some check gets a 200 reply, and until then the timed, focus and periodic
        // checks carry on alone.
        if (!reply.ok() || reply.status != 200) {
            if (manual) {
                notice(tr_text(update_texts::check_failed));
            } else if (automatic_retries_ < MAX_RETRIES) {
                ++automatic_retries_;
                automatic_retry_at_ = now_msec() + RETRY_MS;
            }
            return;
        }
        automatic_retries_ = 0;
        automatic_retry_at_ = 0;
        receive_manifest(reply.body, manual);
    });
}

void app_updater::receive_manifest(std::string_view body, bool manual) {
    const JsonResult parsed = parse_json(body);
    const Value& manifest = parsed.value;
    const Value* release = manifest.is_dict() ? manifest.as_dict().find("android") : nullptr;
    if (!parsed.ok() || !manifest.is_dict() ||
        manifest.as_dict().get("game") != Value("vortana") || !release || !release->is_dict()) {
        if (manual) notice(tr_text(update_texts::not_verified));
        return;
    }
    const Dict data = release->as_dict();
    const Value& available = data.get("available");
    // Anything but a boolean true means that nothing is published, which also withdraws an offer
    // still waiting for the menu.
    if (!available.is_bool() || !available.as_bool(false)) {
        update_available_ = false;
        automatic_pending_ = false;
        if (manual) notice(tr_text(update_texts::none_published) + installed_version_name());
        return;
    }
    if (!valid_manifest(*release)) {
        if (manual) notice(tr_text(update_texts::invalid));
        return;
    }
    update_available_ = update_needed(data);
    // update_needed is false both for a current version and for an unreadable one. This test
    // separates them, so an unreadable version does not reach already_current, which deletes the
    // downloaded file.
    if (installed_version_code() <= 0) {
        if (manual) notice(tr_text(update_texts::installed_unreadable));
        return;
    }
    if (update_available_) {
        metadata_ = data.duplicate_deep();
        // A manual check makes the offer again each time; an automatic one stays quiet for a
        // version already offered. After 12 has been offered, a manifest with 12 is silent, while
        // 13 sets automatic_pending_ and is shown now or by process once the menu is free.
        if (manual) {
            offer(metadata_, english_);
        } else if (version_code_of(data) > offered_version_code_) {
            automatic_pending_ = true;
            if (can_offer_automatically()) offer_release(metadata_, english_, false);
        }
        return;
    }
    automatic_pending_ = false;
    if (manual) already_current();
}

bool app_updater::can_offer_automatically() const {
    // While this is false an automatic offer waits in automatic_pending_ and the periodic check is
    // held back as well, so neither interrupts play, an online panel or an open dialog.
    return host_ && host_->main_menu_visible() && !host_->online_panel_open() && !downloading_ &&
           !(dialog_ && dialog_->is_visible());
}

// Callers read 0 as "unreadable" and do not update. With a bridge the package manager decides;
// flags of 0 leave out the certificates, which are not needed here.
std::int64_t app_updater::installed_version_code() const {
    if (!setup_.bridge) {
#if defined(__ANDROID__)
        return 0;
#else
        return project_settings::get("application/config/version_code").as_int(0);
#endif
    }
    const std::optional<AndroidPackageInfo> info = setup_.bridge->installed_info(0);
    return info ? info->version_code : 0;
}

bool app_updater::update_needed(const Dict& release) const {
    const std::int64_t installed = installed_version_code();
    // Without the first test an unreadable version, 0, would make every valid release look newer.
    return installed > 0 && version_code_of(release) > installed;
}

bool app_updater::valid_manifest(const Value& release) const {
    return valid_manifest(release, setup_.package_id, apk_url());
}

// Everything download relies on is checked here: whole positive numbers within their limits, a
// digest of 64 hex digits in either case, and this app's package. The address must equal the one
// built from the service host, so a manifest cannot point the download elsewhere.
bool app_updater::valid_manifest(const Value& release, std::string_view package,
                                 std::string_view apk_url) {
    if (!release.is_dict()) return false;
    const Dict data = release.as_dict();
    if (!positive_integer(data.get("version_code"), MAX_VERSION_CODE)) return false;
    if (!positive_integer(data.get("bytes"), MAX_BYTES)) return false;
    if (data.get("package") != Value(package)) return false;
    if (data.get("apk_url") != Value(apk_url)) return false;
    if (text_of(data.get("version_name")).empty()) return false;
    const Value& digest = data.get("sha256");
    if (!digest.is_string()) return false;
    const std::string_view hex = digest.as_string_view("");
    return hex.size() == 64 &&
           std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Accepts whole numbers stored either way: 7 and 7.0 pass, while 0, 7.5, NaN and infinity fail.
// The finite test comes first because infinity equals its own floor.
bool app_updater::positive_integer(const Value& value, double maximum) {
    if (value.is_int()) {
        const std::int64_t n = value.as_int(0);
        return n > 0 && static_cast<double>(n) <= maximum;
    }
    if (!value.is_float()) return false;
    const double x = value.as_float(0.0);
    return std::isfinite(x) && x == std::floor(x) && x > 0.0 && x <= maximum;
}

// --- Dialogs ---------------------------------------------------------------------------------

UpdateDialog* app_updater::offer(const Dict& release, bool en) {
    return offer_release(release, en, true);
}

// An automatic offer never shows a notice: a release that is no longer newer leaves nothing.
UpdateDialog* app_updater::offer_release(const Dict& release, bool en, bool manual) {
    // Callers may pass metadata_ itself, so the deep copy is complete before the assignment
    // replaces the original. The code below reads metadata_ and no longer release.
    metadata_ = release.duplicate_deep();
    english_ = en;
    automatic_pending_ = false;
    offered_version_code_ = version_code_of(metadata_);
    // A held offer can be shown long after its manifest arrived, so the installed version is
    // compared again. For a manual offer the dialog returned is then the notice that
    // already_current opened.
    if (!update_needed(metadata_)) {
        if (!manual) return nullptr;
        already_current();
        return dialog_;
    }
    UpdateDialog& d = open_dialog(update_texts::update_title, OFFER_SIZE);
    d.text().set_text(tr_text(update_texts::new_version) + text_of(metadata_.get("version_name")) +
                      "\n" + tr_text(update_texts::download_here));
    d.add_button("Download", tr_text(update_texts::download_apk))
        .pressed.connect(d.lifetime(), [this] { download(); });
    d.add_button("Later", tr_text(update_texts::later))
        .pressed.connect(d.lifetime(), [this] { close_dialog(); });
    d.touch_buttons();
    d.popup(rect());
    return &d;
}

UpdateDialog& app_updater::open_dialog(const UpdateText& title, Point size) {
    // Closing first keeps at most one dialog open, the one dialog_ points to.
    close_dialog();
    dialog_ = &emplace_child<UpdateDialog>(tr_text(title), size);
    return *dialog_;
}

void app_updater::close_dialog() {
    if (!dialog_) return;
    UpdateDialog* old = dialog_;
    dialog_ = nullptr;
    old->set_visible(false);
    // A button of the dialog may be running this: keep it until the next frame step.
    if (std::unique_ptr<Node> owned = remove_child(*old))
        retired_.push_back(std::move(owned));
    else
        old->detach_and_free();
}

void app_updater::notice(std::string text) {
    UpdateDialog& d = open_dialog(update_texts::update_title, NOTICE_SIZE);
    d.text().set_text(std::move(text));
    d.add_button("Close", tr_text(update_texts::close))
        .pressed.connect(d.lifetime(), [this] { close_dialog(); });
    d.touch_buttons();
    d.popup(rect());
}

// Also drops any candidate file, since a build that is not newer has no further use.
void app_updater::already_current() {
    clear_download();
    notice(tr_text(update_texts::up_to_date));
}

// --- The download ----------------------------------------------------------------------------

void app_updater::clear_download() {
    if (downloading_) setup_.downloader->cancel();
    downloading_ = false;
    verified_ = false;
    remove_candidate();
}

// A missing file is the normal case and passes silently; a failed removal is logged and does not
// stop the caller.
void app_updater::remove_candidate() {
    const std::string path = apk_path();
    if (file_exists(path) && !remove_file(path)) log_warning("updater: could not remove " + path);
}

void app_updater::cancel_download() {
    // Cancelling comes first so that the transfer has been stopped before its file is deleted.
    setup_.downloader->cancel();
    downloading_ = false;
    verified_ = false;
    remove_candidate();
}

void app_updater::download() {
    // This runs from a button, possibly long after the manifest arrived, so the release and the
    // installed version are both checked again.
    if (!valid_manifest(Value(metadata_))) return;
    if (installed_version_code() <= 0) {
        notice(tr_text(update_texts::version_unreadable));
        return;
    }
    if (!update_needed(metadata_)) {
        already_current();
        return;
    }
    // Cleared before the old file is removed, so install cannot run while the new file is still
    // unproven.
    verified_ = false;
    UpdateDialog& d = open_dialog(update_texts::downloading, OFFER_SIZE);
    d.text().set_text(tr_text(update_texts::connecting));
    d.add_progress(PROGRESS_SIZE).set_value(0.0);
    // The button shows Cancel but is named "Close", the name completed and failed use to find and
    // relabel it. Its handler stays the same: once the download has ended, downloading_ is false
    // and a press closes the dialog without touching a verified file.
    d.add_button("Close", tr_text(update_texts::cancel)).pressed.connect(d.lifetime(), [this] {
        if (downloading_) cancel_download();
        close_dialog();
    });
    d.touch_buttons();
    d.popup(rect());

    make_dirs(join_path(setup_.data_dir, "updates"));
    remove_candidate();
    setup_.downloader->cancel();

    DownloadRequest request;
    request.url = apk_url() + "?v=" + std::to_string(version_code_of(metadata_)) +
                  "&sha256=" + metadata_.get("sha256").as_string("");
    request.headers = {{"Cache-Control", "no-cache"}};
    request.path = apk_path();
    request.timeout_ms = DOWNLOAD_TIMEOUT_MS;
    // valid_manifest has shown that bytes is whole, positive and at most MAX_BYTES, so the cast
    // loses no fraction and the transfer is capped at the announced size.
    request.size_limit = static_cast<std::uint64_t>(metadata_.get("bytes").as_float(0.0));
    downloading_ = true;
    // A retired download's end never comes through the downloader; the generation check keeps
    // it that way should a callback outlive its download.
    generation_ = 0;
    const std::uint64_t started =
        setup_.downloader->start(std::move(request), [this](DownloadResult result) {
            if (result.generation != generation_) return;
            completed(result);
        });
    generation_ = started;
}

void app_updater::show_progress() {
    if (!dialog_ || !dialog_->progress()) return;
    const double count = static_cast<double>(setup_.downloader->received());
    const double total = metadata_.get("bytes").as_float(0.0);
    // With 26214400 of 52428800 bytes received this gives 50, and the line below reads 25.0 / 50.0
    // MB, a megabyte being 1048576 bytes. The clamp keeps the bar within its range if the count
    // passes the announced total.
    const double percent = total > 0.0 ? std::clamp(100.0 * count / total, 0.0, 100.0) : 0.0;
    dialog_->progress()->set_value(percent);
    char figures[64];
    std::snprintf(figures, sizeof figures, " · %.1f / %.1f MB", count / 1048576.0,
                  total / 1048576.0);
    dialog_->text().set_text(tr_text(update_texts::downloading_status) + figures);
}

// The order matters: transfer result, then size and digest, then whether the release is still
// newer, then the package itself. The package manager is therefore not asked to read a file whose
// bytes differ from the manifest's digest.
void app_updater::completed(const DownloadResult& result) {
    downloading_ = false;
    if (result.error != HttpError::none || result.status != 200 || !result.file_written ||
        !file_exists(apk_path())) {
        failed(UpdateFailure::network);
        return;
    }
    if (!valid_file(apk_path(), metadata_)) {
        failed(UpdateFailure::integrity);
        return;
    }
    if (dialog_ && dialog_->progress()) dialog_->progress()->set_value(100.0);
    if (!update_needed(metadata_)) {
        already_current();
        return;
    }
    if (!valid_android_package()) {
        failed(UpdateFailure::package);
        return;
    }
    verified_ = true;
    if (dialog_) {
        dialog_->text().set_text(tr_text(update_texts::verified));
        if (Button* b = dialog_->button("Close")) b->set_caption(tr_text(update_texts::later));
        dialog_->add_button("Install", tr_text(update_texts::install))
            .pressed.connect(dialog_->lifetime(), [this] { install(); });
        dialog_->touch_buttons();
        dialog_->popup(rect());
    }
    // The installer opens at once, without waiting for the button. The Install button remains for
    // another attempt, for instance after the player has granted the install permission.
    install();
}

// Whatever the reason, the file is deleted, so Retry fetches it afresh. Retry goes through
// download, which opens a new dialog, and the extra buttons do not pile up.
void app_updater::failed(UpdateFailure reason) {
    downloading_ = false;
    verified_ = false;
    remove_candidate();
    if (!dialog_) return;
    const UpdateText& status = reason == UpdateFailure::integrity ? update_texts::no_match
                               : reason == UpdateFailure::package ? update_texts::package_refused
                                                                  : update_texts::download_failed;
    dialog_->text().set_text(tr_text(status));
    if (Button* b = dialog_->button("Close")) b->set_caption(tr_text(update_texts::close));
    dialog_->add_button("Retry", tr_text(update_texts::retry))
        .pressed.connect(dialog_->lifetime(), [this] { download(); });
    dialog_->touch_buttons();
    dialog_->popup(rect());
}

bool app_updater::valid_file(const std::string& path, const Dict& release) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    const Value& bytes = release.get("bytes");
    const double expected = bytes.is_number() ? bytes.as_float(0.0) : 0.0;
    // The cheap size test spares hashing a file of the wrong length.
    if (static_cast<double>(size) != expected) return false;
    const std::optional<std::string> digest = sha256_file_hex(path);
    // The manifest may write its digest in upper case, so it is lowered before the comparison.
    return digest && *digest == lower(release.get("sha256").as_string(""));
}

// Accepts the file only if it is this app's package, carries exactly the version the manifest
// announced and is signed with the same certificates as the installed app. With require_newer, 12
// over an installed 12 is refused.
bool app_updater::valid_android_package(bool require_newer) const {
    AndroidBridge* bridge = setup_.bridge;
    if (!bridge) return false;
    const std::optional<AndroidPackageInfo> installed =
        bridge->installed_info(AndroidBridge::GET_SIGNATURES);
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(apk_path(), ec).string();
    if (ec) return false;
    const std::optional<AndroidPackageInfo> archive =
        bridge->archive_info(absolute, AndroidBridge::GET_SIGNATURES);
    if (!installed || !archive) return false;
    if (archive->package_name != bridge->own_package()) return false;
    if (archive->version_code != version_code_of(metadata_)) return false;
    if (require_newer && archive->version_code <= installed->version_code) return false;
    if (!installed->signatures || !archive->signatures) return false;
    const auto& mine = *installed->signatures;
    const auto& theirs = *archive->signatures;
    // Two empty lists would compare equal and prove nothing, so an empty one is refused.
    // Certificates are compared position by position, and a missing or empty entry on either side
    // also refuses the file.
    if (mine.empty() || mine.size() != theirs.size()) return false;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (!mine[i] || !theirs[i] || mine[i]->empty() || *mine[i] != *theirs[i]) return false;
    }
    return true;
}

// --- The installer ---------------------------------------------------------------------------

void app_updater::install() {
    // Without a bridge there is no installer to call, and verified_ is set only at the end of
    // completed's checks.
    if (!verified_ || !setup_.bridge) return;
    install_on_ui();
}

// The steps run on the Android UI thread and only post their status lines back, so they hold
// nothing of the updater but the bridge, the file's path and the inbox.
void app_updater::install_on_ui() {
    AndroidBridge* bridge = setup_.bridge;
    std::error_code ec;
    const std::string path = std::filesystem::absolute(apk_path(), ec).string();
    // The shared pointer keeps the inbox alive if the updater is destroyed before the step runs.
    // The bridge is held by plain pointer and has to outlive the step.
    bridge->run_on_ui([bridge, path, inbox = inbox_] {
        const std::string package = bridge->own_package();
        AndroidIntent intent;
        // From API level 26 (Android 8.0) the player must allow installs for each app. If that is
        // not yet granted, this attempt opens the settings page for the package instead of the
        // installer, and the player has to press Install afterwards.
        if (bridge->sdk_int() >= SDK_INSTALL_PERMISSION && !bridge->can_request_installs()) {
            intent.action = MANAGE_UNKNOWN_APP_SOURCES;
            intent.data = "package:" + package;
            inbox->post(update_texts::allow_installs);
        } else {
            const std::optional<std::string> uri =
                bridge->uri_for_file(package + std::string(FILE_PROVIDER_SUFFIX), path);
            if (!uri || uri->empty()) {
                inbox->post(update_texts::installer_file);
                return;
            }
            intent.action = ACTION_VIEW;
            intent.data = *uri;
            intent.type = PACKAGE_ARCHIVE_TYPE;
            // The installer is a separate app and cannot read the file through its content address
            // without this grant.
            intent.flags = AndroidBridge::GRANT_READ_URI_PERMISSION;
        }
        if (!bridge->start_activity(intent)) inbox->post(update_texts::installer_failed);
    });
}

void app_updater::apply_inbox() {
    std::vector<UpdateText> statuses;
    {
        std::lock_guard lock(inbox_->mutex);
        // Swapping under the lock keeps it short: the dialog is updated after it is released, so
        // the UI thread does not wait on that work.
        statuses.swap(inbox_->statuses);
    }
    // Posts are applied in order and the last one stays visible. If the settings page cannot be
    // opened, allow_installs is replaced by installer_failed. With no dialog open the lines are
    // dropped.
    for (const UpdateText& s : statuses)
        if (dialog_) dialog_->text().set_text(tr_text(s));
}

// --- The frame -------------------------------------------------------------------------------

void app_updater::on_focus_in() {
    if (automatic_monitoring_ && is_inside_tree() && host_ && !downloading_ && !checking_ &&
        now_msec() - last_check_msec_ >= FOCUS_MS)
        focus_check_due_ = true;
}

void app_updater::process(double dt) {
    (void)dt;
    // Dialogs closed since the last step are destroyed here, once the button handlers that closed
    // them have returned.
    retired_.clear();
    // The focus check was deferred from the event to the next frame step.
    if (focus_check_due_) {
        focus_check_due_ = false;
        if (!downloading_ && !checking_) check_updates(false);
    }
    if (timed_check_at_ && now_msec() >= *timed_check_at_) {
        // Reset before the call, so the timed check fires once even if check_updates returns
        // early.
        timed_check_at_.reset();
        check_updates(false);
    }
    // The language is read again because it may have changed while the offer was waiting.
    if (automatic_pending_ && can_offer_automatically())
        offer_release(metadata_, language_is_english(), false);
    if (automatic_monitoring_ && !downloading_ && !checking_) {
        const std::int64_t now = now_msec();
        // An automatic_retry_at_ of 0 means that no retry is waiting. A due retry runs whatever is
        // on screen, while the periodic check waits until an offer could be shown.
        const bool retry_due = automatic_retry_at_ > 0 && now >= automatic_retry_at_;
        const bool periodic_due =
            now - last_check_msec_ >= PERIODIC_MS && can_offer_automatically();
        if (retry_due || periodic_due) {
            automatic_retry_at_ = 0;
            check_updates(false);
        }
    }
    apply_inbox();
    setup_.downloader->poll();
    // Runs after poll with a fresh look at downloading_, so if the download ended there, the
    // progress figures do not overwrite its final status line.
    if (downloading_) show_progress();
}

}  // namespace vortana
