#include "engine/image.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "engine/canvas_textures.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace vortana {
namespace {

constexpr Rgba8 RED{255, 0, 0, 255};
constexpr Rgba8 GREEN{0, 255, 0, 255};
constexpr Rgba8 BLUE{0, 0, 255, 255};
constexpr Rgba8 CLEAR{0, 0, 0, 0};

std::string data_file(const std::string& name) {
    return std::string(VORTANA_TEST_DATA) + "/" + name;
}

using ImageFiles = test::TempFolderTest;

// pixels_4x3.png comes from another encoder. Row 0: red, green, blue, clear; row 1: white,
// grey (128) at alpha 128, black, clear; row 2: clear.
TEST_F(ImageFiles, LoadsPngWrittenElsewhere) {
    const ImageResult r = Image::load_png(data_file("pixels_4x3.png"));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.image.size(), (ImageSize{4, 3}));
    EXPECT_EQ(r.image.pixel(0, 0), RED);
    EXPECT_EQ(r.image.pixel(1, 0), GREEN);
    EXPECT_EQ(r.image.pixel(2, 0), BLUE);
    EXPECT_EQ(r.image.pixel(3, 0), CLEAR);
    EXPECT_EQ(r.image.pixel(1, 1), (Rgba8{128, 128, 128, 128}));
    EXPECT_EQ(r.image.pixel(2, 1), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(r.image.used_rect(), (ImageRect{0, 0, 3, 2}));
}

// The same pixels as an indexed image with a transparency chunk and as 16 bits per channel, from
// other encoders.
TEST_F(ImageFiles, OtherPixelFormatsLoadAsTheSameColours) {
    const ImageResult rgba = Image::load_png(data_file("pixels_4x3.png"));
    ASSERT_TRUE(rgba.ok()) << rgba.error;
    for (const char* name : {"pixels_4x3_palette.png", "pixels_4x3_16bit.png"}) {
        SCOPED_TRACE(name);
        const ImageResult r = Image::load_png(data_file(name));
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.image.size(), rgba.image.size());
        for (int y = 0; y < r.image.height(); ++y) {
            for (int x = 0; x < r.image.width(); ++x) {
                const Rgba8 want = rgba.image.pixel(x, y);
                const Rgba8 got = r.image.pixel(x, y);
                EXPECT_EQ(got.a, want.a) << x << "," << y;
                if (want.a > 0) {
                    EXPECT_EQ(got, want) << x << "," << y;
                }
            }
        }
    }
}

// A chunk with its length and checksum (CRC-32 over type and data, bit by bit).
std::string png_chunk(std::string_view type, std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : std::string(type) + std::string(data)) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    const auto big_endian = [](std::uint32_t v) {
        std::string out;
        for (unsigned shift : {24U, 16U, 8U, 0U}) {
            out += static_cast<char>((v >> shift) & 0xFFU);
        }
        return out;
    };
    return big_endian(static_cast<std::uint32_t>(data.size())) + std::string(type) +
           std::string(data) + big_endian(crc ^ 0xFFFFFFFFU);
}

// The data stream may be split anywhere, also into an empty first chunk.
TEST_F(ImageFiles, AnEmptyFirstDataChunkIsLegal) {
    Image image(3, 2, BLUE);
    image.set_pixel(1, 1, RED);
    std::string png = image.encode_png();
    const std::size_t first_data = png.find("IDAT");
    ASSERT_NE(first_data, std::string::npos);
    png.insert(first_data - 4, png_chunk("IDAT", ""));
    const ImageResult r = Image::decode_png(png);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.image, image);
}

// The check that a file holds enough data for its size must not refuse the most compressible
// image there is: one colour, packed near deflate's limit.
TEST_F(ImageFiles, AOneColourImageStillLoads) {
    const Image image(2048, 2048, BLUE);
    const std::string png = image.encode_png();
    const std::size_t stored = std::size_t{2048} * (1 + 2048 * 4);
    ASSERT_GT(stored / png.size(), 500U);  // else the image tests nothing near the limit
    const ImageResult r = Image::decode_png(png);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.image, image);
}

