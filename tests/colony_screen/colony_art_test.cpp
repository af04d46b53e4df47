/*
 * Paints small sheets in code, saves them as PNGs under a temporary asset root and checks what
 * colony_art makes of them. The constructor loads the sheets it finds there, cuts them into
 * trimmed frames, derives the two recoloured uniform sets and warns through the log, so a test
 * must write its files before it builds the object. A CPU texture registry stands in for the
 * graphics side and lets the tests count textures and read back their sizes, options and pixels.
 * Field sizes are compared as one map, which makes an unexpected change in another field show up
 * too. The last test runs the same checks on the generated art and is skipped when that folder is
 * absent.
 */
#include "colony_screen/colony_art.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/project_settings.hpp"
#include "engine/canvas_textures.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace vortana {
namespace {

constexpr Rgba8 OPAQUE{200, 60, 40, 255};
// SKIN and GREY fall on opposite sides of the cloth rule. Skin's blue is 140 / 230 = 0.61 of its
// red, under the 0.88 needed, while grey has equal components and no saturation.
constexpr Rgba8 SKIN{230, 180, 140, 255};
constexpr Rgba8 GREY{128, 128, 128, 255};

// The right and bottom edges are exclusive: {2, 1, 3, 4} paints x 2 to 4 and y 1 to 4.
void fill_rect(Image& image, ImageRect r, Rgba8 colour) {
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            image.set_pixel(x, y, colour);
}

// A sheet whose every cell holds an opaque block inset by one pixel on each side.
Image block_sheet(int columns, int rows, int cell_w, int cell_h) {
    // Pixels left unpainted stay transparent, so trimming finds a known rectangle. With 6 × 8
    // cells the block is 4 × 6 and starts at (1, 1) in its cell.
    Image sheet(columns * cell_w, rows * cell_h);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            fill_rect(sheet, {x * cell_w + 1, y * cell_h + 1, cell_w - 2, cell_h - 2}, OPAQUE);
    return sheet;
}

// People cells of 8 × 12 with a figure 6 × 10: two rows of skin (the head), then grey cloth.
constexpr int PERSON_W = 8;
constexpr int PERSON_H = 12;
Image people_sheet() {
    Image sheet(8 * PERSON_W, 5 * PERSON_H);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The skin covers figure rows 0 and 1 and the cloth rows 2 to 9. The one-pixel margin
            // is trimmed away, so the frame height is 10 and the fifth that is kept as head ends
            // exactly at row 2.
            fill_rect(sheet, {x * PERSON_W + 1, y * PERSON_H + 1, 6, 2}, SKIN);
            fill_rect(sheet, {x * PERSON_W + 1, y * PERSON_H + 3, 6, 8}, GREY);
        }
    }
    return sheet;
}

// The grid is given in cells, not pixels, because the tests choose their own cell size.
struct Sheet {
    const char* file;
    int columns;
    int rows;
};

// Every sheet the loader reads, with its grid.
const std::vector<Sheet> SHEETS = {
    {"ship-headings-v0227.png", 4, 2},
    {"robot-walk-v017.png", 8, 4},
    {"aa-tower-v017.png", 4, 3},
    {"aa-head-pitch-v017.png", 8, 3},
    {"enemy-infantry-v08.png", 4, 1},
    {"cargo-ship-v08.png", 1, 1},
    {"natives-clean-v07.png", 4, 3},
    {"buildings.png", 4, 3},
    {"people.png", 8, 5},
    {"nurse-walk-v0240.png", 4, 4},
    {"ground.png", 1, 1},
    {"mars-ground-v05.png", 1, 1},
    {"lake-v05.png", 1, 1},
    {"ores-v05.png", 4, 1},
    {"launch.png", 2, 1},
};

// How much of each field loaded: list sizes, and 1 or 0 for single frames.
using Summary = std::map<std::string, std::size_t>;

