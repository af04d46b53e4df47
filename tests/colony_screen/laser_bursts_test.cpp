/*
 * Feeds laser_bursts hand-built FireRecords, or single shots through source(), and checks which
 * bolts, emitters and sounds come out. Time is the dt handed to update(), so a test reaches a
 * phase, an interval or an expiry by choosing its steps. A shooter is remembered under a key that
 * sets its pace; its shots raise the running count emitted(), add to bolts() and leave a profile
 * name in audio_events(). The later tests follow a bolt through flight time, visible segment,
 * drawing and sound.
 */
#include "colony_screen/laser_bursts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "colony_screen/laser_audio.hpp"
#include "colony_screen/laser_sfx.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "engine/audio.hpp"
#include "engine/recording_canvas.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/air_fire.hpp"
#include "simulation/colony_model.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

// One infantry record: start cell, target cell, shooter id. The id goes into the emitter key
// ("p:7", "e:3"); with -1 the start position takes its place.
Array infantry_line(Vec2 from, Vec2 to, std::int64_t id) {
    return Array{pair(from.x, from.y), pair(to.x, to.y), id};
}

// Times (clock values) at which the shooters' bolts left, stepping `seconds` in 10 ms frames
// with the same fire records every frame.
std::vector<double> bolt_times(laser_bursts& bursts, const FireRecords& fire, double seconds) {
    std::vector<double> times;
    for (int frame = 0; frame * 0.01 < seconds; ++frame) {
        // emitted() does not fall when bolts expire, so its rise across one update is the number
        // fired in that frame.
        const std::int64_t before = bursts.emitted();
        bursts.update(0.01, fire);
        for (std::int64_t i = before; i < bursts.emitted(); ++i)
            times.push_back(bursts.clock());
    }
    return times;
}

TEST(LaserBursts, InfantryFiresOnItsOwnPhaseAndInterval) {
    // Phase and interval factor from the key's SHA-256 ("p:7": 367 ms and 0.97, "p:8": 62 ms
    // and 0.98, "e:3": 355 ms and 0.85), counted from the first report at 0.01 s.
    struct Case {
        bool enemy;
        std::int64_t id;
        double first, interval;
    };
    for (const Case c : {Case{false, 7, 0.38, 0.48 * 0.97}, Case{false, 8, 0.08, 0.48 * 0.98},
                         Case{true, 3, 0.37, 0.62 * 0.85}}) {
        SCOPED_TRACE(c.id);
        FireRecords fire;
        (c.enemy ? fire.hostile_laser_lines : fire.laser_lines) =
            Array{Value(infantry_line({10, 10}, {14, 12}, c.id))};
        laser_bursts bursts;
        const std::vector<double> times = bolt_times(bursts, fire, 2.0);
        ASSERT_GE(times.size(), 3U);
        EXPECT_NEAR(times[0], c.first, 0.001);
        for (std::size_t i = 1; i < times.size(); ++i) {
            // Frames are 10 ms apart, so a measured gap can miss the true interval by up to one
            // frame: 0.4656 s shows as 0.46 or 0.47.
            EXPECT_NEAR(times[i] - times[i - 1], c.interval, 0.0101) << i;
        }
        laser_bursts probe;
        while (probe.emitted() == 0)
            probe.update(0.01, fire);
        EXPECT_EQ(probe.bolts().front().player, !c.enemy);
        EXPECT_DOUBLE_EQ(probe.bolts().front().ah, 15.0);
        EXPECT_DOUBLE_EQ(probe.bolts().front().bh, 12.0);
        EXPECT_EQ(probe.audio_events(), std::vector<std::string>{"infantry"});
    }
}

// The start is rounded to the nearest half cell: 10.2 becomes 10.0 and 4.76 becomes 5.0. A record
// without a third element and one with id -1 both get a position key.
TEST(LaserBursts, InfantryWithoutAnIdIsKeyedByItsHalfCell) {
    FireRecords fire;
    fire.laser_lines =
        Array{Array{pair(10.2, 4.76), pair(12, 5)}, infantry_line({3, 3}, {4, 4}, -1)};
    laser_bursts bursts;
    bursts.update(0.01, fire);
    EXPECT_TRUE(bursts.emitters().contains("p:10.0,5.0"));
    EXPECT_TRUE(bursts.emitters().contains("p:3.0,3.0"));
}

