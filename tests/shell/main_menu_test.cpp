/*
 * Builds the menu in a scene tree and reads its column back as a list of strings, to check which
 * controls appear, which events they raise and how the layout gives way to a screen keyboard. The
 * tests set the menu's public fields, call rebuild() where the column must change, and then
 * settle() to run a frame and lay the controls out. A fake portal and a fake updater supply the
 * account part and record update checks. Controls are looked up again after a rebuild, since the
 * old ones may be gone.
 */
#include "shell/main_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "engine/scene_tree.hpp"
#include "shell/localization.hpp"
#include "shell/shell_fixture.hpp"

namespace vortana {
namespace {

// Puts an account line, optional filler and a name field into the column it is given. The column
// owns these controls; field merely points at the one added last, so it changes with each rebuild
// that calls the portal.
class FakePortal : public MenuPortal {
  public:
    void add_controls(VBox& column) override {
        column.emplace_child<Label>("AccountLine", signed_in ? "pilot" : "signed out");
        for (int i = 0; i < filler; ++i)
            column.emplace_child<Label>("Filler", "line").set_custom_minimum_size({0.0F, 100.0F});
        field = &column.emplace_child<TextField>("UserName");
    }
    bool authenticated() const override { return signed_in; }

    bool signed_in = false;
    int filler = 0;
    TextField* field = nullptr;
};

// Keeps the manual flag of each check, so a test sees both how often it was asked and whether the
// player did the asking.
class FakeUpdater : public MenuUpdater {
  public:
    void check_updates(bool manual) override { checks.push_back(manual); }
    std::vector<bool> checks;
};

// The menu in a tree, filling a 1280 by 720 screen, with the real catalogue.
class MainMenuTest : public test::ShellTest {
  protected:
    main_menu& make(BuildTags tags = {}) {
        auto made = std::make_unique<main_menu>(*localization_, std::move(tags));
        menu_ = tree_->root().add_child(std::move(made));
        menu_->set_rect({{0.0F, 0.0F}, {1280.0F, 720.0F}});
        settle();
        return *menu_;
    }
    // The step comes first because it runs the frame's work, and the layout then places whatever
    // controls that left. Positions read without this call may belong to the previous state.
    void settle() {
        tree_->step(0.0);
        menu_->layout();
    }
    // Each control of the column as its text, caption or name.
    std::vector<std::string> column() const {
        std::vector<std::string> out;
        for (Node* n : menu_->content()->children()) {
            // An option button is also a Button, so these two must be caught by name before the
            // cast below, which would list their current caption instead.
            if (n->name() == "LanguageChoice" || n->name() == "BotCount") {
                out.push_back(n->name());
            } else if (auto* b = dynamic_cast<Button*>(n)) {
                out.push_back(b->caption());
            } else if (auto* l = dynamic_cast<Label*>(n)) {
                out.push_back(l->text());
            } else {
                out.push_back(n->name());
            }
        }
        return out;
    }
    template <class T>
    std::vector<T*> all(std::string_view name) const {
        std::vector<T*> out;
        for (Node* n : menu_->content()->children()) {
            // A control with the right name but another type is still counted, as a null pointer.
            if (n->name() == name) out.push_back(dynamic_cast<T*>(n));
        }
        return out;
    }
    template <class T>
    T& one(std::string_view name) const {
        const auto found = all<T>(name);
        EXPECT_EQ(found.size(), 1U) << name;
        // The size check above does not stop the test, so at() is used: with no match it throws
        // instead of reading past the end.
        return *found.at(0);
    }

