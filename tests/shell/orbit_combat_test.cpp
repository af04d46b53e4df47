/*
 * Plays the orbital fight on a fixture's arena and checks what each rule does to the arena and the
 * campaign. A typical case writes the mission into the campaign, lets setup turn it into hull,
 * guards and wave state, then overwrites enemies, clocks or positions so that a single rule is
 * left to act. From there it either steps whole frames or calls one update directly, which keeps
 * movement, fire and hazards from mixing. Campaign values must be in place before setup, which
 * reads them. Enemies are checked by index once another has been spawned, not through an earlier
 * reference.
 */
#include "shell/orbit_combat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "campaign/faction_colony.hpp"
#include "orbit_arena_fixture.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

using test::OrbitFixture;

// Searches all beeps requested so far. The fixture's setup empties the requests, so a match comes
// from something the test did after it.
bool has_beep(const OrbitArena& a, std::string_view name) {
    return std::find(a.requests.beeps.begin(), a.requests.beeps.end(), name) !=
           a.requests.beeps.end();
}

TEST(OrbitWaves, CountsOutsideTheTableAreZero) {
    // The index is the wave number. Waves 1 to 3 bring fighters, wave 4 the single command ship,
    // and 0, 5 and 6 lie just outside the table.
    const std::int64_t expected[] = {0, 4, 6, 8, 1, 0, 0};
    for (std::int64_t wave = 0; wave <= 6; ++wave)
        EXPECT_EQ(orbit_combat::wave_count(wave), expected[wave]) << wave;
    // A negative or huge number has to be turned away before it is used as an index.
    EXPECT_EQ(orbit_combat::wave_count(-1), 0);
    EXPECT_EQ(orbit_combat::wave_count(INT64_MAX), 0);
}

TEST(OrbitWaves, EnemyStrengthFollowsWaveAndTarget) {
    struct Case {
        std::int64_t target, wave;
        bool boss;
        double hp;
        std::int64_t level;
    };
    // The rows fit (35 + 18 * wave) hit points for a fighter and a flat 210 for the command ship,
    // times 1 + 0.35 * target. Target 2 in wave 1 gives 53 * 1.7 = 90.1. The home orbit, -1,
    // counts as 0 and does not weaken anyone. The level is target plus wave, at least 1, with 2
    // more for the command ship: 3 + 4 + 2 = 9.
    const Case cases[] = {
        {-1, 1, false, 53, 1}, {-1, 2, false, 71, 2}, {-1, 3, false, 89, 3},
        {-1, 4, true, 210, 6}, {0, 0, false, 35, 1},  {2, 1, false, 53 * 1.7, 3},
        {3, 4, true, 210 * 2.05, 9},
    };
    for (const Case& k : cases) {
        OrbitFixture f(k.target);
        // The wave has to be set before the spawn, because strength and level are fixed when the
        // enemy is made.
        f.a.wave = k.wave;
        const OrbitEnemy& e = orbit_combat::spawn_enemy(f.a, *f.c, k.boss);
        EXPECT_NEAR(e.hp, k.hp, 1e-9) << k.target << "/" << k.wave;
        EXPECT_DOUBLE_EQ(e.max_hp, e.hp);
        EXPECT_EQ(e.level, k.level) << k.target << "/" << k.wave;
        // The first shot is delayed by a random 1.5 to 3.5 s, so only the range is checked.
        EXPECT_GE(e.fire, 1.5);
        EXPECT_LE(e.fire, 3.5);
        // Ahead of the view, 85 to 115 out.
        EXPECT_LE(e.position.z, -85.0F);
        EXPECT_GE(e.position.z, -115.0F);
    }
}