TEST(LaserBursts, EveryShooterStartsWithin448MsAndKeepsAFactorFrom085To115) {
    laser_bursts bursts;
    int at_once = 0;
    for (int id = 0; id < 300; ++id) {
        const std::string key = "p:" + std::to_string(id);
        const std::int64_t before = bursts.emitted();
        bursts.source(key, {0, 0}, {1, 0}, 15, 12, "player", "infantry", 0.48);
        const BurstEmitter& e = bursts.emitters().at(key);
        EXPECT_GE(e.interval, 0.408 - 1e-12);
        EXPECT_LE(e.interval, 0.552 + 1e-12);
        // A phase of 0 fires on the first report; any other waits up to 448 ms.
        const bool fired = bursts.emitted() > before;
        at_once += fired ? 1 : 0;
        // A shooter that has just fired already has its next shot booked one interval later;
        // taking that interval off gives back the phase.
        const double phase = fired ? e.next - e.interval : e.next;
        EXPECT_GE(phase, 0.0);
        EXPECT_LE(phase, 0.448 + 1e-12);
    }
    EXPECT_LT(at_once, 10);
}

// A record with a "shot" serial skips the phase and yields one bolt, however many frames it stays
// in the list. For a ship, "lift" is the height of the start (ah).
TEST(LaserBursts, ShipBeamWithASerialMakesOneBoltAtOnce) {
    FireRecords fire;
    fire.world_index = 2;
    fire.ship_beams = Array{Dict{{"from", pair(5, 5)},
                                 {"to", pair(9, 6)},
                                 {"lift", 80.0},
                                 {"team", "enemy"},
                                 {"source_id", -1},
                                 {"shot", 41}}};
    laser_bursts bursts;
    bursts.update(0.01, fire);
    ASSERT_EQ(bursts.emitted(), 1);
    EXPECT_EQ(bursts.audio_events(), std::vector<std::string>{"ship"});
    const BurstBolt& bolt = bursts.bolts().front();
    EXPECT_FALSE(bolt.player);
    EXPECT_DOUBLE_EQ(bolt.ah, 80.0);
    EXPECT_DOUBLE_EQ(bolt.bh, 15.0);  // no target lift: the ground
    for (int i = 0; i < 30; ++i)
        bursts.update(0.05, fire);
    EXPECT_EQ(bursts.emitted(), 1);

    // The next serial fires at once although the emitter's interval has not passed.
    fire.ship_beams.at(0).as_dict().set("shot", 42);
    bursts.update(0.01, fire);
    EXPECT_EQ(bursts.emitted(), 2);
}

TEST(LaserBursts, TheModelsShipAndTowerBeamsReachTheMap) {
    ManualClock clock;
    colony_model model(clock);
    model.world_index = 3;
    air_fire::beam(model.air, {5, 5}, 65.0, {9, 6}, 15.0, "player");
    model.defense.beams.push_back(
        Dict{{"from", pair(30, 40)}, {"to", pair(36, 38)}, {"lift", 120.0}, {"team", "enemy"}});
    const FireRecords fire = FireRecords::of(model);
    ASSERT_EQ(fire.ship_beams.size(), 1U);
    EXPECT_EQ(fire.tower_beams.size(), 1U);
    laser_bursts bursts;
    bursts.update(0.01, model);
    ASSERT_GE(bursts.emitted(), 1);
    const auto bolt_from = [&bursts](double height) {
        return std::any_of(bursts.bolts().begin(), bursts.bolts().end(),
                           [height](const BurstBolt& b) { return b.ah == height; });
    };
    EXPECT_TRUE(bolt_from(65.0));  // the serial shot flies at once
    (void)bolt_times(bursts, fire, 0.5);
    EXPECT_TRUE(bolt_from(50.0));  // the tower's muzzle
}

// For a tower, "lift" is the height of the target (bh), while the start is at 50. The two starts
// lie 0.07 cells from (30, 40) on both axes, in opposite directions. A record without "team"
// counts as the player's.
TEST(LaserBursts, TowerFiresTwoParallelBoltsFromItsMuzzle) {
    FireRecords fire;
    fire.tower_beams = Array{Dict{{"from", pair(30, 40)}, {"to", pair(36, 38)}, {"lift", 120.0}}};
    laser_bursts bursts;
    (void)bolt_times(bursts, fire, 0.5);
    // The longest phase, 0.448 s from the first report at 0.01 s, ends within the 0.5 s, so both
    // barrels have fired.
    ASSERT_GE(bursts.bolts().size(), 2U);
    std::vector<Vec2> starts;
    for (const BurstBolt& b : bursts.bolts()) {
        EXPECT_DOUBLE_EQ(b.ah, 50.0);
        EXPECT_DOUBLE_EQ(b.bh, 120.0);
        EXPECT_TRUE(b.player);
        starts.push_back(b.a);
    }
    const auto near = [&](Vec2 want) {
        for (const Vec2 s : starts) {
            if (std::abs(s.x - want.x) < 1e-12 && std::abs(s.y - want.y) < 1e-12) return true;
        }
        return false;
    };
    EXPECT_TRUE(near({29.93, 40.07}));
    EXPECT_TRUE(near({30.07, 39.93}));
    EXPECT_EQ(bursts.emitters().size(), 2U);  // each barrel paced on its own
}

