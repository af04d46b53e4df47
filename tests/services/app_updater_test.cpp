// The updater on a synthetic clock, a scripted transport, a scripted downloader and a fake
// Android runtime: the release checks, the schedule, the offers, the download's end with its
// failure reasons, the package checks and the install paths.
#include "services/app_updater.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/sha256.hpp"
#include "engine/scene_tree.hpp"
#include "support/fake_android_bridge.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

using test::FakeAndroidBridge;

constexpr const char* HOST = "https://updates.test";
constexpr const char* APK_URL = "https://updates.test/vortana/VORTANA-Android.apk";
// These 44 bytes supply both the size and the digest in release(), so finishing a download with
// the same text passes both comparisons.
const std::string PACKAGE_BODY = "not really a package, but bytes all the same";

// A FileDownloader whose downloads end when the test says so.
class ScriptedDownloader final : public FileDownloader {
  public:
    std::vector<DownloadRequest> requests;
    // Progress is set by hand: received() returns this number whatever body finish() is given
    // later.
    std::uint64_t count = 0;
    int cancels = 0;

    // Starting again replaces the callback and drops a result not yet delivered. The returned
    // number goes up by one each time and comes back in the result, which lets the receiver tell
    // an old download's end from the current one's.
    std::uint64_t start(DownloadRequest request, DownloadCallback done) override {
        requests.push_back(std::move(request));
        done_ = std::move(done);
        ready_.reset();
        return ++generation_;
    }
    // The callback is dropped without being called, so a cancelled download never reports an end
    // through poll().
    void cancel() override {
        ++cancels;
        done_ = nullptr;
        ready_.reset();
    }
    std::uint64_t received() const override { return count; }
    // A download counts as running from start() until poll() delivers its end or cancel() drops
    // it; finish() alone does not change that.
    bool running() const override { return static_cast<bool>(done_); }
    void poll() override {
        if (!ready_ || !done_) return;
        // Both members are cleared before the call because the callback may itself start or cancel
        // a download. Clearing them afterwards would wipe out the new download's callback.
        DownloadCallback done = std::move(done_);
        done_ = nullptr;
        const DownloadResult r = *ready_;
        ready_.reset();
        done(r);
    }
    // Ends the current download: on a whole 200 the body lands at the request's path.
    void finish(const std::string& body, int status = 200, HttpError error = HttpError::none) {
        // Size and digest are computed from the body actually given, so a test produces a mismatch
        // simply by passing a body other than the one it announced in the manifest.
        DownloadResult r{generation_, error, status, body.size(), sha256_hex(body), false};
        if (error == HttpError::none && status == 200) {
            std::ofstream(requests.back().path, std::ios::binary) << body;
            r.file_written = true;
        }
        // Nothing is reported yet: the result waits for the next poll(), which is why tests call
        // frame() after finish().
        ready_ = r;
    }
    // The current callback, kept by a test that plays a worker ending late.
    DownloadCallback callback() const { return done_; }
    std::uint64_t generation() const { return generation_; }

  private:
    DownloadCallback done_;
    std::optional<DownloadResult> ready_;
    std::uint64_t generation_ = 0;
};

class TestHost final : public UpdateHost {
  public:
    // With these defaults an automatic offer may show at once; a test holds it back by hiding the
    // menu or opening the panel.
    bool menu = true;
    bool panel = false;
    bool main_menu_visible() const override { return menu; }
    bool online_panel_open() const override { return panel; }
};

// Builds a release that passes the manifest checks for this host, with size and digest taken from
// the body. Tests start from it and spoil one key, so a refusal can be put down to that key.
Dict release(std::int64_t code, const std::string& body = PACKAGE_BODY) {
    return Dict{{"available", true},
                {"version_code", code},
                {"bytes", static_cast<std::int64_t>(body.size())},
                {"package", "org.vortana.game"},
                {"apk_url", APK_URL},
                {"version_name", "0.22." + std::to_string(code)},
                {"sha256", sha256_hex(body)}};
}

std::string manifest(const Dict& android) {
    return to_json(Value(Dict{{"game", "vortana"}, {"android", android}}));
}