    main_menu* menu_ = nullptr;
};

const std::string VERSION_LINE = std::string("Sürüm ") + VORTANA_VERSION;
const std::string HINT =
    "Bot maçı Kaydet ve Çık sonrası durur. Yeni maç seçilen bot sayısıyla sıfırdan başlar; "
    "zafer sıralamaya kaydedilir.";

TEST_F(MainMenuTest, TheColumnFollowsTheAccountState) {
    struct Case {
        const char* what;
        bool portal;
        bool signed_in;
        bool updater;
        std::vector<std::string> column;
    };
    // These ten entries close the column whenever the full menu is open, that is, when signed in
    // or when there is no portal at all. The signed-out columns leave them out, the error text
    // included.
    const std::vector<std::string> signed_in_tail = {
        "ÖĞRETİCİ • NASIL OYNANIR?",
        "İNSANLARLA / KARMA ÇEVRİM İÇİ OYUN",
        "KAYITTAN SIRALAMALI BOT MAÇI • 2 Bot",
        "KAÇ BOTA KARŞI OYNAYACAKSINIZ?",
        "BotCount",
        "SIRALAMALI YENİ BOT MAÇI",
        HINT,
        "OYUNDAN ÇIK",
        "Kolonide Esc: ana menü • Dil seçiminiz kaydedilir.",
        "Kayıt bozuk."};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), signed_in_tail.begin(), signed_in_tail.end());
        return head;
    };
    const std::vector<std::string> top = {"VORTANA", "Kızıl gezegende yeni bir yaşam kurun.",
                                          "LanguageChoice", VERSION_LINE};
    // Joins the portal's lines, the four top lines and the rest in that order. Signed out this
    // gives 2 + 4 + 1 = 7 entries; signed in, with() adds its ten to 2 + 4 for 16.
    auto after = [&](std::vector<std::string> head, const std::vector<std::string>& rest) {
        head.insert(head.end(), top.begin(), top.end());
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    };
    const std::vector<Case> cases = {
        {"testing session", false, false, false, with(top)},
        {"signed out", true, false, false, after({"signed out", "UserName"}, {"OYUNDAN ÇIK"})},
        {"signed out on Android", true, false, true,
         after({"signed out", "UserName"}, {"GÜNCELLEMELERİ DENETLE", "OYUNDAN ÇIK"})},
        {"signed in", true, true, false, with(after({"pilot", "UserName"}, {}))},
    };
    // One menu serves all four cases, so a rebuild that left old controls behind would show up as
    // extra entries in the next case.
    main_menu& menu = make();
    FakePortal portal;
    FakeUpdater updater;
    menu.error_text = "Kayıt bozuk.";
    menu.saved_ranked_games = {{"R2D2", 2}};
    for (const Case& c : cases) {
        portal.signed_in = c.signed_in;
        menu.portal = c.portal ? &portal : nullptr;
        menu.updater = c.updater ? &updater : nullptr;
        menu.rebuild();
        settle();
        EXPECT_EQ(column(), c.column) << c.what;
    }
    // The last case ran without an updater, so it has to be set again and the column rebuilt
    // before the button exists to be pressed.
    menu.updater = &updater;
    menu.rebuild();
    settle();
    one<Button>("CheckUpdates").press();
    EXPECT_EQ(updater.checks, std::vector<bool>{true});
}

TEST_F(MainMenuTest, EachButtonRaisesItsOwnEventAndNoneEntersTheLocalCampaign) {
    main_menu& menu = make();
    std::vector<std::string> events;
    menu.tutorial_requested.connect([&] { events.emplace_back("tutorial"); });
    menu.online_requested.connect([&] { events.emplace_back("online"); });
    menu.ranked_resume_requested.connect(
        [&](const std::string& c) { events.push_back("resume " + c); });
    menu.ranked_bots_requested.connect(
        [&](int n) { events.push_back("bots " + std::to_string(n)); });
    menu.exit_requested.connect([&] { events.emplace_back("exit"); });
    menu.saved_ranked_games = {{"AAAA", 1}, {"BBBB", 4}};
    menu.rebuild();
    settle();

    for (Node* n : menu.content()->children()) {
        auto* b = dynamic_cast<Button*>(n);
        // Option buttons are passed over because pressing one changes a choice, which would alter
        // the bot count or the language midway.
        if (b && !dynamic_cast<OptionButton*>(b)) b->press();
    }
    // The exact list also rules out a button raising two events or none. No bot count was chosen,
    // so the new match asks for the default of 1.
    EXPECT_EQ(events, (std::vector<std::string>{"tutorial", "online", "resume AAAA", "resume BBBB",
                                                "bots 1", "exit"}));
}

