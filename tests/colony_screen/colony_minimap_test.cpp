// The minimap over a headless colony map: the terrain signature and its repaints, the paced
// painting, the terrain colours, the markers and view outline, the drawing order and the clicks.
#include "colony_screen/colony_minimap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "core/project_settings.hpp"
#include "engine/canvas_textures.hpp"
#include "engine/recording_canvas.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

constexpr double FRAME = 1.0 / 60.0;

// A clock that moves a fixed step every time it is read, as if each row took that long.
class SteppingClock final : public Clock {
  public:
    explicit SteppingClock(std::int64_t step) : step_(step) {}
    // The clock moves on before it answers, so two reads in a row differ by exactly one step. A
    // stopwatch started with one read and checked with the next sees one step per check.
    std::int64_t ticks_usec() const override { return now_ += step_; }
    double unix_time() const override { return 0.0; }

  private:
    std::int64_t step_;
    // Mutable because reading is const in the Clock interface, yet here each read changes the
    // time.
    mutable std::int64_t now_ = 0;
};

// The home world of seed 81021 on a map of the reference size, every cell explored.
class MinimapTest : public ::testing::Test {
  protected:
    MinimapTest() {
        c.worlds->ensure_home(c);
        map.campaign = &c;
        map.set_rect({{0, 0}, {910, 600}});
        explore_all();
        // The map owns this minimap and mini is a plain pointer to it. The one that the map makes
        // for itself would not use the test's clock, so the tests drive this second one.
        mini = map.add_child(std::make_unique<colony_minimap>(clock));
        mini->host = &map;
        mini->textures = &textures;
        // The same corner that the map's own layout uses: 192 pixels from the right edge and 12
        // from the top.
        mini->set_rect({{910 - 192, 12}, colony_minimap::SIZE});
        // Online, the map's ground order leaves as a map command: the cell is easy to read.
        map.network_action = [this](const Dict& command) {
            // The fallback of -1 is outside the grid, so a command with a malformed point shows up
            // as a wrong cell and not as (0, 0).
            const Array& point = get_array(command, "point");
            ordered.push_back({static_cast<int>(point.at(0).as_int(-1)),
                               static_cast<int>(point.at(1).as_int(-1))});
        };
        map.changed.connect(lifetime, [this] { ++announced; });
    }
    colony_model& m() { return c.colony(); }
    void explore_all() { std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1}); }
    // Frames until the picture under way is done; the number of frames it took.
    int paint_all() {
        // Counts the frame that finishes the picture as well. The cap of 1000 turns a picture that
        // never ends into a failed count instead of a hanging test.
        int frames = 0;
        do {
            mini->process(FRAME);
            ++frames;
        } while (mini->painting() && frames < 1000);
        return frames;
    }
    // Starts a check at once and paints whatever it started.
    void check_and_paint() {
        // Passing the whole interval as the frame time makes the check due whatever has elapsed
        // before. The same call also paints the first rows if a picture starts.
        mini->process(colony_minimap::CHECK_INTERVAL);
        while (mini->painting())
            mini->process(FRAME);
    }
    Rgba8 pixel(Cell cell) const { return mini->terrain().pixel(cell.x, cell.y); }
    std::vector<colony_minimap::Mark> marks_in(Color color) const {
        std::vector<colony_minimap::Mark> out;
        // Colours are compared exactly, so a test has to give the same float values as the minimap
        // uses.
        for (const auto& mark : mini->marks())
            if (mark.color == color) out.push_back(mark);
        return out;
    }
    bool send(Point local, MouseButton button, bool pressed = true) {
        // The minimap takes positions in the same space as its rectangle, so the local point is
        // moved by the minimap's own position.
        return mini->handle_input(MouseButtonEvent{
            .button = button, .pressed = pressed, .position = mini->position() + local});
    }

    // Clock and textures stand before the map, which owns the minimap that refers to them, so they
    // outlive it.
    ManualClock clock;
    CpuTextureRegistry textures;
    campaign c{campaign::Options{81021, false, &test::test_clock()}};
    colony_map map;
    colony_minimap* mini = nullptr;
    std::vector<Cell> ordered;
    Lifetime lifetime;
    int announced = 0;
};

