// The end of a match and the tutorial drawn through the OpenGL canvas offscreen: the review
// pictures <build>/art-review/match-summary-victory.png and tutorial-1.png, tutorial-5.png and
// tutorial-10.png (the pages as numbered on screen, a few seconds into their loops).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/review_rig.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "core/translation.hpp"
#include "services/account_portal.hpp"
#include "shell/account_link.hpp"
#include "shell/localization.hpp"
#include "shell/main_menu.hpp"
#include "shell/match_result.hpp"
#include "shell/tutorial.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

// Both tests draw shell screens through the review rig, setting state by hand so no match, server
// or account is needed. The first fills in a match summary, then steps through three tutorial
// pages. The second keeps one menu and changes the portal's fields between shots. Each screen is
// laid out before it is drawn, and the default font is set before the screens exist and cleared
// after they are gone.
TEST(ShellRender, VictorySummaryAndTutorialPages) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("shell"));
    Control::set_default_font(rig.font);
    {
        OwnershipSummary stats;
        stats.colonies_built = 3;
        stats.distinct_planets = 2;
        stats.native_villages = 1;
        stats.bot_colonies = 2;
        stats.building_level_total = 41;
        stats.score_preview = 187.5;
        match_result summary;
        summary.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        summary.initialize(true, stats, 3725.9, false);
        summary.layout();
        rig.draw(summary);
        ASSERT_NO_FATAL_FAILURE(rig.save("match-summary-victory.png"));

        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        tutorial panel(art, test::test_clock());
        panel.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        panel.open();
        panel.map->build_atlas(*rig.textures);
        // The numbers are those shown on screen, while show_page counts from zero: 10 opens index
        // 9 and is saved as tutorial-10.png.
        for (const int number : {1, 5, 10}) {
            panel.show_page(number - 1);
            // The second pass lets heights that depend on the width found in the first one settle,
            // and the demo is centred only after that.
            panel.layout();
            panel.layout();
            panel.center_demo();
            // 50 steps of 0.05 play 2.5 seconds of the page's loop, in small steps as frames
            // would.
            for (int frame = 0; frame < 50; ++frame)
                panel.process(0.05);
            rig.draw(panel);
            ASSERT_NO_FATAL_FAILURE(rig.save("tutorial-" + std::to_string(number) + ".png"));
        }
    }
    Control::set_default_font(nullptr);
}

// The main menu with the account block: signed out in both languages and signed in, with the
// status line under it. <build>/art-review/menu-signed-out.png, menu-signed-in.png and
// menu-signed-out-en.png.
TEST(ShellRender, MenuAccountBlock) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("menu"));
    Control::set_default_font(rig.font);
    {
        ScopedTranslations translations;
        Localization::Options options;
        options.catalogue_path = std::string(VORTANA_SOURCE_DIR) + "/assets/i18n/en.json";
        Localization localization(options);
        // Settings and session paths point into the build folder, apart from a player's own files.
        localization.settings_path = rig.root + "/art-review/menu-dil.cfg";
        account_portal::Options made;
        made.session_path = rig.root + "/art-review/menu-session.json";
        account_portal portal(made);
        // The menu keeps a plain pointer to this link, and the link is built on the portal, so the
        // three are declared in that order and destroyed in reverse.
        AccountPortalLink link(portal);
        main_menu menu(localization, {});
        menu.portal = &link;
        menu.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        // The portal's fields are changed directly between shots, so the menu is rebuilt each time
        // to take them in.
        const auto shoot = [&](const char* name) {
            menu.rebuild();
            menu.layout();
            menu.layout();
            rig.draw(menu);
            ASSERT_NO_FATAL_FAILURE(rig.save(name));
        };
        portal.status = tr("Kullanıcı adı/e-posta veya şifre hatalı.");
        shoot("menu-signed-out.png");
        portal.status.clear();
        portal.authenticated = true;
        portal.user = Dict{{"id", 7}, {"username", "ada.yildiz"}};
        menu.saved_ranked_games = {{"R7K2", 3}};
        shoot("menu-signed-in.png");
        // Sign-in flag, user and saved games are all undone, or the last picture would carry over
        // parts of the signed-in one.
        portal.authenticated = false;
        portal.user = Dict();
        menu.saved_ranked_games.clear();
        // The language changes before the next tr call, because tr returns plain text that would
        // not follow a later switch.
        localization.set_language("en");
        portal.status = tr("Kullanıcı adı ve şifreyi girin.");
        shoot("menu-signed-out-en.png");
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