// The whole fight at home: the two depot guards, waves of 4, 6 and 8 fighters 1.7, 1.4 and
// 1.1 s apart, then the command ship, each wave 3 s after the last enemy is gone.
TEST(OrbitWaves, AFightRunsFourWavesAndIsWon) {
    OrbitFixture f;
    f.setup();
    EXPECT_EQ(f.a.wave, 1);
    EXPECT_EQ(f.a.enemies.size(), 2u);  // the guards
    EXPECT_EQ(f.a.message, trf("%d. DALGA YAKLAŞIYOR", 1));
    // The guards go first, so that from here a growing enemy list means a ship of the wave. They
    // still count as kills.
    f.destroy_all();
    std::int64_t spawned_total = 0;
    for (std::int64_t wave = 1; wave <= 4; ++wave) {
        ASSERT_EQ(f.a.wave, wave);
        std::vector<double> spawn_times;
        double t = 0.0;
        // Spawn times are taken from the growth of the list, one frame at a time. The 30 s limit
        // ends the test if a wave stops spawning, where the loop would otherwise never finish.
        while (f.a.spawned < orbit_combat::wave_count(wave)) {
            const std::size_t before = f.a.enemies.size();
            f.step();
            t += 0.05;
            if (f.a.enemies.size() > before) spawn_times.push_back(t);
            ASSERT_LT(t, 30.0);
        }
        spawned_total += static_cast<std::int64_t>(spawn_times.size());
        // Measuring a gap takes two spawns. The command ship comes alone, and there the comparison
        // counts as 1 and lowers the demand to 2 - 1 = 1.
        ASSERT_GE(spawn_times.size(), 2u - (wave == 4));
        if (wave < 4) {
            // The formula gives 1.7, 1.4 and 1.1 s. A spawn is only seen at the end of a 0.05 s
            // frame, so the gap may be off by one frame plus rounding.
            EXPECT_NEAR(spawn_times[1] - spawn_times[0], 2.0 - 0.3 * wave, 0.051) << wave;
        } else {
            EXPECT_TRUE(f.a.enemies.back().boss);
            EXPECT_TRUE(f.a.enemies.back().station_form);  // mission_choice 0
        }
        // The quiet time starts when the last enemy is gone. After 2.9 s nothing may have changed,
        // and the next 0.3 s cross the 3 s mark.
        f.destroy_all();
        // 3 s of quiet, then the next wave or the end.
        f.run(2.9, [] { return false; });
        EXPECT_EQ(f.a.wave, wave);
        // Stopping at the change matters: frames run beyond it could spawn ships of the new wave
        // before the loop starts counting them. After wave 4 the number stays and only the
        // finished flag ends the run.
        f.run(0.3, [&] { return f.a.wave != wave || f.a.finished; });
    }
    // 4 + 6 + 8 + 1 ships from the waves; the two guards make it 21 kills.
    EXPECT_EQ(spawned_total, 19);
    EXPECT_TRUE(f.a.finished);
    EXPECT_TRUE(f.c->mission_won);
    EXPECT_EQ(f.a.kills, 21);
    ASSERT_TRUE(f.a.requests.panel.has_value());
    EXPECT_EQ(f.a.requests.panel->first, "GÖREV TAMAMLANDI");
    EXPECT_EQ(f.a.battle_caption, "YÖRÜNGE ÜSSÜNE DÖN");
    // The command ship leaves 12 salvage where it died.
    ASSERT_FALSE(f.a.pickups.empty());
    EXPECT_EQ(f.a.pickups.back().value, 12);
}

TEST(OrbitWaves, ALiveGuardHoldsBackTheNextWave) {
    OrbitFixture f;
    f.setup();
    // Wave 3 with all 8 ships spawned is complete, so the surviving guard is the one thing that
    // can delay wave 4. Shrinking the list drops the other guard without a kill.
    f.a.wave = 3;
    f.a.spawned = 8;
    // Only a guard is left.
    f.a.enemies.resize(1);
    // At 2000 units the guard is far outside the 125 from which enemies fire, so the ship survives
    // the wait.
    f.a.enemies[0].position = {0, 0, -2000};
    f.run(10.0, [] { return false; });
    EXPECT_EQ(f.a.wave, 3);
    orbit_combat::destroy_enemy(f.a, *f.c, 0);
    // The two runs add up to at most 13.2 s, below the 18 s of the first hazard, whose warning
    // would replace the message checked here.
    f.run(3.2, [&] { return f.a.wave == 4; });
    EXPECT_EQ(f.a.wave, 4);
    EXPECT_TRUE(has_beep(f.a, "warning"));
    EXPECT_EQ(f.a.message, tr("KOMUTA GEMİSİ YAKLAŞIYOR"));
}

TEST(OrbitWaves, AWaveOutsideTheTableEndsTheFightInsteadOfReadingPastIt) {
    OrbitFixture f;
    f.setup();
    f.a.enemies.clear();
    // Wave 7 has a count of 0, so with 0 spawned it is complete at once. After the 3 s of quiet
    // there is no further wave and the fight counts as won.
    f.a.wave = 7;  // a damaged restore
    f.a.spawned = 0;
    f.run(3.2, [&] { return f.a.finished; });
    EXPECT_TRUE(f.a.finished);
    EXPECT_TRUE(f.c->mission_won);
}