// Keyed by field name, so a failed comparison prints which field differs.
Summary summary(const colony_art& art) {
    const auto one = [](const ArtFrame& f) -> std::size_t { return f ? 1 : 0; };
    return {{"buildings", art.buildings.size()},
            {"people", art.people.size()},
            {"ground", one(art.ground)},
            {"desert", one(art.desert)},
            {"pad", one(art.pad)},
            {"ship", one(art.ship)},
            {"cargo_ship", one(art.cargo_ship)},
            {"flight_ships", art.flight_ships.size()},
            {"lake", one(art.lake)},
            {"ores", art.ores.size()},
            {"natives", art.natives.size()},
            {"enemy_infantry", art.enemy_infantry.size()},
            {"robots", art.robots.size()},
            {"nurses", art.nurses.size()},
            {"technicians", art.technicians.size()},
            {"pilots", art.pilots.size()},
            {"aa_parts", art.aa_parts.size()},
            {"aa_heads", art.aa_heads.size()}};
}

// Counts are columns × rows of the source sheet, with three exceptions. Buildings has 12 cells
// plus the aa_tower entry taken from the tower sheet, technicians and pilots are one recoloured
// row of 8 people each, and launch.png is split into pad and ship.
const Summary FULL = {{"buildings", 13}, {"people", 40},  {"ground", 1},      {"desert", 1},
                      {"pad", 1},        {"ship", 1},     {"cargo_ship", 1},  {"flight_ships", 8},
                      {"lake", 1},       {"ores", 4},     {"natives", 12},    {"enemy_infantry", 4},
                      {"robots", 32},    {"nurses", 16},  {"technicians", 8}, {"pilots", 8},
                      {"aa_parts", 12},  {"aa_heads", 24}};

// Takes the summary by value, so FULL itself is not changed. Using at() makes a misspelled field
// throw instead of adding a new entry that would confuse the comparison.
Summary with(Summary s, std::initializer_list<std::pair<const char*, std::size_t>> changes) {
    for (const auto& [field, count] : changes)
        s.at(field) = count;
    return s;
}

// Gives each test its own folder, texture registry and list of warnings.
class ColonyArt : public test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The sink captures this fixture, so it must not stay installed after the test. The text
        // is copied into a string because a string_view does not own its characters.
        old_sink_ = set_log_sink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::warning) warnings_.emplace_back(text);
        });
    }
    void TearDown() override {
        // The former sink returns before the base class tears down, so nothing logged from then on
        // reaches warnings_.
        set_log_sink(old_sink_);
        TempFolderTest::TearDown();
    }

    std::string root() const { return root_.string(); }
    std::string sheet_file(const std::string& name) const {
        return (root_ / "assets/colony" / name).string();
    }
    // The assertion ends only this helper when saving fails; the calling test carries on with the
    // failure recorded.
    void put(const std::string& name, const Image& image) {
        fs::create_directories(root_ / "assets/colony");
        std::string error;
        ASSERT_TRUE(image.save_png(sheet_file(name), &error)) << error;
    }
    void put_full_set() {
        for (const Sheet& s : SHEETS) {
            // The people sheet needs real skin and grey cloth for the uniform sets. The plain
            // blocks are a strongly saturated red that the cloth rule would not accept.
            if (std::string(s.file) == "people.png") {
                put(s.file, people_sheet());
            } else {
                put(s.file, block_sheet(s.columns, s.rows, 6, 8));
            }
        }
    }

    // As a fixture member it outlives the colony_art objects in the test bodies, which release
    // their textures into it when they are destroyed.
    CpuTextureRegistry textures_;
    std::vector<std::string> warnings_;
    LogSink old_sink_;
};

