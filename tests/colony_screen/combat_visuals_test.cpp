#include "colony_screen/combat_visuals.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/translation.hpp"

namespace vortana {
namespace {

bool same(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(CombatVisuals, HealthColourBandsIncludeTheirUpperEdge) {
    struct Case {
        double ratio;
        Color expected;
    };
    for (const Case c : {Case{1.0, combat_visuals::GREEN}, Case{0.71, combat_visuals::GREEN},
                         Case{0.7, combat_visuals::YELLOW}, Case{0.46, combat_visuals::YELLOW},
                         Case{0.45, combat_visuals::ORANGE}, Case{0.21, combat_visuals::ORANGE},
                         Case{0.2, combat_visuals::RED}, Case{0.0, combat_visuals::RED}}) {
        SCOPED_TRACE(c.ratio);
        EXPECT_TRUE(same(combat_visuals::health_color(c.ratio), c.expected));
    }
}

TEST(CombatVisuals, BarsRoundUpWithoutFloatingPointNoise) {
    struct Case {
        double ratio;
        int bars;
    };
    // 0.3 × 10 is a hair above 3 in binary: it must still show three bars.
    for (const Case c : {Case{0.0, 0}, Case{0.01, 1}, Case{0.3, 3}, Case{0.7, 7}, Case{0.31, 4},
                         Case{0.999, 10}, Case{1.0, 10}}) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(combat_visuals::bar_count(c.ratio), c.bars);
    }
}

TEST(CombatVisuals, EnemyLabelShowsLevelPercentAndBars) {
    ScopedLocale turkish("tr");
    struct Case {
        double hp, max_hp;
        const char* text;
    };
    for (const Case c :
         {Case{0, 100, "SV 2 • GÜÇ 0%\n··········"}, Case{1, 100, "SV 2 • GÜÇ 1%\n━·········"},
          Case{30, 100, "SV 2 • GÜÇ 30%\n━━━·······"},
          Case{100, 100, "SV 2 • GÜÇ 100%\n━━━━━━━━━━"},
          // A maximum of 0 counts as 1; health above it is full.
          Case{0.5, 0, "SV 2 • GÜÇ 50%\n━━━━━·····"},
          Case{250, 100, "SV 2 • GÜÇ 100%\n━━━━━━━━━━"}}) {
        SCOPED_TRACE(c.text);
        Dict enemy{{"hp", c.hp}, {"max_hp", c.max_hp}, {"level", 2}};
        const auto status = combat_visuals::update_enemy(enemy);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->text, c.text);
    }
}

TEST(CombatVisuals, EnemyLabelIsRebuiltOnlyWhenWhatItShowsChanges) {
    ScopedLocale turkish("tr");
    Dict enemy{{"hp", 60.0}, {"max_hp", 100.0}, {"level", 1}};
    const auto first = combat_visuals::update_enemy(enemy);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(same(first->color, combat_visuals::YELLOW));
    EXPECT_EQ(get_string(enemy, "marker_signature", ""), "60/1/tr");
    EXPECT_FALSE(combat_visuals::update_enemy(enemy).has_value());

    enemy.set("hp", 60.2);  // the same whole percent
    EXPECT_FALSE(combat_visuals::update_enemy(enemy).has_value());
    enemy.set("level", 2);
    EXPECT_TRUE(combat_visuals::update_enemy(enemy).has_value());

    // A language switch rewrites the label although its health did not change.
    set_locale("en");
    EXPECT_TRUE(combat_visuals::update_enemy(enemy).has_value());
    EXPECT_FALSE(combat_visuals::update_enemy(enemy).has_value());
}

}  // namespace
}  // namespace vortana