TEST(OrbitSetup, HullAndFightFollowTheMission) {
    struct Case {
        std::int64_t target;
        const char* mode;
        double mission_hull;
        bool owned;
        double hull;
        bool finished;
    };
    const Case cases[] = {
        {1, "attack", 0.4, false, 1.0, false},     // clamped up to 1
        {1, "attack", 500.0, false, 100.0, false},  // and down to the maximum
        {1, "attack", 60.0, true, 60.0, true},      // already owned: nothing to fight
        {1, "refuel", 60.0, false, 60.0, true},     // not an attack
        {-1, "attack", 10.0, false, 100.0, false},  // the home orbit: full hull, its fight
        {-1, "travel", 10.0, false, 100.0, true},   // the home orbit finishes non-attacks too
    };
    for (const Case& k : cases) {
        OrbitFixture f(k.target, k.mode);
        f.c->mission_hull = k.mission_hull;
        // The home orbit has no sector planet, so the ownership flags are written for real targets
        // only. With the bot flag off, the planet's own waves are fought.
        if (k.target >= 0) {
            f.planet(k.target).set("owned", k.owned);
            f.planet(k.target).set("bot", false);
        }
        f.setup();
        EXPECT_DOUBLE_EQ(f.a.hull, k.hull) << k.target << k.mode;
        EXPECT_EQ(f.a.finished, k.finished) << k.target << k.mode;
        EXPECT_EQ(f.a.wave, 1);
        // With the guards gone, any enemy present after 5 s must come from a wave. An empty list
        // therefore shows that a finished orbit starts none.
        f.destroy_all();
        f.run(5.0, [] { return false; });
        EXPECT_EQ(f.a.enemies.empty(), k.finished) << k.target << k.mode;
    }
}

TEST(OrbitSetup, EverySetupStartsTheOrbitOverButKeepsTheMissionSalvage) {
    OrbitFixture f;
    // The campaign's 9 is what setup copies into the arena. The 30 written to the arena later is
    // lost at the second setup, which reads 9 again.
    f.c->mission_salvage = 9;
    f.c->weapon = 2;
    f.setup();
    f.a.scrap = 40;
    f.a.kills = 3;
    f.a.gun_level = 5;
    f.a.mission_salvage = 30;
    orbit_combat::spawn_hazard(f.a, 0);
    orbit_combat::explosion(f.a, {}, 2);
    f.setup();
    EXPECT_EQ(f.a.scrap, 0);
    EXPECT_EQ(f.a.kills, 0);
    // The gun goes back to the campaign's weapon level, 2, not to 1 and not to the 5 reached in
    // this orbit.
    EXPECT_EQ(f.a.gun_level, 2);
    EXPECT_EQ(f.a.mission_salvage, 9);
    EXPECT_TRUE(f.a.hazards.empty());
    EXPECT_TRUE(f.a.effects.empty());
    EXPECT_EQ(f.a.enemies.size(), 2u);
    EXPECT_DOUBLE_EQ(f.a.hazard_clock, 18.0);
}

TEST(OrbitSetup, BotDefendersFightWithTheirOwnHitPoints) {
    OrbitFixture f(0);
    // The fixture marks the factions as made in order to keep them out. The mark has to be cleared
    // before ensure will create them.
    f.c->bots.initialized = false;
    f.c->bots.ensure(*f.c);
    faction_colony* bot = f.c->bots.find(0);
    ASSERT_NE(bot, nullptr);
    // The ship gets the id of a person who exists in the faction, so that the kill has a pilot to
    // remove.
    const std::int64_t pilot = get_int(bot->model->people[0].as_dict(), "id", -1);
    // The damaged state, 40 of 90, must reach the arena as it is and not be replaced by the
    // strength of a spawned fighter.
    bot->ships = Array{Dict{{"id", 12}, {"type", "warship"}, {"pilot", pilot}, {"hp", 40.0},
                            {"max_hp", 90.0}, {"fuel", 8.0}}};
    f.setup();
    // A bot planet has no waves of its own; only the defender fights.
    EXPECT_TRUE(f.a.finished);
    ASSERT_EQ(f.a.enemies.size(), 1u);
    OrbitEnemy& e = f.a.enemies[0];
    EXPECT_DOUBLE_EQ(e.hp, 40.0);
    EXPECT_DOUBLE_EQ(e.max_hp, 90.0);
    EXPECT_EQ(e.bot_ship_id, 12);
    // A hit goes to the faction at once; the kill removes ship and pilot.
    orbit_combat::projectile(f.a, e.position + Vec3{0, 0, 1}, {0, 0, -110}, 15.0, true);
    orbit_combat::update_shots(f.a, *f.c, 0.05);
    // 40 - 15 = 25 is read from the faction's own ship record, not from the arena. The next hit of
    // 30 is more than what is left.
    EXPECT_DOUBLE_EQ(get_float(bot->ships[0].as_dict(), "hp", 0.0), 25.0);
    orbit_combat::projectile(f.a, e.position + Vec3{0, 0, 1}, {0, 0, -110}, 30.0, true);
    orbit_combat::update_shots(f.a, *f.c, 0.05);
    EXPECT_TRUE(f.a.enemies.empty());
    EXPECT_TRUE(bot->ships.empty());
    EXPECT_EQ(f.a.kills, 1);

    // A defender whose faction fell leaves without a kill.
    f.setup();
    // The faction has no ships by now, so setup brought no defender and the enemy spawned next is
    // alone in the list. Its origin ties it to faction 0.
    bot->ships = Array{};
    OrbitEnemy& left = orbit_combat::spawn_enemy(f.a, *f.c, false);
    left.bot_origin = 0;
    bot->defeated = true;
    const std::int64_t kills = f.a.kills;
    // The defeat is noticed in the enemy update, which takes the ship out without the kill count
    // or the salvage of a destroyed one.
    orbit_combat::update_enemies(f.a, *f.c, 0.05);
    EXPECT_TRUE(f.a.enemies.empty());
    EXPECT_EQ(f.a.kills, kills);
    EXPECT_TRUE(f.a.pickups.empty());
}

