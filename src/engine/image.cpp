#include "engine/image.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "core/files.hpp"

// The only translation unit with the PNG codecs; static, so they cannot clash with another copy
// of the library linked into the program. Only PNG is decoded, and sides above our own limit are
// refused before any pixel memory is taken.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace vortana {

static_assert(STBI_MAX_DIMENSIONS == Image::MAX_SIDE);

Image::Image(int width, int height, Rgba8 fill) {
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return;
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U);
    this->fill(fill);
}

ImageResult Image::decode_png(std::string_view bytes) {
    ImageResult result;
    if (bytes.empty()) {
        result.error = "empty image data";
        return result;
    }
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        result.error = "image data too large";
        return result;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    // stb_image reads the bytes only; the cast drops the char signedness, not constness.
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    stbi_uc* decoded =
        stbi_load_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (decoded == nullptr) {
        const char* reason = stbi_failure_reason();
        result.error = std::string("cannot decode PNG: ") + (reason ? reason : "unknown error");
        return result;
    }
    Image image(w, h);
    if (image.empty()) {
        stbi_image_free(decoded);
        result.error = "cannot decode PNG: size out of range";
        return result;
    }
    std::memcpy(image.pixels_.data(), decoded, image.pixels_.size());
    stbi_image_free(decoded);
    result.image = std::move(image);
    return result;
}

ImageResult Image::load_png(const std::string& path) {
    const std::optional<std::string> bytes = read_file(path);
    if (!bytes) {
        ImageResult result;
        result.error = "cannot read " + path;
        return result;
    }
    ImageResult result = decode_png(*bytes);
    if (!result.ok()) result.error += " (" + path + ")";
    return result;
}

namespace {

void append_bytes(void* context, void* data, int size) {
    if (size <= 0) return;
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

}  // namespace

std::string Image::encode_png() const {
    std::string out;
    if (empty()) return out;
    const int ok =
        stbi_write_png_to_func(append_bytes, &out, width_, height_, 4, pixels_.data(), width_ * 4);
    if (ok == 0) out.clear();
    return out;
}

bool Image::save_png(const std::string& path, std::string* error) const {
    if (empty()) {
        if (error) *error = "cannot save an empty image to " + path;
        return false;
    }
    const std::string png = encode_png();
    if (png.empty()) {
        if (error) *error = "cannot encode PNG for " + path;
        return false;
    }
    return write_file_atomic(path, png, error);
}

Rgba8 Image::pixel(int x, int y) const {
    if (!contains(x, y)) return {};
    const std::size_t i = offset(x, y);
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

bool Image::set_pixel(int x, int y, Rgba8 value) {
    if (!contains(x, y)) return false;
    const std::size_t i = offset(x, y);
    pixels_[i] = value.r;
    pixels_[i + 1] = value.g;
    pixels_[i + 2] = value.b;
    pixels_[i + 3] = value.a;
    return true;
}

void Image::fill(Rgba8 value) {
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = value.r;
        pixels_[i + 1] = value.g;
        pixels_[i + 2] = value.b;
        pixels_[i + 3] = value.a;
    }
}

namespace {

// rect cut to 0..width x 0..height, computed in 64 bits so huge rectangles cannot overflow.
ImageRect clip_rect(const ImageRect& rect, int width, int height) {
    if (rect.empty()) return {};
    const long long x0 = std::max<long long>(rect.x, 0);
    const long long y0 = std::max<long long>(rect.y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(rect.x) + rect.width, width);
    const long long y1 = std::min<long long>(static_cast<long long>(rect.y) + rect.height, height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
}

}  // namespace

Image Image::crop(const ImageRect& rect) const {
    const ImageRect r = clip_rect(rect, width_, height_);
    if (r.empty()) return {};
    Image out(r.width, r.height);
    const std::size_t row_bytes = static_cast<std::size_t>(r.width) * 4U;
    for (int row = 0; row < r.height; ++row) {
        std::memcpy(out.pixels_.data() + out.offset(0, row),
                    pixels_.data() + offset(r.x, r.y + row), row_bytes);
    }
    return out;
}

void Image::blit(const Image& source, int x, int y) {
    // The target area in this image, then the matching source origin.
    const ImageRect target = clip_rect({x, y, source.width_, source.height_}, width_, height_);
    if (target.empty()) return;
    const int sx = target.x - x;
    const int sy = target.y - y;
    const std::size_t row_bytes = static_cast<std::size_t>(target.width) * 4U;
    for (int row = 0; row < target.height; ++row) {
        std::memcpy(pixels_.data() + offset(target.x, target.y + row),
                    source.pixels_.data() + source.offset(sx, sy + row), row_bytes);
    }
}

ImageRect Image::used_rect(std::uint8_t min_alpha) const {
    return used_rect({0, 0, width_, height_}, min_alpha);
}

ImageRect Image::used_rect(const ImageRect& within, std::uint8_t min_alpha) const {
    const ImageRect r = clip_rect(within, width_, height_);
    if (r.empty()) return {};
    const std::uint8_t threshold = std::max<std::uint8_t>(min_alpha, 1);
    int x0 = INT_MAX;
    int y0 = INT_MAX;
    int x1 = -1;
    int y1 = -1;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            if (pixels_[offset(x, y) + 3] < threshold) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TrimmedImage Image::trim(std::uint8_t min_alpha) const {
    const ImageRect r = used_rect(min_alpha);
    if (r.empty()) return {};
    return {crop(r), r};
}

int Image::recolor(const PixelPredicate& where, const PixelRecolor& to) {
    if (!where || !to) return 0;
    int changed = 0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const Color c = pixel_color(x, y);
            if (!where(x, y, c)) continue;
            const Rgba8 before = pixel(x, y);
            const Rgba8 after = to(x, y, c).to_rgba8();
            set_pixel(x, y, after);
            if (after != before) ++changed;
        }
    }
    return changed;
}

int Image::recolor(const PixelPredicate& where, Color to) {
    return recolor(where, [to](int, int, Color c) { return Color{to.r, to.g, to.b, c.a}; });
}

}  // namespace vortana
