// The art the build draws, checked for the faults that show on the map: seams where a texture
// wraps, figures that change size between frames, drawings cut off by their cells, and uniform
// cloth the recolouring would not find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "colony_screen/colony_art.hpp"
#include "core/files.hpp"
#include "engine/canvas_textures.hpp"

namespace vortana {
namespace {

std::string asset_root() {
    const char* override_root = std::getenv("VORTANA_ASSET_ROOT");
    return override_root && *override_root ? override_root : VORTANA_BUILD_DIR;
}

// One load for the suite: the sheets are large and the checks only read them.
class GeneratedArt : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (dir_exists(join_path(asset_root(), colony_art::SHEET_FOLDER)))
            art_ = std::make_unique<colony_art>(textures_, asset_root());
    }
    static void TearDownTestSuite() { art_.reset(); }

    void SetUp() override {
        if (!art_) GTEST_SKIP() << asset_root() << " holds no generated art";
    }

    static Image sheet(const std::string& file) {
        return Image::load_png(join_path(asset_root(), file)).image;
    }

    static inline CpuTextureRegistry textures_;
    static inline std::unique_ptr<colony_art> art_;
};

double channel_gap(Rgba8 a, Rgba8 b) {
    return (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3.0;
}

// Mean colour difference across the wrap-around edge against the mean between neighbouring
// columns (or rows) inside the image. A seam shows as a much larger jump at the edge.
struct SeamFigures {
    double edge = 0.0;
    double inside = 0.0;
};

SeamFigures seam_between_columns(const Image& image) {
    SeamFigures f;
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        f.edge += channel_gap(image.pixel(w - 1, y), image.pixel(0, y));
        for (int x = 0; x + 1 < w; ++x)
            f.inside += channel_gap(image.pixel(x, y), image.pixel(x + 1, y));
    }
    f.edge /= h;
    f.inside /= static_cast<double>(h) * (w - 1);
    return f;
}

Image transposed(const Image& image) {
    Image t(image.height(), image.width());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            t.set_pixel(y, x, image.pixel(x, y));
    return t;
}

bool fully_opaque(const Image& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y).a != 255) return false;
    return true;
}

TEST_F(GeneratedArt, TexturesAreOpaqueAndWrapWithoutSeams) {
    struct Case {
        const char* file;
        bool wraps_vertically;
    };
    for (const Case& c :
         {Case{"assets/colony/ground.png", true}, Case{"assets/colony/mars-ground-v05.png", true},
          Case{"assets/space-sky.png", false}}) {
        SCOPED_TRACE(c.file);
        const Image image = sheet(c.file);
        ASSERT_FALSE(image.empty());
        EXPECT_TRUE(fully_opaque(image));
        const SeamFigures across = seam_between_columns(image);
        EXPECT_LT(across.edge, 1.5 * across.inside + 1.0);
        if (c.wraps_vertically) {
            const SeamFigures down = seam_between_columns(transposed(image));
            EXPECT_LT(down.edge, 1.5 * down.inside + 1.0);
        }
    }
}

TEST_F(GeneratedArt, LakeIsOpaqueInsideAndClearAroundIt) {
    const Image lake = sheet("assets/colony/lake-v05.png");
    ASSERT_FALSE(lake.empty());
    for (int x = 0; x < lake.width(); ++x) {
        EXPECT_EQ(lake.pixel(x, 0).a, 0);
        EXPECT_EQ(lake.pixel(x, lake.height() - 1).a, 0);
    }
    for (int y = 0; y < lake.height(); ++y) {
        EXPECT_EQ(lake.pixel(0, y).a, 0);
        EXPECT_EQ(lake.pixel(lake.width() - 1, y).a, 0);
    }
    EXPECT_EQ(lake.pixel(lake.width() / 2, lake.height() / 2).a, 255);
}