TEST(OrbitShots, SweptHitsTakeTheFirstEnemyInTheList) {
    OrbitFixture f;
    f.setup();
    f.a.enemies.clear();
    OrbitEnemy& first = orbit_combat::spawn_enemy(f.a, *f.c, false);
    first.position = {0, 0, -40};
    OrbitEnemy& second = orbit_combat::spawn_enemy(f.a, *f.c, false);
    second.position = {2.5F, 0, -41};
    const double hp = f.a.enemies[1].hp;
    // 5.5 units a step: the end points straddle both ships, the segment passes by them.
    orbit_combat::projectile(f.a, {1, 0, -37.5F}, {0, 0, -110}, 17.0, true);
    // The shot moves from z -37.5 to -43 at x 1. It passes the first ship at 1 unit and the second
    // at 1.5, both inside the fighter's 3, yet only the first loses hit points and the shot is
    // used up.
    orbit_combat::update_shots(f.a, *f.c, 0.05);
    EXPECT_TRUE(f.a.shots.empty());
    EXPECT_DOUBLE_EQ(f.a.enemies[0].hp, hp - 17.0);
    EXPECT_DOUBLE_EQ(f.a.enemies[1].hp, hp);
    // The command ship is hit from 6.5, a fighter from 3.
    OrbitEnemy& boss = orbit_combat::spawn_enemy(f.a, *f.c, true);
    boss.position = {6.0F, 0, -80};
    orbit_combat::projectile(f.a, {0, 0, -78}, {0, 0, -110}, 5.0, true);
    orbit_combat::update_shots(f.a, *f.c, 0.05);
    // The path runs at x 0 and the ship sits at x 6: inside 6.5, but too far for a fighter's 3.
    // 210 - 5 leaves 205.
    EXPECT_DOUBLE_EQ(f.a.enemies[2].hp, 205.0);
}

TEST(OrbitShots, EnemyShotsHitThePilotThenTheFirstLiveEscort) {
    OrbitFixture f;
    // 10 hit points against a shot of 12 test that the record stops at 0 and does not go to -2.
    f.c->convoy_flights = Array{Dict{{"id", 7}, {"type", "warship"}, {"hp", 10.0}, {"max_hp", 90.0}}};
    f.setup();
    ASSERT_EQ(f.a.escorts.size(), 1u);
    orbit_combat::projectile(f.a, {0, 0, -1}, {0, 0, 45}, 8.0, false);
    orbit_combat::update_shots(f.a, *f.c, 0.05);
    // The shot flies from z -1 to 1.25, straight through the ship at the origin: 100 - 8 = 92.
    EXPECT_DOUBLE_EQ(f.a.hull, 92.0);
    EXPECT_TRUE(has_beep(f.a, "hit"));
    f.a.escorts[0].position = {20, 0, 0};
    // The shot passes the escort at 3.5 units, farther than a fighter can be hit from, and the
    // pilot is more than 20 units away.
    orbit_combat::projectile(f.a, {23.5F, 0, 0}, {0, 0, 45}, 12.0, false);
    orbit_combat::update_shots(f.a, *f.c, 0.05);
    EXPECT_DOUBLE_EQ(get_float(f.c->convoy_flights[0].as_dict(), "hp", -1.0), 0.0);
    EXPECT_TRUE(f.a.escorts[0].lost);
    // The single effect belongs to the lost escort; the hit on the pilot's hull added none.
    EXPECT_EQ(f.a.effects.size(), 1u);
    // A player shot never hits an escort, nor an enemy shot an enemy.
    f.a.enemies.clear();
    // This enemy shot crosses z -39, exactly where the next enemy is put, and must leave it at
    // full hit points.
    orbit_combat::projectile(f.a, {0, 0, -40}, {0, 0, 45}, 8.0, false);
    OrbitEnemy& e = orbit_combat::spawn_enemy(f.a, *f.c, false);
    e.position = {0, 0, -39};
    orbit_combat::update_shots(f.a, *f.c, 0.05);
    EXPECT_DOUBLE_EQ(f.a.enemies[0].hp, f.a.enemies[0].max_hp);
}