TEST_F(ColonyArt, SliceTrimsEachCellWithinTheSheetAndKeepsBlankCellsWhole) {
    // Three cells of 10 × 8 in a row, two rows: each figure sits at its own offset in its cell,
    // cell 4 stays fully transparent.
    Image sheet(30, 16);
    fill_rect(sheet, {2, 1, 3, 4}, OPAQUE);    // cell 0
    fill_rect(sheet, {10, 0, 10, 8}, OPAQUE);  // cell 1, the whole cell
    sheet.set_pixel(29, 7, {9, 9, 9, 1});      // cell 2: one pixel of the lowest alpha counts
    fill_rect(sheet, {0, 15, 1, 1}, OPAQUE);   // cell 3: bottom-left corner pixel
    // Alpha 51 of 255 is 0.2. The block lies in cell 5, which spans x 20 to 29 and y 8 to 15, so
    // there is empty cell on every side of it.
    fill_rect(sheet, {23, 9, 5, 2}, {0, 0, 0, 51});
    sheet.set_pixel(25, 10, OPAQUE);  // cell 5, alpha 0.2 with one opaque pixel
    put("grid.png", sheet);

    colony_art art(textures_, root());
    ASSERT_EQ(textures_.count(), 0U);  // no sheets in the folder yet but grid.png
    // Building the object has already warned about the absent sheets. Clearing here leaves only
    // what slice itself logs for the check at the end.
    warnings_.clear();
    // Frames come back row by row, so index = row × 3 + column and frames[5] is the right cell of
    // the lower row.
    const std::vector<ArtFrame> frames = art.slice("assets/colony/grid.png", 3, 2);
    ASSERT_EQ(frames.size(), 6U);
    EXPECT_EQ(frames[0].region, (ImageRect{2, 1, 3, 4}));
    EXPECT_EQ(frames[1].region, (ImageRect{10, 0, 10, 8}));
    EXPECT_EQ(frames[2].region, (ImageRect{29, 7, 1, 1}));
    EXPECT_EQ(frames[3].region, (ImageRect{0, 15, 1, 1}));
    EXPECT_EQ(frames[4].region, (ImageRect{10, 8, 10, 8}));  // blank: the whole cell
    EXPECT_EQ(frames[5].region, (ImageRect{23, 9, 5, 2}));
    EXPECT_EQ(frames[4].width(), 10);
    EXPECT_EQ(frames[4].height(), 8);

    // One texture and one CPU image for the sheet.
    EXPECT_EQ(textures_.count(), 1U);
    for (const ArtFrame& f : frames) {
        EXPECT_TRUE(f);
        EXPECT_EQ(f.texture, frames[0].texture);
        EXPECT_EQ(f.sheet, frames[0].sheet);
    }
    // The registered texture is the full sheet; a frame only points at a region of it.
    EXPECT_EQ(textures_.size(frames[0].texture), (ImageSize{30, 16}));

    // Alpha is read in frame pixels, relative to the trimmed region.
    EXPECT_FLOAT_EQ(frames[5].alpha_at(0, 0), 0.2F);
    // Frame pixel (2, 1) is sheet pixel (23 + 2, 9 + 1) = (25, 10), the one painted opaque above.
    EXPECT_FLOAT_EQ(frames[5].alpha_at(2, 1), 1.0F);
    EXPECT_FLOAT_EQ(frames[5].alpha_at(5, 0), 0.0F);  // right of the region, though inside the cell
    EXPECT_FLOAT_EQ(frames[5].alpha_at(-1, 0), 0.0F);
    EXPECT_FLOAT_EQ(frames[5].alpha_at(0, 2), 0.0F);
    // An empty frame has no sheet to read, yet it still answers 0 as any point outside a region
    // does.
    EXPECT_FLOAT_EQ(ArtFrame{}.alpha_at(0, 0), 0.0F);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(ColonyArt, UnevenSheetSizesAreCutToWholePixels) {
    // 10 × 7 in 3 × 2 cells: starts 0, 3.33, 6.67 and 0, 3.5; sizes 3.33 × 3.5, all cut.
    Image sheet(10, 7);
    sheet.set_pixel(9, 0, OPAQUE);  // beyond the last whole cell: belongs to no frame
    sheet.set_pixel(9, 6, OPAQUE);
    put("uneven.png", sheet);
    colony_art art(textures_, root());
    const std::vector<ArtFrame> frames = art.slice("assets/colony/uneven.png", 3, 2);
    // The third column starts at 6.67, cut to 6, and is 3.33 wide, cut to 3, so it covers x 6 to 8
    // and leaves column 9 out. The second row likewise covers y 3 to 5 and leaves row 6 out. The
    // cells are blank and therefore kept whole; if a painted pixel did fall inside one, its region
    // would shrink to that pixel.
    const std::vector<ImageRect> expected = {{0, 0, 3, 3}, {3, 0, 3, 3}, {6, 0, 3, 3},
                                             {0, 3, 3, 3}, {3, 3, 3, 3}, {6, 3, 3, 3}};
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].region, expected[i]) << "frame " << i;
}