class UpdaterTest : public test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        UpdaterSetup setup;
        setup.http = &http;
        setup.downloader = &downloader;
        setup.clock = &clock;
        setup.bridge = &bridge;
        setup.service_host = HOST;
        setup.data_dir = root_.string();
        // The language is a function, not a fixed text, so a test can switch it between a check
        // and the dialog that follows.
        setup.language = [this] { return language; };
        updater = &tree.root().emplace_child<app_updater>(std::move(setup));
        updater->set_rect({{0, 0}, {1280, 720}});
        updater->set_host(&host);
        // The override reads the fixture's reply member, so assigning reply or calling serve() is
        // enough to script an answer.
        http.request_override = [this](const HttpRequest&) { return reply; };
    }

    // One frame: the transport's callbacks, then the tree (the updater's step).
    void frame() {
        // Answers come before the step. A check started by a test is therefore answered in its
        // next frame(), while one started by the step itself has to wait for the frame after.
        http.poll();
        tree.step(0.016);
    }
    void serve(const Dict& android) { reply = {HttpError::none, 200, manifest(android)}; }
    std::string shown_text() const {
        return updater->dialog() ? updater->dialog()->text().text() : std::string();
    }
    bool dialog_shown() const { return updater->dialog() && updater->dialog()->is_visible(); }
    // Returns false when there is no dialog, when it has no button of that name, or when the
    // button does not accept the press.
    bool press(std::string_view name) {
        Button* b = updater->dialog() ? updater->dialog()->button(name) : nullptr;
        return b && b->press();
    }
    // Accepts an offer of `code`, so a download is running.
    void start_download(std::int64_t code, const std::string& body = PACKAGE_BODY) {
        serve(release(code, body));
        updater->check_updates(true);
        frame();
        ASSERT_TRUE(press("Download"));
        ASSERT_TRUE(updater->downloading());
    }
    std::string apk() const { return updater->apk_path(); }
    // Tells the fake bridge what it would read from the downloaded file. Entries are found by
    // absolute path, and without one the package is unreadable and gets refused.
    void publish_archive(std::int64_t code, std::vector<std::optional<std::string>> certs = {
                                                "cert-A"}) {
        bridge.archives[std::filesystem::absolute(apk()).string()] =
            AndroidPackageInfo{"org.vortana.game", code, std::move(certs)};
    }

    // The running time starts at 0, so the due times in the schedule test are plain sums of the
    // seconds advanced.
    ManualClock clock{0, 1'800'000'000.0};
    OverrideHttpClient http;
    // A test that sets no reply gets a failed connection; the schedule test relies on this for its
    // retries.
    HttpReply reply{HttpError::connect, 0, {}};
    ScriptedDownloader downloader;
    FakeAndroidBridge bridge;
    TestHost host;
    std::string language = "tr";
    // Declared after the clock, client, downloader, bridge and host. Members are destroyed in
    // reverse order, so the tree and the updater in it go while the objects it points to still
    // exist.
    SceneTree tree;
    app_updater* updater = nullptr;
};

// --- The release checks ---------------------------------------------------------------------