TEST_F(MinimapTest, PaintsFourRowsAFrameAndShowsThePictureWhenDone) {
    mini->process(FRAME);  // the first frame checks at once
    ASSERT_TRUE(mini->painting());
    // The manual clock stands still, so the time limit cannot stop a frame and the limit of four
    // rows applies: 128 / 4 = 32 frames, this one and the 31 counted below.
    EXPECT_EQ(mini->next_row(), 4);
    // The picture is handed over when it is complete, so until the last row is done the reader
    // gets an empty image and not a half-painted one.
    EXPECT_TRUE(mini->terrain().empty());
    EXPECT_EQ(paint_all(), 31);
    EXPECT_EQ(mini->terrain().size(), (ImageSize{128, 128}));
    EXPECT_EQ(mini->terrain_signature().world, -1);
    ASSERT_TRUE(mini->terrain_texture().valid());
    const Image* uploaded = textures.image(mini->terrain_texture());
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->bytes().size(), mini->terrain().bytes().size());
    // Without smoothing the cells keep hard edges when the 128 x 128 picture is stretched over the
    // map area.
    EXPECT_FALSE(textures.options(mini->terrain_texture()).smooth);

    // Nothing changed: the next checks start no picture and keep the texture.
    const TextureId texture = mini->terrain_texture();
    // The check does run here, finds the same signature and leaves the texture id as it was, so no
    // upload is wasted.
    mini->process(colony_minimap::CHECK_INTERVAL);
    EXPECT_FALSE(mini->painting());
    EXPECT_EQ(mini->terrain_texture(), texture);
}

TEST_F(MinimapTest, AFrameStopsAfterTheRowThatUsedUpTwoMilliseconds) {
    struct Case {
        std::int64_t usec_per_read;
        int rows;
    };
    // The time is looked at after each row against 2000 microseconds. At 700 the sums are 700,
    // 1400 and 2100, so the third row is the last; at 1200 it is the second. At 2500 the first row
    // is already over, yet it is painted, so a slow machine still gets ahead.
    for (const Case k : {Case{0, 4}, Case{700, 3}, Case{1200, 2}, Case{2500, 1}}) {
        SCOPED_TRACE(k.usec_per_read);
        SteppingClock slow(k.usec_per_read);
        // A new minimap for each case, because the first frame checks at once and starts at row 0.
        // It has a host but no textures, which is enough for counting rows.
        colony_minimap paced(slow);
        paced.host = &map;
        paced.process(FRAME);
        EXPECT_EQ(paced.next_row(), k.rows);
    }
}

