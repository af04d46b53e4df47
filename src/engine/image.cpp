/*
 * Turns PNG data into RGBA8 pixel buffers and back through libspng, and cuts, copies, measures and
 * recolours those buffers on the CPU. Loading runs from file to bytes to decode_png, which tests
 * what the header claims before it takes pixel memory; saving runs the other way through
 * encode_png. The state is a width, a height and a byte vector of width * height * 4 entries, and
 * the raw row copies and offset() rely on the three agreeing. Rectangles from callers are cut by
 * clip_rect first, and single pixels are tested with contains().
 */
#include "engine/image.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "core/files.hpp"

#include <spng.h>

namespace vortana {

namespace {

// Ancillary chunks (text, colour profiles) are not used, but libspng reads and keeps them:
// a damaged or hostile file must not make it take more than this.
constexpr std::size_t MAX_CHUNK_BYTES = std::size_t{64} << 20U;

// Deflate packs at most about 1032 bytes into one, so a file shorter than its rows over this
// cannot hold the image its header claims; refusing it early keeps a few bytes from making
// us take and clear hundreds of megabytes.
constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;

// The bytes of the image's filtered rows as stored (one filter byte per row), interlace aside.
std::uint64_t stored_row_bytes(const spng_ihdr& header) {
    // Greyscale and palette images store one sample per pixel, so they keep this default.
    std::uint64_t channels = 1;
    if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR) channels = 3;
    if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) channels = 2;
    if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) channels = 4;
    // Rows end on whole bytes, hence the rounding up: 10 pixels of 1-bit grey are 10 bits, so 2
    // bytes, and 3 with the filter byte. The sum is kept in 64 bits because 16384 x 16384 pixels
    // of 16-bit RGBA come to 2,147,500,032 bytes, just past a signed 32-bit range.
    const std::uint64_t bits = std::uint64_t{header.width} * channels * header.bit_depth;
    return std::uint64_t{header.height} * (1 + (bits + 7) / 8);
}

// Owns one libspng context, so every early return of the codec functions frees it. Copying is
// deleted because two owners would free the same context twice. ctx is null when libspng could not
// allocate it, and both users test that before their first call.
struct SpngContext {
    spng_ctx* ctx;
    explicit SpngContext(int flags) : ctx(spng_ctx_new(flags)) {}
    SpngContext(const SpngContext&) = delete;
    SpngContext& operator=(const SpngContext&) = delete;
    ~SpngContext() { spng_ctx_free(ctx); }
};

}  // namespace

Image::Image(int width, int height, Rgba8 fill) {
    // Returning before a member is set leaves the default 0 x 0 image. This also keeps negative
    // sides away from the casts to size_t below, where they would become huge. The largest
    // accepted image takes 16384 * 16384 * 4 bytes, which is 1 GiB.
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return;
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U);
    // The parameter hides the method of the same name, so the call needs this->.
    this->fill(fill);
}

// Works from cheap tests to costly ones: input length, library limits, header, plausibility, and
// only then the pixel buffer. Each libspng step runs only while code is 0, so the error reported
// is that of the first step that failed.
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
    const SpngContext decoder(0);
    spng_ctx* ctx = decoder.ctx;
    // Returns a copy of result holding the message and the still empty image, so a caller never
    // sees half-decoded pixels.
    const auto fail = [&result](int code) {
        result.error = std::string("cannot decode PNG: ") + spng_strerror(code);
        return result;
    };
    if (ctx == nullptr) return fail(SPNG_EMEM);
    // Sides above our own limit are refused from the header, before any pixel memory is taken.
    int code = spng_set_image_limits(ctx, MAX_SIDE, MAX_SIDE);
    if (code == 0) code = spng_set_chunk_limits(ctx, MAX_CHUNK_BYTES, MAX_CHUNK_BYTES);
    // libspng reads straight from the caller's bytes without copying them, so they must stay alive
    // until decoding is done.
    if (code == 0) code = spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr header{};
    if (code == 0) code = spng_get_ihdr(ctx, &header);
    std::size_t size = 0;
    if (code == 0) code = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    if (code != 0) return fail(code);
    // For example, 16384 x 16384 pixels of 8-bit RGBA need 16384 * 65537 = 1,073,758,208 row
    // bytes, so a file under 1,040,464 bytes is refused. The length test above keeps this product
    // far inside 64 bits.
    if (stored_row_bytes(header) > std::uint64_t{bytes.size()} * MAX_DEFLATE_RATIO) {
        result.error = "cannot decode PNG: too little data for its size";
        return result;
    }
    Image image(static_cast<int>(header.width), static_cast<int>(header.height));
    // The decoder is about to write size bytes into this buffer, so the library's count and ours
    // must agree exactly.
    if (image.empty() || size != image.pixels_.size()) {
        result.error = "cannot decode PNG: size out of range";
        return result;
    }
    // Colour-key and palette transparency become alpha; gamma is left as stored.
    code = spng_decode_image(ctx, image.pixels_.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (code != 0) return fail(code);
    result.image = std::move(image);
    return result;
}