TEST_F(ImageFiles, SaveAndLoadRoundTripKeepsEveryByte) {
    Image image(5, 2, Rgba8{10, 20, 30, 40});
    image.set_pixel(4, 1, Rgba8{250, 1, 128, 0});  // colour under zero alpha must survive too
    image.set_pixel(0, 0, RED);
    const std::string path = at("round.png");
    std::string error;
    ASSERT_TRUE(image.save_png(path, &error)) << error;
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    const ImageResult back = Image::load_png(path);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.image, image);
    // And in memory, without a file.
    const ImageResult decoded = Image::decode_png(image.encode_png());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.image, image);
}

TEST_F(ImageFiles, BadFilesGiveErrorsNotCrashes) {
    for (const std::string& path :
         {data_file("truncated.png"), data_file("not_an_image.png"), data_file("huge_header.png"),
          // 12056 by 8192 pixels claimed by 29 bytes: refused before the pixels are taken.
          std::string(VORTANA_SOURCE_DIR) +
              "/tests/fuzz_inputs/png/header-of-a-huge-image-without-data.png",
          at("missing.png"), root_.string()}) {
        SCOPED_TRACE(path);
        const ImageResult r = Image::load_png(path);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.image.empty());
    }
    EXPECT_FALSE(Image::decode_png("").ok());
}

TEST_F(ImageFiles, FailedSaveKeepsTheOldFile) {
    const std::string path = at("keep.png");
    ASSERT_TRUE(Image(2, 2, RED).save_png(path));
    const auto before = read_file(path);
    std::string error;
    EXPECT_FALSE(Image().save_png(path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Image(1, 1, RED).save_png(at("no/such/folder/x.png"), &error));
    EXPECT_EQ(read_file(path), before);
}

TEST(Image, PixelAccessOutsideIsHarmless) {
    Image image(3, 2, BLUE);
    EXPECT_TRUE(image.set_pixel(2, 1, RED));
    EXPECT_EQ(image.pixel(2, 1), RED);
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {1 << 30, 1 << 30}}) {
        EXPECT_EQ(image.pixel(x, y), CLEAR);
        EXPECT_FALSE(image.set_pixel(x, y, GREEN));
    }
    EXPECT_EQ(image.pixel_color(0, 0), (Color{0.0F, 0.0F, 1.0F, 1.0F}));
    // Out-of-range sizes give an empty image rather than a huge allocation.
    EXPECT_TRUE(Image(-1, 5).empty());
    EXPECT_TRUE(Image(Image::MAX_SIDE + 1, 1).empty());
    EXPECT_TRUE(Image(0, 7).empty());
}

// A 6 x 5 image, transparent but for a red pixel at (1, 1) and a green one at (4, 3).
Image two_dots() {
    Image image(6, 5);
    image.set_pixel(1, 1, RED);
    image.set_pixel(4, 3, GREEN);
    return image;
}

TEST(Image, CropCutsToTheImage) {
    const Image image = two_dots();
    const Image inner = image.crop({1, 1, 4, 3});
    EXPECT_EQ(inner.size(), (ImageSize{4, 3}));
    EXPECT_EQ(inner.pixel(0, 0), RED);
    EXPECT_EQ(inner.pixel(3, 2), GREEN);
    // Partly outside: only the overlap; wholly outside or empty: nothing.
    const Image corner = image.crop({4, 3, 10, 10});
    EXPECT_EQ(corner.size(), (ImageSize{2, 2}));
    EXPECT_EQ(corner.pixel(0, 0), GREEN);
    EXPECT_EQ(image.crop({-3, -3, 5, 5}).size(), (ImageSize{2, 2}));
    EXPECT_TRUE(image.crop({6, 0, 2, 2}).empty());
    EXPECT_TRUE(image.crop({0, 0, 0, 3}).empty());
    EXPECT_TRUE(image.crop({0x7FFFFFF0, 0, 0x7FFFFFFF, 1}).empty());
}