TEST(OrbitShots, MissesExpireAfterThreeSeconds) {
    struct Case {
        double speed, reach;
    };
    // 110 is the speed of the hand-fired gun, 90 of the cargo turret and 45 of enemy fire. Each
    // reach is the speed times 3 s.
    for (const Case k : {Case{110, 330}, Case{90, 270}, Case{45, 135}}) {
        OrbitFixture f;
        f.setup();
        f.a.enemies.clear();
        f.a.pilot_position = {0, 500, 0};
        orbit_combat::projectile(f.a, {}, {0, 0, static_cast<float>(-k.speed)}, 1.0, true);
        float last = 0.0F;
        // 70 frames are 3.5 s, a little more than the life of a shot, so one that never expires
        // fails the check below and does not hang the loop.
        for (int i = 0; i < 70 && !f.a.shots.empty(); ++i) {
            // The position is noted before each update, because the shot is gone after its last
            // one. It can therefore fall short of the full reach by one frame, 5.5 units at speed
            // 110.
            last = f.a.shots[0].position.z;
            orbit_combat::update_shots(f.a, *f.c, 0.05);
        }
        EXPECT_TRUE(f.a.shots.empty());
        EXPECT_NEAR(-last, k.reach, k.speed * 0.05 + 0.01) << k.speed;
    }
}

TEST(OrbitGuns, ShipAndCargoFireAsTheirGunsAllow) {
    struct Case {
        const char* type;
        std::int64_t gun;
        double damage, reload;
    };
    // Each gun level above the first adds a tenth: level 3 gives 17 * 1.2 = 20.4 and level 4 on a
    // cargo ship 2 * 1.3 = 2.6. The reload time does not change with the level.
    const Case cases[] = {{"scout", 1, 17.0, 0.18}, {"scout", 3, 17.0 * 1.2, 0.18},
                          {"cargo", 1, 2.0, 1.5},   {"cargo", 4, 2.0 * 1.3, 1.5}};
    for (const Case& k : cases) {
        OrbitFixture f;
        f.c->ship_type = k.type;
        f.setup();
        f.a.enemies.clear();
        f.a.gun_level = k.gun;
        // A finished fight spawns no waves but still lets the ship shoot. With no enemy for the
        // turret to aim at, the one shot comes from the fire input.
        f.a.finished = true;
        OrbitInput fire;
        fire.fire = true;
        f.step(0.05, fire);
        ASSERT_EQ(f.a.shots.size(), 1u) << k.type;
        EXPECT_NEAR(f.a.shots[0].damage, k.damage, 1e-9) << k.type << k.gun;
        EXPECT_DOUBLE_EQ(f.a.shot_clock, k.reload);
        EXPECT_NEAR(length(f.a.shots[0].velocity), 110.0, 1e-3);
    }
    // The cargo turret fires by itself at the first enemy, only within 125.
    OrbitFixture f;
    f.c->ship_type = "cargo";
    f.setup();
    f.a.finished = true;
    f.a.enemies.resize(1);
    // One unit beyond the range, enough that a frame of closing in does not bring the guard within
    // 125.
    f.a.enemies[0].position = {0, 0, -126};
    // The guard's clock is set far ahead so that it stays silent and every shot in the list is the
    // turret's.
    f.a.enemies[0].fire = 99;
    f.step();
    EXPECT_TRUE(f.a.shots.empty());
    f.a.enemies[0].position = {0, 0, -120};
    f.step();
    ASSERT_EQ(f.a.shots.size(), 1u);
    EXPECT_DOUBLE_EQ(f.a.shots[0].damage, 2.0);
    EXPECT_NEAR(length(f.a.shots[0].velocity), 90.0, 1e-3);
}

TEST(OrbitFlight, DiagonalFlightIsNoFaster) {
    OrbitFixture f;
    f.setup();
    f.a.engine_level = 2;  // 30 units a second
    OrbitInput in;
    in.forward = true;
    in.right = true;
    f.step(0.05, in);
    // One frame at 30 units a second is 1.5. Adding the two directions without normalising would
    // give about 2.12.
    EXPECT_NEAR(length(f.a.pilot_position), 1.5F, 1e-4);
    // Forward is minus z and right is plus x, so a true diagonal has equal shares with opposite
    // signs.
    EXPECT_NEAR(f.a.pilot_position.x, -f.a.pilot_position.z, 1e-4);
    // The touch pad's vector adds to the keys; opposite ones cancel out.
    f.a.pilot_position = {};
    f.a.mobile_motion = {0, 1, 0};
    in = {};
    in.down = true;
    f.step(0.05, in);
    // The sum of the two inputs is a zero vector. It must not be normalised, since dividing by its
    // length would put NaN into the position.
    EXPECT_NEAR(length(f.a.pilot_position), 0.0F, 1e-6);
    // Mouse look: right turns right, the tilt stops at 1.48.
    orbit_combat::turn(f.a, 100, 0);
    EXPECT_GT(f.a.view_forward().x, 0.2F);
    orbit_combat::turn(f.a, 0, -10000);
    // 1.48 radians is just short of a right angle, so the view never tips over the vertical.
    EXPECT_FLOAT_EQ(f.a.pitch, 1.48F);
}

