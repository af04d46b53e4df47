/*
 * Covers the banner that tells players they have captured a colony: which ownership events count,
 * how long the banner shows and fades, its text size, and its place in the colony screen. observe
 * compares the events with the keys already seen and starts the countdown for new ones, and
 * process runs that countdown down. The first observe only fills the seen keys, so older captures
 * are not announced.
 */
#include "colony_screen/capture_notice.hpp"

#include <gtest/gtest.h>

#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/translation.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

// Owner 0 is the player, so an event counts as the player's own unless a test says otherwise.
Dict event(std::string key, std::string_view kind, std::int64_t owner = 0) {
    return Dict{{"key", std::move(key)}, {"kind", kind}, {"owner", owner}};
}

TEST(CaptureNotice, WhichEventsCount) {
    struct Case {
        Dict event;
        bool relevant;
    };
    // An event needs both a capturing kind and the player as owner. A missing owner counts as the
    // player, and so does 0.0, a number stored as floating point.
    const Case cases[] = {
        {event("a", "bot_conquest"), true},
        {event("b", "human_conquest"), true},
        {event("c", "colony_reclaimed"), true},
        {event("d", "center_captured"), true},
        {event("e", "bot_conquest", 1), false},  // won by a bot
        {event("f", "colony_founded"), false},
        {event("g", "native_conquest"), false},
        // An online conquest entry has no owner: the player's.
        {Dict{{"key", "h"}, {"kind", "center_captured"}, {"planet", 1}}, true},
        {Dict{{"key", "i"}, {"kind", "bot_conquest"}, {"owner", 0.0}}, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(capture_notice::relevant(k.event), k.relevant) << get_string(k.event, "key", "");
}

TEST(CaptureNotice, NewCapturesShowThreeSecondsAndFadeAtTheEnd) {
    capture_notice notice;
    notice.set_rect({{0, 0}, {720, 400}});
    Array events{event("old", "bot_conquest")};
    // Before the first reset, observing only starts watching.
    notice.observe(events);
    EXPECT_TRUE(notice.initialized);
    EXPECT_FALSE(notice.is_visible());
    EXPECT_FLOAT_EQ(notice.text().font_size(), capture_notice::FIRST_TEXT_SIZE);

    // Two new captures in one frame: one banner.
    events.push_back(event("x", "bot_conquest"));
    events.push_back(event("y", "center_captured"));
    events.push_back(event("z", "colony_founded"));
    // Only x and y are new captures, so seen grows from 1 to 3 keys; the founding z is not
    // remembered.
    notice.observe(events);
    EXPECT_TRUE(notice.is_visible());
    EXPECT_DOUBLE_EQ(notice.remaining, 3.0);
    EXPECT_FLOAT_EQ(notice.opacity(), 1.0F);
    EXPECT_EQ(notice.seen.size(), 3u);
    EXPECT_EQ(notice.text().text(), tr("BU KOLONİYİ ELE GEÇİRDİNİZ"));

    // The first process call also replaces the starting text size with the one for the width: 720
    // / 24 = 30.
    notice.process(2.0);
    EXPECT_FLOAT_EQ(notice.opacity(), 1.0F);
    EXPECT_FLOAT_EQ(notice.text().font_size(), 30.0F);
    notice.observe(events);  // nothing new: the clock runs on
    EXPECT_DOUBLE_EQ(notice.remaining, 1.0);

    // A further capture during the banner restarts the three seconds.
    events.push_back(event("w", "human_conquest"));
    notice.observe(events);
    EXPECT_DOUBLE_EQ(notice.remaining, 3.0);
    // This leaves 0.15 seconds. An opacity of one half there means that the fade takes up the last
    // 0.3 seconds.
    notice.process(2.85);
    EXPECT_NEAR(notice.opacity(), 0.5F, 1e-4);
    EXPECT_TRUE(notice.is_visible());
    // A step longer than the time left stops at 0 and does not go negative.
    notice.process(1.0);
    EXPECT_DOUBLE_EQ(notice.remaining, 0.0);
    EXPECT_FALSE(notice.is_visible());
}

TEST(CaptureNotice, TextSizeFollowsTheWidth) {
    // The size is the width divided by 24, kept between 20 and 48 and cut to a whole number: 300
    // gives 12.5 and is raised to 20, 1652 gives about 68 and is held at 48, and 743 gives 30.96
    // and becomes 30.
    EXPECT_FLOAT_EQ(capture_notice::text_size_for(720.0F), 30.0F);
    EXPECT_FLOAT_EQ(capture_notice::text_size_for(300.0F), 20.0F);
    EXPECT_FLOAT_EQ(capture_notice::text_size_for(48.0F * 24.0F + 500.0F), 48.0F);
    EXPECT_FLOAT_EQ(capture_notice::text_size_for(743.0F), 30.0F);  // whole numbers only
}

TEST(CaptureNotice, TheColonyScreenAnnouncesOnlyCapturesMadeWhileItShows) {
    campaign c{campaign::Options{81021, false, &test::test_clock()}};
    c.worlds->ensure_home(c);
    // Recorded before the screen is initialized, so it belongs to the past and must not raise the
    // banner.
    c.ownership.record("capture:1:0:5:1:0", "bot_conquest", 0, 1, 5, 10.0);
    colony_ui ui;
    ui.set_rect({{0, 0}, {1280, 720}});
    ui.initialize(c);
    ui.layout();
    ASSERT_NE(ui.capture_notice, nullptr);
    // The banner has to stay the last child of the screen, which is checked again after the
    // language switch.
    EXPECT_EQ(ui.children().back(), ui.capture_notice);
    ui.process(0.1);
    EXPECT_FALSE(ui.capture_notice->is_visible());

    c.ownership.record("center:1:9:1:0", "center_captured", 0, 1, 9, 20.0);
    ui.process(0.1);
    EXPECT_TRUE(ui.capture_notice->is_visible());
    // A language switch keeps the banner and what it has seen.
    set_locale("en");
    ui._language_changed("en");
    // The locale does not belong to this screen, so it is put back before other tests compare
    // Turkish texts.
    set_locale("tr");
    EXPECT_EQ(ui.children().back(), ui.capture_notice);
    // The two keys are the conquest from before the screen opened and the centre captured while it
    // showed. Losing them would announce old captures again.
    EXPECT_EQ(ui.capture_notice->seen.size(), 2u);
}

}  // namespace
}  // namespace vortana
