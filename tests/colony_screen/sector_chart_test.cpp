/*
 * Drives the sector chart without a window and checks where its worlds lie, which clicks select
 * them, how the planet pictures are painted and kept, and what a draw emits. The fixture puts one
 * chart in a scene tree over a fresh campaign; clicks go in through the tree or straight to the
 * chart, and each reported index is collected in a list. Drawing goes to a recording canvas whose
 * commands are then inspected. Index -1 stands for Mars throughout, and 0 to 3 for the sector
 * worlds.
 */
#include "colony_screen/sector_chart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/files.hpp"
#include "core/project_settings.hpp"
#include "core/translation.hpp"
#include "engine/recording_canvas.hpp"
#include "engine/scene_tree.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

class SectorChart : public ::testing::Test {
  protected:
    // The home world is made before the chart is set up with the campaign. The rectangle starts
    // away from (0, 0), so a position that ignored the chart's own offset would show up in the
    // tests.
    void SetUp() override {
        c_->worlds->ensure_home(*c_);
        chart_ = &tree_.root().emplace_child<sector_chart>();
        chart_->set_rect({{20, 10}, {500, 200}});
        chart_->setup(c_, nullptr, &textures_);
        chart_->planet_selected.connect([this](int i) { reported_.push_back(i); });
    }

    ScopedLocale turkish_{"tr"};
    std::shared_ptr<campaign> c_ =
        std::make_shared<campaign>(campaign::Options{3301, false, &test_clock()});
    // Declared before the tree: members are destroyed in reverse order, so the registry outlives
    // the chart that was given a pointer to it.
    CpuTextureRegistry textures_;
    SceneTree tree_;
    sector_chart* chart_ = nullptr;
    std::vector<int> reported_;
};

TEST_F(SectorChart, PlacesAreFractionsOfTheChart) {
    // Places include the chart's corner: Mars lies at 0.12 of the width and 0.55 of the height, so
    // 20 + 0.12 * 500 = 80 and 10 + 0.55 * 200 = 120.
    EXPECT_EQ(chart_->place(-1), (Point{80.0F, 120.0F}));
    EXPECT_EQ(chart_->place(0), (Point{175.0F, 120.0F}));
    EXPECT_EQ(chart_->place(3), (Point{460.0F, 120.0F}));
}

TEST_F(SectorChart, ClicksWithin36PxSelectAWorld) {
    struct Case {
        Point at;
        int selected;
        std::vector<int> reported;
    };
    const Point mars = chart_->place(-1);
    const Point between = (chart_->place(1) + chart_->place(2)) * 0.5F;  // 47.5 px from both
    // The limit is exclusive: 35 px hits and exactly 36 px misses. The last offset, (-21, 28), is
    // 35 px long, so the distance is measured as a circle and not per axis.
    for (const Case& c : {Case{mars + Point{35, 0}, -1, {-1}}, Case{mars + Point{0, -36}, 2, {}},
                          Case{between, 2, {}}, Case{chart_->place(3) + Point{-21, 28}, 3, {3}}}) {
        // World 2 is selected beforehand so that a miss shows as an unchanged 2, distinct from
        // Mars at -1.
        chart_->selected = 2;
        reported_.clear();
        tree_.push_input(mouse_press(c.at));
        EXPECT_EQ(chart_->selected, c.selected) << c.at.x << "," << c.at.y;
        EXPECT_EQ(reported_, c.reported) << c.at.x << "," << c.at.y;
    }
    // Only a left press counts.
    reported_.clear();
    tree_.push_input(mouse_release(mars));
    tree_.push_input(mouse_press(mars, MouseButton::right));
    EXPECT_TRUE(reported_.empty());
}

