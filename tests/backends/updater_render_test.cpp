// The updater's download dialog drawn through the OpenGL canvas offscreen, its bar part-way:
// the review picture <build>/art-review/update-download.png.
#include <gtest/gtest.h>

#include <string>

#include "backends/review_rig.hpp"
#include "core/json.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "services/app_updater.hpp"
#include "support/fake_android_bridge.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

// This is 50,331,648 bytes, shown as 48.0 MB because the dialog counts 1,048,576 bytes to the MB.
constexpr std::uint64_t BYTES = 48ULL * 1048576ULL;

// A download that stays part-way.
class StuckDownloader final : public FileDownloader {
  public:
    // The callback is dropped, so no result reaches the updater and the download stays open for as
    // long as the test needs it.
    std::uint64_t start(DownloadRequest, DownloadCallback) override { return ++generation_; }
    void cancel() override {}
    // Multiplying first keeps the integer division accurate: 100,663,296 / 5 gives 20,132,659
    // bytes, which is 19.2 MB.
    std::uint64_t received() const override { return BYTES * 2 / 5; }
    bool running() const override { return true; }
    void poll() override {}

  private:
    std::uint64_t generation_ = 0;
};

class MenuHost final : public UpdateHost {
  public:
    bool main_menu_visible() const override { return true; }
    bool online_panel_open() const override { return false; }
};

TEST(UpdaterRender, DownloadDialogPartWay) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("updater"));
    Control::set_default_font(rig.font);
    {
        OverrideHttpClient http;
        // The digest merely has the length of a SHA-256 in hex. It is not compared with a file
        // here, since the download doesn't finish.
        const Dict release{{"available", true},
                           {"version_code", 58},
                           {"bytes", static_cast<std::int64_t>(BYTES)},
                           {"package", "org.vortana.game"},
                           {"apk_url", "https://localhost:8443/vortana/VORTANA-Android.apk"},
                           {"version_name", "0.22.0"},
                           {"sha256", std::string(64, 'a')}};
        http.request_override = [&release](const HttpRequest&) {
            return HttpReply{HttpError::none, 200,
                             to_json(Value(Dict{{"game", "vortana"}, {"android", release}}))};
        };
        StuckDownloader downloader;
        ManualClock clock;
        test::FakeAndroidBridge bridge;
        MenuHost host;
        SceneTree tree;
        // The backdrop is the updater's parent and has the size of the rig's picture, so drawing
        // this one node gives the background and the dialog together.
        auto& backdrop = tree.root().emplace_child<Panel>("Backdrop", Color{0.04F, 0.05F, 0.09F, 1});
        backdrop.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        UpdaterSetup setup;
        setup.http = &http;
        setup.downloader = &downloader;
        setup.clock = &clock;
        setup.bridge = &bridge;
        setup.service_host = "https://localhost:8443";
        setup.data_dir = ::testing::TempDir();
        setup.language = [] { return std::string("tr"); };
        auto& updater = backdrop.emplace_child<app_updater>(std::move(setup));
        updater.set_rect(backdrop.rect());
        updater.set_host(&host);

        updater.check_updates(true);
        // One poll has to be enough to deliver the reply, as the dialog is required right after
        // it.
        http.poll();
        ASSERT_NE(updater.dialog(), nullptr);
        ASSERT_TRUE(updater.dialog()->button("Download")->press());
        tree.step(0.016);
        ASSERT_TRUE(updater.downloading());
        // The byte count was rounded down, so the share lies a hair under 40; the tolerance
        // absorbs that.
        EXPECT_NEAR(updater.dialog()->progress()->value(), 40.0, 0.01);
        EXPECT_EQ(updater.dialog()->text().text(), "İndiriliyor · 19.2 / 48.0 MB");
        updater.dialog()->popup(updater.rect());
        rig.draw(backdrop);
        // The picture is saved before the geometry checks, so it exists for inspection even when
        // one of them fails.
        ASSERT_NO_FATAL_FAILURE(rig.save("update-download.png"));
        const Rect r = updater.dialog()->rect();
        EXPECT_EQ(r.size, (Point{650, 230}));
        const Rect bar = updater.dialog()->progress()->rect();
        EXPECT_GE(bar.size.x, 600.0F);
        EXPECT_GE(bar.size.y, 32.0F);
        // The right edge of the bar must stay inside the dialog, and below, the bottom edge of
        // each button must too.
        EXPECT_LE(bar.left() + bar.size.x, r.left() + r.size.x);
        for (Button* b : updater.dialog()->buttons())
            EXPECT_LE(b->rect().top() + b->rect().size.y, r.top() + r.size.y);
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
