/*
 * Runs the colony model through ticks and compares the rows afterwards with damage, speed and
 * capture figures worked out by hand. A test places people, raiders and buildings in an open
 * world, ticks it, then reads the same Dict handles again, since these share their data with the
 * model's rows. Many tests change a row between two ticks, because the step may skip rows it found
 * idle. The last test plays ten minutes twice and compares the saved worlds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/json.hpp"
#include "world_fixture.hpp"

namespace vortana {
namespace {

using test::OpenWorld;

TEST(SimulationStep, NativeSlingHitsOnlyStrictlyWithinRange) {
    OpenWorld w({60, 60});
    const std::int64_t v = w.person("villager", {30, 30});
    // The raider stands 2.5 cells away, inside the sling's 3.0. One second of hits costs a person
    // 0.8 hp and sets the warning to 6.0.
    Dict near = w.raider({32.5, 30.0}, "sling");
    w.m->tick(1.0);
    EXPECT_NEAR(get_float(w.p(v), "hp", 0), 100.0 - 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(w.m->attack_warning, 6.0);
    EXPECT_TRUE(w.m->hostile_laser_lines.empty());  // only lasers leave beams

    OpenWorld far({60, 60});
    const std::int64_t v2 = far.person("villager", {30, 30});
    // Exactly 3.0 cells away is already out of range, so there is no damage and no warning.
    Dict out = far.raider({33.0, 30.0}, "sling");
    far.m->tick(1.0);
    EXPECT_DOUBLE_EQ(get_float(far.p(v2), "hp", 0), 100.0);
    EXPECT_DOUBLE_EQ(far.m->attack_warning, 0.0);
    // It walks on toward the colony centre at 0.8 cells a second.
    EXPECT_NEAR(distance(point_of(out), {33.0, 30.0}), 0.8, 1e-9);
    // The length of the move alone would also fit a step in the wrong direction, so the distance
    // to the centre must shrink too.
    EXPECT_LT(distance(point_of(out), {60, 60}), distance({33.0, 30.0}, {60, 60}));
}

TEST(SimulationStep, LaserRobotHitsOnlyTheFirstBuildingInRange) {
    OpenWorld w({100, 100});
    Dict first = w.building("house", {30, 30});
    Dict second = w.building("house", {33, 30});
    // Both houses are 2.5 cells from the robot (1.5 across, 2 down), so distance cannot decide
    // between them: the house added first takes the whole hit.
    Dict robot = w.raider({31.5, 32.0}, "laser", "colonial", 50.0);
    robot.set("role", "robot");
    robot.set("owner_id", 3);
    w.m->tick(0.5);
    EXPECT_NEAR(get_float(first, "hp", 0), 200.0 - 4.0, 1e-9);  // 8 per second
    EXPECT_DOUBLE_EQ(get_float(second, "hp", 0), 200.0);
    EXPECT_EQ(get_int(first, "last_attacker_team", 0), 3);
    ASSERT_EQ(w.m->hostile_laser_lines.size(), 1U);
    const Array line = w.m->hostile_laser_lines.at(0).as_array();
    EXPECT_EQ(point_of_pair(line.at(0)), (Vec2{31.5, 32.0}));  // from before the move
    EXPECT_EQ(point_of_pair(line.at(1)), (Vec2{30, 30}));
    EXPECT_EQ(line.at(2).as_int(-1), get_int(robot, "uid", -2));
}

TEST(SimulationStep, TroopsKillRaidersAtTheirRate) {
    struct Case {
        const char* role;
        std::int64_t weapon_level;
        double seconds;
    };
    // The time to kill is the raider's 18 hp divided by the rate. A soldier does 14 per second,
    // times 1.2 at weapon level 3, which takes about 1.07 s; a robot at level 1 does 28, about
    // 0.64 s.
    for (const Case c : {Case{"soldier", 3, 18.0 / (14.0 * 1.2)}, Case{"robot", 1, 18.0 / 28.0}}) {
        OpenWorld w({100, 100});
        w.m->weapon_level = c.weapon_level;
        w.person(c.role, {30, 30});
        Dict raider = w.raider({32.0, 30.0}, "club");
        raider.set("civilian", true);  // stands still and does not fight back
        double t = 0.0;
        // The limit of 5 seconds ends the loop if the raider is never killed; the comparison below
        // then fails instead of the test hanging.
        while (!w.m->attackers.empty() && t < 5.0) {
            w.m->tick(0.01);
            t += 0.01;
        }
        // A kill shows only at the end of a tick, so the measured time can be late by one tick of
        // 0.01; the rest of the margin is for rounding in t.
        EXPECT_NEAR(t, c.seconds, 0.011) << c.role;
    }
}

TEST(SimulationStep, CenterFallsAtATenthAndPullsItsNeighboursOver) {
    OpenWorld w({30, 30});
    // The two centres are 50 cells apart. Each has a house 5 cells away and a workplace 6 cells
    // away, so it is clear which centre every building belongs to.
    Dict falling = w.m->building_at({30, 30});
    Dict other = w.building("habitat", {80, 30});
    Dict near_falling = w.building("house", {35, 30});
    Dict near_other = w.building("house", {75, 30});
    Dict worker_site = w.building("iron_mine", {30, 36});
    const Dict at_lost = w.at_work("worker", worker_site);
    const Dict at_kept = w.at_work("worker", w.building("quarry", {80, 36}));
    // A centre here has 1988 hp at full strength, so the tenth is 198.8. At 198.9 it still holds;
    // at exactly 198.8 it falls.
    falling.set("hp", 198.9);
    EXPECT_FALSE(w.m->capture_centres());
    EXPECT_FALSE(w.m->enemy_controlled);
    falling.set("hp", 198.8);
    EXPECT_TRUE(w.m->capture_centres());
    EXPECT_EQ(get_string(falling, "owner", ""), "enemy");
    EXPECT_TRUE(get_bool(falling, "captured", false));
    // A captured centre does not stay at its last few points: it is set to a quarter of the full
    // 1988, which is 497.
    EXPECT_DOUBLE_EQ(get_float(falling, "hp", 0), 497.0);
    EXPECT_EQ(get_string(near_falling, "owner", "player"), "enemy");
    EXPECT_EQ(get_string(near_other, "owner", "player"), "player");
    // Buildings that change owner also release their workers, who would otherwise go on working
    // for the enemy. The worker at the quarry by the other centre keeps the job.
    EXPECT_EQ(get_string(at_lost, "job", ""), "idle");
    EXPECT_EQ(get_int(at_lost, "target", 0), -1);
    EXPECT_EQ(get_string(at_kept, "job", ""), "work");
    // One centre is still the player's, so the colony as a whole is not lost. The flag turns true
    // once the second has fallen as well.
    EXPECT_FALSE(w.m->enemy_controlled);
    other.set("hp", 10.0);
    w.m->capture_centres();
    EXPECT_TRUE(w.m->enemy_controlled);
}

TEST(SimulationStep, NoCaptureWithADelegateOrUnderRoomAuthority) {
    OpenWorld w({30, 30});
    Dict center = w.m->building_at({30, 30});
    // Far below the tenth, so the centre would fall at once if neither condition held it back.
    center.set("hp", 1.0);
    w.m->online_authority = true;
    w.m->enemy_controlled = true;  // left alone under the room's authority
    EXPECT_FALSE(w.m->capture_centres());
    EXPECT_TRUE(w.m->enemy_controlled);
    w.m->online_authority = false;
    auto world = std::make_shared<colony_model>(test::fixture_clock());
    // The two cases differ in what they do to the flag: room authority leaves enemy_controlled as
    // it was, while with a delegate set the call clears it.
    w.m->navigation_delegate = world;
    EXPECT_FALSE(w.m->capture_centres());
    EXPECT_EQ(get_string(center, "owner", "player"), "player");
    EXPECT_FALSE(w.m->enemy_controlled);
}

// A bot faction's copied centre never pulls the player's buildings over when a player centre
// falls elsewhere.
TEST(SimulationStep, BotCenterCopiesDoNotPullPlayerBuildings) {
    OpenWorld w({30, 30});
    Dict mirror = w.building("habitat", {80, 80});
    mirror.set("owner", "enemy");
    mirror.set("bot_faction", 1);
    // The copy is only 2 cells away, but it does not count as a centre. The one real centre is at
    // (30, 30), so the house falls with it despite the distance.
    Dict house = w.building("house", {78, 80});
    w.m->building_at({30, 30}).set("hp", 1.0);
    EXPECT_TRUE(w.m->capture_centres());
    EXPECT_EQ(get_string(house, "owner", "player"), "enemy");  // nearest real centre fell

    OpenWorld v({30, 30});
    Dict second = v.building("habitat", {30, 60});
    Dict copy = v.building("habitat", {80, 80});
    copy.set("owner", "enemy");
    copy.set("bot_faction", 1);
    // The house is 52 cells from (30, 60) and about 69 from (30, 30). The nearer real centre still
    // stands, so the house stays the player's when the other falls.
    Dict by_copy = v.building("house", {78, 80});  // nearest of the real centres: (30, 60)
    v.m->building_at({30, 30}).set("hp", 1.0);
    EXPECT_TRUE(v.m->capture_centres());
    EXPECT_EQ(get_string(by_copy, "owner", "player"), "player");
}

TEST(SimulationStep, DestroyedBuildingsGoWithTheirOrders) {
    OpenWorld w({30, 30});
    Dict house = w.building("house", {50, 50});
    Dict repairer = w.m->add_person("technician", {53, 50});
    repairer.set("job", "repair");
    repairer.set("repair_type", "building");
    repairer.set("repair_id", get_int(house, "id", -1));
    const Dict worker = w.at_work("worker", house);
    // Both the house and the centre are at zero, so a single call shows the difference: the house
    // is removed and the centre is kept.
    house.set("hp", 0.0);
    w.m->building_at({30, 30}).set("hp", 0.0);
    w.m->clear_destroyed_buildings();
    EXPECT_TRUE(w.m->building_at({50, 50}).empty());
    EXPECT_FALSE(w.m->building_at({30, 30}).empty());  // a centre stays
    EXPECT_EQ(get_string(repairer, "job", ""), "idle");
    // The job alone is not enough: a repair_type left behind would still describe an order for a
    // building that is gone.
    EXPECT_FALSE(has(repairer, "repair_type"));
    EXPECT_EQ(get_int(worker, "target", 0), -1);
    EXPECT_TRUE(w.m->walking->walkable({50.0, 50.0}));  // the grids were rebuilt
}

// The step passes over rows it found needing nothing until they change: each row here changes
// between two steps and must be read again.
TEST(SimulationStep, RowsPassedOverAreReadAgainOnceChanged) {
    // A mirror that stands still starts to move once it is no longer passive.
    {
        OpenWorld w({60, 60});
        Dict mirror = w.raider({30.0, 30.0}, "none", "colonial");
        mirror.set("net_passive", true);
        w.m->tick(0.5);
        EXPECT_EQ(point_of(mirror), (Vec2{30.0, 30.0}));
        mirror.set("net_passive", false);
        w.m->tick(0.5);
        // Half a second at 0.8 cells per second gives 0.4.
        EXPECT_NEAR(distance(point_of(mirror), {30.0, 30.0}), 0.4, 1e-9);
    }
    // A raider hits a person who came near, and a building that became the colony's own.
    {
        OpenWorld w({100, 100});
        const std::int64_t id = w.person("villager", {20, 20});
        Dict raider = w.raider({30.0, 30.0}, "sling");
        raider.set("civilian", false);
        Dict house = w.building("house", {40, 40});
        house.set("owner", "enemy");
        w.m->tick(0.5);
        // Person and raider are about 14 cells apart, so nothing is hit in this step.
        EXPECT_DOUBLE_EQ(get_float(w.p(id), "hp", 0), 100.0);
        // The raider walked during the last step, so its position is written again; otherwise the
        // distance of 1 cell to the person would not be certain.
        raider.set("x", 30.0);
        raider.set("y", 30.0);
        w.p(id).set("x", 31.0);
        w.p(id).set("y", 30.0);
        w.m->tick(0.5);
        EXPECT_DOUBLE_EQ(get_float(w.p(id), "hp", 0), 100.0 - 0.4);
        // Someone aboard is no target. That leaves the house 2 cells away as the nearest thing to
        // hit, and it is still the enemy's own, so it keeps its 200 hp.
        w.p(id).set("aboard", true);
        raider.set("x", 40.0);
        raider.set("y", 38.0);
        w.m->tick(0.5);
        EXPECT_DOUBLE_EQ(get_float(house, "hp", 0), 200.0);
        house.set("owner", "player");
        raider.set("x", 40.0);
        raider.set("y", 38.0);
        w.m->tick(0.5);
        // The sling does 0.5 per second to a building against 0.8 to a person, so half a second
        // takes 0.25.
        EXPECT_DOUBLE_EQ(get_float(house, "hp", 0), 200.0 - 0.25);
    }
    // A soldier aboard fights once on the ground.
    {
        OpenWorld w({100, 100});
        const std::int64_t id = w.person("soldier", {30, 30});
        w.p(id).set("aboard", true);
        Dict raider = w.raider({33.0, 30.0}, "club");
        raider.set("civilian", true);
        w.m->tick(0.05);
        EXPECT_DOUBLE_EQ(get_float(raider, "hp", 0), 18.0);
        // The fallback is the opposite of the expected value, so a missing key fails too: the step
        // must have written ground_engaged, even for a soldier aboard.
        EXPECT_FALSE(get_bool(w.p(id), "ground_engaged", true));
        w.p(id).set("aboard", false);
        w.m->tick(0.05);
        EXPECT_LT(get_float(raider, "hp", 18.0), 18.0);
        EXPECT_TRUE(get_bool(w.p(id), "ground_engaged", false));
    }
    // A standing building goes once it is destroyed.
    {
        OpenWorld w({30, 30});
        Dict house = w.building("house", {50, 50});
        w.m->tick(0.05);
        EXPECT_FALSE(w.m->building_at({50, 50}).empty());
        // The first step found the house intact. The next one has to notice the new hp without
        // being told of the change.
        house.set("hp", 0.0);
        w.m->tick(0.05);
        EXPECT_TRUE(w.m->building_at({50, 50}).empty());
    }
}

// The passes of repairs, old rests and attacks on buildings read a changed row again.
TEST(SimulationStep, OrdersGivenBetweenStepsAreSeen) {
    struct Case {
        const char* name;
        const char* role;
        bool enemy_building;
    };
    for (const Case c : {Case{"repair", "technician", false}, Case{"rest", "worker", false},
                         Case{"attack_structure", "soldier", true}}) {
        OpenWorld w;
        Dict house = w.building("house", {40, 40});
        house.set("hp", 100.0);
        if (c.enemy_building) house.set("owner", "enemy");
        Dict p = w.m->add_person(c.role, {0, 0});
        // The position is written after add_person so that the person stands exactly 1.5 cells
        // from the house, near enough to act without walking.
        p.set("x", 41.5);
        p.set("y", 40.0);
        // A first step without an order: the row is read and found to need nothing. The order
        // below must still take effect in the very next step.
        w.m->tick(0.1);
        EXPECT_DOUBLE_EQ(get_float(house, "hp", 0), 100.0) << c.name;
        p.set("job", c.name);
        if (std::string_view(c.name) == "repair") {
            p.set("repair_type", "building");
            p.set("repair_id", get_int(house, "id", -1));
        }
        p.set("structure_target", get_int(house, "id", -1));
        w.m->tick(0.1);
        if (std::string_view(c.name) == "repair") {
            // Repair restores 5 hp per second and a soldier takes 9 per second from a building, so
            // 0.1 s gives +0.5 and -0.9.
            EXPECT_DOUBLE_EQ(get_float(house, "hp", 0), 100.5) << c.name;
        } else if (std::string_view(c.name) == "rest") {
            EXPECT_EQ(get_string(p, "job", ""), "idle") << c.name;
        } else {
            EXPECT_DOUBLE_EQ(get_float(house, "hp", 0), 100.0 - 0.9) << c.name;
        }
    }
}

TEST(SimulationStep, WalkingSpeedFollowsLabourAndFacing) {
    struct Case {
        const char* role;
        double labour;
        double speed;
    };
    // The base speed is 1.7 cells per second. Labour efficiency slows a worker to 1.7 * 0.65 =
    // 1.105 but leaves a soldier at 1.7.
    for (const Case c :
         {Case{"worker", 1.0, 1.7}, Case{"worker", 0.65, 1.105}, Case{"soldier", 0.65, 1.7}}) {
        OpenWorld w({100, 100});
        const std::int64_t id = w.person(c.role, {20, 20});
        Dict p = w.p(id);
        p.set("path", Array{Value(pair(40.0, 20.0))});
        p.set("job", "move");
        w.m->labor_efficiency = c.labour;
        w.m->tick(1.0);
        EXPECT_NEAR(get_float(p, "x", 0) - 20.0, c.speed, 1e-9) << c.role << " " << c.labour;
        EXPECT_EQ(get_int(p, "face", -1), 0);
        EXPECT_EQ(get_int(p, "face8", -1), 1);
    }
    OpenWorld w({100, 100});
    Dict p = w.p(w.person("worker", {20, 20}));
    // The goal is 0.5 cells away, less than the 1.7 a worker can walk in this second, so the walk
    // has to end at the goal, with the path emptied and the job cleared.
    p.set("path", Array{Value(pair(20.0, 20.5))});
    p.set("job", "move");
    w.m->tick(1.0);
    EXPECT_EQ(get_int(p, "face", -1), 1);
    EXPECT_EQ(get_int(p, "face8", -1), 3);
    EXPECT_EQ(get_string(p, "job", ""), "idle");  // arrived
    EXPECT_TRUE(get_array(p, "path").empty());
}

TEST(SimulationStep, GuardsChaseOnlyWhoComesNear) {
    OpenWorld w({100, 100});
    Dict guard{{"x", 40.0},
               {"y", 40.0},
               {"hp", 50.0},
               {"kind", "colonial"},
               {"weapon", "none"},
               {"bot_guard", true},
               {"guard_path", Array{Value(pair(41.0, 40.0))}}};
    w.m->enemy_uid(guard);
    // The row in attackers and the local guard share their data, so the reads and writes below act
    // on the live record.
    w.m->attackers.push_back(guard);
    Dict p = w.p(w.person("worker", {60, 40}));
    w.m->tick(0.1);
    // The worker is 20 cells away. The guard stays where it is and even drops the path it was
    // given above.
    EXPECT_EQ(point_of(guard), (Vec2{40, 40}));
    EXPECT_TRUE(get_array(guard, "guard_path").empty());
    p.set("x", 49.0);  // 9 cells away: a path at once
    w.m->tick(0.1);
    EXPECT_FALSE(get_array(guard, "guard_path").empty());
    EXPECT_NEAR(get_float(guard, "guard_clock", 0), 1.5, 1e-9);
    EXPECT_GT(get_float(guard, "x", 0), 40.0);
    const Array first_plan = get_array(guard, "guard_path");
    w.m->tick(0.1);
    // same() asks whether it is the very same list, not an equal one, so a path planned again with
    // the same cells would fail here.
    EXPECT_TRUE(get_array(guard, "guard_path").same(first_plan));  // no new plan before 1.5 s
}

TEST(SimulationStep, TroopsBreakDownEnemyBuildings) {
    OpenWorld w({100, 100});
    Dict enemy = w.building("house", {40, 40});
    enemy.set("owner", "enemy");
    const std::int64_t s = w.person("soldier", {44, 40});
    ASSERT_TRUE(w.m->assign(s, get_int(enemy, "id", -1)));
    // 200 hp at 9 per second takes about 22 s; the rest of the 30 s is for walking up to the
    // house.
    w.run(30.0);
    EXPECT_TRUE(w.m->building_at({40, 40}).empty());  // 200 hp at 9 per second
    EXPECT_EQ(get_string(w.p(s), "job", ""), "idle");
}

// The same seed and the same orders give the same world after ten simulated minutes.
TEST(SimulationStep, TenMinutesAreDeterministic) {
    // Each call builds its own model and sets it up with the same seed, so nothing carries over
    // from the first run to the second.
    const auto play = [] {
        auto m = std::make_unique<colony_model>(test::fixture_clock());
        m->setup(81021);
        test::FakeContext c(*m, 500.0);
        m->order_group({9, 10, 11}, {14, 4});
        for (int i = 0; i < 3; ++i) {
            Dict a{{"x", 30.0 + i},
                   {"y", 9.0},
                   {"hp", 18.0},
                   {"kind", "native"},
                   {"weapon", i == 2 ? "sling" : "club"}};
            m->attackers.push_back(a);
        }
        // 12000 steps of 0.05 s are 600 s, the ten minutes.
        for (int i = 0; i < 12000; ++i)
            m->tick(0.05);
        return to_json(m->data());
    };
    const std::string a = play();
    // The whole saved worlds are compared as text, so a difference in any saved value or in the
    // order of rows fails. EXPECT_TRUE does not print the two long strings when it does.
    EXPECT_TRUE(a == play());
}

}  // namespace
}  // namespace vortana
