// The colony map with its helpers joined: bolts from the model's fire records drawn where the map
// projects, the laser sound, the native sortie's shooter, the unit voice on replies and
// selections, and touches reaching the map. The map sits away from the window's corner, so that
// every screen point differs from the map's own pixels.
#include "colony_screen/colony_map_links.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/laser_audio.hpp"
#include "colony_screen/laser_sfx.hpp"
#include "colony_screen/unit_voice.hpp"
#include "core/files.hpp"
#include "core/project_settings.hpp"
#include "core/translation.hpp"
#include "engine/recording_canvas.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/colony_model.hpp"
#include "support/temp_folder.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

constexpr Point MAP_AT{40.0F, 30.0F};

Point lerp(Point a, Point b, double t) {
    return a + (b - a) * static_cast<float>(t);
}

void expect_near(Point got, Point want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

// The home world of seed 81021, every cell explored and nobody on it, on a map of the reference
// size at MAP_AT, with sound from a folder of our own: the infantry laser and a few replies.
class ColonyMapLinks : public test::TempFolderTest {
  protected:
    void SetUp() override {
        test::TempFolderTest::SetUp();
        c.worlds->ensure_home(c);
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        m().people.clear();
        m().attackers.clear();

        const std::string sound = laser_audio::sound_path(root_.string(), "infantry");
        ASSERT_TRUE(make_dirs(sound.substr(0, sound.rfind('/'))));
        std::string error;
        ASSERT_TRUE(laser_sfx::create("infantry").save_wav(sound, &error)) << error;
        ASSERT_TRUE(make_dirs(join_path(root_.string(), "assets/audio/units")));
        for (const char* key : {"tr-soldier-select", "tr-soldier-accept", "en-soldier-accept"}) {
            AudioClipResult r =
                AudioClip::from_pcm16(std::vector<std::int16_t>(22050, 1000), 44100, 1);
            ASSERT_TRUE(r.ok());
            ASSERT_TRUE(r.clip.save_wav(unit_voice::clip_path(root_.string(), key)));
        }

        auto made = std::make_unique<colony_map>();
        made->campaign = &c;
        made->set_rect({MAP_AT, {910, 600}});
        made->links().attach_audio(backend, clock, root_.string());
        map = tree.root().add_child(std::move(made));
        tree.step(0.0);  // the first frame centres the map on the colony
    }
    colony_model& m() { return c.colony(); }
    colony_map_links& links() { return map->links(); }
    void frames(int n, double dt = 0.05) {
        for (int i = 0; i < n; ++i) {
            clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
            backend.advance(dt);
            tree.step(dt);
        }
    }
    // Frames until the bolt pool holds a bolt, at most a second.
    bool frames_until_bolt() {
        for (int i = 0; i < 20 && links().lasers().bolts().empty(); ++i)
            frames(1);
        return !links().lasers().bolts().empty();
    }
    // The window point of a point on the map.
    static Point screen(Point local) { return local + MAP_AT; }
    Point on_person(std::int64_t id) {
        return screen(map->person_screen(m().get_person(id)) - Point{0, 10});
    }
    void touch(int finger, bool pressed, Point at) {
        tree.push_input(TouchEvent{.finger = finger, .pressed = pressed, .position = at});
    }
    void drag(int finger, Point at) {
        tree.push_input(DragEvent{.finger = finger, .position = at});
    }

    ScopedLocale turkish{"tr"};
    campaign c{campaign::Options{81021, false, &test::test_clock()}};
    NullAudioBackend backend;
    ManualClock clock;
    SceneTree tree;
    colony_map* map = nullptr;
};

TEST_F(ColonyMapLinks, FireRecordsBecomeBoltsDrawnOnTheMapWithOneSound) {
    const Vec2 from{20, 24}, to{26, 24};
    m().laser_lines = Array{Value(Array{pair(from.x, from.y), pair(to.x, to.y), 7})};
    ASSERT_TRUE(frames_until_bolt());  // a soldier's first shot comes within 448 ms
    const laser_bursts& lasers = links().lasers();
    ASSERT_EQ(lasers.emitted(), 1);
    EXPECT_GT(links().audio()->last_played("infantry"), laser_audio::NEVER_PLAYED_MS);
    EXPECT_GT(map->fire_clock, 0.0);
    EXPECT_LE(map->fire_clock, colony_map::FIRE_INTERVAL);

    // The glow line of the bolt, between the raised ends in the map's own pixels.
    RecordingCanvas canvas;
    map->draw(canvas);
    const BurstBolt& bolt = lasers.bolts().front();
    ASSERT_LT(bolt.age, bolt.duration);
    const Point a = map->project(from) - Point{0, 15}, b = map->project(to) - Point{0, 12};
    const auto [tail, head] = laser_bursts::segment(bolt);
    const auto& cmds = canvas.commands();
    const auto glow = std::find_if(cmds.begin(), cmds.end(), [](const CanvasCommand& k) {
        return k.op == CanvasOp::line && std::abs(k.width - 3.0F) < 1e-4F &&
               std::abs(k.color.a - 0.75F) < 1e-4F && std::abs(k.color.g - 0.82F) < 1e-4F;
    });
    ASSERT_NE(glow, cmds.end());
    expect_near(glow->points[0], lerp(a, b, tail), "tail end");
    expect_near(glow->points[1], lerp(a, b, head), "head");
    EXPECT_EQ(glow->transform.apply({0, 0}), MAP_AT);

    // A hidden map makes no bolts.
    map->set_visible(false);
    frames(40);
    EXPECT_EQ(lasers.emitted(), 1);
}

TEST_F(ColonyMapLinks, ShipAndTowerBeamsOfTheModelFireToo) {
    // A ship's shot stays in the air support's beams for several frames: one bolt, at once.
    m().air.beams = Array{Dict{{"from", pair(20, 20)},
                               {"to", pair(24, 22)},
                               {"lift", 65.0},
                               {"team", "player"},
                               {"profile", "ship"},
                               {"source_id", -1},
                               {"shot", 3}}};
    frames(1);
    ASSERT_EQ(links().lasers().emitted(), 1);
    EXPECT_DOUBLE_EQ(links().lasers().bolts().front().ah, 65.0);
    frames(5);
    EXPECT_EQ(links().lasers().emitted(), 1);

    // A tower shoots from both barrels.
    m().air.beams = Array{};
    m().defense.beams = Array{Dict{{"from", pair(30, 30)}, {"to", pair(33, 26)}, {"lift", 120.0}}};
    frames(20);
    std::vector<Vec2> muzzles;
    for (const BurstBolt& bolt : links().lasers().bolts())
        if (bolt.ah == 50.0) muzzles.push_back(bolt.a);
    std::sort(muzzles.begin(), muzzles.end(), [](Vec2 l, Vec2 r) { return l.x < r.x; });
    muzzles.erase(std::unique(muzzles.begin(), muzzles.end()), muzzles.end());
    ASSERT_EQ(muzzles.size(), 2U);
    EXPECT_NEAR(muzzles[0].x, 29.93, 1e-9);
    EXPECT_NEAR(muzzles[0].y, 30.07, 1e-9);
    EXPECT_NEAR(muzzles[1].x, 30.07, 1e-9);
    EXPECT_NEAR(muzzles[1].y, 29.93, 1e-9);
}

TEST_F(ColonyMapLinks, AnAttackingNativeSortieFiresStraightDown) {
    m().natives.sortie = Dict{{"phase", "outbound"}, {"x", 30.0}, {"y", 28.0}};
    frames(12);
    EXPECT_FALSE(links().lasers().emitters().contains("native-sortie"));
    EXPECT_TRUE(links().lasers().bolts().empty());
    m().natives.sortie.set("phase", "attack");
    ASSERT_TRUE(frames_until_bolt());
    EXPECT_TRUE(links().lasers().emitters().contains("native-sortie"));
    const BurstBolt& bolt = links().lasers().bolts().back();
    EXPECT_EQ(bolt.a, (Vec2{30, 28}));
    EXPECT_EQ(bolt.b, bolt.a);
    EXPECT_DOUBLE_EQ(bolt.ah, 85.0);
    EXPECT_DOUBLE_EQ(bolt.bh, 0.0);
    EXPECT_TRUE(bolt.player);
}

TEST_F(ColonyMapLinks, RepliesAndSelectionsSpeakInTheCurrentLanguage) {
    const std::int64_t soldier = get_int(m().add_person("soldier", {30, 24}), "id", -1);
    const Point at = on_person(soldier);
    map->handle_input(MouseButtonEvent{.pressed = true, .position = at});
    map->handle_input(MouseButtonEvent{.pressed = false, .position = at});
    ASSERT_EQ(map->selection_ids(), (std::vector<std::int64_t>{soldier}));
    unit_voice& voice = *links().voice();
    EXPECT_EQ(voice.current_key(), "tr-soldier-select");

    m().unit_reply.emit("soldier", "accept");
    EXPECT_EQ(voice.current_key(), "tr-soldier-accept");
    {
        ScopedLocale english("en_GB");
        m().unit_reply.emit("soldier", "accept");
        EXPECT_EQ(voice.current_key(), "en-soldier-accept");
    }

    // The replies follow the world in view, not the one the map entered the tree with.
    colony_model& home = m();
    c.worlds->bind(c, 1);
    ASSERT_NE(&m(), &home);
    voice.language_switched();
    frames(1);
    home.unit_reply.emit("soldier", "accept");
    EXPECT_FALSE(voice.playing());
    m().unit_reply.emit("soldier", "accept");
    EXPECT_EQ(voice.current_key(), "tr-soldier-accept");
    EXPECT_TRUE(voice.playing());

    Signal<std::string> language_changed;
    links().follow_language(language_changed);
    ASSERT_TRUE(voice.playing());
    language_changed.emit("tr");
    EXPECT_FALSE(voice.playing());
}

TEST_F(ColonyMapLinks, TheRoomsMapStaysSilent) {
    ScopedProjectSetting room(project_settings::SERVER_AUTHORITY, true);
    colony_map headless;
    headless.links().attach_audio(backend, clock, root_.string());
    EXPECT_EQ(headless.links().audio(), nullptr);
    EXPECT_EQ(headless.links().voice(), nullptr);
    EXPECT_FALSE(headless.voice);
    EXPECT_EQ(headless.child_count(), 0U);
}

TEST_F(ColonyMapLinks, TouchesSelectOrderAndMoveTheCamera) {
    mobile_colony_controls& controls = links().attach_touch();
    EXPECT_EQ(&links().attach_touch(), &controls);
    std::vector<std::pair<MouseButton, Cell>> commands;
    map->command_stage = [&](const MouseButtonEvent& e, Cell cell) {
        commands.emplace_back(e.button, cell);
        return e.button == MouseButton::right;
    };
    const std::int64_t a = get_int(m().add_person("soldier", {30, 24}), "id", -1);
    const std::int64_t b = get_int(m().add_person("soldier", {33, 24}), "id", -1);

    // A tap on a person selects; with people selected, a tap on open ground is an order there.
    touch(0, true, on_person(a));
    touch(0, false, on_person(a));
    EXPECT_EQ(map->selection_ids(), (std::vector<std::int64_t>{a}));
    EXPECT_EQ(links().voice()->current_key(), "tr-soldier-select");
    const Point ground = screen(map->project({26, 20}));
    touch(0, true, ground);
    touch(0, false, ground);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().first, MouseButton::right);
    EXPECT_EQ(commands.back().second, (Cell{26, 20}));

    // Held, then dragged: a box drawn by the map, selecting both when the finger lifts.
    const Point corner = screen(map->project({29, 22})) - Point{60, 40};
    const Point far = screen(map->project({34, 26})) + Point{60, 20};
    touch(0, true, corner);
    frames(10);  // 0.5 s held
    drag(0, far);
    EXPECT_EQ(controls.mode(), "box");
    EXPECT_TRUE(map->dragging && map->mouse_down);
    expect_near(map->drag_start, corner - MAP_AT, "box start in the map's pixels");
    touch(0, false, far);
    EXPECT_FALSE(map->dragging || map->mouse_down);
    EXPECT_EQ(map->selection_ids(), (std::vector<std::int64_t>{a, b}));

    // Two fingers 40 px apart spread to 60: zoom × 1.5, the spot under them kept.
    const Point mid = screen({455, 300});
    const double zoom = map->zoom;
    touch(1, true, mid - Point{20, 0});
    touch(2, true, mid + Point{20, 0});
    const Vec2 anchor = map->world_at(mid - MAP_AT);
    drag(2, mid + Point{40, 0});
    EXPECT_NEAR(map->zoom, zoom * 1.5, 1e-6);
    const Vec2 kept = map->world_at(mid + Point{10, 0} - MAP_AT);
    EXPECT_NEAR(kept.x, anchor.x, 1e-3);
    EXPECT_NEAR(kept.y, anchor.y, 1e-3);
    touch(1, false, mid - Point{20, 0});
    touch(2, false, mid + Point{40, 0});
    EXPECT_EQ(controls.mode(), "");
}

}  // namespace
}  // namespace vortana