TEST_F(MinimapTest, TheSignatureRepaintsOnlyForWhatTheTerrainShows) {
    const Dict plant = m().add_building("water_plant", {60, 60}, true);
    const std::int64_t plant_id = get_int(plant, "id", -1);
    // Looks the plant up by id each time and returns the shared record, so the changes below reach
    // the model itself.
    auto plant_record = [&] {
        for (Value& v : m().buildings)
            if (get_int(v.as_dict(), "id", -1) == plant_id) return v.as_dict();
        return Dict{};
    };
    // Gives the cases a finished picture to compare with. They build on one another: a change
    // stays in the model and becomes part of the next case's starting point.
    check_and_paint();
    struct Case {
        const char* change;
        bool repaints;
    };
    const std::vector<Case> cases{
        {"nothing", false},
        {"explored", true},
        {"green_radius_small", false},
        {"green_radius_quarter", true},
        {"lake_moved", true},
        {"unfinished", true},
        {"other_building", false},
        {"new_plant", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        const std::string change = k.change;
        Dict p = plant_record();
        // The signature goes by this revision. Code that opens up cells has to raise it as well
        // for the minimap to follow.
        if (change == "explored") ++m().exploration_revision;
        // The radius counts in steps of a quarter. 0.1 stays within the first step, while 0.3 is
        // past 0.25 and starts a repaint, so slow growth does not repaint at every tick.
        if (change == "green_radius_small") p.set("green_radius", 0.1);
        if (change == "green_radius_quarter") p.set("green_radius", 0.3);
        if (change == "lake_moved") p.set("lake_x", get_float(p, "lake_x", 0.0) + 1.0);
        if (change == "unfinished") p.set("progress", 0.5);
        // A house is not terrain; it shows as a marker, so the picture underneath stays valid.
        if (change == "other_building") m().add_building("house", {70, 70}, true);
        if (change == "new_plant") m().add_building("water_plant", {80, 40}, false);
        // Asks for the check directly and does not wait for the interval, so painting tells at
        // once whether the signature changed.
        mini->refresh_terrain();
        EXPECT_EQ(mini->painting(), k.repaints);
        // Finishes any picture that was started, so painting is false again and the signature is
        // up to date for the next case.
        check_and_paint();
    }
}

TEST_F(MinimapTest, AnotherModelObjectRepaintsEvenAtTheSameAddress) {
    check_and_paint();
    // The generation identifies the model object. An address would not do, because a freed one can
    // be handed out again.
    const std::uint64_t first = mini->terrain_signature().model_generation;

    // The same model handed over again is the same identity.
    c.colony_model_ptr = std::shared_ptr<colony_model>(c.colony_model_ptr);
    mini->refresh_terrain();
    EXPECT_FALSE(mini->painting());

    // A fresh model with the same world, revision and buildings: a different picture.
    const colony_model* old_address = c.colony_model_ptr.get();
    const std::int64_t revision = m().exploration_revision;
    // World, revision and buildings are carried over so that the object's identity is all that can
    // set the two pictures apart.
    Dict snapshot = m().data();
    // The old model is freed everywhere, so the new one may well take its address.
    WorldRecord* home = c.worlds->find(-1);
    ASSERT_NE(home, nullptr);
    // The world record and the campaign both hold the model, so both have to let go before it is
    // freed.
    home->model.reset();
    c.colony_model_ptr.reset();
    c.colony_model_ptr = std::shared_ptr<colony_model>(new colony_model(test::test_clock()));
    home->model = c.colony_model_ptr;
    ASSERT_TRUE(m().restore(snapshot));
    // Set again after the restore, so that a differing revision cannot be what triggers the
    // repaint.
    m().exploration_revision = revision;
    // Whether the address is reused is up to the allocator. The test holds in both cases and only
    // notes which one it got.
    SCOPED_TRACE(old_address == c.colony_model_ptr.get() ? "address reused" : "new address");
    mini->refresh_terrain();
    EXPECT_TRUE(mini->painting());
    check_and_paint();
    EXPECT_NE(mini->terrain_signature().model_generation, first);
}

TEST_F(MinimapTest, SwitchingWorldsMidPictureDropsItAndPaintsTheNewWorldFromRowZero) {
    mini->process(FRAME);
    // With the frame above that makes 11 frames of four rows, so the picture is at row 44 of 128
    // when the world changes.
    for (int i = 0; i < 10; ++i)
        mini->process(FRAME);
    ASSERT_TRUE(mini->painting());
    ASSERT_GT(mini->next_row(), 0);

    c.worlds->commit(c);
    c.worlds->bind(c, 2);
    // The explored cells belong to the colony that is bound, so the new world needs its own fill.
    explore_all();
    mini->process(FRAME);
    // The half-done picture is dropped in the very next frame, without waiting for a check;
    // otherwise its rows would mix two worlds. The new picture starts when the check is due.
    EXPECT_FALSE(mini->painting());

    mini->process(colony_minimap::CHECK_INTERVAL);
    ASSERT_TRUE(mini->painting());
    EXPECT_EQ(mini->next_row(), 4);  // started afresh and painted this frame's rows
    while (mini->painting())
        mini->process(FRAME);
    EXPECT_EQ(mini->terrain_signature().world, 2);
    // A barren known cell takes the new world's ground colour.
    for (int x = 0; x < 128; ++x) {
        const Cell cell{x, 0};
        // Water has its own colour and fertile ground is blended with green, so the plain ground
        // colour of the world shows only on a dry cell with no fertility.
        if (m().is_water(to_point(cell)) || m().fertility_at(to_point(cell)) > 0.0) continue;
        EXPECT_EQ(pixel(cell), colony_minimap::ground_color(2).to_rgba8());
        break;
    }
}

TEST_F(MinimapTest, TerrainColoursFollowFogGroundFertilityAndWater) {
    // add_building returns the live record, so the age and radius set on it below change the lake
    // in the model that the minimap reads.
    Dict plant = m().add_building("water_plant", {60, 60}, true);
    m().rebuild_lakes();
    plant.set("lake_age", 120.0);  // old enough to have greened its shore
    plant.set("green_radius", 6.0);
    std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{0});
    // Only the square from 40 to 89 around the plant is opened, which leaves (5, 5) in the fog for
    // the background colour.
    for (int y = 40; y < 90; ++y)
        for (int x = 40; x < 90; ++x)
            m().explored[static_cast<std::size_t>(y * 128 + x)] = 1;
    check_and_paint();

    EXPECT_EQ(pixel({5, 5}), colony_minimap::BACKGROUND.to_rgba8());
    // Holds the first cell found of each kind. A fertility between 0.2 and 0.9 is asked for so
    // that the blend is clearly apart from both the bare ground and the full green.
    std::optional<Cell> water, fertile, barren;
    for (int y = 40; y < 90; ++y) {
        for (int x = 40; x < 90; ++x) {
            const Vec2 p{static_cast<double>(x), static_cast<double>(y)};
            const double f = m().fertility_at(p);
            if (m().is_water(p)) {
                if (!water) water = Cell{x, y};
            } else if (f > 0.2 && f < 0.9) {
                if (!fertile) fertile = Cell{x, y};
            } else if (f == 0.0 && !barren) {
                barren = Cell{x, y};
            }
        }
    }
    ASSERT_TRUE(water && fertile && barren);
    EXPECT_EQ(pixel(*water), colony_minimap::WATER.to_rgba8());
    // The home world's ground colour is written out here, so this line does not compare the
    // minimap's colour function with itself.
    EXPECT_EQ(pixel(*barren), (Color{0.53F, 0.23F, 0.13F, 1.0F}).to_rgba8());
    const double f = m().fertility_at(to_point(*fertile));
    EXPECT_EQ(pixel(*fertile), colony_minimap::terrain_color(-1, f, false).to_rgba8());

    // Fertility blends the ground towards green and stays within the two.
    auto shade = [](std::int64_t world, double fertility, bool wet) {
        return colony_minimap::terrain_color(world, fertility, wet).to_rgba8();
    };
    // Fertility is held between 0 and 1: 2.5 gives the same green as 1.0, and -1.0 gives the bare
    // ground. Water wins over any fertility, as the last line shows.
    EXPECT_EQ(shade(3, 1.0, false), colony_minimap::GREEN.to_rgba8());
    EXPECT_EQ(shade(3, 2.5, false), colony_minimap::GREEN.to_rgba8());
    EXPECT_EQ(shade(0, -1.0, false), colony_minimap::ground_color(0).to_rgba8());
    EXPECT_EQ(shade(1, 0.5, true), colony_minimap::WATER.to_rgba8());
}