TEST_F(ColonyArt, MissingOrBrokenFilesGiveNothingWithOneWarningEach) {
    colony_art art(textures_, root());
    // The uniform sets also come out empty here, but they add no warning of their own to the one
    // for people.png.
    EXPECT_EQ(warnings_.size(), SHEETS.size());  // every sheet of the empty folder, once
    EXPECT_EQ(summary(art), with(FULL, {{"buildings", 0},
                                        {"people", 0},
                                        {"ground", 0},
                                        {"desert", 0},
                                        {"pad", 0},
                                        {"ship", 0},
                                        {"cargo_ship", 0},
                                        {"flight_ships", 0},
                                        {"lake", 0},
                                        {"ores", 0},
                                        {"natives", 0},
                                        {"enemy_infantry", 0},
                                        {"robots", 0},
                                        {"nurses", 0},
                                        {"technicians", 0},
                                        {"pilots", 0},
                                        {"aa_parts", 0},
                                        {"aa_heads", 0}}));
    EXPECT_EQ(textures_.count(), 0U);

    warnings_.clear();
    EXPECT_TRUE(art.slice("assets/colony/none.png", 2, 2).empty());
    // A single texture that cannot be loaded comes back as an empty frame, where slice gives an
    // empty list.
    EXPECT_FALSE(art.texture("assets/space-sky.png"));
    fs::create_directories(root_ / "assets/colony");
    // This file exists but does not decode, which has to end the same way as a file that is
    // absent.
    ASSERT_TRUE(write_file_atomic(sheet_file("broken.png"), "not a png"));
    EXPECT_TRUE(art.slice(sheet_file("broken.png"), 1, 1).empty());  // absolute paths work too
    // Warnings arrive in call order: none.png, space-sky.png, broken.png. The assertion stops the
    // test before the indexing below if there are fewer.
    ASSERT_EQ(warnings_.size(), 3U);
    EXPECT_NE(warnings_[0].find("none.png"), std::string::npos);
    EXPECT_NE(warnings_[2].find("broken.png"), std::string::npos);
    EXPECT_EQ(textures_.count(), 0U);
}

TEST_F(ColonyArt, FullSetFillsEveryFieldWithOneTexturePerSheet) {
    put_full_set();
    {
        // The inner scope destroys the object before the final count, which checks that its
        // textures were released.
        colony_art art(textures_, root());
        EXPECT_TRUE(warnings_.empty());
        EXPECT_EQ(summary(art), FULL);
        // 15 sheets and one strip per recoloured set.
        EXPECT_EQ(textures_.count(), SHEETS.size() + 2);

        std::set<std::string> kinds;
        for (const auto& [kind, frame] : art.buildings)
            kinds.insert(kind);
        std::set<std::string> expected_kinds(colony_art::BUILDING_KINDS.begin(),
                                             colony_art::BUILDING_KINDS.end());
        // The aa_tower entry does not come from buildings.png. It reuses the first frame of the
        // tower sheet, as the next two checks show, and so costs no texture.
        expected_kinds.insert("aa_tower");
        EXPECT_EQ(kinds, expected_kinds);
        EXPECT_EQ(art.building_frame("aa_tower").region, art.aa_parts[0].region);
        EXPECT_EQ(art.building_frame("aa_tower").texture, art.aa_parts[0].texture);
        // Frames filed in sheet order: habitat is cell 0, fuel_depot cell 11 (of 6 × 8 cells).
        EXPECT_EQ(art.building_frame("habitat").region, (ImageRect{1, 1, 4, 6}));
        // Cell 11 of a sheet 4 cells wide is column 3, row 2, so its block starts at x = 3 × 6 + 1
        // = 19 and y = 2 × 8 + 1 = 17.
        EXPECT_EQ(art.building_frame("fuel_depot").region, (ImageRect{19, 17, 4, 6}));
        EXPECT_EQ(art.ore_frame("iron_mine").region, (ImageRect{1, 1, 4, 6}));
        EXPECT_EQ(art.ore_frame("uranium_mine").region, (ImageRect{19, 1, 4, 6}));
        // A name that is not on file gives an empty frame. The two lookups are separate, so
        // habitat is unknown among the ores although it is a building.
        EXPECT_FALSE(art.building_frame("launch_pad"));
        EXPECT_FALSE(art.ore_frame("habitat"));
        EXPECT_EQ(art.pad.region, (ImageRect{1, 1, 4, 6}));
        // Launch cell 0 is the pad and cell 1 the ship, hence x = 6 + 1 = 7 on the same texture.
        EXPECT_EQ(art.ship.region, (ImageRect{7, 1, 4, 6}));
        EXPECT_EQ(art.pad.texture, art.ship.texture);

        // The ground wraps; the sheets do not.
        EXPECT_TRUE(textures_.options(art.ground.texture).repeat);
        EXPECT_TRUE(textures_.options(art.desert.texture).repeat);
        EXPECT_FALSE(textures_.options(art.people[0].texture).repeat);
        EXPECT_EQ(art.ground.region, (ImageRect{0, 0, 6, 8}));  // the whole image, untrimmed

        EXPECT_TRUE(art.has_people() && art.has_nurses() && art.has_robots() && art.has_natives() &&
                    art.has_enemy_infantry() && art.has_flight_ships() && art.has_technicians() &&
                    art.has_pilots());

        // A moved-to object owns the textures; the moved-from one releases nothing.
        colony_art moved(std::move(art));
        // The count is unchanged because moving hands the textures over and registers nothing new.
        EXPECT_EQ(textures_.count(), SHEETS.size() + 2);
        EXPECT_TRUE(textures_.contains(moved.people[0].texture));
    }
    EXPECT_EQ(textures_.count(), 0U);  // released with their owner
}