// decode_png knows only bytes, so the path is added here to whichever error comes back.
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

// Every failure returns empty text with no reason, which save_png takes as its sign that encoding
// failed.
std::string Image::encode_png() const {
    std::string out;
    if (empty()) return out;
    const SpngContext encoder(SPNG_CTX_ENCODER);
    spng_ctx* ctx = encoder.ctx;
    if (ctx == nullptr) return out;
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width_);
    header.height = static_cast<std::uint32_t>(height_);
    // Eight bits in four channels is the layout of pixels_, so SPNG_FMT_PNG, which means "as the
    // header says", can take the vector without conversion.
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // Must be set before encoding: without it libspng has no internal buffer to hand over
    // afterwards. Finalizing below writes the closing chunk, which the buffer call also requires.
    int code = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (code == 0) code = spng_set_ihdr(ctx, &header);
    if (code == 0) {
        code = spng_encode_image(ctx, pixels_.data(), pixels_.size(), SPNG_FMT_PNG,
                                 SPNG_ENCODE_FINALIZE);
    }
    if (code != 0) return out;
    std::size_t length = 0;
    void* png = spng_get_png_buffer(ctx, &length, &code);
    if (png != nullptr && code == 0) out.assign(static_cast<const char*>(png), length);
    std::free(png);  // handed over by libspng, allocated with its malloc
    return out;
}

// The image is encoded in full before the file is touched, so one that cannot be encoded leaves an
// existing file at path as it was.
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
    // For example, {-5, 2, 10, 4} in an 8 x 4 image gives columns 0 to 5 and rows 2 to 4, ends
    // excluded, so {0, 2, 5, 2}.
    const long long x0 = std::max<long long>(rect.x, 0);
    const long long y0 = std::max<long long>(rect.y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(rect.x) + rect.width, width);
    const long long y1 = std::min<long long>(static_cast<long long>(rect.y) + rect.height, height);
    // A rectangle that lies outside or only touches an edge ends up here, and all such cases give
    // the same zero rectangle.
    if (x1 <= x0 || y1 <= y0) return {};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
}

}  // namespace

Image Image::crop(const ImageRect& rect) const {
    const ImageRect r = clip_rect(rect, width_, height_);
    if (r.empty()) return {};
    // The cut size is never larger than this image's own, so the constructor's side limit cannot
    // refuse it.
    Image out(r.width, r.height);
    const std::size_t row_bytes = static_cast<std::size_t>(r.width) * 4U;
    // Rows are copied one by one because the two images have different row lengths.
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
    // How much of the source was cut off on the left and top. A 10 pixel wide source placed at x =
    // -3 on an 8 pixel wide image gives target.x 0, width 7 and sx 3.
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

// Scans the cut area and grows a box around the matching pixels. The result is in whole-image
// coordinates, not relative to within, so it can go straight to crop().
ImageRect Image::used_rect(const ImageRect& within, std::uint8_t min_alpha) const {
    const ImageRect r = clip_rect(within, width_, height_);
    if (r.empty()) return {};
    // Zero is raised to 1, otherwise fully transparent pixels would count as used.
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
    // Columns found are never negative, so -1 still standing means that no pixel matched.
    if (x1 < 0) return {};
    // Both ends are inclusive, hence the + 1: columns 3 to 5 give a width of 3.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Only the box depends on min_alpha: fainter pixels inside it are kept as they are. Blitting the
// copy at (rect.x, rect.y) puts it back in its old place.
TrimmedImage Image::trim(std::uint8_t min_alpha) const {
    const ImageRect r = used_rect(min_alpha);
    if (r.empty()) return {};
    return {crop(r), r};
}

int Image::recolor(const PixelPredicate& where, const PixelRecolor& to) {
    // Calling an empty std::function throws, so a missing callback means no change.
    if (!where || !to) return 0;
    int changed = 0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const Color c = pixel_color(x, y);
            if (!where(x, y, c)) continue;
            const Rgba8 before = pixel(x, y);
            const Rgba8 after = to(x, y, c).to_rgba8();
            set_pixel(x, y, after);
            // Compared as stored bytes, so a new colour that rounds to the old bytes is not
            // counted.
            if (after != before) ++changed;
        }
    }
    return changed;
}

// The alpha of `to` is ignored; the lambda passes on the pixel's own.
int Image::recolor(const PixelPredicate& where, Color to) {
    return recolor(where, [to](int, int, Color c) { return Color{to.r, to.g, to.b, c.a}; });
}

}  // namespace vortana