TEST_F(MinimapTest, EveryKnownCellTakesTheColourOfTheModelsTerrainThere) {
    // Two old lakes greening their shores, one young plant, and a plant still being built.
    std::vector<Dict> plants;
    for (const Cell at : {Cell{40, 40}, Cell{90, 70}, Cell{60, 100}})
        plants.push_back(m().add_building("water_plant", at, true));
    m().add_building("water_plant", {100, 20}, false);
    m().rebuild_lakes();
    for (Dict& plant : plants) {
        // The plant at (60, 100) is the one with x = 60. Its lake gets a low age and a small
        // radius, so the picture has to get both stages of greening right.
        const bool young = get_float(plant, "x", 0.0) == 60.0;
        plant.set("lake_age", young ? 10.0 : 200.0);
        plant.set("green_radius", young ? 2.0 : 7.5);
    }
    // Hides about one cell in seven and shifts the pattern by two columns a row: x = 0, 7, 14 in
    // row 0 and x = 5, 12, 19 in row 1. Known and unknown cells thus lie side by side everywhere,
    // and an offset of one cell would show.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            m().explored[static_cast<std::size_t>(y * 128 + x)] = (x + 2 * y) % 7 != 0;
    check_and_paint();

    int water = 0;
    int green = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (!m().known({x, y})) {
                ASSERT_EQ(pixel({x, y}), colony_minimap::BACKGROUND.to_rgba8());
                continue;
            }
            const Vec2 p = to_point(Cell{x, y});
            const double f = m().fertility_at(p);
            const bool wet = m().is_water(p);
            // The expected colour comes from the model's own answer for the cell, so whatever way
            // the minimap works out water and fertility must agree with the model cell by cell.
            ASSERT_EQ(pixel({x, y}), colony_minimap::terrain_color(-1, f, wet).to_rgba8())
                << x << "," << y;
            water += wet ? 1 : 0;
            green += f > 0.0 ? 1 : 0;
        }
    }
    // Without water and green cells the loop would pass on bare ground alone and say little.
    EXPECT_GT(water, 0);
    EXPECT_GT(green, 0);
}