// A frame whose visible pixels reach its cell's edge was cut off when it was drawn.
TEST_F(GeneratedArt, NoFrameTouchesItsCellsBorder) {
    struct Grid {
        const char* file;
        int columns;
        int rows;
    };
    for (const Grid& g : {Grid{"ship-headings-v0227.png", 4, 2}, Grid{"robot-walk-v017.png", 8, 4},
                          Grid{"aa-tower-v017.png", 4, 3}, Grid{"aa-head-pitch-v017.png", 8, 3},
                          Grid{"enemy-infantry-v08.png", 4, 1}, Grid{"cargo-ship-v08.png", 1, 1},
                          Grid{"natives-clean-v07.png", 4, 3}, Grid{"buildings.png", 4, 3},
                          Grid{"people.png", 8, 5}, Grid{"nurse-walk-v0240.png", 4, 4},
                          Grid{"ores-v05.png", 4, 1}, Grid{"launch.png", 2, 1}}) {
        const Image image = sheet(std::string("assets/colony/") + g.file);
        ASSERT_FALSE(image.empty()) << g.file;
        const int cw = image.width() / g.columns, ch = image.height() / g.rows;
        for (int n = 0; n < g.columns * g.rows; ++n) {
            const ImageRect cell{(n % g.columns) * cw, (n / g.columns) * ch, cw, ch};
            const ImageRect used = image.used_rect(cell);
            ASSERT_FALSE(used.empty()) << g.file << " frame " << n << " is blank";
            EXPECT_GT(used.x, cell.x) << g.file << " frame " << n;
            EXPECT_GT(used.y, cell.y) << g.file << " frame " << n;
            EXPECT_LT(used.x + used.width, cell.x + cw) << g.file << " frame " << n;
            EXPECT_LT(used.y + used.height, cell.y + ch) << g.file << " frame " << n;
        }
    }
}

// The map fits every frame into its box by height for figures, so a figure whose frames differ
// in height would grow and shrink as it walks or turns.
TEST_F(GeneratedArt, FiguresKeepOneHeightAcrossFramesAndFacings) {
    struct Set {
        const char* name;
        std::vector<ArtFrame> frames;
        int tolerance;
    };
    std::vector<Set> sets = {
        {"nurses", art_->nurses, 2},
        {"robots", art_->robots, 3},
        {"enemy infantry", art_->enemy_infantry, 2},
        {"male natives", {art_->natives.begin(), art_->natives.begin() + 4}, 2},
        {"female natives", {art_->natives.begin() + 4, art_->natives.begin() + 8}, 2},
    };
    for (int row = 0; row < 5; ++row) {
        sets.push_back({"people row",
                        {art_->people.begin() + row * 8, art_->people.begin() + row * 8 + 8},
                        2});
    }
    for (const Set& set : sets) {
        ASSERT_FALSE(set.frames.empty()) << set.name;
        int lo = set.frames.front().height(), hi = lo;
        for (const ArtFrame& f : set.frames) {
            lo = std::min(lo, f.height());
            hi = std::max(hi, f.height());
        }
        EXPECT_LE(hi - lo, set.tolerance) << set.name << ": heights " << lo << " to " << hi;
    }
    // The turret head is one model in every aim: the map must never rescale it.
    for (const ArtFrame& head : art_->aa_heads) {
        EXPECT_EQ(head.width(), art_->aa_heads.front().width());
        EXPECT_EQ(head.height(), art_->aa_heads.front().height());
    }
}

// A ship drawn at each heading should keep its size on the map (fitted into 95 by 65 × 0.8).
TEST_F(GeneratedArt, ShipKeepsItsSizeAtEveryHeading) {
    ASSERT_TRUE(art_->has_flight_ships());
    double lo = 1e9, hi = 0.0;
    for (const ArtFrame& f : art_->flight_ships) {
        const double factor = std::min(95.0 * 0.8 / f.width(), 65.0 * 0.8 / f.height());
        lo = std::min(lo, factor);
        hi = std::max(hi, factor);
    }
    EXPECT_LT(hi / lo, 1.15);
}

// Technicians and pilots are the worker and pilot rows dyed: most of the body below the head
// must be cloth the recolouring recognises, and the head must keep its colours.
TEST_F(GeneratedArt, UniformRowsAreMostlyRecolourableCloth) {
    for (int row : {colony_art::TECHNICIAN_ROW, colony_art::PILOT_ROW}) {
        for (int i = 0; i < 8; ++i) {
            const ArtFrame& f = art_->people[static_cast<std::size_t>(row * 8 + i)];
            int body = 0, cloth = 0, head_cloth = 0, head = 0;
            for (int y = 0; y < f.height(); ++y) {
                for (int x = 0; x < f.width(); ++x) {
                    const Color p = f.sheet->pixel_color(f.region.x + x, f.region.y + y);
                    if (p.a <= 0.1F) continue;
                    const bool dyed = colony_art::is_uniform_cloth(y, f.height(), p);
                    if (y > 0.2 * f.height()) {
                        ++body;
                        cloth += dyed ? 1 : 0;
                    } else {
                        ++head;
                        head_cloth += dyed ? 1 : 0;
                    }
                }
            }
            EXPECT_GT(cloth, body * 2 / 5) << "row " << row << " frame " << i;
            EXPECT_EQ(head_cloth, 0) << "row " << row << " frame " << i;
            EXPECT_GT(head, 0);
        }
    }
}

}  // namespace
}  // namespace vortana
