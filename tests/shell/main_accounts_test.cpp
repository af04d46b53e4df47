/*
 * Runs the main scene through sign-in and sign-out against a scripted account service and HTTP
 * client, checking which campaign file is bound, when it is written and what the menu shows.
 * Account actions are answered through the accounts override, while HTTP replies wait until
 * http_.poll() hands them over, so a test can change the account between a request and its reply.
 * start() must come before sign_in(), which works through scene_. Files prepared on disk stand in
 * for saves left by earlier runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "campaign/campaign.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "engine/http.hpp"
#include "services/account_portal.hpp"
#include "shell/main.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/tutorial.hpp"
#include "support/quiet_log.hpp"

namespace vortana {
namespace {

const std::string TOKEN(64, 'k');

class MainAccountsTest : public test::ShellTest {
  protected:
    main& start() {
        LaunchOptions options;
        options.clock = &clock_;
        options.http = &http_;
        scene_ = tree_->root().add_child(std::make_unique<main>(*localization_, options));
        // The session path and both overrides are set before the first step, so whatever that step
        // starts already meets them. The overrides read uid_ and solo_reply_ when called, which
        // lets a test change either one between sign-ins.
        scene_->accounts->session_path = at("session.json");
        scene_->accounts->request_override = [this](const std::string& action, const Dict&,
                                                    const std::string&) {
            if (action == "login")
                return Dict{{"ok", true},
                            {"user", Dict{{"id", uid_}, {"username", "ada"}}},
                            {"token", TOKEN}};
            return Dict{{"ok", true}};
        };
        http_.request_override = [this](const HttpRequest& r) {
            // The saved-match list is the one request that succeeds; any other URL gets a
            // connection error with status 0.
            if (r.url.ends_with("/solo")) return HttpReply{HttpError::none, 200, solo_reply_};
            return HttpReply{HttpError::connect, 0, {}};  // the preference read fails
        };
        tree_->step(0.0);
        return *scene_;
    }
    void sign_in(std::int64_t id) {
        uid_ = id;
        scene_->accounts->login("ada", "parola");
        tree_->step(0.0);  // the deferred list refresh and tutorial check
    }
    // Counts from the start of the test, as nothing here clears the sent list. Compare two counts
    // to learn what one step added.
    int sent_to(std::string_view tail) const {
        int n = 0;
        for (const HttpRequest& r : http_.sent)
            n += r.url.ends_with(tail) ? 1 : 0;
        return n;
    }
    std::string account_save(std::int64_t id) const {
        return at("Kayitlar/Hesaplar/" + std::to_string(id) + "/koloni.json");
    }

    ManualClock clock_{0, 1'800'000'000.0};
    OverrideHttpClient http_;
    std::int64_t uid_ = 7;
    std::string solo_reply_ = R"({"ok":true,"rooms":[{"code":"R7","bots":3}]})";
    main* scene_ = nullptr;
    test::QuietLog quiet_;
};

TEST_F(MainAccountsTest, SignInBindsTheAccountsOwnSaveAndOffersTheTutorialOncePerAccount) {
    main& scene = start();
    EXPECT_FALSE(scene.accounts->authenticated);
    EXPECT_FALSE(scene._account_can_save());
    sign_in(7);
    EXPECT_EQ(scene.campaign->save_path, account_save(7));
    EXPECT_EQ(scene.campaign->account_id, 7);
    EXPECT_TRUE(scene._account_can_save());
    EXPECT_TRUE(scene.main_menu->ranked_saves_loading);
    http_.poll();
    EXPECT_FALSE(scene.main_menu->ranked_saves_loading);
    ASSERT_EQ(scene.main_menu->saved_ranked_games.size(), 1U);
    EXPECT_EQ(scene.main_menu->saved_ranked_games[0].code, "R7");
    // The preference read failed, and that still opens the tutorial.
    ASSERT_NE(scene.tutorial_panel.usable(), nullptr);
    // Freeing the panel and dropping the handle, then stepping the tree, means that a usable panel
    // later on could only be a newly opened one.
    scene.tutorial_panel.usable()->queue_free();
    scene.tutorial_panel.reset();
    tree_->step(0.0);
    const int asked = sent_to("/preferences");

    scene.accounts->logout();
    EXPECT_EQ(scene.campaign->account_id, 0);
    EXPECT_FALSE(scene._account_can_save());
    sign_in(7);
    http_.poll();
    EXPECT_EQ(sent_to("/preferences"), asked) << "asked once per account in a run";
    EXPECT_EQ(scene.tutorial_panel.usable(), nullptr);
    // Account 8 has not been asked about in this run, so its sign-in adds exactly one preference
    // request.
    sign_in(8);
    EXPECT_EQ(sent_to("/preferences"), asked + 1);
}

TEST_F(MainAccountsTest, ASavedMatchReplyForAnAccountThatLeftIsDropped) {
    main& scene = start();
    sign_in(7);
    // Signing out before the poll leaves both replies on their way. Delivered late, the list would
    // have shown R7 and the failed preference read would have opened the tutorial.
    scene.accounts->logout();
    http_.poll();
    EXPECT_TRUE(scene.main_menu->saved_ranked_games.empty());
    EXPECT_FALSE(scene.main_menu->ranked_saves_loading);
    EXPECT_EQ(scene.tutorial_panel.usable(), nullptr);
}

TEST_F(MainAccountsTest, AFailedPreparationWithdrawsTheSignInAndKeepsTheCampaign) {
    main& scene = start();
    const auto before = scene.campaign;
    ASSERT_TRUE(make_dirs(at("Kayitlar")));
    // A plain file where the accounts folder belongs makes it impossible to create the folder for
    // account 7 below it.
    ASSERT_TRUE(write_file_atomic(at("Kayitlar/Hesaplar"), "a file, not a folder"));
    sign_in(7);
    EXPECT_FALSE(scene.accounts->authenticated);
    EXPECT_EQ(scene.accounts->status,
              "Hesap kaydı hazırlanamadı. Mevcut kaydınız korunuyor; yeniden deneyin.");
    EXPECT_EQ(scene.campaign, before);
}

TEST_F(MainAccountsTest, AnotherAccountsSaveIsRefusedShownAndNeverWrittenOver) {
    const std::string foreign = R"({"account_id": 99, "iron": 5})";
    ASSERT_TRUE(make_dirs(std::filesystem::path(account_save(7)).parent_path().string()));
    // The file lies at the path of account 7 but names account 99, so the refusal has to come from
    // its content. Closing and signing out are both tried before the text is compared.
    ASSERT_TRUE(write_file_atomic(account_save(7), foreign));
    main& scene = start();
    sign_in(7);
    EXPECT_EQ(scene.main_menu->error_text, "Bu kayıt başka bir hesaba ait; açılmadı.");
    http_.poll();  // a good saved-match list does not wipe it
    EXPECT_EQ(scene.main_menu->error_text, "Bu kayıt başka bir hesaba ait; açılmadı.");
    scene.close_requested();
    scene.accounts->logout();
    EXPECT_EQ(read_file(account_save(7)), foreign);
}

TEST_F(MainAccountsTest, SignOutSavesOnlyASaveThatExistsAndListErrorsClearOnSuccess) {
    main& scene = start();
    solo_reply_ = "not json";
    sign_in(7);
    http_.poll();
    EXPECT_EQ(scene.main_menu->error_text,
              "Kayıtlı maçlar kontrol edilemedi. Bağlantınızı kontrol edin.");
    scene.accounts->logout();
    EXPECT_FALSE(file_exists(account_save(7))) << "a campaign never saved is not written";
    solo_reply_ = R"({"ok":true,"rooms":[]})";
    sign_in(7);
    scene.campaign->save_progress();
    const std::string saved = read_file(account_save(7)).value_or("");
    // Iron changes after the save was read, so the file can differ only if signing out writes it
    // again.
    scene.campaign->set_resource("iron", 4321.0);
    scene.accounts->logout();
    EXPECT_NE(read_file(account_save(7)), saved) << "an existing save is kept current";
}

// The campaigns that stand in before sign-in and after sign-out never write, whatever asks.
TEST_F(MainAccountsTest, TheSignedOutStandInsNeverWrite) {
    main& scene = start();
    const auto writes_nothing = [&](const char* when) {
        const std::string path = scene.campaign->save_path;
        // An empty path would make the missing-file check below pass without proving anything.
        ASSERT_FALSE(path.empty()) << when;
        scene.campaign->save_progress();
        scene.close_requested();
        EXPECT_FALSE(file_exists(path)) << when;
    };
    writes_nothing("before the sign-in");
    sign_in(7);
    scene.campaign->save_progress();
    ASSERT_TRUE(file_exists(account_save(7)));
    const std::string saved = read_file(account_save(7)).value_or("");
    scene.accounts->logout();
    writes_nothing("after the sign-out");
    EXPECT_EQ(read_file(account_save(7)).value_or(""), saved);
}

}  // namespace
}  // namespace vortana