TEST_F(MinimapTest, MarkersShowWhatIsKnownAndPeopleOnTheSurface) {
    m().people.clear();
    m().buildings.clear();
    m().deposits.clear();
    std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{0});
    // Three cells are known: one for the enemy house, one for the habitat and one for the gold
    // mine. The second enemy house and the quarry get none and must leave no mark.
    m().explored[static_cast<std::size_t>(30 * 128 + 30)] = 1;
    m().explored[static_cast<std::size_t>(50 * 128 + 50)] = 1;
    m().explored[static_cast<std::size_t>(60 * 128 + 60)] = 1;

    Dict enemy = m().add_building("house", {30, 30}, true);
    enemy.set("owner", "enemy");
    Dict hidden = m().add_building("house", {40, 40}, true);
    hidden.set("owner", "enemy");
    m().add_building("habitat", {50, 50}, true);
    m().deposits.push_back(Dict{{"kind", "gold_mine"}, {"x", 60}, {"y", 60}});
    m().deposits.push_back(Dict{{"kind", "quarry"}, {"x", 70}, {"y", 70}});  // not known
    m().add_person("worker", {100.0, 100.0});  // on an unexplored cell: still drawn
    Dict aboard = m().add_person("pilot", {101.0, 101.0});
    // Someone aboard is not on the surface, so of the two people one mark remains, the worker's.
    aboard.set("aboard", true);
    std::size_t villages = 0;
    for (Value& v : m().natives.villages) {
        Dict d = v.as_dict();
        // Only the first village is discovered though all have joined, so one green mark shows
        // that the fog counts for villages too.
        d.set("discovered", villages == 0);
        d.set("status", "joined");
        ++villages;
    }
    // Rebuilds marks and outline directly. No terrain has been painted in this test, so the marks
    // do not depend on the picture.
    mini->redraw();

    const auto red = marks_in({0.95F, 0.2F, 0.15F, 1.0F});
    ASSERT_EQ(red.size(), 1U);
    // The 3 x 3 mark is shifted by one pixel so that its middle pixel lies on the map point.
    EXPECT_EQ(red[0].rect.position, (colony_minimap::map_point({30, 30}) - Point{1, 1}));
    EXPECT_EQ(red[0].rect.size, (Point{3, 3}));
    const auto pale = marks_in({0.65F, 0.82F, 1.0F, 1.0F});
    ASSERT_EQ(pale.size(), 1U);
    EXPECT_EQ(pale[0].rect.size, (Point{4, 4}));
    const auto gold = marks_in({1.0F, 0.77F, 0.17F, 1.0F});
    ASSERT_EQ(gold.size(), 1U);
    EXPECT_EQ(gold[0].rect.size, (Point{2, 2}));
    EXPECT_TRUE(marks_in({0.77F, 0.78F, 0.76F, 1.0F}).empty());
    const auto people = marks_in({0.98F, 0.96F, 0.82F, 1.0F});
    ASSERT_EQ(people.size(), 1U);
    EXPECT_EQ(people[0].rect.position, colony_minimap::map_point({100, 100}));
    if (villages > 0) {
        const auto green = marks_in({0.35F, 0.9F, 0.4F, 1.0F});
        ASSERT_EQ(green.size(), 1U);
        EXPECT_TRUE(green[0].round);
        EXPECT_TRUE(marks_in({1.0F, 0.58F, 0.16F, 1.0F}).empty());
    }
}