// The people sheet's figures: rows 0-1 skin, row 2 grey at exactly a fifth of the height 10
// (kept), rows 3-9 grey cloth (recoloured).
TEST_F(ColonyArt, UniformsRecolourTheClothBelowTheHead) {
    // Everything is checked through the pixels of the finished strip, so the test covers both
    // where the recolouring applies and where the frames lie in the strip.
    put_full_set();
    colony_art art(textures_, root());
    ASSERT_EQ(art.technicians.size(), 8U);
    ASSERT_EQ(art.pilots.size(), 8U);
    const struct {
        const std::vector<ArtFrame>* set;
        // Row of the people sheet that the set is made from; its eight frames start at index row ×
        // 8.
        int row;
        Color uniform;
    } sets[] = {{&art.technicians, 1, {0.1F, 0.45F, 0.95F, 1.0F}},
                {&art.pilots, 3, {0.95F, 0.45F, 0.08F, 1.0F}}};
    for (const auto& s : sets) {
        // The expected colour comes from uniform_shade itself. This test is about which pixels
        // change; the formula has a test of its own below.
        const Rgba8 cloth =
            colony_art::uniform_shade(Color::from_rgba8(GREY), s.uniform).to_rgba8();
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(testing::Message() << "row " << s.row << " frame " << i);
            const ArtFrame& frame = (*s.set)[static_cast<std::size_t>(i)];
            // Frame i of a set matches people cell row × 8 + i: technician 2 is people[10], pilot
            // 0 is people[24].
            const ArtFrame& source = art.people[static_cast<std::size_t>(s.row * 8 + i)];
            EXPECT_EQ(frame.region.width, source.region.width);
            EXPECT_EQ(frame.region.height, 10);
            EXPECT_EQ(frame.texture, (*s.set)[0].texture);  // one texture per set
            EXPECT_NE(frame.texture, source.texture);
            const Image* pixels = textures_.image(frame.texture);
            // Must stop here on null, since the lambda below dereferences the pointer.
            ASSERT_NE(pixels, nullptr);
            const auto at = [&](int x, int y) {
                // Coordinates are relative to the frame, and the region offset turns them into
                // strip pixels.
                return pixels->pixel(frame.region.x + x, frame.region.y + y);
            };
            EXPECT_EQ(at(0, 0), SKIN);
            EXPECT_EQ(at(5, 1), SKIN);
            // With height 10 the head limit is 10 / 5 = 2. Row 2 sits on the limit and keeps its
            // grey; row 3 is the first one recoloured.
            EXPECT_EQ(at(0, 2), GREY);
            EXPECT_EQ(at(0, 3), cloth);
            EXPECT_EQ(at(5, 9), cloth);
        }
    }
    // The people sheet itself is untouched.
    EXPECT_EQ(art.people[8].sheet->pixel(art.people[8].region.x, art.people[8].region.y + 5), GREY);
}

