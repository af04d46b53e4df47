// The map's redraw through the recording canvas: the fall-backs without art, fog, depth order,
// bars and captions, the frame table, pixel hit tests on a small sheet of our own, and that a
// map that never draws leaves the simulation as a drawn one does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/sector.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_atlas.hpp"
#include "colony_screen/colony_map_frames.hpp"
#include "colony_screen/combat_visuals.hpp"
#include "core/json.hpp"
#include "engine/canvas_textures.hpp"
#include "engine/font.hpp"
#include "engine/null_canvas.hpp"
#include "engine/recording_canvas.hpp"
#include "simulation/colony_model.hpp"
#include "support/temp_folder.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;
namespace frames = colony_map_frames;

// If no font loads from this path, every ColonyMapDraw test is skipped, not failed.
const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The tolerance of 1e-4 absorbs float rounding yet stays far below one 8-bit step (1/255, about
// 0.004), so neighbouring colours stay apart. Alpha counts too: the same hue drawn fainter is no
// match.
bool same_color(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-4F && std::abs(a.g - b.g) < 1e-4F &&
           std::abs(a.b - b.b) < 1e-4F && std::abs(a.a - b.a) < 1e-4F;
}

// The home world of seed 81021 on a map of the reference size, everything explored.
class ColonyMapDraw : public ::testing::Test {
  protected:
    // The font comes first so that a skip returns before a world is built. Attackers are cleared
    // so that the only raiders on the map are those a test adds.
    void SetUp() override {
        FontResult loaded = Font::load(DEJAVU);
        if (!loaded.ok()) GTEST_SKIP() << "no DejaVu Sans";
        font = std::shared_ptr<const Font>(std::move(loaded.font));
        c.worlds->ensure_home(c);
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        m().attackers.clear();
        attach(map);
    }
    // The target keeps a bare pointer to the campaign, so the campaign has to outlive it.
    void attach(colony_map& target) {
        target.campaign = &c;
        target.set_font(font);
        target.set_rect({{0, 0}, {910, 600}});
        target.center_on(m().home_position());
    }
    // Asked of the campaign on each call, because binding another world changes which model it
    // returns.
    colony_model& m() { return c.colony(); }
    // Cells are stored row by row: {24, 22} is entry 22 × MAP_SIZE + 24. There is no range check,
    // so the cell must lie on the map.
    void forget(Cell cell) {
        m().explored[static_cast<std::size_t>(cell.y) * colony_model::MAP_SIZE +
                     static_cast<std::size_t>(cell.x)] = 0;
    }
    // Clearing first keeps the recording to one frame. The commands stay in the canvas afterwards,
    // and drawn_in reads them from there.
    std::vector<std::string> redraw() {
        canvas.clear();
        map.draw(canvas);
        return canvas.texts();
    }
    // This redraws, so indices taken from drawn_in before the call no longer apply. The whole
    // string must match: "50%" is not found inside "Silah 50% • 76s".
    bool drew_text(const std::string& text) {
        const std::vector<std::string> t = redraw();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // Indices of commands drawn in a colour (polygon, circle or line).
    std::vector<std::size_t> drawn_in(Color color) const {
        std::vector<std::size_t> out;
        const auto& cmds = canvas.commands();
        for (std::size_t i = 0; i < cmds.size(); ++i) {
            const CanvasCommand& k = cmds[i];
            // A polygon carries its colours per vertex and is judged by the first; anything else,
            // or a polygon without a list, by its single colour.
            const Color got = k.op == CanvasOp::polygon && !k.colors.empty() ? k.colors[0] : k.color;
            // Indices come out in drawing order, so front() is the earliest match and back() the
            // latest. The depth test relies on this.
            if (same_color(got, color)) out.push_back(i);
        }
        return out;
    }

    std::shared_ptr<const Font> font;
    // Declared before the map so that it is destroyed after it. The fixed seed gives each test the
    // same world, which is why cells can be written as constants.
    campaign c{campaign::Options{81021, false, &test_clock()}};
    colony_map map;
    RecordingCanvas canvas;
};

TEST_F(ColonyMapDraw, WithoutArtTheMapStillShowsItsWorld) {
    // A missing id reads as -1, the value that also means nothing is selected.
    map.selected_building = get_int(m().building_at({20, 20}), "id", -1);
    const std::vector<std::string> texts = redraw();
    // Searches the frame already drawn; drew_text would draw a new one for each question.
    const auto has = [&](const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    EXPECT_TRUE(has("Kalkış üssü"));     // the pad, captioned
    EXPECT_TRUE(has("Koloni Merkezi"));  // the centre as a drawn shape with its name
    EXPECT_FALSE(drawn_in({0.53F, 0.22F, 0.12F, 1}).empty()) << "flat ground";
    EXPECT_FALSE(drawn_in({0.4F, 0.45F, 0.47F, 1}).empty()) << "grey pad diamond";
    EXPECT_FALSE(drawn_in({0.6F, 0.42F, 0.25F, 1}).empty()) << "the centre's box";
    EXPECT_TRUE(drawn_in({0.018F, 0.022F, 0.032F, 1}).empty()) << "no fog";
    EXPECT_EQ(canvas.rejected_calls(), 0U);
    // The help lines, until a placement starts.
    EXPECT_TRUE(has("Sol tık: seç / yerleştir   |   Sağ tık: görev ver / yürüt"));
    // The old texts still hold the help line, so the check after this needs the fresh frame that
    // drew_text makes.
    map.set_placement("house");
    EXPECT_FALSE(drew_text("Sol tık: seç / yerleştir   |   Sağ tık: görev ver / yürüt"));
}

// Each thing is first asserted visible, then its cell is forgotten. Without the first half,
// something missing from the scene would pass for something hidden by fog.
TEST_F(ColonyMapDraw, FogHidesBuildingsDepositsAttackersAndLakes) {
    Dict water = m().add_building("water_plant", {26, 18});
    // The lakes are rebuilt by hand after the plant is added, because the outline of the first one
    // is read on the next line.
    m().rebuild_lakes();
    const Array polygon = get_array(m().lake_shapes.at(0).as_dict(), "polygon");
    const Vec2 first = point_of_pair(polygon.at(0));
    m().attackers.push_back(Dict{{"x", 24.0}, {"y", 22.0}, {"hp", 5.0}, {"max_hp", 60.0}});
    Dict deposit;
    // Takes the first deposit with no building on its cell, so that its name can only come from
    // the deposit itself.
    for (const Value& v : m().deposits) {
        if (m().building_at(cell_of(v.as_dict())).empty()) {
            deposit = v.as_dict();
            break;
        }
    }
    map.selected_deposit = cell_of(deposit);
    const Color lake{0.05F, 0.32F, 0.4F, 1};
    const Color raider_bar{0.9F, 0.3F, 0.1F, 1};
    // The two colour checks below read this frame; the drew_text calls after them replace it.
    redraw();
    ASSERT_FALSE(drawn_in(lake).empty());
    ASSERT_FALSE(drawn_in(raider_bar).empty());
    ASSERT_TRUE(drew_text(colony_model::name_of(get_string(deposit, "kind", ""))));
    ASSERT_TRUE(drew_text("Kalkış üssü"));

    // One unexplored cell, under the first corner of the outline, is enough to hide the whole
    // lake.
    forget({whole_part(first.x), whole_part(first.y)});
    forget({24, 22});
    forget(cell_of(deposit));
    forget({22, 25});
    redraw();
    EXPECT_TRUE(drawn_in(lake).empty());
    EXPECT_TRUE(drawn_in(raider_bar).empty());
    EXPECT_FALSE(drew_text(colony_model::name_of(get_string(deposit, "kind", ""))));
    EXPECT_FALSE(drew_text("Kalkış üssü"));
    EXPECT_FALSE(drawn_in({0.018F, 0.022F, 0.032F, 1}).empty());
    (void)water;
}

TEST_F(ColonyMapDraw, PeopleStandInFrontOfTheBuildingOnTheirCell) {
    m().people.clear();
    // Added first but expected to be drawn last, so the order must come from depth and not from
    // the list of people. The Dict is a handle on the model's own entry: setting x or y on it
    // moves the person.
    Dict on_cell = m().add_person("worker", {20, 20});
    // Taking x + y as depth, this person is at 40.2, the centre at 40 and the one behind at 38.
    on_cell.set("x", 20.2);  // standing on the centre's cell
    on_cell.set("y", 20.0);
    Dict behind = m().add_person("worker", {19, 19});
    behind.set("x", 19.0);
    behind.set("y", 19.0);
    const Color person{0.6F, 0.6F, 0.6F, 1};
    const Color center_top{0.6F, 0.42F, 0.25F, 1};
    redraw();
    const std::vector<std::size_t> people = drawn_in(person);
    const std::vector<std::size_t> center = drawn_in(center_top);
    ASSERT_EQ(people.size(), 2U);
    ASSERT_FALSE(center.empty());
    // Comparing with the first and the last command in the centre's colour puts each person wholly
    // before or wholly after those parts of it.
    EXPECT_LT(people[0], center.front()) << "the one behind first";
    EXPECT_GT(people[1], center.back()) << "the one on the cell in front";
}

TEST_F(ColonyMapDraw, HealthBarsShowTheirPercentages) {
    Dict house = m().add_building("house", {26, 22});
    // 150 hp reads as 75%, so a house has 200 at most. The later values follow from that: 500 is
    // held at 100%, -20 at 0%, and 100 gives 50%.
    house.set("hp", 150.0);
    EXPECT_TRUE(drew_text("75%")) << "damaged, not selected";
    house.set("hp", 500.0);
    map.selected_building = get_int(house, "id", -1);
    EXPECT_TRUE(drew_text("100%")) << "selected; more hp than the maximum stays full";
    house.erase("hp");
    // Deselected as well, since a selected building shows its bar even at full health.
    map.selected_building = -1;
    EXPECT_FALSE(drew_text("100%")) << "a missing hp is the building's own maximum";
    house.set("hp", -20.0);
    EXPECT_TRUE(drew_text("0%"));

    // The bar sits just above its building's picture (80 above the cell), not over the
    // neighbour behind it.
    house.set("hp", 100.0);
    redraw();
    const float s = static_cast<float>(map.scale_factor());
    const Point at = map.project({26, 22});
    bool found = false;
    for (const CanvasCommand& k : canvas.commands()) {
        if (k.op != CanvasOp::text || k.text != "50%") continue;
        found = true;
        // Screen y grows downwards, so less means higher. Together the two limits keep the text
        // between 80 and 110 scaled pixels above the cell.
        EXPECT_LT(k.points[0].y, at.y - 80 * s);
        EXPECT_GT(k.points[0].y, at.y - 110 * s);
    }
    EXPECT_TRUE(found);

    // Under a notice over the map the bar (its percentage at its middle) lies below its
    // building, clear of the notice.
    const Rect notice{{at.x - 200, at.y - 120 * s}, {400, 60 * s}};
    // The notice reaches from 120 to 60 scaled pixels above the cell and so covers the whole band
    // where the bar was just found.
    map.covered = {notice};
    redraw();
    found = false;
    for (const CanvasCommand& k : canvas.commands()) {
        if (k.op != CanvasOp::text || k.text != "50%") continue;
        found = true;
        // The bar is at least 18 pixels high however far the map is zoomed out; at a scale of 1.5
        // it is 27. Taking a full height off the text's middle leaves room for the bar's upper
        // half.
        const float bar_h = std::max(18.0F, 18 * s);
        EXPECT_GT(k.points[0].y - bar_h, std::max(at.y, notice.bottom()));
    }
    EXPECT_TRUE(found);
    map.covered.clear();

    // A selected person's bar: 28 × ratio wide, in the ramp's colour.
    m().people.clear();
    Dict p = m().add_person("worker", {30, 24});
    // 40 hp is expected in the colour for 0.4, so a worker's full health is 100.
    p.set("hp", 40.0);
    map.selected_people = {get_int(p, "id", -1)};
    redraw();
    const auto rects = drawn_in(combat_visuals::health_color(0.4));
    EXPECT_FALSE(rects.empty());
}

TEST_F(ColonyMapDraw, ResearchWithoutDurationTakesItFromTheLevel) {
    Dict tech = m().add_building("tech_center", {26, 16});
    c.weapon = 2;  // 90 + 30 × 2 = 150 s
    c.research_queue.push_back(Dict{{"key", "weapon"}, {"center", get_int(tech, "id", -1)},
                                    {"planet", -1}, {"remaining", 75.4}});
    map.prepare_redraw();
    // 75.4 of 150 s remain, so 49.7% is done and shows as 50%: the percentage is rounded. The
    // seconds are rounded up, 75.4 to 76.
    EXPECT_TRUE(drew_text("Silah 50% • 76s"));
}

TEST_F(ColonyMapDraw, PendingOrdersAircraftAndExplosions) {
    map.pending_orders[4] = Dict{{"point", pair(25, 25)}, {"placement", ""}, {"revision", 0}};
    EXPECT_TRUE(drew_text("Emir gönderiliyor…"));
    EXPECT_EQ(canvas.count(CanvasOp::texture), 0U);

    // With 90 hp out of 60 the ratio is 1.5. Unclamped, the fill would be 90 scaled pixels wide in
    // a bar of 60, which the loop below would catch.
    m().defense.transports.push_back(Dict{{"type", "cargo"}, {"origin", 1}, {"x", 24.0},
                                          {"y", 18.0}, {"height_m", 120.0}, {"hp", 90.0},
                                          {"max_hp", 60.0}});
    EXPECT_TRUE(drew_text("Düşman Kargo • " + sector::short_name(1) + " • 120 m"));
    const float s = static_cast<float>(map.scale_factor());
    for (const std::size_t i : drawn_in({0.9F, 0.15F, 0.1F, 1})) {
        const CanvasCommand& k = canvas.commands()[i];
        const float w = k.points[1].x - k.points[0].x;
        EXPECT_LE(w, 60 * s + 1e-3F) << "the fill never overflows its bar";
    }

    m().wrecks.effects.push_back(Dict{{"x", 22.0}, {"y", 22.0}, {"height", 0.0}, {"time", 0.6}});
    redraw();
    const auto rays = drawn_in({1.0F, 0.7F, 0.25F, 0.5F});
    ASSERT_EQ(rays.size(), 7U);
    const Point at = map.project({22, 22});
    const CanvasCommand& ray = canvas.commands()[rays[0]];
    // Only the distance from the blast's centre is checked, so the test does not depend on which
    // way the first ray points.
    EXPECT_NEAR(std::hypot(ray.points[0].x - at.x, ray.points[0].y - at.y), 30 * s, 1e-3);
}

TEST_F(ColonyMapDraw, RallyFlagAndEnemyCenterCaptions) {
    Dict center = m().building_at({20, 20});
    center.set("rally_point", pair(24, 23));
    const Color pennant{0.2F, 0.85F, 1.0F, 1};
    redraw();
    EXPECT_TRUE(drawn_in(pennant).empty()) << "only for the selected producer";
    map.selected_building = get_int(center, "id", -1);
    redraw();
    const auto flags = drawn_in(pennant);
    ASSERT_EQ(flags.size(), 1U);
    const Point f = map.project({24, 23});
    // The pennant's tip is expected 17 pixels right of the projected point and 25 above it,
    // without the scale factor used for the bars.
    EXPECT_EQ(canvas.commands()[flags[0]].points[1], (f + Point{17, -25}));

    Dict bot = m().add_building("habitat", {30, 26});
    bot.set("owner", "enemy");
    EXPECT_TRUE(drew_text("BOT KOLONİ MERKEZİ"));
    // A named owner replaces the general bot caption with the name followed by the building's own
    // name.
    bot.set("net_owner_name", "Deniz");
    EXPECT_TRUE(drew_text("Deniz • Koloni Merkezi"));
}

TEST(ColonyMapFrames, TheSheetTable) {
    // All rows fail at the same line of the loop, so the text in what tells which one it was.
    struct Case {
        int got, want;
        const char* what;
    };
    // Expected values are written as row × columns + column. For people the column is facing × 2 +
    // walk frame, with faces 0, 1, 2, 3 turned into facings 1, 0, 3, 2. A walking worker at 2.5 is
    // on frame 1 (2.5 / 2 = 1.25); at 4.5 the count reaches 2 and wraps to 0. Face -3 wraps to
    // face 1, hence facing 0.
    const Case cases[] = {
        {frames::people("worker", 0, 0.0, false), 1 * 8 + 2, "worker standing, face 0"},
        {frames::people("worker", 0, 2.5, true), 1 * 8 + 3, "walk frame 1 after 2 units"},
        {frames::people("worker", 0, 4.5, true), 1 * 8 + 2, "back to 0 after 4"},
        {frames::people("pilot", 2, 0.0, false), 3 * 8 + 6, "pilot face 2 → facing 3"},
        {frames::people("technician", 3, 0.0, false), 1 * 8 + 4, "technician uses row 1"},
        {frames::people("soldier", 1, 0.0, false), 4 * 8 + 0, "soldier face 1 → facing 0"},
        {frames::people("cook", 0, 0.0, false), 0 * 8 + 2, "unknown role: row 0"},
        {frames::people_column(2, 2.0, true), 3 * 2 + 1, "uniform frame"},
        {frames::nurse(2, 3.1, true), 2 * 4 + 2, "nurse walk / 1.5"},
        {frames::nurse(2, 3.1, false), 8, "nurse standing"},
        {frames::robot(5, 0.0, false), 1 * 8 + 5, "robot standing shows walk frame 1"},
        {frames::robot(5, 2.9, true), 2 * 8 + 5, "robot walk / 1.4"},
        {frames::native(0, false), 2, "native face 0"},
        {frames::native(1, true), 4, "female native face 1"},
        {frames::native(3, true), 7, "female native face 3"},
        {frames::attacker_robot(0.6), 2 * 8 + 2, "raiding robot at 4 × clock"},
        {frames::attacker_native("sling"), 2, "sling"},
        {frames::attacker_native("club"), 0, "club"},
        {frames::civilian_row(""), 1, "civilian without role"},
        {frames::civilian_row("pilot"), 3, "civilian pilot"},
        {frames::infantry(20, 8), 3, "infantry east of the target"},
        {frames::infantry(9, 20), 2, "infantry south"},
        {frames::infantry(0, 8), 0, "infantry west"},
        {frames::infantry(9, 0), 1, "infantry north"},
        {frames::octant(-std::numbers::pi / 4), 7, "negative heading wraps"},
        {frames::octant(std::numbers::pi), 4, "heading π"},
        {frames::aa_head(2, std::numbers::pi / 2), 2 * 8 + 2, "AA head"},
        {frames::aa_head(9, 0.0), 16, "pitch kept in its rows"},
        {frames::people("worker", -3, 0.0, false), 1 * 8 + 0, "hostile face wraps"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.want) << k.what;
}

// A building sheet of our own: every frame an L of opaque pixels, so its trimmed box has a
// transparent upper-right part.
class ColonyMapArt : public test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(root_ / "assets/colony");
        // Four columns by three rows of 40-pixel frames.
        Image sheet(160, 120);
        for (int cy = 0; cy < 3; ++cy) {
            for (int cx = 0; cx < 4; ++cx) {
                for (int y = 4; y < 36; ++y) {
                    for (int x = 4; x < 36; ++x) {
                        // Within each frame pixels 4 to 35 are used: a left bar 6 wide (x 4 to 9)
                        // and a foot 6 high (y 30 to 35). The rest stays transparent.
                        if (y >= 30 || x < 10) sheet.set_pixel(cx * 40 + x, cy * 40 + y, {200, 90, 40, 255});
                    }
                }
            }
        }
        ASSERT_TRUE(sheet.save_png((root_ / "assets/colony/buildings.png").string()));
        // The same picture doubles as the natives' sheet, without which the village test could not
        // run.
        ASSERT_TRUE(sheet.save_png((root_ / "assets/colony/natives-clean-v07.png").string()));
        art = std::make_shared<colony_art>(textures, root_.string());
        // Stops here if the sheet did not load; otherwise the tests would run against the plain
        // shapes drawn without art.
        ASSERT_TRUE(art->building_frame("habitat").valid());
        map = std::make_unique<colony_map>(art);
        c.worlds->ensure_home(c);
        std::fill(c.colony().explored.begin(), c.colony().explored.end(), std::uint8_t{1});
        map->campaign = &c;
        map->set_rect({{0, 0}, {910, 600}});
    }

    // Declared first, so it is destroyed last, after the art that was built on it.
    CpuTextureRegistry textures;
    std::shared_ptr<colony_art> art;
    std::unique_ptr<colony_map> map;
    campaign c{campaign::Options{81021, false, &test_clock()}};
};

TEST_F(ColonyMapArt, FrameAlphaDecidesTheBuildingHit) {
    const std::int64_t center = get_int(c.colony().building_at({20, 20}), "id", -1);
    const float s = static_cast<float>(map->scale_factor());
    const Point foot = map->project({20, 20}) + Point{0, 7 * s};
    const ArtFrame frame = art->building_frame("habitat");
    // Repeats the placement expected of the map, a foot 7 scaled pixels below the cell's point, to
    // learn where the frame lies on screen.
    const colony_map::Fitted f = map->fit(frame, {84, 87}, foot);
    // Just inside the lower left corner, where the L is solid; the next point is just inside the
    // upper right corner, where it is empty.
    const Point opaque{f.rect.left() + 2, f.rect.bottom() - 2};
    const Point clear{f.rect.right() - 3, f.rect.top() + 3};
    EXPECT_EQ(get_int(map->building_under_mouse(opaque), "id", -1), center);
    // The empty point must lie off the centre's own cell. On that cell the building is found
    // whatever the pixel, and the check below would prove nothing.
    ASSERT_NE(map->cell_at(clear), (Cell{20, 20}));
    EXPECT_TRUE(map->building_under_mouse(clear).empty()) << "a transparent pixel";
    // On the building's own cell the cell rule still finds it, even where the frame is clear.
    Dict b = c.colony().get_building(center);
    const Point on_cell = map->project({20, 20});
    b.set("x", 20);
    EXPECT_EQ(get_int(map->building_under_mouse(on_cell), "id", -1), center);

    // Sprites of a sheet, drawn without the atlas, through the sheet's own texture.
    RecordingCanvas canvas;
    map->draw(canvas);
    bool sheet_drawn = false;
    for (const CanvasCommand* k : canvas.of(CanvasOp::polygon))
        sheet_drawn = sheet_drawn || k->texture == frame.texture;
    EXPECT_TRUE(sheet_drawn);

    // With the atlas, every sprite and shape shares one texture.
    map->build_atlas(textures);
    ASSERT_NE(map->atlas(), nullptr);
    canvas.clear();
    map->draw(canvas);
    // Collects each polygon's texture once, in order of first use.
    std::vector<std::uint32_t> used;
    for (const CanvasCommand* k : canvas.of(CanvasOp::polygon)) {
        if (std::find(used.begin(), used.end(), k->texture.value) == used.end())
            used.push_back(k->texture.value);
    }
    // Comparing the whole list fails on a second texture and also when no polygon was drawn at
    // all.
    EXPECT_EQ(used, (std::vector<std::uint32_t>{map->atlas()->texture().value}));
}

TEST_F(ColonyMapArt, AJoinedVillageIsPaleAndHasNobodyInFront) {
    ASSERT_TRUE(art->has_natives());
    Dict village = c.colony().natives.villages.at(0).as_dict();
    village.set("discovered", true);
    map->center_on(point_of(village));
    // Each call draws to a canvas of its own, so counts do not add up between calls. Only evenly
    // tinted polygons count, and alpha is left out of the comparison.
    auto count = [&](const ArtFrame& frame, Color tint) {
        RecordingCanvas canvas;
        map->draw(canvas);
        int n = 0;
        for (const CanvasCommand* k : canvas.of(CanvasOp::polygon)) {
            if (k->texture == frame.texture && k->colors.size() == 1 &&
                k->colors[0].r == tint.r && k->colors[0].g == tint.g && k->colors[0].b == tint.b)
                ++n;
        }
        return n;
    };
    // Only its texture matters here: huts and villagers are cut from the same sheet, so both are
    // counted.
    const ArtFrame& native = art->natives[0];
    EXPECT_EQ(count(native, Color::white()), 3 + 4) << "huts and four villagers";
    village.set("status", "joined");
    EXPECT_EQ(count(native, Color{0.85F, 1.0F, 0.88F, 1.0F}), 3);
    // No white sprite left means the villagers are gone and the huts changed tint rather than
    // being drawn a second time.
    EXPECT_EQ(count(native, Color::white()), 0);
}

// The drawing binds research tasks to their centres; the campaign step binds them the same
// way, so a hidden map that never draws leaves the same world behind.
TEST(ColonyMapHidden, AMapThatNeverDrawsChangesNothingForTheSimulation) {
    // Each run builds its own campaign from the same seed, so that being drawn is the only
    // difference between the two.
    auto run = [](bool drawn) {
        campaign c{campaign::Options{81021, false, &test_clock()}};
        c.worlds->ensure_home(c);
        Dict tech = c.colony().add_building("tech_center", {26, 16});
        c.tech_center = 1;
        // The task names no centre, unlike the one in the research caption test, so something has
        // to bind it during the run.
        c.research_queue.push_back(Dict{{"key", "armor"}, {"remaining", 30.0}});
        colony_map map;
        map.campaign = &c;
        map.set_rect({{0, 0}, {640, 400}});
        map.set_visible(drawn);
        // Nothing is recorded, as only what drawing does to the campaign matters here.
        NullCanvas canvas;
        // 40 steps of 0.05 make 2 seconds. Drawing comes before the campaign's step, so in the
        // drawn run it has the first chance to bind the task.
        for (int i = 0; i < 40; ++i) {
            map.process(0.05);
            if (drawn) map.draw(canvas);
            c.produce(0.05);
        }
        (void)tech;
        // The whole save is compared as text, so a difference in any saved value fails the test.
        return to_json(c.save_data());
    };
    EXPECT_EQ(run(true), run(false));
}

}  // namespace
}  // namespace vortana