TEST_F(MinimapTest, TheViewOutlineIsTheMapsCornersClampedToTheGrid) {
    // At this zoom the view fits inside the grid: its top-left corner is at about (43.4, 61.6) and
    // its bottom-right at about (84.6, 66.4). The corners are therefore compared without any
    // clamping.
    map.center_on({64, 64});
    mini->redraw();
    const std::vector<Vec2f> line = mini->outline();
    // Four corners and the first one again, which closes the line; entries 0 and 2 are opposite
    // corners.
    ASSERT_EQ(line.size(), 5U);
    EXPECT_EQ(line.front(), line.back());
    EXPECT_EQ(line[0], colony_minimap::map_point(map.world_at({0, 0})));
    EXPECT_EQ(line[2], colony_minimap::map_point(map.world_at({910, 600})));

    // Zoomed far out, the whole grid is in view: the outline runs along the map area's edge.
    map.zoom = 0.1;
    map.center_on({64, 64});
    mini->redraw();
    // At zoom 0.1 the corners lie up to about 206 cells from the middle, far off the 128-cell
    // grid, so the bounds hold only if the points are clamped.
    for (const Vec2f p : mini->outline()) {
        EXPECT_GE(p.x, colony_minimap::ORIGIN.x);
        EXPECT_LE(p.x, colony_minimap::ORIGIN.x + colony_minimap::AREA.x);
        EXPECT_GE(p.y, colony_minimap::ORIGIN.y);
        EXPECT_LE(p.y, colony_minimap::ORIGIN.y + colony_minimap::AREA.y);
    }
}

TEST_F(MinimapTest, DrawsBackgroundTerrainMarkersThenTheOutline) {
    check_and_paint();
    RecordingCanvas canvas;
    mini->draw(canvas);
    const auto& commands = canvas.commands();
    ASSERT_GE(commands.size(), 4U);
    // The filled background has to come first and the polyline last, or the terrain would be
    // covered and the outline hidden under the marks. The unfilled rectangle is the border.
    EXPECT_EQ(commands[0].op, CanvasOp::rect);
    EXPECT_TRUE(commands[0].filled);
    EXPECT_EQ(commands[0].rect, mini->rect());
    EXPECT_EQ(commands[1].op, CanvasOp::rect);
    EXPECT_FALSE(commands[1].filled);
    EXPECT_EQ(commands[2].op, CanvasOp::texture);
    EXPECT_EQ(commands[2].rect.position, mini->position() + colony_minimap::ORIGIN);
    EXPECT_EQ(commands[2].rect.size, colony_minimap::AREA);
    EXPECT_EQ(commands.back().op, CanvasOp::polyline);
    // Marks are drawn as rectangles or circles. The extra 2 are the background and the border, so
    // one missing or doubled mark would show.
    EXPECT_EQ(canvas.count(CanvasOp::rect) + canvas.count(CanvasOp::circle),
              2 + mini->marks().size());

    // A map without a size draws nothing.
    map.set_rect({{0, 0}, {0, 0}});
    // Emptied first, so that the commands of the drawing above do not count.
    canvas.clear();
    mini->draw(canvas);
    EXPECT_TRUE(canvas.commands().empty());
}

