// The tutorial panel: paging and its limits, the demo's zoom, the stored choice with and
// without an account and its failures, and every page's demonstration through its loop.
#include "shell/tutorial.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "campaign/campaign.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/sector_chart.hpp"
#include "core/translation.hpp"
#include "engine/font.hpp"
#include "engine/recording_canvas.hpp"
#include "engine/widgets.hpp"
#include "shell/shell_fixture.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

// Holds every request until the test answers it.
class FakePortal : public TutorialPortal {
  public:
    bool signed_in = true;
    std::int64_t id = 7;
    struct Request {
        // Empty means that the stored choice is being read; a value means that this value is to be
        // stored.
        std::optional<bool> hidden;
        std::function<void(const Dict&)> reply;
    };
    std::vector<Request> requests;

    bool authenticated() const override { return signed_in; }
    // The id drops to 0 on signing out, so it no longer matches the account the panel was opened
    // for.
    std::int64_t user_id() const override { return signed_in ? id : 0; }
    void tutorial_preference(std::optional<bool> hidden,
                             std::function<void(const Dict&)> reply) override {
        requests.push_back({hidden, std::move(reply)});
    }
    // Answers the newest request and needs at least one to be waiting. The request is taken off
    // the list before its reply runs, because the reply may close the panel or send another
    // request, which would otherwise change the list under the call.
    void answer(const Dict& reply) {
        Request r = std::move(requests.back());
        requests.pop_back();
        r.reply(reply);
    }
};

class TutorialTest : public test::ShellTest {
  protected:
    // The portal is set before `open`, which sends the read of the stored choice at once. The tree
    // owns the panel, and the `closed` signal is counted in a member shared by all panels of one
    // test.
    tutorial& open(TutorialPortal* portal = nullptr, Point size = {1280.0F, 720.0F}) {
        auto& panel = tree_->root().emplace_child<tutorial>(nullptr, test::test_clock());
        panel.portal = portal;
        panel.set_rect({{0.0F, 0.0F}, size});
        panel.open();
        panel.layout();
        panel.layout();
        panel.closed.connect(panel.lifetime(), [this] { ++closings; });
        return panel;
    }
    int closings = 0;
};

TEST_F(TutorialTest, PagesAreClampedAndTheButtonsFollowTheEnds) {
    tutorial& panel = open();
    EXPECT_EQ(panel.page, 0);
    EXPECT_EQ(panel.title->text(), "ÖĞRETİCİ 1 / 14 • GEZEGEN GÖRÜNÜMÜ");
    EXPECT_TRUE(panel.previous->is_disabled());
    // Pages run from 0 to 13 while the title counts from 1. A page beyond either end is moved to
    // the nearest one: 20 becomes 13 and -1 becomes 0.
    panel.show_page(20);
    EXPECT_EQ(panel.page, 13);
    EXPECT_EQ(panel.title->text(), "ÖĞRETİCİ 14 / 14 • ARA DURAKLI UZAY YOLCULUĞU");
    EXPECT_TRUE(panel.next->is_disabled());
    EXPECT_FALSE(panel.previous->is_disabled());
    panel.show_page(-1);
    EXPECT_EQ(panel.page, 0);
    EXPECT_TRUE(panel.previous->is_disabled());
    EXPECT_FALSE(panel.next->is_disabled());
    panel.next->press();
    EXPECT_EQ(panel.page, 1);
    EXPECT_EQ(panel.explanation->text(), tr(tutorial::LESSONS[1].explanation));
    EXPECT_EQ(panel.hint->text(), tr(tutorial::LESSONS[1].hint));
    // The page's selection is the scene's actor alone.
    ASSERT_FALSE(panel.actor.empty());
    EXPECT_EQ(panel.map->selected_people,
              (std::vector<std::int64_t>{get_int(panel.actor, "id", -1)}));
}

