// The main scene of a web build reaches the service through the page: the session check at
// start runs as a page request, polled on the scene tree's own timers.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/account_portal.hpp"
#include "services/browser_session.hpp"
#include "shell/main.hpp"
#include "shell/shell_fixture.hpp"
#include "support/quiet_log.hpp"
#include "support/recording_page.hpp"

namespace vortana {
namespace {

using test::RecordingPage;

class MainWebTest : public test::ShellTest {
  protected:
    main& start() {
        LaunchOptions options;
        options.clock = &clock_;
        options.tags.add_list("web");
        options.browser = &page_;
        scene_ = tree_->root().add_child(std::make_unique<main>(*localization_, options));
        tree_->step(0.0);  // the deferred session check
        return *scene_;
    }

    ManualClock clock_{1'000};
    RecordingPage page_;
    main* scene_ = nullptr;
    test::QuietLog quiet_;
};

TEST_F(MainWebTest, TheSessionCheckRunsThroughThePageAndItsReplyIsPolledOnTreeTimers) {
    main& scene = start();
    ASSERT_FALSE(page_.scripts.empty());
    const std::string key = page_.last_key();
    ASSERT_FALSE(key.empty()) << page_.scripts.back();
    EXPECT_NE(page_.scripts.back().find("?action=me"), std::string::npos);
    EXPECT_TRUE(scene.accounts->busy);

    // The reply arrives some polls later; the tree's timers keep polling until then.
    for (int i = 0; i < 3; ++i)
        tree_->step(0.1);
    EXPECT_TRUE(scene.accounts->busy);
    page_.globals[key] = R"({"ok":true,"user":{"id":5,"username":"ada"}})";
    tree_->step(0.1);
    EXPECT_FALSE(scene.accounts->busy);
    EXPECT_TRUE(scene.accounts->authenticated);
    EXPECT_TRUE(scene.accounts->token.empty());  // the cookie carries the session
    EXPECT_FALSE(page_.globals.contains(key));
}

TEST_F(MainWebTest, RequestsStillPollingWhenTheSceneGoesNeverCallBack) {
    start();
    ASSERT_FALSE(page_.last_key().empty());
    std::unique_ptr<Node> gone = tree_->root().remove_child(*scene_);
    gone.reset();
    scene_ = nullptr;
    page_.globals[page_.last_key()] = R"({"ok":true,"user":{"id":5,"username":"ada"}})";
    for (int i = 0; i < 5; ++i)
        tree_->step(0.1);  // must not reach the freed portal
    SUCCEED();
}

}  // namespace
}  // namespace vortana
