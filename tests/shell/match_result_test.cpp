// The match summary: the eight rows from the statistics, the time and score formats, the info
// line by ranking and result, and the way back to the menu.
#include "shell/match_result.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/translation.hpp"
#include "engine/containers.hpp"
#include "engine/widgets.hpp"

namespace vortana {
namespace {

// Fractions of a second are dropped, not rounded, so 59.99 stays at 59 seconds. 3725.9 splits into
// one hour, two minutes and 5.9 seconds, giving 01:02:05. Hours keep growing past a day and may
// take a third digit, and a negative time shows as zero.
TEST(MatchResult, TimeIsWholeSecondsWithTheHoursNotWrapped) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "00:00:00"},     {59.99, "00:00:59"}, {3725.9, "01:02:05"},
        {90061.0, "25:01:01"}, {-3.0, "00:00:00"},  {360000.0, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(match_result::time_text(seconds), text) << seconds;
    }
}

// The halves rule out other roundings: half-to-even would turn 12.5 into 12 and 2.5 into 2, and
// adding a half before taking the floor would turn -12.5 into -12.
TEST(MatchResult, ScoreRoundsHalvesAwayFromZero) {
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {12.5, 13}, {12.49, 12}, {-12.5, -13}, {0.5, 1}, {0.0, 0}, {2.5, 3},
    };
    for (const auto& [score, shown] : cases) {
        EXPECT_EQ(match_result::rounded_score(score), shown) << score;
    }
}

// The first argument is the ranked flag and the second the win, the reverse of initialize(), which
// takes the win first and the ranked flag last. The result matters only in a ranked match.
TEST(MatchResult, TheInfoLineFollowsRankingAndResult) {
    ScopedTranslations translations;
    EXPECT_EQ(match_result::info_text(true, true), "Sıralamalı maç • Sonucu sunucu kaydeder.");
    EXPECT_EQ(match_result::info_text(true, false), "Yenilgi, sıralamaya zafer kaydı eklemez.");
    EXPECT_EQ(match_result::info_text(false, true), "Bu yerel maçın puanı sıralamaya gönderilmez.");
    EXPECT_EQ(match_result::info_text(false, false),
              "Bu yerel maçın puanı sıralamaya gönderilmez.");
}

// The labels of a node's subtree, depth-first.
void collect(Node& root, std::vector<Label*>& out) {
    // A label is stored before its own children are visited, so the list keeps the order of the
    // tree, which the table test relies on when it picks labels by index.
    for (Node* n : root.children()) {
        if (auto* l = dynamic_cast<Label*>(n)) out.push_back(l);
        collect(*n, out);
    }
}

TEST(MatchResult, TheTableShowsEightRowsFromACopyOfTheStatistics) {
    ScopedTranslations translations;
    OwnershipSummary stats;
    stats.colonies_built = 3;
    stats.distinct_planets = 2;
    stats.native_villages = 4;
    stats.bot_colonies = 1;
    stats.human_colonies = 0;
    stats.building_level_total = 17;
    stats.score_preview = 12.5;
    match_result panel;
    panel.set_rect({{0, 0}, {1280, 720}});
    panel.initialize(false, stats, 3725.9, true);
    // No scene tree steps this panel, so the layout is asked for by hand before the box's size and
    // position are read.
    panel.layout();
    std::vector<Label*> labels;
    collect(panel, labels);
    // The title, eight label-value pairs, the info line.
    ASSERT_EQ(labels.size(), 1U + 16U + 1U);
    EXPECT_EQ(labels[0]->text(), "KAYBETTİNİZ");
    EXPECT_EQ(labels[0]->color(), match_result::LOST_COLOR);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Kurulan koloni", "3"},
        {"Koloni kurulan gezegen", "2"},
        {"Ele geçirilen yerli köyü", "4"},
        {"Ele geçirilen bot kolonisi", "1"},
        {"Ele geçirilen insan kolonisi", "0"},
        {"Toplam bina seviyesi", "17"},
        {"Süre", "01:02:05"},
        {"Maç puanı", "13"},
    };
    // Row i has its name at 1 + 2i and its value at 2 + 2i, as the title takes index 0. The last
    // row, i = 7, uses 15 and 16, which leaves 17 for the info line.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(labels[1 + 2 * i]->text(), rows[i].first);
        EXPECT_EQ(labels[2 + 2 * i]->text(), rows[i].second);
        EXPECT_EQ(labels[2 + 2 * i]->align(), HAlign::right);
    }
    EXPECT_EQ(labels.back()->text(), "Yenilgi, sıralamaya zafer kaydı eklemez.");
    // The summary keeps the time with its fraction; only the shown text drops it.
    EXPECT_DOUBLE_EQ(get_float(panel.summary, "seconds", 0.0), 3725.9);
    EXPECT_EQ(panel.draw_order(), match_result::DRAW_ORDER);

    // The box is centred and at least its minimum width.
    const auto* box = dynamic_cast<Control*>(panel.children().front());
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->size().x, match_result::MIN_BOX_WIDTH);
    EXPECT_NEAR(box->position().x + box->size().x * 0.5F, 640.0F, 1.0F);
    EXPECT_NEAR(box->position().y + box->size().y * 0.5F, 360.0F, 1.0F);
}

TEST(MatchResult, MissingFieldsShowZeroAndTheCallersRecordStaysItsOwn) {
    ScopedTranslations translations;
    Dict stats{{"colonies_built", 2}, {"extra", Dict{{"inner", 1}}}};
    match_result panel;
    panel.initialize(true, stats, 5.0, false);
    EXPECT_EQ(panel.value_text("colonies_built"), "2");
    EXPECT_EQ(panel.value_text("bot_colonies"), "0");
    EXPECT_EQ(panel.value_text("score_preview"), "0");
    EXPECT_FALSE(stats.has("seconds"));
    // Changing the nested record after initialize() tests that the copy goes all the way down: if
    // the panel shared it, the next line would read 9.
    get_dict(stats, "extra").set("inner", 9);
    EXPECT_EQ(get_int(get_dict(panel.summary, "extra"), "inner", 0), 1);
    EXPECT_TRUE(panel.won);
}

TEST(MatchResult, TheMenuButtonRaisesMenuRequested) {
    ScopedTranslations translations;
    match_result panel;
    panel.initialize(true, OwnershipSummary{}, 0.0, false);
    int requests = 0;
    panel.menu_requested.connect(panel.lifetime(), [&] { ++requests; });
    Button* button = nullptr;
    // The button is looked up by name with an explicit stack, and the walk stops at the first
    // match that is a Button.
    std::vector<Node*> stack{&panel};
    while (!stack.empty() && !button) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->name() == "ResultMainMenu") button = dynamic_cast<Button*>(n);
        for (Node* c : n->children())
            stack.push_back(c);
    }
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->caption(), "ANA MENÜYE DÖN");
    EXPECT_TRUE(button->press());
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace vortana