TEST_F(TutorialTest, TheDemoZoomFitsTheStageBeyondTheMapsOwnRange) {
    tutorial& panel = open();
    // Only the height of the stage varies, the width staying at 800, and a lower stage gets a
    // larger zoom. The zoom is worked out in `center_demo`, so it must be called again after the
    // stage changes size.
    const std::vector<std::pair<float, double>> cases = {
        {100.0F, 4.5}, {400.0F, 2.75}, {800.0F, 1.4}};
    for (const auto& [height, zoom] : cases) {
        panel.stage->set_rect({{0.0F, 0.0F}, {800.0F, height}});
        panel.center_demo();
        EXPECT_DOUBLE_EQ(panel.map->zoom, zoom) << height;
    }
}

TEST_F(TutorialTest, WithoutAnAccountNothingIsStoredAndClosingClosesAtOnce) {
    tutorial& panel = open();
    EXPECT_FALSE(panel.no_again->is_disabled());
    // With no portal the box still reacts, but there is no reply to wait for, so the finish button
    // stays enabled.
    panel.no_again->press();
    EXPECT_TRUE(panel.no_again->is_checked());
    EXPECT_FALSE(panel.finish->is_disabled());
    panel.finish->press();
    EXPECT_EQ(closings, 1);

    // Signed out while open: the box and the close store nothing either.
    FakePortal portal;
    tutorial& second = open(&portal);
    // Answering the read sent at opening empties the list, so any request found at the end could
    // only come from the box or the close.
    portal.answer({{"ok", true}});
    portal.signed_in = false;
    second.no_again->press();
    second.close_tutorial();
    EXPECT_TRUE(portal.requests.empty());
    // The count includes the first panel's closing, as both panels report to the same counter.
    EXPECT_EQ(closings, 2);
}

TEST_F(TutorialTest, TheStoredChoiceIsReadAtOpenAndAFailedStoreClosesWithoutStoringNext) {
    FakePortal portal;
    tutorial& panel = open(&portal);
    EXPECT_EQ(panel.account_id, 7);
    ASSERT_EQ(portal.requests.size(), 1U);
    EXPECT_FALSE(portal.requests[0].hidden.has_value());
    // Until the stored choice arrives, neither the box nor the finish button can be used, so the
    // player cannot overwrite a choice not yet known.
    EXPECT_TRUE(panel.no_again->is_disabled());
    EXPECT_TRUE(panel.finish->is_disabled());
    portal.answer({{"ok", true}, {"tutorial_hidden", true}});
    EXPECT_TRUE(panel.no_again->is_checked());
    EXPECT_FALSE(panel.no_again->is_disabled());

    // Closing sends the choice and waits: the panel stays open until the reply. A failed reply
    // keeps it open with a message and turns the button into one that closes without saving, so
    // the second close sends nothing.
    panel.close_tutorial();
    ASSERT_EQ(portal.requests.size(), 1U);
    EXPECT_EQ(portal.requests[0].hidden, std::optional<bool>(true));
    portal.answer({{"ok", false}});
    EXPECT_EQ(closings, 0);
    EXPECT_TRUE(panel.save_failed);
    EXPECT_EQ(panel.finish->caption(), "KAYDETMEDEN KAPAT");
    EXPECT_FALSE(panel.finish->is_disabled());
    EXPECT_EQ(panel.hint->text(),
              "Tercihiniz kaydedilemedi. Bağlantıyı kontrol edip yeniden deneyin.");
    panel.close_tutorial();
    EXPECT_TRUE(portal.requests.empty());
    EXPECT_EQ(closings, 1);
}