TEST(Image, TrimFindsTheUsedRectangleAndItsOffset) {
    const TrimmedImage t = two_dots().trim();
    EXPECT_EQ(t.rect, (ImageRect{1, 1, 4, 3}));
    EXPECT_EQ(t.image.size(), (ImageSize{4, 3}));
    EXPECT_EQ(t.image.pixel(0, 0), RED);
    EXPECT_EQ(t.image.pixel(3, 2), GREEN);

    // A single faint pixel counts; a threshold can ignore it.
    Image faint(4, 4);
    faint.set_pixel(2, 3, Rgba8{9, 9, 9, 1});
    EXPECT_EQ(faint.used_rect(), (ImageRect{2, 3, 1, 1}));
    EXPECT_TRUE(faint.used_rect(26).empty());

    // Fully transparent: empty image and rectangle, which callers fall back from.
    const TrimmedImage none = Image(3, 3).trim();
    EXPECT_TRUE(none.image.empty());
    EXPECT_TRUE(none.rect.empty());
}

TEST(Image, UsedRectWithinACellOfASheet) {
    const Image sheet = two_dots();
    // The sheet cut in two cells of 3 x 5: each holds one dot.
    EXPECT_EQ(sheet.used_rect({0, 0, 3, 5}), (ImageRect{1, 1, 1, 1}));
    EXPECT_EQ(sheet.used_rect({3, 0, 3, 5}), (ImageRect{4, 3, 1, 1}));
    EXPECT_TRUE(sheet.used_rect({0, 2, 3, 3}).empty());
    EXPECT_EQ(sheet.used_rect({-5, -5, 100, 100}), (ImageRect{1, 1, 4, 3}));
}

TEST(Image, RecolorChangesOnlyChosenPixels) {
    Image image(4, 5, Rgba8{100, 100, 110, 200});      // a greyish-blue cloth
    image.set_pixel(0, 4, Rgba8{200, 150, 100, 255});  // skin: too saturated to change
    // As a uniform rule would: below the top fifth, low saturation, bluish, visible.
    const PixelPredicate cloth = [&](int, int y, Color c) {
        const Hsv hsv = c.to_hsv();
        return c.a > 0.1F && static_cast<float>(y) > 0.2F * 5.0F && hsv.s < 0.38F &&
               c.b >= 0.88F * c.r;
    };
    std::vector<std::pair<int, int>> seen;
    const int changed = image.recolor(cloth, [&](int x, int y, Color c) {
        seen.emplace_back(x, y);
        const float shade = std::clamp(c.to_hsv().v * 1.7F, 0.12F, 1.0F);
        return Color{0.1F * shade, 0.45F * shade, 0.95F * shade, c.a};
    });
    EXPECT_EQ(changed, 3 * 4 - 1);  // rows 2 to 4, less the skin pixel
    EXPECT_EQ(seen.size(), 11U);
    EXPECT_EQ(image.pixel(1, 0), (Rgba8{100, 100, 110, 200}));  // the head row keeps its colour
    EXPECT_EQ(image.pixel(0, 4), (Rgba8{200, 150, 100, 255}));
    const Rgba8 cloth_now = image.pixel(2, 3);
    EXPECT_EQ(cloth_now.a, 200);
    EXPECT_LT(cloth_now.r, cloth_now.g);
    EXPECT_LT(cloth_now.g, cloth_now.b);

    // The fixed-colour form keeps each pixel's alpha.
    Image dots = two_dots();
    EXPECT_EQ(dots.recolor([](int, int, Color c) { return c.a > 0.0F; }, Color{0, 0, 1, 1}), 2);
    EXPECT_EQ(dots.pixel(1, 1), BLUE);
    EXPECT_EQ(dots.pixel(0, 0), CLEAR);
    EXPECT_EQ(dots.recolor({}, Color::white()), 0);
}