TEST_F(SectorChart, OverlappingPlacesReportInIndexOrderAndMarsStopsTheSearch) {
    chart_->set_rect({{0, 0}, {150, 100}});  // worlds 0 and 1 28.5 px apart
    // World 0 is at x 46.5 and world 1 at 75, so this click is 13.5 px from one and 15 px from the
    // other. Both report, and the later index keeps the selection even though it is farther away.
    ASSERT_TRUE(chart_->click({60, 55}));
    EXPECT_EQ(reported_, (std::vector<int>{0, 1}));
    EXPECT_EQ(chart_->selected, 1);
    reported_.clear();
    // World 0 is also in reach here, but Mars is tested first and ends the search, so only -1 is
    // reported.
    ASSERT_TRUE(chart_->click({30, 55}));  // Mars at 12 px, world 0 at 16.5 px
    EXPECT_EQ(reported_, std::vector<int>{-1});
}

TEST_F(SectorChart, PlanetDiscIsLitAndTransparentOutsideRadius61) {
    const Color kora{0.74F, 0.40F, 0.21F, 1.0F};
    const auto image = sector_chart::planet_image(kora, 1);
    ASSERT_EQ(image->size(), (ImageSize{128, 128}));
    struct Case {
        int x, y;
        bool opaque;
    };
    // The centre is pixel (64, 64) and the edge is inclusive: 64 + 61 = 125 is opaque and 126 is
    // not. On the diagonal, 43 px each way is a distance of 60.8 and inside, while 44 px each way
    // is 62.2 and outside.
    for (const Case c : {Case{64, 64, true}, Case{125, 64, true}, Case{126, 64, false},
                         Case{64, 3, true}, Case{64, 2, false}, Case{107, 107, true},
                         Case{108, 108, false}, Case{0, 0, false}, Case{127, 127, false}}) {
        EXPECT_EQ(image->pixel(c.x, c.y).a, c.opaque ? 255 : 0) << c.x << "," << c.y;
    }
    // Light from the upper left: brighter there than at the lower right, never black.
    const auto brightness = [&](int x, int y) {
        const Rgba8 p = image->pixel(x, y);
        return p.r + p.g + p.b;
    };
    EXPECT_GT(brightness(40, 40), brightness(100, 100) + 100);
    EXPECT_GT(brightness(112, 100), 0);
}

TEST_F(SectorChart, PlanetImagesAreMadeOncePerColourAndSeed) {
    const Color blue{0.28F, 0.62F, 0.82F, 1.0F};
    const auto first = sector_chart::planet_image(blue, 0);
    // Compares addresses, not pixels: since painting is deterministic, equal pixels would not show
    // that the image was kept.
    EXPECT_EQ(sector_chart::planet_image(blue, 0).get(), first.get());
    EXPECT_TRUE(*first == sector_chart::render_planet(blue, 0));  // the recipe is deterministic
    const auto other_seed = sector_chart::planet_image(blue, 5);
    EXPECT_NE(other_seed.get(), first.get());
    EXPECT_FALSE(*other_seed == *first);  // the clouds move with the seed

    // Setting up again makes textures from the kept images, not new images.
    const TextureId before = chart_->texture(0);
    chart_->setup(c_, nullptr, &textures_);
    // The second setup must release the old texture, or each setup would leave one behind in the
    // registry.
    EXPECT_FALSE(textures_.contains(before));
    ASSERT_TRUE(chart_->texture(0));
    EXPECT_TRUE(*textures_.image(chart_->texture(0)) == *first);
}