TEST(UpdaterRelease, ValidManifestBoundaries) {
    struct Case {
        const char* what;
        const char* key;
        Value value;
        bool valid;
    };
    // The digest has 64 digits. Dropping one gives the 63-digit row, and "g" plus those 63 is 64
    // characters long again, so that row can fail only on the character itself.
    const std::string hex = sha256_hex("x");
    std::string upper = hex;
    // The cast matters because std::toupper is undefined for negative values, which a plain char
    // may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Numbers are judged by value, not by their stored type: 57.0 passes as a whole number and
    // 12.5 does not, while the text "57" is refused. The version name is looser, since the number
    // 22 is accepted there.
    const Case cases[] = {
        {"the highest version code", "version_code", 2'100'000'000, true},
        {"one above it", "version_code", 2'100'000'001, false},
        {"a whole real number", "version_code", 57.0, true},
        {"a fraction", "version_code", 12.5, false},
        {"zero", "version_code", 0, false},
        {"negative", "version_code", -3, false},
        {"text", "version_code", "57", false},
        {"the largest size", "bytes", 536'870'911, true},
        {"2^29", "bytes", 536'870'912, false},
        {"a fractional size", "bytes", 12.5, false},
        {"an empty package", "bytes", 0, false},
        {"63 digits", "sha256", hex.substr(1), false},
        {"65 digits", "sha256", hex + "0", false},
        {"upper case", "sha256", upper, true},
        {"a 'g'", "sha256", "g" + hex.substr(1), false},
        {"a digest as a number", "sha256", 12345, false},
        {"an address with a query", "apk_url", std::string(APK_URL) + "?x=1", false},
        {"another host", "apk_url", "https://elsewhere.test/vortana/VORTANA-Android.apk", false},
        {"plain http", "apk_url", "http://updates.test/vortana/VORTANA-Android.apk", false},
        {"another package", "package", "org.other.game", false},
        {"an empty version name", "version_name", "", false},
        {"a numeric version name", "version_name", 22, true},
        {"no version name", "version_name", Value(), false},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh valid release and replaces one key, so the rows cannot
        // influence each other.
        Dict data = release(57);
        data.set(Key::runtime(c.key), c.value);
        EXPECT_EQ(app_updater::valid_manifest(Value(data), "org.vortana.game", APK_URL), c.valid)
            << c.what;
    }
    EXPECT_FALSE(app_updater::valid_manifest(Value("not a dict"), "org.vortana.game", APK_URL));
    EXPECT_FALSE(app_updater::positive_integer(Value(std::numeric_limits<double>::infinity()), 10));
    // NaN compares false with everything, so a check that merely rejected values above the limit
    // would let it through.
    EXPECT_FALSE(app_updater::positive_integer(Value(std::nan("")), 10));
}

TEST_F(UpdaterTest, ManualCheckNoticesForUnusableManifests) {
    struct Case {
        const char* what;
        std::string body;
        std::string_view notice;
    };
    // The text "true" does not count as true. The release is then treated as not published, which
    // gives a different notice from a manifest that cannot be verified.
    Dict as_text = release(58);
    as_text.set("available", "true");
    Dict bad = release(58);
    bad.set("bytes", 0);
    const Case cases[] = {
        {"not JSON", "<html>", update_texts::not_verified.turkish},
        {"an array", "[1]", update_texts::not_verified.turkish},
        {"another game", R"({"game":"other","android":{}})", update_texts::not_verified.turkish},
        {"no release object", R"({"game":"vortana","android":[]})",
         update_texts::not_verified.turkish},
        {"\"available\" as text", manifest(as_text), update_texts::none_published.turkish},
        {"an invalid release", manifest(bad), update_texts::invalid.turkish},
        {"the installed release", manifest(release(57)), update_texts::up_to_date.turkish},
    };
    // The same updater serves all rows, so this also shows that each manual check replaces the
    // notice left by the one before.
    for (const Case& c : cases) {
        reply = {HttpError::none, 200, c.body};
        updater->check_updates(true);
        frame();
        // Only the beginning is compared, which leaves room for further text after the notice.
        EXPECT_TRUE(shown_text().starts_with(c.notice)) << c.what << ": " << shown_text();
    }
    EXPECT_FALSE(updater->update_available());

    // The installed version cannot be read.
    bridge.installed.reset();
    // Release 58 would be offered over version 57, so the unreadable installed version is the sole
    // reason for the notice.
    serve(release(58));
    updater->check_updates(true);
    frame();
    EXPECT_EQ(shown_text(), update_texts::installed_unreadable.turkish);
}

TEST_F(UpdaterTest, TheManifestRequestAndItsFailures) {
    // The half second must not reach the address: 1'767'225'600.5 is sent as check=1767225600.
    clock.set_unix_time(1'767'225'600.5);
    for (const int status : {304, 500}) {
        // The body is a good manifest with a newer release, and the transport reports no error, so
        // the status alone has to make the check fail.
        reply = {HttpError::none, status, manifest(release(58))};
        updater->check_updates(true);
        frame();
        EXPECT_EQ(shown_text(), update_texts::check_failed.turkish) << status;
        EXPECT_FALSE(updater->checking());
    }
    // This reference points into the client's list of sent requests, so it is read before the next
    // check adds to that list.
    const HttpRequest& sent = http.sent.back();
    EXPECT_EQ(sent.url, "https://updates.test/vortana/version.json?check=1767225600");
    EXPECT_EQ(sent.headers, (HttpHeaders{{"Cache-Control", "no-cache"}}));
    EXPECT_EQ(sent.timeout_ms, 15'000);
    EXPECT_EQ(sent.body_limit, 16'384U);

    // One request at a time.
    updater->check_updates(true);
    // The second call finds a check in progress and is ignored, which leaves one active request
    // instead of two.
    updater->check_updates(true);
    EXPECT_EQ(http.active(), 1U);
    frame();

    // English when the language was "en" at the check.
    language = "en";
    reply = {HttpError::redirect, 302, {}};
    updater->check_updates(true);
    frame();
    EXPECT_EQ(shown_text(), update_texts::check_failed.english);
    EXPECT_EQ(updater->dialog()->title().text(), "VORTANA update");
}

// Automatic checks leave nothing on screen when the manifest is unusable, withdrawn or not
// newer, and a pending offer whose release stopped being newer vanishes without a notice.
TEST_F(UpdaterTest, AutomaticChecksStaySilent) {
    Dict withdrawn = release(58);
    withdrawn.set("available", false);
    for (const std::string& body : {std::string("nope"), manifest(withdrawn),
                                    manifest(release(57)), std::string(R"({"game":"vortana"})")}) {
        reply = {HttpError::none, 200, body};
        updater->check_updates(false);
        frame();
        // There must be no dialog at all; a hidden one would fail here too.
        EXPECT_EQ(updater->dialog(), nullptr) << body;
    }
    reply = {HttpError::none, 500, {}};
    updater->check_updates(false);
    frame();
    EXPECT_EQ(updater->dialog(), nullptr);

    // With the menu hidden a good offer is kept as pending instead of being shown.
    host.menu = false;
    serve(release(58));
    updater->check_updates(false);
    frame();
    EXPECT_TRUE(updater->automatic_pending());
    // The installed version is read again when the offer could finally show. As 58 is no longer
    // newer than 58, the offer is dropped.
    bridge.installed->version_code = 58;  // updated meanwhile by other means
    host.menu = true;
    frame();
    EXPECT_FALSE(updater->automatic_pending());
    EXPECT_EQ(updater->dialog(), nullptr);
}

// --- The schedule ---------------------------------------------------------------------------

TEST_F(UpdaterTest, ScheduleOfAutomaticChecks) {
    // Turns on the timed and focus checks. The first frame can send at once because the updater
    // acts as if 300 s had already passed.
    updater->check_later();
    frame();  // the first frame with the menu: last check counts as 300 s ago
    ASSERT_EQ(http.sent.size(), 1U);
    frame();  // the check fails (no connection): the first retry is due 30 s on
    EXPECT_EQ(updater->automatic_retries(), 1);
    EXPECT_EQ(updater->automatic_retry_at(), 30'000);

    // Six seconds is well short of the retry due at 30 s, so this request is not that retry. Its
    // failure counts as well, and moves the due time to 6'000 + 30'000 = 36'000 ms.
    clock.advance_seconds(6.0);
    frame();  // the timed check
    EXPECT_EQ(http.sent.size(), 2U);
    frame();
    EXPECT_EQ(updater->automatic_retries(), 2);
    EXPECT_EQ(updater->automatic_retry_at(), 6'000 + 30'000);

    host.menu = false;  // a due retry runs even when no offer could show
    // This brings the clock to 35'999 ms, one short of the due time. The next millisecond reaches
    // 36'000 exactly, and that is enough for the retry to run.
    clock.advance_usec(29'999'000);
    frame();
    EXPECT_EQ(http.sent.size(), 2U);
    clock.advance_usec(1'000);
    frame();
    EXPECT_EQ(http.sent.size(), 3U);
    frame();
    EXPECT_EQ(updater->automatic_retries(), 3);
    clock.advance_seconds(30.0);
    frame();
    EXPECT_EQ(http.sent.size(), 4U);  // the third retry
    frame();
    EXPECT_EQ(updater->automatic_retries(), 3);
    // Zero means that no retry is planned. The count stops at 3, so a fourth failure in a row does
    // not plan another one.
    EXPECT_EQ(updater->automatic_retry_at(), 0);
    const std::int64_t last = updater->last_check_msec();

    // Nothing more until 300 s after the last attempt with the menu showing...
    clock.advance_seconds(400.0);
    frame();
    EXPECT_EQ(http.sent.size(), 4U);
    host.menu = true;
    frame();
    EXPECT_EQ(http.sent.size(), 5U);
    frame();

    // ... or a focus change 120 s after it, run in the next frame step.
    clock.advance_usec(119'999'000);
    updater->on_focus_in();
    frame();
    EXPECT_EQ(http.sent.size(), 5U);
    clock.advance_usec(1'000);
    updater->on_focus_in();
    // The focus change only notes that a check is wanted; the request leaves with the frame step
    // below.
    EXPECT_EQ(http.sent.size(), 5U);
    frame();
    EXPECT_EQ(http.sent.size(), 6U);
    EXPECT_GT(updater->last_check_msec(), last);

    // A success resets the count.
    serve(release(57));
    clock.advance_seconds(300.0);
    // This frame also delivers the answer still open from the focus check. The second frame covers
    // the check started after the 300 s wait. Release 57 is already installed, so success resets
    // the count without an offer.
    frame();
    frame();
    EXPECT_EQ(updater->automatic_retries(), 0);
}

TEST_F(UpdaterTest, WithoutMonitoringOnlyManualChecksRun) {
    // Longer than both the 300 s and the 120 s waits, so time is not what holds the checks back:
    // check_later() was never called.
    clock.advance_seconds(1000.0);
    updater->on_focus_in();
    frame();
    frame();
    EXPECT_TRUE(http.sent.empty());
}

TEST_F(UpdaterTest, OneAutomaticOfferPerVersionCode) {
    serve(release(57));
    // The installed version is lowered to 56 so that release 57 counts as newer.
    bridge.installed->version_code = 56;
    updater->check_updates(false);
    frame();
    ASSERT_TRUE(dialog_shown());
    EXPECT_EQ(updater->offered_version_code(), 57);
    EXPECT_EQ(updater->dialog()->size(), (Point{650, 230}));
    // Centred in the 1280 by 720 area from SetUp: (1280 - 650) / 2 = 315 and (720 - 230) / 2 =
    // 245.
    EXPECT_EQ(updater->dialog()->position(), (Point{315, 245}));
    EXPECT_TRUE(shown_text().starts_with("Yeni sürüm hazır: 0.22.57\n")) << shown_text();
    for (Button* b : updater->dialog()->buttons()) {
        EXPECT_GE(b->minimum_size().y, 52.0F);
        EXPECT_EQ(b->mouse_filter(), MouseFilter::pass);
    }
    ASSERT_TRUE(press("Later"));
    frame();
    EXPECT_FALSE(dialog_shown());

    updater->check_updates(false);  // 57 again: silent
    frame();
    EXPECT_EQ(updater->dialog(), nullptr);
    EXPECT_FALSE(updater->automatic_pending());

    serve(release(58));
    updater->check_updates(false);
    frame();
    ASSERT_TRUE(dialog_shown());
    EXPECT_EQ(updater->offered_version_code(), 58);
    ASSERT_TRUE(press("Later"));

    // Release 57 was already turned down and is below the last offer of 58, but it is newer than
    // the installed 56. A manual check looks at the installed version and not at earlier offers.
    serve(release(57));
    updater->check_updates(true);  // the menu button offers 57 again
    frame();
    ASSERT_TRUE(dialog_shown());
    EXPECT_EQ(updater->offered_version_code(), 57);
}

TEST_F(UpdaterTest, AutomaticOfferWaitsForTheMenu) {
    // The menu is visible here, so the open panel alone keeps the offer waiting.
    host.panel = true;
    serve(release(58));
    updater->check_updates(false);
    frame();
    EXPECT_TRUE(updater->automatic_pending());
    EXPECT_EQ(updater->dialog(), nullptr);
    frame();
    EXPECT_EQ(updater->dialog(), nullptr);
    host.panel = false;
    // The language changes after the check but before the offer shows. The English text proves
    // that the wording is chosen when the dialog is made.
    language = "en";
    frame();
    ASSERT_TRUE(dialog_shown());
    EXPECT_TRUE(shown_text().starts_with("New version: 0.22.58")) << shown_text();
    EXPECT_FALSE(updater->automatic_pending());
}

// --- The download's end ---------------------------------------------------------------------

TEST_F(UpdaterTest, DownloadRequestAndProgress) {
    std::filesystem::create_directories(root_ / "updates");
    // A file from an earlier run must not survive, or it could be mistaken for part of the new
    // download.
    std::ofstream(apk()) << "left over";
    ASSERT_NO_FATAL_FAILURE(start_download(58));
    EXPECT_FALSE(std::filesystem::exists(apk()));  // deleted before the download
    const DownloadRequest& r = downloader.requests.back();
    // Version and digest are added to the address, so two different releases are never requested
    // under the same one.
    EXPECT_EQ(r.url, std::string(APK_URL) + "?v=58&sha256=" + sha256_hex(PACKAGE_BODY));
    EXPECT_EQ(r.headers, (HttpHeaders{{"Cache-Control", "no-cache"}}));
    EXPECT_EQ(r.path, (root_ / "updates/Vortana-update.apk").string());
    EXPECT_EQ(r.timeout_ms, 600'000);
    // The limit is the size the manifest announced, so a longer body is cut off by the downloader
    // instead of filling the disk.
    EXPECT_EQ(r.size_limit, PACKAGE_BODY.size());
    EXPECT_EQ(shown_text(), "Bağlanıyor…");
    ASSERT_NE(updater->dialog()->progress(), nullptr);
    EXPECT_GE(updater->dialog()->progress()->minimum_size().x, 600.0F);

    downloader.count = PACKAGE_BODY.size() / 2;
    frame();
    // 22 of 44 bytes is 50 percent. The amounts are far below a tenth of a megabyte, which is why
    // the text reads 0.0 / 0.0.
    EXPECT_NEAR(updater->dialog()->progress()->value(), 50.0, 2.0);
    EXPECT_EQ(shown_text(), "İndiriliyor · 0.0 / 0.0 MB");

    // The menu button during the download reopens its dialog and starts no check.
    const std::size_t checks = http.sent.size();
    // Hiding the dialog first shows that the menu button brings it back; the equal request count
    // shows that no check was sent.
    updater->dialog()->set_visible(false);
    updater->check_updates(true);
    EXPECT_TRUE(dialog_shown());
    EXPECT_EQ(http.sent.size(), checks);
    EXPECT_FALSE(updater->checking());
}

TEST_F(UpdaterTest, DownloadEndsAndTheirReasons) {
    struct Case {
        const char* what;
        std::string body;
        int status;
        HttpError error;
        std::string_view status_text;
        bool verified;
    };
    // A failed transfer and a wrong file get different notices. The short body arrives as a clean
    // 200 and fails on its size, while the row of 'x' has the right length and fails on its
    // digest. Status 203 is refused although it is a success code.
    const Case cases[] = {
        {"whole and right", PACKAGE_BODY, 200, HttpError::none, update_texts::verified.turkish,
         true},
        {"broken off", PACKAGE_BODY, 200, HttpError::transfer, update_texts::download_failed.turkish,
         false},
        {"over the size", PACKAGE_BODY, 200, HttpError::body_too_large,
         update_texts::download_failed.turkish, false},
        {"redirected", {}, 302, HttpError::redirect, update_texts::download_failed.turkish, false},
        {"not 200", PACKAGE_BODY, 203, HttpError::none, update_texts::download_failed.turkish,
         false},
        {"one byte short", PACKAGE_BODY.substr(1), 200, HttpError::none,
         update_texts::no_match.turkish, false},
        {"another digest", std::string(PACKAGE_BODY.size(), 'x'), 200, HttpError::none,
         update_texts::no_match.turkish, false},
    };
    // Needed for the first row, where the package itself is checked after size and digest. The
    // entry is keyed by path, so it holds for all rows.
    publish_archive(58);
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start_download(58));
        downloader.finish(c.body, c.status, c.error);
        frame();
        EXPECT_FALSE(updater->downloading()) << c.what;
        EXPECT_EQ(updater->verified(), c.verified) << c.what;
        EXPECT_EQ(shown_text(), c.status_text) << c.what;
        // Bodies with the wrong size or digest were written to disk by finish(), so their absence
        // here shows that the updater deleted them.
        EXPECT_EQ(std::filesystem::exists(apk()), c.verified) << c.what;
        if (c.verified) {
            // The button keeps the name "Close" while its caption follows the outcome, which is
            // why press("Close") works after success and failure alike.
            EXPECT_EQ(updater->dialog()->button("Close")->caption(), "Daha Sonra");
            EXPECT_NE(updater->dialog()->button("Install"), nullptr);
        } else {
            EXPECT_EQ(updater->dialog()->button("Close")->caption(), "Kapat") << c.what;
            EXPECT_NE(updater->dialog()->button("Retry"), nullptr) << c.what;
        }
        ASSERT_TRUE(press("Close"));
        frame();
    }
}

TEST_F(UpdaterTest, UpperCaseDigestMatches) {
    Dict data = release(58);
    std::string upper = sha256_hex(PACKAGE_BODY);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    data.set("sha256", upper);
    publish_archive(58);
    serve(data);
    updater->check_updates(true);
    frame();
    ASSERT_TRUE(press("Download"));
    // The address keeps the manifest's own spelling of the digest. Only the comparison with the
    // downloaded file's lower-case digest ignores case.
    EXPECT_TRUE(downloader.requests.back().url.ends_with("&sha256=" + upper));
    downloader.finish(PACKAGE_BODY);
    frame();
    EXPECT_TRUE(updater->verified());
}

TEST_F(UpdaterTest, RetryAfterFailureStartsFromNothing) {
    ASSERT_NO_FATAL_FAILURE(start_download(58));
    // Five bytes instead of 44, so the download ends whole but fails on its size.
    downloader.finish("short");
    frame();
    ASSERT_FALSE(std::filesystem::exists(apk()));
    UpdateDialog* failed_dialog = updater->dialog();
    ASSERT_TRUE(press("Retry"));
    EXPECT_TRUE(updater->downloading());
    // The closed dialog lives until the frame is over, so the new one cannot have been given the
    // same address and comparing pointers is meaningful.
    EXPECT_NE(updater->dialog(), failed_dialog);  // a fresh dialog
    EXPECT_EQ(shown_text(), "Bağlanıyor…");
    EXPECT_EQ(downloader.requests.size(), 2U);
    frame();  // the closed dialog goes with the frame
}

TEST_F(UpdaterTest, CancelDeletesThePartialFileAndALateEndIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(start_download(58));
    // Copied now because cancel() clears the downloader's own callback.
    const DownloadCallback late = downloader.callback();
    const std::uint64_t old_generation = downloader.generation();
    // The scripted downloader writes nothing before finish(), so the test supplies the
    // half-written file that cancelling has to delete.
    std::ofstream(apk()) << "partial";
    ASSERT_TRUE(press("Close"));  // "Vazgeç"
    EXPECT_FALSE(updater->downloading());
    EXPECT_FALSE(std::filesystem::exists(apk()));
    EXPECT_GE(downloader.cancels, 1);
    frame();
    EXPECT_EQ(updater->dialog(), nullptr);

    serve(release(58));
    updater->check_updates(true);
    frame();
    ASSERT_TRUE(press("Download"));
    // This result looks like a full success. Only its number gives it away: it belongs to download
    // 1 while download 2 is running, so the updater must leave the new download alone.
    late(DownloadResult{old_generation, HttpError::none, 200, 7, {}, true});
    EXPECT_TRUE(updater->downloading());
    EXPECT_EQ(shown_text(), "Bağlanıyor…");
}

TEST_F(UpdaterTest, InstalledVersionReachingTheReleaseMidDownload) {
    publish_archive(58);
    ASSERT_NO_FATAL_FAILURE(start_download(58));
    // The file is whole and right, but the version is read again at the end. With 58 already
    // installed there is nothing to gain, so the file is deleted and no installer opens.
    bridge.installed->version_code = 58;
    downloader.finish(PACKAGE_BODY);
    frame();
    EXPECT_EQ(shown_text(), update_texts::up_to_date.turkish);
    EXPECT_FALSE(std::filesystem::exists(apk()));
    EXPECT_TRUE(bridge.started.empty());
}

// --- The package checks ---------------------------------------------------------------------

TEST_F(UpdaterTest, PackageChecks) {
    using Certs = std::optional<std::vector<std::optional<std::string>>>;
    struct Case {
        const char* what;
        std::string package;
        std::int64_t code;
        Certs archive_certs;
        Certs installed_certs;
        bool newer_ok;
        // Expected result when both versions are 58 and equality is allowed; with the default
        // argument each row must be refused in that state.
        bool equal_ok;  // with require_newer false
    };
    // The sets differ in how they are empty: none is a list without entries, hole has an entry
    // with no certificate, and blank has one with no bytes. A nullopt in a row means there is no
    // list at all.
    const Certs a = std::vector<std::optional<std::string>>{"cert-A"};
    const Certs ab = std::vector<std::optional<std::string>>{"cert-A", "cert-B"};
    const Certs none = std::vector<std::optional<std::string>>{};
    const Certs hole = std::vector<std::optional<std::string>>{std::nullopt};
    const Certs blank = std::vector<std::optional<std::string>>{""};
    // The two sets must match as a whole, so one certificate more or fewer is a refusal. Matching
    // is not enough by itself: two empty lists, or two lists with an absent or blank entry, are
    // equal and still refused.
    const Case cases[] = {
        {"the right package", "org.vortana.game", 58, a, a, true, true},
        {"another certificate", "org.vortana.game", 58, Certs{{"cert-X"}}, a, false, false},
        {"one certificate more", "org.vortana.game", 58, ab, a, false, false},
        {"one certificate fewer", "org.vortana.game", 58, a, ab, false, false},
        {"both certificate sets", "org.vortana.game", 58, ab, ab, true, true},
        {"no certificates on either", "org.vortana.game", 58, none, none, false, false},
        {"no signature array", "org.vortana.game", 58, std::nullopt, a, false, false},
        {"a missing certificate", "org.vortana.game", 58, hole, hole, false, false},
        {"empty certificate bytes", "org.vortana.game", 58, blank, blank, false, false},
        {"another package name", "org.other.game", 58, a, a, false, false},
        {"another version code", "org.vortana.game", 59, a, a, false, false},
    };
    for (const Case& c : cases) {
        // Written anew for each row because the end of the loop raises the installed version to
        // 58, which would stop the next check from offering the release.
        bridge.installed = AndroidPackageInfo{"org.vortana.game", 57, c.installed_certs};
        serve(release(58));
        updater->check_updates(true);
        frame();  // sets the release being offered
        bridge.archives.clear();
        bridge.archives[std::filesystem::absolute(apk()).string()] =
            AndroidPackageInfo{c.package, c.code, c.archive_certs};
        EXPECT_EQ(updater->valid_android_package(), c.newer_ok) << c.what;
        // Equal to both the release's and the installed one.
        bridge.installed->version_code = 58;
        EXPECT_FALSE(updater->valid_android_package()) << c.what;
        EXPECT_EQ(updater->valid_android_package(false), c.equal_ok) << c.what;
    }
    // Android fills in a package's signatures only when asked, so the installed package has to be
    // requested with this flag for the certificate comparison to have anything to work on.
    EXPECT_EQ(bridge.installed_flags.back(), AndroidBridge::GET_SIGNATURES);

    // No readable package, or no installed information.
    bridge.archives.clear();
    EXPECT_FALSE(updater->valid_android_package(false));
    publish_archive(58);
    // The reverse of the case above: the archive can be read again, but there is no installed
    // package to compare it with.
    bridge.installed.reset();
    EXPECT_FALSE(updater->valid_android_package(false));
}

TEST_F(UpdaterTest, RefusedPackageIsDeletedAndNeverInstalled) {
    publish_archive(58, {"cert-X"});
    ASSERT_NO_FATAL_FAILURE(start_download(58));
    downloader.finish(PACKAGE_BODY);
    frame();
    EXPECT_EQ(shown_text(), update_texts::package_refused.turkish);
    EXPECT_FALSE(std::filesystem::exists(apk()));
    // Calling install() directly bypasses the dialog's buttons. The refusal must hold even then,
    // with nothing queued for the UI thread and no activity started.
    updater->install();
    bridge.run_ui();
    EXPECT_TRUE(bridge.started.empty());
    EXPECT_TRUE(bridge.ui_queue.empty());
}

// --- Installing -----------------------------------------------------------------------------

TEST_F(UpdaterTest, InstallPaths) {
    struct Case {
        const char* what;
        int sdk;
        bool may_install;
        bool provider;
        bool starts;
        std::string action;
        std::string_view status;
    };
    const std::string view = "android.intent.action.VIEW";
    const std::string settings = "android.settings.MANAGE_UNKNOWN_APP_SOURCES";
    // The install permission matters from SDK 26 on: without it 25 still opens the installer,
    // while 26 opens the settings page. An empty action means that no activity may be started, as
    // happens when the file has no content address.
    const Case cases[] = {
        {"SDK 25 without the permission", 25, false, true, true, view,
         update_texts::verified.turkish},
        {"SDK 25 with it", 25, true, true, true, view, update_texts::verified.turkish},
        {"SDK 26 without the permission", 26, false, true, true, settings,
         update_texts::allow_installs.turkish},
        {"SDK 26 with it", 26, true, true, true, view, update_texts::verified.turkish},
        {"no content address", 26, true, false, true, "", update_texts::installer_file.turkish},
        {"the installer fails", 30, true, true, false, view,
         update_texts::installer_failed.turkish},
    };
    publish_archive(58);
    for (const Case& c : cases) {
        bridge.sdk = c.sdk;
        bridge.may_install = c.may_install;
        bridge.provider_answers = c.provider;
        bridge.activity_starts = c.starts;
        bridge.started.clear();
        ASSERT_NO_FATAL_FAILURE(start_download(58));
        downloader.finish(PACKAGE_BODY);
        frame();
        ASSERT_TRUE(updater->verified()) << c.what;
        // Verification queues the installer by itself, without a press on "Install", but the work
        // must wait until run_ui() plays the UI thread.
        EXPECT_TRUE(bridge.started.empty()) << "runs on the UI thread: " << c.what;
        bridge.run_ui();
        // The UI thread's outcome does not touch the dialog directly; the text changes in the next
        // frame, on the main thread.
        EXPECT_EQ(shown_text(), update_texts::verified.turkish) << "waits for the main thread";
        frame();
        EXPECT_EQ(shown_text(), c.status) << c.what;
        if (c.action.empty()) {
            EXPECT_TRUE(bridge.started.empty()) << c.what;
        } else {
            ASSERT_EQ(bridge.started.size(), 1U) << c.what;
            const AndroidIntent& intent = bridge.started[0];
            EXPECT_EQ(intent.action, c.action) << c.what;
            if (c.action == view) {
                EXPECT_EQ(intent.data, "content://org.vortana.game.fileprovider/updates/"
                                       "Vortana-update.apk");
                EXPECT_EQ(intent.type, "application/vnd.android.package-archive");
                EXPECT_EQ(intent.flags, 1);
                EXPECT_EQ(bridge.uri_requests.back().second,
                          std::filesystem::absolute(apk()).string());
            } else {
                // The settings page is opened for this app's own entry, so the address names the
                // package and not the file.
                EXPECT_EQ(intent.data, "package:org.vortana.game");
            }
        }
        EXPECT_TRUE(std::filesystem::exists(apk())) << "kept for the installer";
    }

    // After allowing installs, "Install" opens the installer.
    bridge.may_install = true;
    // The last row made the installer fail, so this has to be restored. The verified file and its
    // dialog are still there, and "Install" tries again without a new download.
    bridge.activity_starts = true;
    bridge.started.clear();
    ASSERT_TRUE(press("Install"));
    bridge.run_ui();
    ASSERT_EQ(bridge.started.size(), 1U);
    EXPECT_EQ(bridge.started[0].action, view);
}

TEST_F(UpdaterTest, DownloadNeedsAValidReleaseAndAReadableVersion) {
    updater->download();  // nothing offered yet
    EXPECT_TRUE(downloader.requests.empty());
    EXPECT_EQ(updater->dialog(), nullptr);

    serve(release(58));
    updater->check_updates(true);
    frame();
    // The version was readable when the offer was made and is lost before the press. download()
    // reads it again, so it stops with a notice and sends no request.
    bridge.installed.reset();
    ASSERT_TRUE(press("Download"));
    EXPECT_EQ(shown_text(), update_texts::version_unreadable.turkish);
    EXPECT_TRUE(downloader.requests.empty());
}

}  // namespace
}  // namespace vortana
