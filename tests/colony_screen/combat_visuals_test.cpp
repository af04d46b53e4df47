/*
 * Checks how an enemy's health label and a laser bolt are worked out from plain values. The health
 * ratio gives a colour and a number of bars; update_enemy joins them with the level into a status
 * and leaves a signature in the enemy's Dict. While that signature still matches, later calls
 * return nothing, and the overload that takes a label leaves the node alone. The locale is part of
 * the signature, so the tests that use labels fix it first. Bolts are built as small node trees
 * whose direction comes from the velocity and whose colours come from the team.
 */
#include "colony_screen/combat_visuals.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/translation.hpp"

namespace vortana {
namespace {

// Compares exactly, without a tolerance. That works because the expected colours are the same
// constants the code under test hands out.
bool same(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(CombatVisuals, HealthColourBandsIncludeTheirUpperEdge) {
    struct Case {
        double ratio;
        Color expected;
    };
    // The pairs sit on both sides of each limit: 0.71 is green but 0.7 is already yellow, 0.46 is
    // yellow but 0.45 orange, 0.21 is orange but 0.2 red.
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
        // Each case needs a fresh Dict. A signature left by an earlier case could make
        // update_enemy return nothing.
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
    // The signature holds what the label depends on: whole percent, level and locale. 60 of 100 at
    // level 1 in Turkish gives 60/1/tr.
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

TEST(CombatVisuals, LabelNodeTakesTheTextAndTintOnlyWhenChanged) {
    ScopedLocale turkish("tr");
    Node3D enemy_model("Enemy");
    // The label becomes a child of the enemy's model, so the reference is good only while the
    // model keeps it.
    Label3D& label = combat_visuals::add_enemy_label(enemy_model);
    EXPECT_EQ(label.name(), "EnemyStatus");
    EXPECT_EQ(label.parent(), &enemy_model);
    EXPECT_EQ(label.position(), (Vec3{0, 4.6F, 0}));
    EXPECT_EQ(label.font_size, 34.0F);
    EXPECT_EQ(label.pixel_size, 0.018F);
    EXPECT_EQ(label.outline_size, 8.0F);

    Dict enemy{{"hp", 100.0}, {"max_hp", 100.0}, {"level", 3}};
    combat_visuals::update_enemy(enemy, label);
    EXPECT_EQ(label.text, "SV 3 • GÜÇ 100%\n━━━━━━━━━━");
    EXPECT_TRUE(same(label.modulate, combat_visuals::GREEN));
    // The text is spoiled on purpose: if the second update wrote to the node again, it would
    // replace this word.
    label.text = "edited";  // an unchanged enemy leaves the node alone
    combat_visuals::update_enemy(enemy, label);
    EXPECT_EQ(label.text, "edited");
}

TEST(CombatVisuals, LaserBoltPointsAlongItsVelocityInTheSideColour) {
    struct Case {
        Vec3 velocity;
        const char* team;
        Color glow;
        Vec3 axis;  // where the cylinders' up axis ends
    };
    // A bolt at rest has no direction and keeps the upright axis. The velocity (3, -4, 0) has
    // length 5, so its axis is (0.6, -0.8, 0). Straight down is the opposite of the cylinder's own
    // axis, where a cross product gives no axis to turn about. A team other than the player, such
    // as the guards, gets the enemy's glow.
    const Case cases[] = {
        {{0, 0, 0}, "player", combat_visuals::PLAYER_BOLT, {0, 1, 0}},
        {{0, 0, -110}, "player", combat_visuals::PLAYER_BOLT, {0, 0, -1}},
        {{3, -4, 0}, "enemy", combat_visuals::ENEMY_BOLT, {0.6F, -0.8F, 0}},
        {{0, -5, 0}, "guards", combat_visuals::ENEMY_BOLT, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team);
        const auto bolt = combat_visuals::laser(c.velocity, c.team);
        EXPECT_EQ(bolt->name(), "LaserBolt");
        const Vec3 up = bolt->transform().apply_vector({0, 1, 0});
        EXPECT_NEAR(up.x, c.axis.x, 1e-5F);
        EXPECT_NEAR(up.y, c.axis.y, 1e-5F);
        EXPECT_NEAR(up.z, c.axis.z, 1e-5F);
        const auto* core = bolt->find_child_as<MeshInstance3D>("Core");
        const auto* glow = bolt->find_child_as<MeshInstance3D>("Glow");
        ASSERT_NE(core, nullptr);
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(core->mesh.radial_segments, 8);
        EXPECT_EQ(glow->mesh.height, 3.2F);
        EXPECT_FALSE(core->material->transparent);
        EXPECT_TRUE(glow->material->transparent);
        EXPECT_TRUE(same(glow->material->albedo, c.glow.with_alpha(0.15F)));
        EXPECT_TRUE(same(core->material->emission, c.glow));
        EXPECT_EQ(core->material->emission_energy, 2.0F);
        // The core's blue is lowered for the team "enemy" alone; the guards share the enemy's glow
        // but keep 1.0. The std::string makes this compare the text and not two pointers.
        EXPECT_EQ(core->material->albedo.b, std::string(c.team) == "enemy" ? 0.7F : 1.0F);
    }
}

}  // namespace
}  // namespace vortana