TEST_F(SectorChart, RoutesAndShipStartAtTheShipsLocation) {
    // The ship's location and the selection differ on purpose, so a route starting at the selected
    // world would fail.
    c_->current_location = 2;
    chart_->selected = 0;
    RecordingCanvas canvas;
    chart_->draw(canvas);
    const Point origin = chart_->place(2);
    const auto lines = canvas.of(CanvasOp::line);
    // World 2 gets its route too, although it starts and ends at the same point.
    ASSERT_EQ(lines.size(), 4U);  // one per sector world; Mars is not selected
    for (const CanvasCommand* line : lines)
        EXPECT_EQ(line->points[0], origin);
    EXPECT_FLOAT_EQ(lines[0]->width, 2.0F);  // the selected world's route
    EXPECT_FLOAT_EQ(lines[1]->width, 1.0F);
    const auto rings = canvas.of(CanvasOp::arc);
    ASSERT_EQ(rings.size(), 1U);
    EXPECT_FLOAT_EQ(rings[0]->radius, 33.0F);
    EXPECT_EQ(rings[0]->point_count, 49);
    const auto ship = canvas.of(CanvasOp::polygon);
    ASSERT_EQ(ship.size(), 1U);
    EXPECT_EQ(ship[0]->points[0], (origin + Point{0, -9}));
    // No sky file: nothing drawn behind; the four planets at 56 px.
    const auto pictures = canvas.of(CanvasOp::texture);
    ASSERT_EQ(pictures.size(), 4U);
    // Pictures are centred on their place, hence the shift by half of 56.
    EXPECT_EQ(pictures[3]->rect, (Rect{chart_->place(3) - Point{28, 28}, {56, 56}}));

    // Mars selected: its ring and its own route.
    chart_->selected = -1;
    RecordingCanvas mars;
    chart_->draw(mars);
    ASSERT_EQ(mars.count(CanvasOp::arc), 1U);
    EXPECT_FLOAT_EQ(mars.of(CanvasOp::arc)[0]->radius, 26.0F);
    // With Mars selected its route is drawn first, so index 0 is no longer world 0's line.
    EXPECT_EQ(mars.of(CanvasOp::line)[0]->points[1], chart_->place(-1));
}

TEST_F(SectorChart, OwnedWorldsCarryACheckMarkInGreen) {
    // The ownership is written into the campaign's state after setup, so the label has to read it
    // when asked.
    c_->sector_state.planet(1).set("owned", true);
    const auto owned = chart_->world_label(1);
    EXPECT_EQ(owned.text, "Kora ✓");
    EXPECT_FLOAT_EQ(owned.color.r, 0.5F);
    const auto other = chart_->world_label(2);
    EXPECT_EQ(other.text, "Vesper");
    EXPECT_FLOAT_EQ(other.color.r, 0.85F);
}

TEST_F(SectorChart, RoomServerLoadsAndDrawsNothing) {
    // The setting has to be in force before setup, so this test builds its own chart; the
    // fixture's chart has already loaded its textures.
    ScopedProjectSetting room(project_settings::SERVER_AUTHORITY, true);
    CpuTextureRegistry textures;
    sector_chart chart;
    chart.setup(c_, nullptr, &textures);
    EXPECT_FALSE(chart.texture(0));
    RecordingCanvas canvas;
    chart.draw(canvas);
    EXPECT_TRUE(canvas.commands().empty());
}

// Puts the four discs side by side in one PNG to be looked at. Only creating the folder and saving
// the file are checked, not the picture.
TEST(SectorChartReview, WritesThePlanetDiscs) {
    Image sheet(4 * 128, 128, {8, 10, 24, 255});
    for (int i = 0; i < 4; ++i) {
        const auto& rgb = sector::SPECS[static_cast<std::size_t>(i)].color;
        const auto disc =
            sector_chart::planet_image({static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                        static_cast<float>(rgb[2]), 1.0F},
                                       i);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                // Transparent pixels are skipped so the sheet's dark background stays around each
                // disc; disc i fills columns i * 128 to i * 128 + 127.
                if (disc->pixel(x, y).a > 0) sheet.set_pixel(i * 128 + x, y, disc->pixel(x, y));
            }
        }
    }
    const std::string folder = join_path(VORTANA_BUILD_DIR, "review");
    ASSERT_TRUE(make_dirs(folder));
    EXPECT_TRUE(sheet.save_png(join_path(folder, "sector-chart-planets.png")));
}

}  // namespace
}  // namespace vortana
