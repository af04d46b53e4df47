// CPU-side RGBA8 images: PNG load and save, crop, trim to the visible pixels, per-pixel recolour
// and pixel reads (hit masks). Separate from GPU textures; see canvas_textures.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.hpp"

namespace vortana {

struct ImageSize {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(ImageSize, ImageSize) = default;
};

// A rectangle of whole pixels: x and y of the top-left pixel, then the size.
struct ImageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr bool empty() const { return width <= 0 || height <= 0; }
    friend constexpr bool operator==(const ImageRect&, const ImageRect&) = default;
};

struct ImageResult;
struct TrimmedImage;

// Arguments: pixel column and row inside the image, the pixel's colour.
using PixelPredicate = std::function<bool(int x, int y, Color pixel)>;
using PixelRecolor = std::function<Color(int x, int y, Color pixel)>;

class Image {
  public:
    // Larger sides are refused: a corrupt header must not make us allocate gigabytes.
    static constexpr int MAX_SIDE = 16384;

    Image() = default;
    // A width or height outside 0..MAX_SIDE gives an empty image.
    Image(int width, int height, Rgba8 fill = {});

    // PNG from a file or from bytes in memory. A missing, unreadable or corrupt file gives an
    // error and an empty image.
    static ImageResult load_png(const std::string& path);
    static ImageResult decode_png(std::string_view bytes);
    // Empty text for an empty image.
    std::string encode_png() const;
    // Written atomically (path + ".tmp", then renamed); false with a reason on failure.
    bool save_png(const std::string& path, std::string* error = nullptr) const;

    int width() const { return width_; }
    int height() const { return height_; }
    ImageSize size() const { return {width_, height_}; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    // Rows top to bottom, four bytes per pixel in the order R, G, B, A.
    std::span<const std::uint8_t> bytes() const { return pixels_; }
    std::span<std::uint8_t> bytes() { return pixels_; }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Transparent black outside the image.
    Rgba8 pixel(int x, int y) const;
    Color pixel_color(int x, int y) const { return Color::from_rgba8(pixel(x, y)); }
    // False (and nothing changes) outside the image.
    bool set_pixel(int x, int y, Rgba8 value);
    bool set_pixel_color(int x, int y, Color value) { return set_pixel(x, y, value.to_rgba8()); }
    void fill(Rgba8 value);

    // The part of the image inside rect, cut to the image's bounds (empty when they do not meet).
    Image crop(const ImageRect& rect) const;
    // Copies source with its top-left pixel at (x, y), replacing pixels (no blending); the part
    // outside this image is left out.
    void blit(const Image& source, int x, int y);

    // The smallest rectangle holding every pixel with alpha >= min_alpha (by default: every
    // pixel that is not fully transparent), searched within `within` (cut to the image); an
    // empty rectangle when there is none.
    ImageRect used_rect(std::uint8_t min_alpha = 1) const;
    ImageRect used_rect(const ImageRect& within, std::uint8_t min_alpha = 1) const;
    // The image cut to used_rect(); a fully transparent image gives an empty image and an empty
    // rectangle at (0, 0).
    TrimmedImage trim(std::uint8_t min_alpha = 1) const;

    // Replaces every pixel for which `where` holds by `to` of it; returns how many changed.
    int recolor(const PixelPredicate& where, const PixelRecolor& to);
    // Gives the chosen pixels the colour's red, green and blue, each keeping its own alpha.
    int recolor(const PixelPredicate& where, Color to);

    friend bool operator==(const Image&, const Image&) = default;

  private:
    std::size_t offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)) *
               4U;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

struct ImageResult {
    Image image;        // empty on failure
    std::string error;  // empty on success
    bool ok() const noexcept { return error.empty(); }
};

// A trimmed copy and where it lay in the original (rect.x, rect.y is the offset).
struct TrimmedImage {
    Image image;
    ImageRect rect;
};

}  // namespace vortana