TEST(OrbitUpgrades, CostFourTimesTheLevelAndBelongToTheOrbit) {
    OrbitFixture f;
    f.setup();
    f.a.scrap = 3;
    orbit_combat::upgrade(f.a, 1);
    EXPECT_EQ(f.a.gun_level, 1);
    EXPECT_EQ(f.a.message, tr("YETERSİZ MALZEME"));
    // Levels 1, 2 and 3 cost 4, 8 and 12, so three purchases end at level 4 with nothing left
    // over.
    f.a.scrap = 4 + 8 + 12;
    for (int i = 0; i < 3; ++i)
        orbit_combat::upgrade(f.a, 3);
    EXPECT_EQ(f.a.engine_level, 4);
    EXPECT_EQ(f.a.scrap, 0);
    EXPECT_EQ(f.a.message, tr("GEMİ GELİŞTİRİLDİ"));
    EXPECT_TRUE(has_beep(f.a, "pickup"));
    EXPECT_DOUBLE_EQ(orbit_combat::flight_speed(f.a), 38.0);
    // A shield upgrade: 25 more maximum, 45 more hull, not above the maximum.
    for (const double start : {100.0, 50.0}) {
        f.a.max_hull = 100;
        f.a.hull = start;
        f.a.shield_level = 1;
        f.a.scrap = 4;
        orbit_combat::upgrade(f.a, 2);
        EXPECT_DOUBLE_EQ(f.a.max_hull, 125.0);
        // The maximum has to rise before the hull is filled: 100 + 45 is cut to the new 125, where
        // the old maximum would have held it at 100. From 50 the full 45 fits, giving 95.
        EXPECT_DOUBLE_EQ(f.a.hull, start == 100.0 ? 125.0 : 95.0);
    }
    f.a.scrap = 100;
    // 4 is not one of the three upgrades and must not take any scrap.
    orbit_combat::upgrade(f.a, 4);
    EXPECT_EQ(f.a.scrap, 100);
    // Nothing reaches the campaign.
    EXPECT_EQ(f.c->engine, 1);
}

TEST(OrbitPickups, CollectedWithinSevenAndGoneAfterTheirLife) {
    OrbitFixture f;
    f.setup();
    f.a.pickups.push_back({1, {0, 0, -6.9F}, 3});
    f.a.pickups.push_back({2, {0, 0, -7.5F}, 12});
    orbit_combat::update_pickups(f.a, 0.05);
    EXPECT_EQ(f.a.scrap, 3);
    // A pickup is credited twice, to the scrap spent in this orbit and to the salvage of the
    // mission.
    EXPECT_EQ(f.a.mission_salvage, 3);
    ASSERT_EQ(f.a.pickups.size(), 1u);
    // One long update outlives the second pickup. It disappears without being paid out, so the
    // scrap stays at 3.
    orbit_combat::update_pickups(f.a, 35.0);
    EXPECT_TRUE(f.a.pickups.empty());
    EXPECT_EQ(f.a.scrap, 3);
}

TEST(OrbitHazards, FirstAfterEighteenSecondsOfPlay) {
    OrbitFixture f;
    f.setup();
    // With the fight over and the list empty nothing shoots at the ship, while the hazard clock
    // keeps running.
    f.a.finished = true;
    f.a.enemies.clear();
    f.run(17.9, [] { return false; });
    EXPECT_TRUE(f.a.hazards.empty());
    f.run(0.3, [&] { return !f.a.hazards.empty(); });
    ASSERT_EQ(f.a.hazards.size(), 1u);
    // The run stops in the frame the hazard appears, so the clock already shows the wait for the
    // next one, again a random time of up to 25 s.
    EXPECT_GE(f.a.hazard_clock, 17.9);
    EXPECT_LE(f.a.hazard_clock, 25.0);
    EXPECT_TRUE(has_beep(f.a, "warning"));
}

