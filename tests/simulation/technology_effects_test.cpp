/*
 * Checks the factors that technology levels give and how they are written into the record of a
 * soldier, robot or ship. The record keeps its unscaled maximum in base_max_hp; each change of
 * armour scales from there and carries over the fraction of hp left. Calls must therefore be
 * repeatable without drift, and records of other roles must stay untouched.
 */
#include "simulation/technology_effects.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/clock.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

using te = technology_effects;

TEST(TechnologyEffects, FactorsByLevel) {
    struct Row {
        std::int64_t level;
        double weapon, armor, fuel;
    };
    // Weapon and armour gain 0.1 and 0.15 for each level above 1, fuel 0.05 for each level above
    // 0: level 5 gives 1.4, 1.6 and 1.25. Lower or negative levels never go below 1.0.
    const Row rows[] = {
        {-2, 1.0, 1.0, 1.0}, {0, 1.0, 1.0, 1.0},  {1, 1.0, 1.0, 1.05},
        {2, 1.1, 1.15, 1.1}, {5, 1.4, 1.6, 1.25},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(te::weapon_factor(r.level), r.weapon, 1e-12) << r.level;
        EXPECT_NEAR(te::armor_factor(r.level), r.armor, 1e-12) << r.level;
        EXPECT_NEAR(te::fuel_factor(r.level), r.fuel, 1e-12) << r.level;
    }
}

TEST(TechnologyEffects, ArmourScalesHitPointsAndKeepsTheFractionLeft) {
    Dict soldier{{"role", "soldier"}, {"max_hp", 100.0}, {"hp", 50.0}};
    // Armour 3 is a factor of 1.3, so the maximum goes from 100 to 130, and half of it, 50,
    // becomes 65.
    te::unit(soldier, 3, 3);
    EXPECT_DOUBLE_EQ(get_float(soldier, "base_max_hp", 0.0), 100.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "max_hp", 0.0), 130.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 0.0), 65.0);
    EXPECT_EQ(get_int(soldier, "equipment_armor_level", 0), 3);
    EXPECT_DOUBLE_EQ(get_float(soldier, "weapon_multiplier", 0.0), 1.2);

    // Going back must use the stored base. Scaling the current 130 again would not lead back to
    // 100.
    te::unit(soldier, 1, 1);
    EXPECT_DOUBLE_EQ(get_float(soldier, "max_hp", 0.0), 100.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 0.0), 50.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "base_max_hp", 0.0), 100.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "weapon_multiplier", 0.0), 1.0);
}

TEST(TechnologyEffects, UnchangedLevelsLeaveTheRecordAsItIs) {
    Dict robot{{"role", "robot"}, {"hp", 77.7}};
    te::unit(robot, 2, 4);
    const Dict once = robot.duplicate_deep();
    // Scaling hp again on each call could add up rounding errors, so with unchanged levels the
    // record must stay equal to the copy.
    for (int i = 0; i < 50; ++i)
        te::unit(robot, 2, 4);
    EXPECT_EQ(robot, once);
    EXPECT_DOUBLE_EQ(get_float(robot, "max_hp", 0.0), 200.0 * 1.45);
}

TEST(TechnologyEffects, OtherRolesAreNeverTouched) {
    for (const char* role : {"worker", "nurse", "pilot", "native", "villager"}) {
        Dict p{{"role", role}, {"max_hp", 100.0}, {"hp", 40.0}};
        const Dict before = p.duplicate_deep();
        te::unit(p, 5, 5);
        EXPECT_EQ(p, before) << role;
    }
    Dict empty;
    // An empty record gets no default hp, not even when it is treated as a ship.
    te::unit(empty, 5, 5, true);
    EXPECT_TRUE(empty.empty());
}

TEST(TechnologyEffects, MissingHitPointsComeFromTheKindOfUnit) {
    struct Row {
        Dict record;
        bool ship;
        double max_hp;
    };
    const Row rows[] = {
        {Dict{{"type", "cargo"}}, true, 160.0},    {Dict{{"type", "warship"}}, true, 140.0},
        {Dict{{"type", "scout"}}, true, 100.0},    {Dict{{"role", "robot"}}, false, 200.0},
        {Dict{{"role", "soldier"}}, false, 100.0},
    };
    // The records have neither max_hp nor hp: the maximum comes from the type or role, and the
    // unit starts at full strength, a cargo ship at 160 * 1.15 = 184.
    for (const Row& r : rows) {
        Dict unit = r.record;
        te::unit(unit, 1, 2, r.ship);
        EXPECT_DOUBLE_EQ(get_float(unit, "base_max_hp", 0.0), r.max_hp);
        EXPECT_DOUBLE_EQ(get_float(unit, "max_hp", 0.0), r.max_hp * 1.15);
        EXPECT_DOUBLE_EQ(get_float(unit, "hp", 0.0), r.max_hp * 1.15);
    }
}

TEST(TechnologyEffects, HitPointsAboveTheMaximumAreCutOnlyWhenArmourChanges) {
    Dict soldier{{"role", "soldier"}, {"max_hp", 100.0}, {"hp", 150.0}};
    te::unit(soldier, 1, 1);
    EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 0.0), 150.0);
    // The fraction left is capped at 1, so 150 of 100 becomes 115 and not 172.5.
    te::unit(soldier, 1, 2);
    EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 0.0), 115.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "max_hp", 0.0), 115.0);
}

TEST(TechnologyEffects, RecordsFromBeforeTheBaseKeyFindTheirBase) {
    // Scaled to armour 3 by an older version that did not store the base.
    Dict ship{{"type", "warship"}, {"max_hp", 182.0}, {"hp", 91.0}, {"equipment_armor_level", 3}};
    // The base is found by dividing: 182 / 1.3 = 140. Taking 182 as the base would apply the
    // armour twice.
    te::unit(ship, 1, 3, true);
    EXPECT_DOUBLE_EQ(get_float(ship, "base_max_hp", 0.0), 140.0);
    EXPECT_DOUBLE_EQ(get_float(ship, "max_hp", 0.0), 182.0);
    EXPECT_DOUBLE_EQ(get_float(ship, "hp", 0.0), 91.0);
}

TEST(TechnologyEffects, NewPeopleAreEquippedWithTheModelsLevels) {
    static ManualClock clock(0, 1'800'000'000.0);
    colony_model m(clock);
    // Set before anyone is added, since add_person applies the levels to the new record.
    m.weapon_level = 3;
    m.armor_level = 3;
    const Dict soldier = m.add_person("soldier", {5, 5});
    const Dict worker = m.add_person("worker", {6, 6});
    EXPECT_DOUBLE_EQ(get_float(soldier, "max_hp", 0.0), 130.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 0.0), 130.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "weapon_multiplier", 0.0), 1.2);
    EXPECT_FALSE(has(worker, "weapon_multiplier"));
    EXPECT_DOUBLE_EQ(get_float(worker, "max_hp", 0.0), 100.0);
}

}  // namespace
}  // namespace vortana