TEST_F(TutorialTest, TheBoxStoresForItsOwnAccountAndALateReplyFindsNoPanel) {
    FakePortal portal;
    tutorial& panel = open(&portal);
    portal.answer({{"ok", false}});  // a failed read: unticked
    EXPECT_FALSE(panel.no_again->is_checked());
    // Ticking the box stores the choice immediately, and the finish button is locked until the
    // answer comes.
    panel.no_again->press();
    ASSERT_EQ(portal.requests.size(), 1U);
    EXPECT_EQ(portal.requests[0].hidden, std::optional<bool>(true));
    EXPECT_TRUE(panel.finish->is_disabled());
    // A reply without "ok" counts as a failure. The tick remains as the player set it and the
    // button is released, so a lost connection cannot trap the player in the panel.
    portal.answer({});
    EXPECT_TRUE(panel.no_again->is_checked());
    EXPECT_FALSE(panel.finish->is_disabled());
    EXPECT_EQ(panel.hint->text(),
              "Tercihiniz kaydedilemedi. Bağlantıyı kontrol edip yeniden deneyin.");

    // Another account signed in meanwhile: nothing is stored for it.
    portal.id = 8;
    panel.no_again->press();
    EXPECT_TRUE(portal.requests.empty());

    portal.id = 7;
    // With the original account back, the close sends the choice once more, because the earlier
    // store failed.
    panel.close_tutorial();
    ASSERT_EQ(portal.requests.size(), 1U);
    portal.answer({{"ok", true}});
    EXPECT_EQ(closings, 1);
    tree_->step(0.0);  // the sweep frees the panel

    FakePortal slow;
    tutorial& doomed = open(&slow);
    // `queue_free` only marks the panel; the following step removes it. Both must happen before
    // the answer, so that the reply really arrives after the panel is gone.
    doomed.queue_free();
    tree_->step(0.0);
    slow.answer({{"ok", true}, {"tutorial_hidden", true}});  // must not touch the freed panel
}

TEST_F(TutorialTest, EveryPageCoversWhatLiesBehindItOpaquely) {
    tutorial& panel = open();
    for (const int page : {0, 6, tutorial::PAGE_COUNT - 1}) {
        panel.show_page(page);
        panel.process(0.05);
        RecordingCanvas canvas;
        Control::draw_tree(canvas, panel);
        const auto rects = canvas.of(CanvasOp::rect);
        ASSERT_FALSE(rects.empty()) << page;
        // The first rectangle drawn lies beneath everything drawn later. If it fills the whole
        // panel with full alpha, nothing behind can show through, whatever the page adds on top.
        EXPECT_EQ(rects.front()->rect, panel.rect()) << page;
        EXPECT_EQ(rects.front()->color.a, 1.0F) << page;
    }
}

TEST_F(TutorialTest, EveryDemonstrationRunsItsLoopAndNeverWritesASave) {
    tutorial& panel = open();
    RecordingCanvas canvas;
    for (int page = 0; page < tutorial::PAGE_COUNT; ++page) {
        panel.show_page(page);
        // 170 frames of 0.05 s make 8.5 s, so each page passes its eight-second restart. Drawing
        // every twentieth frame covers different moments of the loop without recording all of
        // them.
        for (int frame = 0; frame < 170; ++frame) {
            panel.process(0.05);
            if (frame % 20 == 0) Control::draw_tree(canvas, panel);
        }
        // The last page replaces the map with a route chart. Returning to page 0 below checks that
        // the chart is removed and the map shown again.
        EXPECT_EQ(panel.map->is_visible(), page != 13) << page;
        EXPECT_EQ(panel.scenes.route_chart != nullptr, page == 13) << page;
    }
    panel.show_page(0);
    EXPECT_TRUE(panel.map->is_visible());
    EXPECT_EQ(panel.scenes.route_chart, nullptr);

    // A save is requested outright, and then the whole temporary folder is searched. The per-user
    // folder lies inside it, so a save written to either place would be found.
    panel.demo->save_progress();
    EXPECT_TRUE(panel.demo->bots.colonies.empty());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        EXPECT_NE(entry.path().extension(), ".json") << entry.path();
    }
}