TEST(OrbitHazards, KindsMoveHurtAndPullAsTheirTableSays) {
    struct Case {
        int kind;
        float speed;
        double life, radius;
        const char* message;
    };
    const Case cases[] = {{0, 25, 7, 4.0, "DİKKAT: METEOR"},
                          {1, 38, 7, 4.0, "DİKKAT: KUYRUKLU YILDIZ"},
                          {2, 0, 18, 5.5, "DİKKAT: KARA DELİK"}};
    for (const Case& k : cases) {
        OrbitFixture f;
        // No setup is needed here: the hazard is placed relative to a ship at the origin with a
        // full hull.
        orbit_combat::spawn_hazard(f.a, k.kind);
        ASSERT_EQ(f.a.hazards.size(), 1u);
        const OrbitHazard& h = f.a.hazards[0];
        EXPECT_NEAR(length(h.velocity), k.speed, 1e-3);
        EXPECT_GE(h.velocity.z, 0.0F);  // toward and past the ship
        EXPECT_FLOAT_EQ(h.position.z, -65.0F);
        EXPECT_DOUBLE_EQ(h.life, k.life);
        EXPECT_DOUBLE_EQ(h.radius, k.radius);
        EXPECT_EQ(f.a.message, tr(k.message));
    }
    // A black hole: damage within 5.5, a pull that ends within 3 of its centre.
    OrbitFixture f;
    // A clock of 100 keeps random hazards out of the updates below.
    f.a.hazard_clock = 100;
    f.a.hazards.push_back({1, {0, 0, -5.0F}, {}, OrbitHazard::black_hole, 18, 5.5});
    orbit_combat::update_hazards(f.a, 0.1);
    EXPECT_NEAR(f.a.hull, 100 - 1.8, 1e-9);
    // The pull weakens in a straight line with distance and would reach zero at 65 units. At 5
    // units it is (1 - 5/65) * 15, about 13.8 a second, so 0.1 s moves the ship about 1.38 toward
    // the hole.
    EXPECT_NEAR(f.a.pilot_position.z, -(1 - 5.0 / 65) * 15 * 0.1, 1e-4);
    f.a.pilot_position = {};
    f.a.hazards[0].position = {0, 0, -2.9F};
    orbit_combat::update_hazards(f.a, 0.1);
    EXPECT_FLOAT_EQ(f.a.pilot_position.z, 0.0F);
    f.a.hazards[0].position = {0, 0, -5.6F};
    const double hull = f.a.hull;
    // At 5.6 units the ship is still pulled, and ends the update about 4.2 from the centre. The
    // hull must not change, so damage goes by the distance before the pull.
    orbit_combat::update_hazards(f.a, 0.1);
    EXPECT_DOUBLE_EQ(f.a.hull, hull);
    // A meteor hurts 28 a second.
    f.a.hazards[0] = {2, {0, 0, -3}, {}, OrbitHazard::meteor, 7, 4.0};
    orbit_combat::update_hazards(f.a, 0.1);
    EXPECT_NEAR(f.a.hull, hull - 2.8, 1e-9);
}

TEST(OrbitEnds, TheShipLostOnceAndAWonFightStaysWon) {
    OrbitFixture f;
    f.setup();
    f.a.hull = 1.0;
    f.a.enemies.clear();
    f.a.hazard_clock = 100;
    f.a.hazards.push_back({1, {0, 0, -1}, {}, OrbitHazard::meteor, 7, 4.0});
    // A meteor takes 28 * 0.05 = 1.4 in one frame, more than the single point of hull left.
    f.step(0.05);
    ASSERT_TRUE(f.a.requests.panel.has_value());
    EXPECT_EQ(f.a.requests.panel->first, "GEMİ KAYBEDİLDİ");
    EXPECT_FALSE(f.c->mission_won);
    EXPECT_TRUE(f.a.finished);
    f.a.requests = {};
    // The meteor is still on the ship and the hull is still gone. The finished flag is what keeps
    // the loss from being announced again.
    f.step(0.05);
    EXPECT_FALSE(f.a.requests.panel.has_value());

    // Won, then a hazard takes the ship: the target stays won.
    OrbitFixture g(1);
    g.planet(1).set("bot", false);
    g.setup();
    g.destroy_all();
    // Wave 4 with its one ship spawned and no enemy alive is the state just after the command
    // ship's death, reached without playing the fight.
    g.a.wave = 4;
    g.a.spawned = 1;
    g.run(3.2, [&] { return g.a.finished; });
    ASSERT_TRUE(g.c->mission_won);
    EXPECT_TRUE(get_bool(g.planet(1), "owned", false));
    EXPECT_DOUBLE_EQ(get_float(g.planet(1), "captured_at", -1.0), g.c->sector_state.elapsed);
    g.a.requests = {};
    // Half a point of hull is gone in the first frame inside the comet, and the loss comes after
    // the win.
    g.a.hull = 0.5;
    g.a.hazards.push_back({99, g.a.pilot_position, {}, OrbitHazard::comet, 7, 4.0});
    g.step(0.05);
    ASSERT_TRUE(g.a.requests.panel.has_value());
    EXPECT_EQ(g.a.requests.panel->first, "GEMİ KAYBEDİLDİ");
    EXPECT_TRUE(g.c->mission_won);
}