TEST(ColonyArtRules, UniformClothPredicate) {
    const struct {
        const char* name;
        // Row within the figure, counted from its top. For height 30 the fifth is 6, so row 6 is
        // still head and row 7 can be cloth.
        int row;
        int height;
        Color pixel;
        bool cloth;
    } cases[] = {
        {"grey cloth", 20, 30, {0.5F, 0.5F, 0.5F, 1.0F}, true},
        {"skin", 20, 30, {0.9F, 0.7F, 0.55F, 1.0F}, false},
        {"grey at the top fifth's edge", 6, 30, {0.5F, 0.5F, 0.5F, 1.0F}, false},
        {"grey just below it", 7, 30, {0.5F, 0.5F, 0.5F, 1.0F}, true},
        {"grey in the head", 0, 30, {0.5F, 0.5F, 0.5F, 1.0F}, false},
        {"alpha 0.1", 20, 30, {0.5F, 0.5F, 0.5F, 0.1F}, false},
        {"alpha just above 0.1", 20, 30, {0.5F, 0.5F, 0.5F, 0.11F}, true},
        {"bluish grey", 20, 30, {0.5F, 0.55F, 0.7F, 1.0F}, true},
        {"saturated blue", 20, 30, {0.1F, 0.2F, 0.9F, 1.0F}, false},
        {"saturation just below 0.38", 20, 30, {0.63F, 0.63F, 1.0F, 1.0F}, true},
        {"saturation 0.4", 20, 30, {0.6F, 0.6F, 1.0F, 1.0F}, false},
        {"blue exactly 0.88 of red", 20, 30, {0.5F, 0.45F, 0.44F, 1.0F}, true},
        {"warm grey, blue under 0.88 of red", 20, 30, {0.6F, 0.55F, 0.5F, 1.0F}, false},
        {"black outline", 20, 30, {0.0F, 0.0F, 0.0F, 1.0F}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colony_art::is_uniform_cloth(c.row, c.height, c.pixel), c.cloth) << c.name;
}

// The shade is the largest component × 1.7, held between 0.12 and 1, and it multiplies the
// uniform's red, green and blue. For example 0.4 gives 0.68, 0.02 would give 0.034 and is raised
// to 0.12, and 0.9 would give 1.53 and is cut to 1.
TEST(ColonyArtRules, UniformShadeScalesByBrightnessWithinLimits) {
    const Color blue{0.1F, 0.45F, 0.95F, 1.0F};
    const struct {
        Color pixel;
        float shade;
    } cases[] = {
        {{0.5F, 0.5F, 0.5F, 0.8F}, 0.85F},     // value × 1.7
        {{0.2F, 0.3F, 0.4F, 1.0F}, 0.68F},     // value is the largest component
        {{0.02F, 0.02F, 0.02F, 1.0F}, 0.12F},  // dark: the lower limit
        {{0.9F, 0.9F, 0.9F, 0.3F}, 1.0F},      // bright: the upper limit
    };
    for (const auto& c : cases) {
        const Color out = colony_art::uniform_shade(c.pixel, blue);
        EXPECT_NEAR(out.r, 0.1F * c.shade, 1e-5F);
        EXPECT_NEAR(out.g, 0.45F * c.shade, 1e-5F);
        EXPECT_NEAR(out.b, 0.95F * c.shade, 1e-5F);
        // Alpha is taken from the pixel and not from the uniform, so soft edges of a figure stay
        // soft. It is copied, hence the exact comparison.
        EXPECT_EQ(out.a, c.pixel.a);
    }
}

TEST_F(ColonyArt, UniformSetsStopAtTheFirstMissingFrame) {
    put_full_set();
    colony_art art(textures_, root());
    // Indices 0 to 11 remain. Row 1 starts at 8, so it has four frames left, and row 3 would start
    // at 24, past the end.
    art.people.resize(12);  // rows 0 and half of row 1
    EXPECT_EQ(art.uniform_frames(1, colony_art::TECHNICIAN_UNIFORM).size(), 4U);
    EXPECT_TRUE(art.uniform_frames(3, colony_art::PILOT_UNIFORM).empty());
    // Index 10 is the third frame of row 1. The set ends after 8 and 9, and the good frame at 11
    // is not used.
    art.people[10] = {};  // a hole stops the set as well
    EXPECT_EQ(art.uniform_frames(1, colony_art::TECHNICIAN_UNIFORM).size(), 2U);
    EXPECT_TRUE(art.uniform_frames(-1, colony_art::TECHNICIAN_UNIFORM).empty());
    art.people.clear();
    // A set without frames must not register an empty strip as a texture.
    const std::size_t before = textures_.count();
    EXPECT_TRUE(art.uniform_frames(0, colony_art::TECHNICIAN_UNIFORM).empty());
    EXPECT_EQ(textures_.count(), before);
}

TEST_F(ColonyArt, LaunchSheetMustGiveExactlyTwoFrames) {
    put_full_set();
    colony_art art(textures_, root());
    // Both start out filled, so the checks below show that a wrong count clears them instead of
    // leaving the old frames.
    ASSERT_TRUE(art.pad && art.ship);
    // Pad and ship are set as a pair or not at all. Cutting the same file into three or one gives
    // the wrong count; cutting it in two again restores both.
    art.file_launch_frames(art.slice("assets/colony/launch.png", 3, 1));
    EXPECT_FALSE(art.pad);
    EXPECT_FALSE(art.ship);
    art.file_launch_frames(art.slice("assets/colony/launch.png", 1, 1));
    EXPECT_FALSE(art.pad || art.ship);
    art.file_launch_frames(art.slice("assets/colony/launch.png", 2, 1));
    EXPECT_TRUE(art.pad && art.ship);
    art.file_launch_frames({art.people[0], ArtFrame{}});  // two, but one of them is nothing
    EXPECT_FALSE(art.pad || art.ship);
}

// Removing one sheet empties only the fields that come from it.
TEST_F(ColonyArt, MissingSheetEmptiesOnlyItsFields) {
    // Some sheets feed more than one field. Without the tower sheet the buildings drop from 13 to
    // 12, without buildings.png only aa_tower is left, and without people.png both uniform sets
    // have no source.
    const std::map<std::string, Summary> expected = {
        {"ship-headings-v0227.png", with(FULL, {{"flight_ships", 0}})},
        {"robot-walk-v017.png", with(FULL, {{"robots", 0}})},
        {"aa-tower-v017.png", with(FULL, {{"aa_parts", 0}, {"buildings", 12}})},
        {"aa-head-pitch-v017.png", with(FULL, {{"aa_heads", 0}})},
        {"enemy-infantry-v08.png", with(FULL, {{"enemy_infantry", 0}})},
        {"cargo-ship-v08.png", with(FULL, {{"cargo_ship", 0}})},
        {"natives-clean-v07.png", with(FULL, {{"natives", 0}})},
        {"buildings.png", with(FULL, {{"buildings", 1}})},
        {"people.png", with(FULL, {{"people", 0}, {"technicians", 0}, {"pilots", 0}})},
        {"nurse-walk-v0240.png", with(FULL, {{"nurses", 0}})},
        {"ground.png", with(FULL, {{"ground", 0}})},
        {"mars-ground-v05.png", with(FULL, {{"desert", 0}})},
        {"lake-v05.png", with(FULL, {{"lake", 0}})},
        {"ores-v05.png", with(FULL, {{"ores", 0}})},
        {"launch.png", with(FULL, {{"pad", 0}, {"ship", 0}})},
    };
    // Fails when a sheet is added to the list without an entry here.
    ASSERT_EQ(expected.size(), SHEETS.size());
    put_full_set();
    for (const auto& [file, fields] : expected) {
        SCOPED_TRACE(file);
        const std::string path = sheet_file(file);
        // The bytes are kept so the file can be put back after the round, which leaves just one
        // sheet absent at a time.
        const std::optional<std::string> bytes = read_file(path);
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(remove_file(path));
        warnings_.clear();
        {
            colony_art art(textures_, root());
            EXPECT_EQ(summary(art), fields);
            // One warning even where several fields fall empty, and it names the file.
            ASSERT_EQ(warnings_.size(), 1U);
            EXPECT_NE(warnings_[0].find(file), std::string::npos) << warnings_[0];
        }
        ASSERT_TRUE(write_file_atomic(path, *bytes));
    }
}

TEST_F(ColonyArt, ServerAuthorityLoadsNothing) {
    put_full_set();
    // Must be in force before the object is built, because the constructor is what loads the
    // sheets.
    ScopedProjectSetting room(project_settings::SERVER_AUTHORITY, true);
    colony_art art(textures_, root());
    // Starts from FULL to get the same field names, then sets each count to zero.
    Summary none = FULL;
    for (auto& [field, count] : none)
        count = 0;
    EXPECT_EQ(summary(art), none);
    EXPECT_FALSE(art.building_frame("aa_tower"));
    // The file is there and readable, so the empty result comes from the setting. It governs
    // direct calls as well as loading in the constructor.
    EXPECT_TRUE(art.slice("assets/colony/people.png", 8, 5).empty());
    EXPECT_FALSE(art.texture("assets/colony/ground.png"));
    EXPECT_FALSE(art.has_people() || art.has_nurses() || art.has_robots() || art.has_natives() ||
                 art.has_enemy_infantry() || art.has_flight_ships());
    EXPECT_EQ(textures_.count(), 0U);

    // Not even an attempt: a folder without sheets stays silent.
    colony_art empty(textures_, (root_ / "nowhere").string());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(ColonyArt, AssetRootDefaultsToTheInstallationFolder) {
    put("people.png", people_sheet());
    // The override is needed only while the object is built. It is cleared before the checks so
    // that a failing one cannot leave it set for other tests, and asset_root() still reports the
    // folder afterwards.
    set_install_dir_override(root());
    colony_art art(textures_);
    set_install_dir_override(std::nullopt);
    EXPECT_EQ(art.asset_root(), root());
    EXPECT_EQ(art.people.size(), 40U);
    // The technicians come from the people sheet, so this one file is enough to fill them.
    EXPECT_EQ(art.technicians.size(), 8U);
}

// The art the build generated (VORTANA_ASSET_ROOT may name another folder holding assets/colony).
TEST(ColonyArtAssets, GeneratedSheetsLoadCompletely) {
    const char* override_root = std::getenv("VORTANA_ASSET_ROOT");
    // An empty variable counts as unset and falls back to the build folder.
    const char* env = override_root && *override_root ? override_root : VORTANA_BUILD_DIR;
    if (!dir_exists(join_path(env, colony_art::SHEET_FOLDER)))
        GTEST_SKIP() << env << " holds no assets/colony";
    std::vector<std::string> warnings;
    const LogSink old = set_log_sink([&](LogLevel level, std::string_view text) {
        // Stricter than the fixture's sink: everything except info counts, so errors are caught
        // too.
        if (level != LogLevel::info) warnings.emplace_back(text);
    });
    CpuTextureRegistry textures;
    colony_art art(textures, std::string(env));
    // Restored straight after loading, because the sink refers to a local vector.
    set_log_sink(old);

    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(summary(art), FULL);
    EXPECT_EQ(textures.count(), SHEETS.size() + 2);
    for (const std::vector<ArtFrame>* list :
         {&art.people, &art.flight_ships, &art.natives, &art.enemy_infantry, &art.robots,
          &art.nurses, &art.technicians, &art.pilots, &art.aa_heads}) {
        for (const ArtFrame& f : *list)
            EXPECT_TRUE(f);
    }
    // Every figure must have a visible pixel, or its cell would be drawn whole.
    for (const auto& [kind, frame] : art.buildings)
        EXPECT_GT(frame.sheet->used_rect(frame.region).width, 0) << kind;
    // For a region with no visible pixel the used rectangle has width 0. The frame alone would not
    // show this, since a blank cell is kept whole and still counts as a frame.
    for (const ArtFrame& f : art.people)
        EXPECT_GT(f.sheet->used_rect(f.region).width, 0);
    // The uniform rows must hold cloth the recolouring recognises.
    for (std::size_t i = 0; i < art.technicians.size(); ++i) {
        // The technicians are made from row 1, which starts at index 8.
        const ArtFrame& source = art.people[8 + i];
        const ArtFrame& dyed = art.technicians[i];
        // Both are cropped to their own regions first, because the frames lie at different places
        // in different images.
        const Image before = source.sheet->crop(source.region);
        const Image after = dyed.sheet->crop(dyed.region);
        EXPECT_NE(before, after) << "technician frame " << i << " kept its colours";
    }
}

}  // namespace
}  // namespace vortana