TEST_F(MinimapTest, ClicksCenterTheMapOrOrderTheGroundInsideTheMapAreaOnly) {
    // Drawing spreads 128 cells over the area; clicks map it onto 0..127.
    EXPECT_EQ(colony_minimap::map_point({128, 128}), colony_minimap::ORIGIN + colony_minimap::AREA);

    struct Case {
        Point local;
        MouseButton button;
        bool consumed;
        std::optional<Cell> order;
    };
    // The map area runs from (10, 28) to (170, 132). (90, 80) is halfway, 0.5 * 127 = 63.5, which
    // is cut down to 63. The far corner gives 127, so an order cannot fall outside the grid.
    const std::vector<Case> cases{
        {{170, 132}, MouseButton::right, true, Cell{127, 127}},
        {{10, 28}, MouseButton::right, true, Cell{0, 0}},
        {{90, 80}, MouseButton::right, true, Cell{63, 63}},
        {{90, 10}, MouseButton::right, false, std::nullopt},  // the caption
        {{90, 80}, MouseButton::middle, false, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.local.x << "," << k.local.y);
        ordered.clear();
        // Reset for each case, so that one order is shown to announce one change and a refused
        // click none.
        announced = 0;
        EXPECT_EQ(send(k.local, k.button), k.consumed);
        if (k.order) {
            ASSERT_EQ(ordered.size(), 1U);
            EXPECT_EQ(ordered[0], *k.order);
            EXPECT_EQ(announced, 1);
        } else {
            EXPECT_TRUE(ordered.empty());
            EXPECT_EQ(announced, 0);
        }
    }
    EXPECT_FALSE(send({90, 80}, MouseButton::right, false));  // releases go on to the map

    // Left: the map centres on the clicked place.
    EXPECT_TRUE(send({50, 54}, MouseButton::left));
    // (455, 300) is the middle of the map. The click was 40 of 160 pixels across and 26 of 104
    // down, a quarter each way, so cell 31.75 must now lie there.
    const Vec2 center = map.world_at({455, 300});
    EXPECT_NEAR(center.x, 0.25 * 127, 1e-3);
    EXPECT_NEAR(center.y, 0.25 * 127, 1e-3);
    EXPECT_TRUE(ordered.empty());
}

TEST(MinimapOfTheMap, TheMapKeepsItsMinimapInTheTopRightCornerAndSharesItsTextures) {
    colony_map map;
    ASSERT_NE(map.minimap, nullptr);
    EXPECT_EQ(map.minimap->host, &map);
    EXPECT_EQ(map.minimap->parent(), &map);
    // The second rectangle does not start at zero: the minimap belongs at x = 12 + 1256 - 192 =
    // 1076 and y = 140 + 12 = 152, so the map's own position has to be added.
    for (const Rect r : {Rect{{0, 0}, {910, 600}}, Rect{{12, 140}, {1256, 460}}}) {
        map.set_rect(r);
        map.layout();
        EXPECT_EQ(map.minimap->rect(),
                  (Rect{{r.left() + r.size.x - 192.0F, r.top() + 12.0F}, colony_minimap::SIZE}));
    }
    CpuTextureRegistry textures;
    // Building the atlas is also what hands the registry to the minimap, which needs it to upload
    // its picture.
    map.build_atlas(textures);
    EXPECT_EQ(map.minimap->textures, &textures);

    // The room shows no map, so its maps paint no minimap.
    const ScopedProjectSetting room(project_settings::SERVER_AUTHORITY, true);
    // Built after the setting is in place, because the map decides on its minimap in its
    // constructor.
    colony_map headless;
    EXPECT_EQ(headless.minimap, nullptr);
    headless.set_rect({{0, 0}, {910, 600}});
    // Layout and atlas run on the room too, where minimap is null. Nothing is compared here;
    // getting to the end without touching the null pointer is the check.
    headless.layout();
    headless.build_atlas(textures);
}

}  // namespace
}  // namespace vortana