TEST(OrbitEnemies, CloseInFireAndGoForTheFirstEscort) {
    OrbitFixture f;
    f.c->convoy_flights = Array{Dict{{"id", 7}, {"type", "warship"}, {"hp", 90.0}, {"max_hp", 90.0}}};
    f.setup();
    f.a.enemies.clear();
    f.a.finished = true;
    OrbitEnemy& odd = orbit_combat::spawn_enemy(f.a, *f.c, false);
    // Both start at the same point, so a difference in direction can only come from the target
    // each one picks: the first takes the pilot, the second the escort.
    odd.position = {0, 0, -100};
    OrbitEnemy& even = orbit_combat::spawn_enemy(f.a, *f.c, false);
    even.position = {0, 0, -100};
    f.a.escorts[0].position = {50, 0, -100};
    orbit_combat::update_enemies(f.a, *f.c, 0.1);
    // The two bounds together say that it moved, but by less than a unit in 0.1 s.
    EXPECT_LT(f.a.enemies[0].position.z, -99.0F + 0.0F);  // toward the pilot
    EXPECT_GT(f.a.enemies[0].position.z, -100.0F);
    EXPECT_GT(f.a.enemies[1].position.x, 0.0F);  // toward the escort
    // Within 30 they stop closing; the station-form command ship never moves.
    f.a.enemies[0].position = {0, 0, -25};
    OrbitEnemy& station = orbit_combat::spawn_enemy(f.a, *f.c, true);
    station.position = {0, 0, -200};
    orbit_combat::update_enemies(f.a, *f.c, 0.1);
    EXPECT_FLOAT_EQ(f.a.enemies[0].position.z, -25.0F);
    EXPECT_FLOAT_EQ(f.a.enemies[2].position.z, -200.0F);
    // Fire within 125 only, at 45 units a second for 6 + wave.
    f.a.shots.clear();
    f.a.wave = 2;
    // The first is ready and 25 units away, the second is in range but has to wait, the third is
    // ready but 200 away. Exactly one shot may result, with 6 + 2 = 8 damage.
    f.a.enemies[0].fire = 0.0;
    f.a.enemies[1].fire = 10.0;
    f.a.enemies[2].fire = 0.0;
    orbit_combat::update_enemies(f.a, *f.c, 0.01);
    ASSERT_EQ(f.a.shots.size(), 1u);
    EXPECT_DOUBLE_EQ(f.a.shots[0].damage, 8.0);
    EXPECT_FALSE(f.a.shots[0].player);
    EXPECT_NEAR(length(f.a.shots[0].velocity), 45.0, 1e-3);
    EXPECT_LE(f.a.enemies[2].fire, 0.0);  // its clock keeps running out of range
}

TEST(OrbitSegment, DistanceToTheNearestPointOfTheSegment) {
    struct Case {
        Vec3 a, b, p;
        double d;
    };
    // Beside the segment, before its start, past its end, and a segment of no length. The second
    // is clamped to the start, so the distance is that of the 4-3-5 triangle. The last must not
    // divide by the zero length.
    const Case cases[] = {{{0, 0, 0}, {10, 0, 0}, {5, 3, 0}, 3},
                          {{0, 0, 0}, {10, 0, 0}, {-4, 3, 0}, 5},
                          {{0, 0, 0}, {10, 0, 0}, {13, 4, 0}, 5},
                          {{1, 1, 1}, {1, 1, 1}, {1, 1, 3}, 2}};
    for (const Case& k : cases)
        EXPECT_NEAR(orbit_combat::segment_distance(k.a, k.b, k.p), k.d, 1e-5);
}

TEST(OrbitHud, ShowsTheFightAndTheShip) {
    OrbitFixture f;
    f.setup();
    // A hull below zero is shown as 0.
    f.a.hull = -3;
    f.a.scrap = 5;
    const std::string hud = orbit_combat::hud_text(f.a, *f.c);
    EXPECT_NE(hud.find(trf("YIL %d", f.c->year())), std::string::npos);
    EXPECT_NE(hud.find("DALGA 1 / 4"), std::string::npos);
    EXPECT_NE(hud.find("GÖVDE  0 / 100"), std::string::npos);
    // The number in brackets is the price at the present level, 4 * 1 for the first gun upgrade.
    EXPECT_NE(hud.find("SİLAH 1  [1: 4]"), std::string::npos);
}

}  // namespace
}  // namespace vortana