TEST_F(TutorialTest, TheLoopsRestartEveryEightSeconds) {
    tutorial& panel = open();
    // Steps of 0.125 s add up exactly in binary, so the exact comparisons below hold. The small
    // margin guards the loop against one step too many: 5.5 s is 44 steps.
    const auto run = [&](double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.125)
            panel.process(0.125);
    };
    // The building fills from 3 s to 8 s and is empty again at the restart.
    panel.show_page(2);
    run(5.5);
    // At 5.5 s the building is 2.5 s into its 5 s of work, which gives 0.5. Another 2.625 s leads
    // to 8.125 s, just after the restart and before work begins again.
    EXPECT_DOUBLE_EQ(get_float(panel.scenes.building, "progress", -1.0), 0.5);
    run(2.625);
    EXPECT_NEAR(get_float(panel.scenes.building, "progress", -1.0), 0.0, 1e-9);
    // The pilot boards at 5 s and is back at the start after the restart.
    panel.show_page(5);
    run(5.5);
    EXPECT_TRUE(get_bool(panel.scenes.actor, "aboard", false));
    run(2.625);
    EXPECT_FALSE(get_bool(panel.scenes.actor, "aboard", true));
    EXPECT_DOUBLE_EQ(get_float(panel.scenes.actor, "x", 0.0), 7.0);
    // Research counts from 120 s down in each loop.
    panel.show_page(10);
    run(4.0);
    // Four seconds take 60 of the 120 s off, so research runs at 15 s per second of the
    // demonstration. At 8 s it is back at its starting value.
    EXPECT_DOUBLE_EQ(get_float(panel.demo->research_queue[0].as_dict(), "remaining", 0.0), 60.0);
    run(4.0);
    EXPECT_DOUBLE_EQ(get_float(panel.demo->research_queue[0].as_dict(), "remaining", 0.0), 120.0);
    // The nurse heals the patient to full from 4 s to 7 s.
    panel.show_page(9);
    run(7.0);
    EXPECT_DOUBLE_EQ(get_float(panel.scenes.patient, "hp", 0.0), 100.0);
    EXPECT_EQ(get_string_view(panel.scenes.actor, "job", ""), "care");
    // The soldier fires at the armed attacker only, from 4 s.
    panel.show_page(7);
    run(5.0);
    EXPECT_EQ(panel.demo->colony().laser_lines.size(), 1U);
    // One second of fire, from 4 s to 5 s, takes a third of 80 points: 100 - 26.67 = 73.33. The
    // single laser line shows that no second target is being shot at.
    EXPECT_NEAR(get_float(panel.scenes.guard, "hp", 0.0), 100.0 - 80.0 / 3.0, 1e-9);
}

TEST_F(TutorialTest, CaptionStepsBoxWidthAndClickRings) {
    EXPECT_STREQ(tutorial_scenes::caption_at(1.9), "1 · Birimi seç");
    // The limits belong to the later step: 1.9 s still shows the first caption, 2.0 s already the
    // second.
    EXPECT_STREQ(tutorial_scenes::caption_at(2.0), "2 · Hedefe sağ tıkla / dokun");
    EXPECT_STREQ(tutorial_scenes::caption_at(4.0), "3 · Sonucu izle");
    // A narrow stage leaves 20 for the margins, so 300 gives 280; a wide one stops at 380.
    EXPECT_FLOAT_EQ(tutorial_scenes::caption_width(300.0F), 280.0F);
    EXPECT_FLOAT_EQ(tutorial_scenes::caption_width(1000.0F), 380.0F);
    // A ring accompanies each of the two clicks and disappears before the next step: it shows at
    // 0.5 and 2.5, but not at 1.5, 2.0 or 3.5.
    const std::vector<std::pair<double, bool>> rings = {
        {0.5, true}, {1.5, false}, {2.0, false}, {2.5, true}, {3.5, false}};
    for (const auto& [phase, shown] : rings)
        EXPECT_EQ(tutorial_scenes::ring_shown(phase), shown);
}

}  // namespace
}  // namespace vortana
