/*
 * Tests how the model builds, upgrades and repairs by placing people and buildings in a fresh
 * OpenWorld and advancing time by hand. Sites and upgrades move through building_step, repairs
 * through repair_step, both given a step length in seconds. Results are read back from the same
 * Dicts the tests hold: a Dict shares its contents with the model, so a test can also set
 * progress, owner or hit points between steps. Walking is not simulated; people are put in place,
 * or their path is emptied.
 */
#include <gtest/gtest.h>

#include "world_fixture.hpp"

namespace vortana {
namespace {

using test::OpenWorld;

// Seconds until the site is complete, in steps of 0.05 s.
double build_time(OpenWorld& w, const Dict& site) {
    double t = 0.0;
    // The 120 s limit ends the loop for a site that gets no progress, and the time returned then
    // misses the expected one. Time is counted in whole steps, so a site needing 8.33 s is
    // reported as 8.35; callers allow 0.051, one step plus rounding.
    while (get_float(site, "progress", 0.0) < 1.0 && t < 120.0) {
        w.m->building_step(0.05);
        t += 0.05;
    }
    return t;
}

TEST(Construction, SiteTimesFollowBuildersLabourAndTechnology) {
    struct Case {
        const char* name;
        int builders;
        double labour;
        bool tech_center;
        double seconds;
    };
    // One builder needs 20 s, so two need 10. A finished centre raises the speed to 1.2, giving
    // 8.33 s, and a labour efficiency of 0.65 stretches the single builder's 20 s to about 30.8.
    for (const Case c : {Case{"two builders", 2, 1.0, false, 10.0},
                         Case{"with a centre", 2, 1.0, true, 10.0 / 1.2},
                         Case{"one builder, no food", 1, 0.65, false, 20.0 / 0.65}}) {
        OpenWorld w;
        if (c.tech_center) w.building("tech_center", {80, 80});
        Dict site = w.building("quarry", {40, 40}, false);
        for (int i = 0; i < c.builders; ++i)
            w.at_work("worker", site, {1.2, 0.2 * i});
        w.m->labor_efficiency = c.labour;
        EXPECT_NEAR(build_time(w, site), c.seconds, 0.051) << c.name;
    }
}

// Neither person may count: the first still has a path, the second has none but stands 1.7 cells
// out, beyond the 1.2 used elsewhere. One counted worker would add 5 / 20 = 0.25 in this step.
TEST(Construction, BuildersStillWalkingOrTooFarDoNotCount) {
    OpenWorld w;
    Dict site = w.building("quarry", {40, 40}, false);
    Dict walking = w.at_work("worker", site);
    walking.set("path", Array{Value(pair(41.0, 41.0))});
    w.at_work("worker", site, {1.7, 0.0});
    w.m->building_step(5.0);
    EXPECT_DOUBLE_EQ(get_float(site, "progress", 1.0), 0.0);
}

// A farm keeps the villager who built it at work, while a house has no use for its worker, who is
// set idle with target -1. Starting at 0.999 lets a one-second step finish either site, since one
// worker adds 0.05 a second.
TEST(Construction, CompletionKeepsOnlyTheStaffRole) {
    OpenWorld w;
    Dict farm = w.building("farm", {40, 40}, false);
    const Dict villager = w.at_work("villager", farm);
    farm.set("progress", 0.999);
    w.m->building_step(1.0);
    EXPECT_EQ(get_string(villager, "job", ""), "work");

    Dict house = w.building("house", {60, 40}, false);
    const Dict builder = w.at_work("worker", house);
    house.set("progress", 0.999);
    w.m->building_step(1.0);
    EXPECT_EQ(get_string(builder, "job", ""), "idle");
    EXPECT_EQ(get_int(builder, "target", 0), -1);
}

// Four workers and an elite are one worker short, and five seconds bring nothing at all, not a
// reduced rate. With the fifth worker the full crew takes 20 s together.
TEST(Construction, TechnologyCenterSiteNeedsItsWholeCrew) {
    OpenWorld w;
    Dict site = w.building("tech_center", {40, 40}, false);
    for (int i = 0; i < 4; ++i)
        w.at_work("worker", site, {1.2, -0.4 + 0.2 * i});
    const Dict elite = w.at_work("elite", site, {-1.2, 0.0});
    w.m->building_step(5.0);
    EXPECT_DOUBLE_EQ(get_float(site, "progress", 1.0), 0.0);
    w.at_work("worker", site, {0.0, 1.2});
    EXPECT_NEAR(build_time(w, site), 20.0, 0.051);
    EXPECT_EQ(get_string(elite, "job", ""), "work");  // the elite stays on, the workers leave
}

TEST(Construction, WaterPlantCompletionMakesItsLake) {
    OpenWorld w;
    Dict plant = w.building("water_plant", {40, 40}, false);
    w.at_work("worker", plant);
    plant.set("progress", 0.999);
    w.m->building_step(1.0);
    // Completion adds the lake shape and blocks its cells for walking in the same step; (43, 40)
    // lies three cells from the plant's position.
    EXPECT_EQ(w.m->lake_shapes.size(), 1U);
    EXPECT_TRUE(w.m->nav->blocked({43, 40}));
    EXPECT_EQ(w.m->note,
              "Su tesisi tamamlandı; doğal göl oluştu. Kıyıya oksijen tesisi kurabilirsiniz. Çevre "
              "zamanla yeşerecek.");
}

TEST(Construction, UpgradeRunsItsTimeAndRaisesHitPoints) {
    OpenWorld w({30, 30});
    w.building("tech_center", {80, 80});
    Dict center = w.m->building_at({30, 30});
    ASSERT_TRUE(w.m->upgrade_building(w.context, center));
    EXPECT_DOUBLE_EQ(get_float(center, "upgrade_duration", 0), 30.0);
    EXPECT_EQ(w.context.saves, 1);
    EXPECT_EQ(
        w.m->note,
        "Yükseltme başladı. Tamamlanınca kapasite artacak; ilerleme binanın üstünde görünür.");
    // Set low to show that the upgrade adds points instead of filling up: 1000 gains 644 and stays
    // short of the new maximum of 2632.
    center.set("hp", 1000.0);
    // Speed 1.2 with a level-1 centre: 25 seconds.
    for (int i = 0; i < 499; ++i)
        w.m->building_step(0.05);
    // 499 steps make 24.95 s, just short of 30 / 1.2 = 25, so the level must still be 1.
    EXPECT_EQ(get_int(center, "level", 0), 1);
    w.m->building_step(0.05);
    w.m->building_step(0.05);  // rounding may leave a hair of the last step
    EXPECT_EQ(get_int(center, "level", 0), 2);
    EXPECT_DOUBLE_EQ(get_float(center, "max_hp", 0), 2632.0);
    EXPECT_DOUBLE_EQ(get_float(center, "hp", 0), 1644.0);
}

// The step reads the production speed once and again only after a level or a site is gained,
// and passes over the buildings it left alone until they change.
TEST(Construction, StepSeesWhatChangedWithinAndBetweenSteps) {
    // A technology centre that gains its level first speeds up the upgrade after it.
    {
        OpenWorld w;
        // The centre is placed before the house, and its level 2 is in force when the house gets
        // its turn: one second then takes off 1.4, where level 1 would take 1.2.
        Dict tech = w.building("tech_center", {80, 80});
        tech.set("upgrade_remaining", 0.01);
        Dict house = w.building("house", {40, 40});
        house.set("upgrade_remaining", 100.0);
        w.m->building_step(1.0);
        EXPECT_EQ(get_int(tech, "level", 0), 2);
        EXPECT_DOUBLE_EQ(get_float(house, "upgrade_remaining", 0), 100.0 - 1.4);
    }
    // So does one whose site is finished in that step.
    {
        OpenWorld w;
        Dict site = w.building("tech_center", {80, 80}, false);
        for (int i = 0; i < 5; ++i)
            w.at_work("worker", site, {1.2, 0.2 * i});
        w.at_work("elite", site, {-1.2, 0.0});
        site.set("progress", 0.999);
        Dict house = w.building("house", {40, 40});
        house.set("upgrade_remaining", 100.0);
        w.m->building_step(1.0);
        EXPECT_DOUBLE_EQ(get_float(site, "progress", 0), 1.0);
        EXPECT_DOUBLE_EQ(get_float(house, "upgrade_remaining", 0), 100.0 - 1.2);
    }
    // Sites of one step each count their own builders, wherever those stand in the list.
    {
        OpenWorld w;
        Dict first = w.building("quarry", {40, 40}, false);
        Dict second = w.building("iron_mine", {60, 40}, false);
        Dict house = w.building("house", {80, 40});
        // Builders are added out of order, with one at a finished house between them. The first
        // site has two and gains 0.1, the second has one and gains 0.05, and the worker at the
        // house helps neither.
        w.at_work("worker", second);
        w.at_work("worker", first);
        w.at_work("worker", house);
        w.at_work("worker", first, {0.0, 1.2});
        w.m->building_step(1.0);
        EXPECT_DOUBLE_EQ(get_float(first, "progress", 0), 0.1);
        EXPECT_DOUBLE_EQ(get_float(second, "progress", 0), 0.05);
    }
    // A finished building found still starts an upgrade given between steps.
    {
        OpenWorld w;
        Dict house = w.building("house", {40, 40});
        w.m->building_step(1.0);
        house.set("upgrade_remaining", 10.0);
        w.m->building_step(1.0);
        EXPECT_DOUBLE_EQ(get_float(house, "upgrade_remaining", 0), 9.0);
    }
    // A site left alone as another's or a shipyard is built once that changes.
    struct Case {
        const char* key;
        Value left_alone, built;
    };
    for (const Case& c : {Case{"owner", "enemy", "player"}, Case{"shipyard", true, false}}) {
        OpenWorld w;
        Dict site = w.building("quarry", {40, 40}, false);
        w.at_work("worker", site);
        site.set(Key::runtime(c.key), c.left_alone);
        w.m->building_step(1.0);
        EXPECT_DOUBLE_EQ(get_float(site, "progress", 1.0), 0.0) << c.key;
        site.set(Key::runtime(c.key), c.built);
        w.m->building_step(1.0);
        EXPECT_DOUBLE_EQ(get_float(site, "progress", 0.0), 0.05) << c.key;
    }
}

TEST(Construction, UpgradeRefusalsInOrder) {
    OpenWorld w;
    // Raising a level 3 quarry asks for a centre of level 3, so it is refused first for lack of a
    // centre and then because the centre is at level 2.
    Dict mine = w.building("quarry", {40, 40}, true, 3);
    EXPECT_FALSE(w.m->upgrade_building(w.context, mine));
    EXPECT_EQ(w.m->note, "Binayı geliştirmek için önce Teknoloji Merkezi kurun.");
    Dict tech = w.building("tech_center", {60, 60}, true, 2);
    EXPECT_FALSE(w.m->upgrade_building(w.context, mine));
    EXPECT_EQ(w.m->note,
              "Bu yükseltme için Teknoloji Merkezi seviye 3 gerekiyor. Önce Teknoloji Merkezini "
              "Yükselt.");
    // Level 3 of the centre needs three elites in place; with two there the note asks for one
    // more.
    w.at_work("elite", tech, {1.2, 0.0});
    w.at_work("elite", tech, {-1.2, 0.0});
    EXPECT_FALSE(w.m->upgrade_building(w.context, tech));
    EXPECT_EQ(w.m->note,
              "Teknoloji Merkezi seviye 3 için 1 Elit İnsan daha görevlendirmeniz gerekli.");
    Dict site = w.building("quarry", {20, 60}, false);
    EXPECT_FALSE(w.m->upgrade_building(w.context, site));
    EXPECT_EQ(w.m->note, "Önce bina inşaatı tamamlanmalıdır.");
    Dict enemy = w.building("quarry", {20, 80});
    enemy.set("owner", "enemy");
    EXPECT_FALSE(w.m->upgrade_building(w.context, enemy));
    EXPECT_EQ(w.m->note, "Düşman binasını geliştiremezsiniz.");
    Dict low = w.building("quarry", {50, 20});
    w.context.stock = make_stock(0.0);
    EXPECT_FALSE(w.m->upgrade_building(w.context, low));
    EXPECT_NE(w.m->note.find("eksik"), std::string::npos);
    w.context.stock = make_stock(1000.0);
    ASSERT_TRUE(w.m->upgrade_building(w.context, low));
    EXPECT_FALSE(w.m->upgrade_building(w.context, low));
    EXPECT_EQ(w.m->note, "Bu binanın yükseltmesi zaten sürüyor.");
    // Seven refusals and one success: a refused upgrade saves nothing.
    EXPECT_EQ(w.context.saves, 1);
}

TEST(Construction, RepairTimes) {
    struct Case {
        const char* role;
        int count;
        double seconds;
    };
    // The house gains 100 points in each case. One worker takes 60 s, three share it in 20, and a
    // technician does the work of three.
    for (const Case c :
         {Case{"worker", 1, 60.0}, Case{"worker", 3, 20.0}, Case{"technician", 1, 20.0}}) {
        OpenWorld w;
        Dict house = w.building("house", {40, 40});
        house.set("hp", 100.0);
        std::vector<Dict> crew;
        for (int i = 0; i < c.count; ++i) {
            Dict p = w.m->add_person(c.role, {44.0 + i, 44.0});
            ASSERT_TRUE(w.m->repair_building(p, house));
            crew.push_back(p);
        }
        // Walk up first; time the mending from when everybody stands still.
        for (int i = 0; i < 400 && !get_array(crew.back(), "path").empty(); ++i) {
            // Each person jumps to the last point of their path, so one pass empties the paths.
            for (Dict& p : crew) {
                // Walking is the step's job; here the path is simply taken.
                const Array path = get_array(p, "path");
                if (!path.empty()) {
                    const Vec2 end = point_of_pair(path.back());
                    p.set("x", end.x);
                    p.set("y", end.y);
                    p.set("path", Array{});
                }
            }
        }
        double t = 0.0;
        while (get_float(house, "hp", 0.0) < 200.0 && t < 120.0) {
            w.m->repair_step(0.05);
            t += 0.05;
        }
        EXPECT_NEAR(t, c.seconds, 0.051) << c.role << " x" << c.count;
        w.m->repair_step(0.05);
        EXPECT_EQ(get_string(crew[0], "job", ""), "idle");
        EXPECT_FALSE(has(crew[0], "repair_type"));
    }
}

TEST(Construction, RepairOfALostBuildingEnds) {
    OpenWorld w;
    Dict house = w.building("house", {40, 40});
    house.set("hp", 100.0);
    Dict p = w.m->add_person("technician", {43, 40});
    ASSERT_TRUE(w.m->repair_building(p, house));
    // The technician counts as arrived with hit points still missing, so the change of owner alone
    // ends the repair.
    p.set("path", Array{});
    house.set("owner", "enemy");
    w.m->repair_step(0.05);
    EXPECT_EQ(get_string(p, "job", ""), "idle");
    EXPECT_FALSE(has(p, "repair_type"));
}

}  // namespace
}  // namespace vortana