// The last argument, true, makes source() fire at once without waiting for a phase. Shots 161 to
// 170 meet a full list and are dropped whole: no bolt, no count, no sound.
TEST(LaserBursts, LiveBoltsAreCappedAt160WithoutSound) {
    laser_bursts bursts;
    for (int i = 0; i < 170; ++i) {
        bursts.source("k" + std::to_string(i), {0, 0}, {3, 0}, 15, 12, "player", "infantry", 0.48,
                      true);
    }
    EXPECT_EQ(bursts.bolts().size(), laser_bursts::MAX_BOLTS);
    EXPECT_EQ(bursts.emitted(), 160);
    EXPECT_EQ(bursts.audio_events().size(), 160U);
    // Once the bolts have flown and left their impact, shots are made again.
    FireRecords none;
    // These bolts fly for about 0.12 s and leave an impact of 0.07 s, so 0.6 s empties the list.
    bursts.update(0.6, none);
    EXPECT_TRUE(bursts.bolts().empty());
    bursts.source("fresh", {0, 0}, {3, 0}, 15, 12, "player", "infantry", 0.48, true);
    EXPECT_EQ(bursts.bolts().size(), 1U);
}

TEST(LaserBursts, FlightTimeAndTailFollowTheOnScreenLength) {
    struct Case {
        Vec2 b;
        double ah, bh;
        double duration, tail;
    };
    // (7, -7) cells is 350 px across; a height difference of 20 px alone is 20 px long.
    for (const Case c :
         {Case{{7, -7}, 0, 0, 0.42, 18.0 / 350.0 < 0.055 ? 0.055 : 18.0 / 350.0},
          Case{{0, 0}, 30, 10, 0.1, 0.28},
          Case{{4, 0}, 15, 15, std::hypot(100.0, 52.0) / 700.0, 18.0 / std::hypot(100.0, 52.0)}}) {
        laser_bursts bursts;
        bursts.source("k", {0, 0}, c.b, c.ah, c.bh, "player", "ship", 0.24, true);
        ASSERT_EQ(bursts.bolts().size(), 1U);
        EXPECT_NEAR(bursts.bolts()[0].duration, c.duration, 1e-12);
        EXPECT_NEAR(bursts.bolts()[0].tail, c.tail, 1e-12);
    }
}

TEST(LaserBursts, SilentShootersAndOldShotsAreForgottenAfterTwoSeconds) {
    FireRecords fire;
    fire.laser_lines = Array{Value(infantry_line({1, 1}, {3, 3}, 7))};
    fire.ship_beams = Array{Dict{{"from", pair(1, 2)}, {"to", pair(4, 4)}, {"shot", 9}}};
    laser_bursts bursts;
    bursts.update(0.01, fire);
    EXPECT_EQ(bursts.emitters().size(), 2U);
    FireRecords none;
    // The last report was at 0.01 s, so the silence is now 2 s and after the next step 2.02 s; an
    // emitter goes once it exceeds 2 s.
    bursts.update(2.0, none);
    EXPECT_EQ(bursts.emitters().size(), 2U);  // 2 s exactly: still known
    bursts.update(0.02, none);
    EXPECT_TRUE(bursts.emitters().empty());
    // The shot key is gone too, so the same serial would fire again.
    const std::int64_t before = bursts.emitted();
    bursts.update(0.01, FireRecords{Array{}, Array{}, fire.ship_beams, Array{}, -1});
    EXPECT_EQ(bursts.emitted(), before + 1);
    // A returning soldier starts on a fresh phase from the current clock.
    bursts.update(0.0, fire);
    // Key "p:7" has a phase of 367 ms, so the shot lies ahead again instead of leaving at once.
    EXPECT_GT(bursts.emitters().at("p:7").next, bursts.clock());
}

// The head is age / duration, at most 1, and the tail end is the head less b.tail, at least 0. At
// age 0.04 the head is at 0.2 with the tail still at the muzzle; at 0.3 they stop at 1 and 0.75.
TEST(LaserBursts, SegmentGrowsFromTheMuzzleAndTheTailFollows) {
    BurstBolt b;
    b.duration = 0.2;
    b.tail = 0.25;
    struct Case {
        double age, tail_end, head;
    };
    for (const Case c :
         {Case{0.0, 0.0, 0.0}, Case{0.04, 0.0, 0.2}, Case{0.1, 0.25, 0.5}, Case{0.3, 0.75, 1.0}}) {
        b.age = c.age;
        const auto [tail, head] = laser_bursts::segment(b);
        EXPECT_NEAR(tail, c.tail_end, 1e-12) << c.age;
        EXPECT_NEAR(head, c.head, 1e-12) << c.age;
    }
}