TEST_F(MainMenuTest, TheBotCountSurvivesALanguageSwitch) {
    main_menu& menu = make();
    int bots = 0;
    menu.ranked_bots_requested.connect([&](int n) { bots = n; });
    // choose() takes an index from zero: index 2 is the third entry, which means 3 bots.
    ASSERT_TRUE(one<OptionButton>("BotCount").choose(2));
    EXPECT_EQ(menu.selected_bots, 3);

    // A click on the language choice moves it to English; the service's event rebuilds.
    OptionButton& language = one<OptionButton>("LanguageChoice");
    EXPECT_EQ(language.selected(), 0);
    language.press();
    settle();
    EXPECT_EQ(localization_->language, "en");
    EXPECT_EQ(one<OptionButton>("LanguageChoice").selected(), 1);
    // Fetched anew because the switch rebuilt the column. The new control has to take its choice
    // from the menu's selected_bots, where 3 bots is index 2 again.
    OptionButton& count = one<OptionButton>("BotCount");
    EXPECT_EQ(count.selected(), 2);
    EXPECT_EQ(count.item_text(2), "Bots: 3");
    one<Button>("RankedBots").press();
    EXPECT_EQ(bots, 3);
    EXPECT_EQ(column().front(), "VORTANA");  // never translated
    EXPECT_EQ(Localization::language_in(read_file(at("Kayitlar/dil.cfg")).value_or("")), "en");
}

TEST_F(MainMenuTest, WhileSavedMatchesLoadANewMatchWaits) {
    main_menu& menu = make();
    menu.saved_ranked_games = {{"KEEP", 3}};
    menu.ranked_saves_loading = true;
    menu.rebuild();
    settle();
    EXPECT_TRUE(one<Button>("RankedBots").is_disabled());
    // A match already known can still be resumed while the list loads; it is just the new match
    // that is held back.
    EXPECT_EQ(all<Button>("ResumeRankedBots").size(), 1U);
    const std::vector<std::string> col = column();
    EXPECT_NE(std::find(col.begin(), col.end(), "Kayıtlar kontrol ediliyor…"), col.end());
    EXPECT_EQ(std::find(col.begin(), col.end(), HINT), col.end());
}

TEST_F(MainMenuTest, TheKeyboardInsetKeepsPartOfTheMenuAndShowsTheFocusedField) {
    struct Case {
        float keyboard, screen, window, scale, menu_height;
        float inset;
    };
    // The inset is the keyboard's height less the strip of screen outside the window, divided by
    // the scale, and limited so that 96 remain. Row one: 400 / 2 = 200. Row two: 400 - (800 - 720)
    // = 320. Row three: 400 is cut to 300 - 96 = 204.
    const std::vector<Case> cases = {
        {400.0F, 720.0F, 720.0F, 2.0F, 720.0F, 200.0F},
        {400.0F, 800.0F, 720.0F, 1.0F, 720.0F, 320.0F},  // the screen's unused strip
        {400.0F, 300.0F, 300.0F, 1.0F, 300.0F, 204.0F},  // 96 pixels stay
        {0.0F, 720.0F, 720.0F, 1.0F, 720.0F, 0.0F},
    };
    main_menu& menu = make({BuildTags::ANDROID});
    for (const Case& c : cases) {
        menu.set_rect({{0.0F, 0.0F}, {1280.0F, c.menu_height}});
        menu.viewport_scale = c.scale;
        menu.screen_keyboard = [&] { return ScreenKeyboard{c.keyboard, c.screen, c.window}; };
        settle();  // the frame reads the keyboard
        EXPECT_FLOAT_EQ(menu.keyboard_inset, c.inset) << c.keyboard << " " << c.menu_height;
        // The scroll area ends 16 above the inset; in the first row that is 720 - 16 - 200 = 504.
        EXPECT_FLOAT_EQ(menu.scroll()->rect().bottom(), c.menu_height - 16.0F - c.inset);
    }

    FakePortal portal;
    // Eight lines of at least 100 each are taller than the 720 menu, so the name field starts out
    // of view and has to be scrolled to.
    portal.filler = 8;
    menu.portal = &portal;
    menu.set_rect({{0.0F, 0.0F}, {1280.0F, 720.0F}});
    menu.rebuild();
    settle();
    ASSERT_TRUE(portal.field->grab_focus());
    menu.screen_keyboard = [] { return ScreenKeyboard{400.0F, 720.0F, 720.0F}; };
    menu.viewport_scale = 1.0F;
    settle();
    // The first call reads the keyboard and lays out the shorter scroll area; the second runs a
    // frame with that area already in place.
    settle();
    EXPECT_GT(menu.scroll()->offset().y, 0.0F);
    // With an inset of 400 the scroll area ends at 720 - 16 - 400 = 304, and the field must lie
    // wholly inside it. The half pixel allows for rounding.
    EXPECT_LE(portal.field->rect().bottom(), menu.scroll()->rect().bottom() + 0.5F);
    EXPECT_GE(portal.field->rect().top(), menu.scroll()->rect().top() - 0.5F);
}

}  // namespace
}  // namespace vortana