TEST(Image, BlitCopiesAndCutsAtTheEdges) {
    Image target(4, 4);
    Image stamp(2, 2, RED);
    stamp.set_pixel(1, 1, CLEAR);
    target.blit(stamp, 3, -1);  // only the stamp's bottom-left pixel lands
    EXPECT_EQ(target.pixel(3, 0), RED);
    EXPECT_EQ(target.used_rect(), (ImageRect{3, 0, 1, 1}));
    target.blit(stamp, 0, 0);
    EXPECT_EQ(target.pixel(1, 1), CLEAR);  // copies, does not blend
    target.blit(stamp, 10, 10);
    target.blit(Image(), 0, 0);
    EXPECT_EQ(target.used_rect(), (ImageRect{0, 0, 4, 2}));
}

TEST(Color, BytesAndHsv) {
    EXPECT_EQ((Color{1.5F, -0.2F, 0.5F, std::nanf("")}).to_rgba8(), (Rgba8{255, 0, 128, 0}));
    EXPECT_EQ(Color::from_rgba8({255, 0, 51, 255}), (Color{1.0F, 0.0F, 0.2F, 1.0F}));
    const struct {
        Color rgb;
        Hsv hsv;
    } cases[] = {
        {{1, 0, 0, 1}, {0.0F, 1.0F, 1.0F}},
        {{0, 1, 0, 1}, {1.0F / 3.0F, 1.0F, 1.0F}},
        {{0, 0, 0.5F, 1}, {2.0F / 3.0F, 1.0F, 0.5F}},
        {{1, 0, 1, 1}, {5.0F / 6.0F, 1.0F, 1.0F}},
        {{0.5F, 0.5F, 0.5F, 1}, {0.0F, 0.0F, 0.5F}},
        {{0, 0, 0, 1}, {0.0F, 0.0F, 0.0F}},
        {{1.0F, 0.5F, 0.0F, 1}, {1.0F / 12.0F, 1.0F, 1.0F}},
    };
    for (const auto& c : cases) {
        const Hsv hsv = c.rgb.to_hsv();
        EXPECT_NEAR(hsv.h, c.hsv.h, 1e-6);
        EXPECT_NEAR(hsv.s, c.hsv.s, 1e-6);
        EXPECT_NEAR(hsv.v, c.hsv.v, 1e-6);
        const Color back = Color::from_hsv(hsv);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-6);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-6);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-6);
    }
    const Color wrapped = Color::from_hsv({-2.0F / 3.0F, 1.0F, 1.0F});  // wraps to green
    EXPECT_NEAR(wrapped.r, 0.0F, 1e-6);
    EXPECT_NEAR(wrapped.g, 1.0F, 1e-6);
    EXPECT_NEAR(wrapped.b, 0.0F, 1e-6);
    EXPECT_EQ(Color::from_hsv({std::nanf(""), 1.0F, 1.0F}), (Color{1, 0, 0, 1}));
}

TEST(CpuTextureRegistry, KeepsImagesUnderIdsThatAreNeverReused) {
    CpuTextureRegistry textures;
    EXPECT_FALSE(textures.create(Image()).valid());
    const TextureId a = textures.create(Image(2, 3, RED), {.smooth = false, .repeat = true});
    const TextureId b = textures.create(Image(1, 1, GREEN));
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(b.valid());
    EXPECT_NE(a, b);
    EXPECT_EQ(textures.size(a), (ImageSize{2, 3}));
    EXPECT_EQ(textures.options(a), (TextureOptions{.smooth = false, .repeat = true}));
    EXPECT_TRUE(textures.update(b, Image(4, 4, BLUE)));
    EXPECT_EQ(textures.image(b)->pixel(3, 3), BLUE);
    EXPECT_FALSE(textures.update(b, Image()));
    EXPECT_TRUE(textures.release(a));
    EXPECT_FALSE(textures.release(a));
    EXPECT_FALSE(textures.contains(a));
    EXPECT_EQ(textures.image(a), nullptr);
    EXPECT_EQ(textures.size(a), (ImageSize{}));
    const TextureId c = textures.create(Image(1, 1, RED));
    EXPECT_NE(c, a);  // a stale id must not find the new texture
    EXPECT_EQ(textures.count(), 2U);
    EXPECT_FALSE(textures.update(TextureId{}, Image(1, 1)));
}

}  // namespace
}  // namespace vortana