// Cells to screen as the map draws them, at scale 2.
class FlatProjection : public MapProjection {
  public:
    // Gives the ground point without any height; raising it by height times scale_factor() is left
    // to the drawing code.
    Point project(Vec2 p) const override {
        return {static_cast<float>(100 + p.x * 10), static_cast<float>(200 + p.y * 10)};
    }
    double scale_factor() const override { return 2.0; }
};

TEST(LaserBursts, DrawsGlowLinesFlashAndImpact) {
    laser_bursts bursts;
    bursts.source("k", {0, 0}, {4, 0}, 10, 5, "enemy", "ship", 0.24, true);
    const FlatProjection map;

    RecordingCanvas flying;
    bursts.draw_on(flying, map);
    const auto lines = flying.of(CanvasOp::line);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_FLOAT_EQ(lines[0]->width, 14.0F);
    EXPECT_FLOAT_EQ(lines[0]->color.a, 0.12F);
    EXPECT_FLOAT_EQ(lines[1]->width, 6.0F);
    EXPECT_FLOAT_EQ(lines[2]->width, 2.2F);
    EXPECT_FLOAT_EQ(lines[2]->color.g, 0.8F);  // the enemy's warm core
    const auto flash = flying.of(CanvasOp::circle);
    ASSERT_EQ(flash.size(), 1U);
    EXPECT_FLOAT_EQ(flash[0]->center.x, 100.0F);
    EXPECT_FLOAT_EQ(flash[0]->center.y, 180.0F);  // raised by 10 × 2
    EXPECT_FLOAT_EQ(flash[0]->radius, 6.0F);

    FireRecords none;
    bursts.update(0.05, none);  // past the flash
    RecordingCanvas later;
    bursts.draw_on(later, map);
    EXPECT_EQ(later.count(CanvasOp::circle), 0U);
    EXPECT_EQ(later.count(CanvasOp::line), 3U);

    const double duration = bursts.bolts()[0].duration;
    // Brings the age to duration + 0.035 s. The mark is at half strength there, as the impact
    // lasts 0.07 s.
    bursts.update(duration - 0.05 + 0.035, none);  // half way through the impact
    RecordingCanvas impact;
    bursts.draw_on(impact, map);
    const auto mark = impact.of(CanvasOp::line);
    ASSERT_EQ(mark.size(), 1U);
    // Centred on the target: x is 100 + 4 × 10 = 140 with 6 px to either side, y is 200 - 5 × 2 =
    // 190.
    EXPECT_FLOAT_EQ(mark[0]->points[0].x, 134.0F);
    EXPECT_FLOAT_EQ(mark[0]->points[1].x, 146.0F);
    EXPECT_FLOAT_EQ(mark[0]->points[0].y, 190.0F);
    EXPECT_NEAR(mark[0]->color.a, 0.5F, 1e-4);
    EXPECT_FLOAT_EQ(mark[0]->width, 2.6F);
}

// The sounds are written to disk before laser_audio is added, because it loads them on entering
// the tree. The tree owns the node; audio_ merely points at it.
class LaserBurstSound : public test::TempFolderTest {
  protected:
    void SetUp() override {
        test::TempFolderTest::SetUp();
        for (const char* profile : {"infantry", "ship"}) {
            const std::string path = laser_audio::sound_path(root_.string(), profile);
            ASSERT_TRUE(make_dirs(path.substr(0, path.rfind('/'))));
            ASSERT_TRUE(laser_sfx::create(profile).save_wav(path));
        }
        audio_ = &tree_.root().emplace_child<laser_audio>(backend_, clock_, root_.string());
    }

    NullAudioBackend backend_;
    ManualClock clock_;
    SceneTree tree_;
    laser_audio* audio_ = nullptr;
};

// The gap holds across profiles and runs on the bursts' own clock, as clock_ stands still here.
// The ship sound plays at 0, infantry is refused at 0.074 s and allowed at 0.075 s. Each call uses
// a new key, so there is a new bolt to play.
TEST_F(LaserBurstSound, PlaysTheFirstNewBoltAtMostEvery75Ms) {
    laser_bursts bursts;
    FireRecords none;
    int key = 0;
    const auto frame = [&](double dt, const char* profile) {
        bursts.update(dt, none);
        bursts.source("k" + std::to_string(key++), {0, 0}, {1, 0}, 15, 12, "player", profile, 0.48,
                      true);
        return bursts.play_sound(*audio_);
    };
    EXPECT_TRUE(frame(0.0, "ship"));
    EXPECT_FALSE(frame(0.074, "infantry"));
    EXPECT_TRUE(frame(0.001, "infantry"));
    bursts.update(0.5, none);
    EXPECT_FALSE(bursts.play_sound(*audio_));  // no new bolt, no sound
    EXPECT_EQ(audio_->playing_count(), 2U);
}

}  // namespace
}  // namespace vortana
