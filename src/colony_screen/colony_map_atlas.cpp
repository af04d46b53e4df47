/*
 * Packs the map's sprite frames into one image in shelves, uploads it as a texture and remembers
 * where each frame went, keyed by its sheet texture and region. The painter below turns sprites,
 * filled shapes and lines into polygons that sample that texture, so they share it whatever their
 * kind. A frame the atlas does not hold is drawn from its own sheet, and without a valid atlas the
 * shapes go to the canvas's plain drawing calls. Texts are queued on the way and reach the canvas
 * when flushed, at the latest in the painter's destructor.
 */
#include "colony_screen/colony_map_atlas.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "colony_screen/colony_art.hpp"
#include "engine/font.hpp"

namespace vortana {
namespace {

// The white block and the line strip: a column whose alpha is 0 at both ends, so a line quad
// drawn one pixel wider than asked fades out over that pixel.
constexpr int WHITE_SIZE = 4;
// Rows 0 and 7 are transparent and rows 1 to 6 opaque.
constexpr int STRIP_ROWS = 8;

// Stores addresses into the art's own vectors, so those vectors must not change while the atlas is
// being built.
void collect(std::vector<const ArtFrame*>& out, const std::vector<ArtFrame>& frames) {
    for (const ArtFrame& f : frames)
        out.push_back(&f);
}

}  // namespace

// Placing comes before drawing: the image's height is known only once every frame has a shelf, and
// the texture coordinates need the final size to divide by.
colony_map_atlas::colony_map_atlas(const colony_art& art, TextureRegistry& textures)
    : textures_(&textures) {
    std::vector<const ArtFrame*> frames;
    for (const auto& [kind, f] : art.buildings)
        frames.push_back(&f);
    for (const auto& [kind, f] : art.ores)
        frames.push_back(&f);
    for (const ArtFrame* f : {&art.pad, &art.ship, &art.cargo_ship, &art.lake})
        frames.push_back(f);
    for (const auto* list : {&art.people, &art.flight_ships, &art.natives, &art.enemy_infantry,
                             &art.robots, &art.nurses, &art.technicians, &art.pilots,
                             &art.aa_parts, &art.aa_heads})
        collect(frames, *list);
    // Invalid frames leave here because the blit below reads the sheet without a check.
    std::erase_if(frames, [](const ArtFrame* f) { return !f->valid(); });
    // With falling heights the first frame of a shelf sets its height and the later ones waste
    // little room. The stable sort keeps equal heights in the order they were collected.
    std::stable_sort(frames.begin(), frames.end(), [](const ArtFrame* a, const ArtFrame* b) {
        return a->height() > b->height();
    });

    // Shelves left to right, tallest first; the white block and the strip open the first shelf.
    struct Place {
        const ArtFrame* frame;
        int x, y;
    };
    std::vector<Place> places;
    // The white block covers x 2 to 5 and the strip x 10 to 13, so the first frame starts at 4 + 8
    // + 8 = 20. The shelf begins at the strip's 8 rows, which leaves room for it even if no frame
    // follows.
    int x = WHITE_SIZE + STRIP_ROWS + 4 * PADDING, y = PADDING, shelf = STRIP_ROWS;
    for (const ArtFrame* f : frames) {
        const int w = std::min(f->width(), WIDTH - 2 * PADDING);
        // At x = 2000 a frame 60 wide would need 2062 of the 2048 columns, so it opens a new
        // shelf. If the old one started at y = 2 and was 120 high, the new one starts at 2 + 120 +
        // 4 = 126, one padding for each of the two shelves.
        if (x + w + PADDING > WIDTH) {
            x = PADDING;
            y += shelf + 2 * PADDING;
            shelf = 0;
        }
        places.push_back({f, x, y});
        x += w + 2 * PADDING;
        shelf = std::max(shelf, f->height());
    }
    const int height = std::min(Image::MAX_SIDE, y + shelf + PADDING);
    Image image(WIDTH, height);
    for (int py = 0; py < WHITE_SIZE; ++py) {
        for (int px = 0; px < WHITE_SIZE; ++px)
            image.set_pixel(PADDING + px, PADDING + py, {255, 255, 255, 255});
    }
    const int strip_x = WHITE_SIZE + 3 * PADDING;
    for (int row = 0; row < STRIP_ROWS; ++row) {
        // The end rows keep the white colour and lose only their alpha, so filtering between rows
        // changes the opacity and not the tint.
        const std::uint8_t a = (row == 0 || row == STRIP_ROWS - 1) ? 0 : 255;
        for (int px = 0; px < 4; ++px)
            image.set_pixel(strip_x + px, PADDING + row, {255, 255, 255, a});
    }
    for (const Place& p : places) {
        const ArtFrame& f = *p.frame;
        image.blit(f.sheet->crop(f.region), p.x, p.y);
    }
    texture_ = textures.create(image, {.smooth = true});
    size_ = image.size();
    const auto w = static_cast<float>(size_.width), h = static_cast<float>(size_.height);
    // The middle of the 4 by 4 block, where filtering blends white texels with white ones.
    white_ = {(PADDING + WHITE_SIZE / 2.0F) / w, (PADDING + WHITE_SIZE / 2.0F) / h};
    // The v range runs from the centre of row 0 (2.5 pixels) to the centre of row 7 (9.5 pixels).
    // Its width is zero because the strip is the same in all its columns.
    line_ = {{(strip_x + 2.0F) / w, (PADDING + 0.5F) / h}, {0.0F, (STRIP_ROWS - 1.0F) / h}};
    for (const Place& p : places) {
        const ArtFrame& f = *p.frame;
        // Frames that share a sheet region share a key. emplace keeps the first place, so
        // frame_count() counts distinct regions.
        const Key key{f.texture.value, f.region.x, f.region.y, f.region.width, f.region.height};
        uvs_.emplace(key, Rect2f{{static_cast<float>(p.x) / w, static_cast<float>(p.y) / h},
                                 {static_cast<float>(f.width()) / w,
                                  static_cast<float>(f.height()) / h}});
    }
}

colony_map_atlas::~colony_map_atlas() {
    if (texture_.valid()) textures_->release(texture_);
}

// The lookup goes by texture and region, not by address, so a copied ArtFrame finds its place too.
// The map does not change after construction, so the pointer holds as long as the atlas.
const Rect2f* colony_map_atlas::uv(const ArtFrame& f) const {
    const auto it =
        uvs_.find(Key{f.texture.value, f.region.x, f.region.y, f.region.width, f.region.height});
    return it == uvs_.end() ? nullptr : &it->second;
}

// ---- MapPainter ----

MapPainter::MapPainter(Canvas& canvas, const colony_map_atlas* atlas, const Font* font)
    : canvas_(canvas), atlas_(atlas && atlas->texture().valid() ? atlas : nullptr), font_(font) {}

// The canvas and the font must still exist here, since texts not yet flushed are drawn now.
MapPainter::~MapPainter() {
    flush_texts();
}

void MapPainter::sprite(const ArtFrame& frame, const Rect2f& r, Color tint, float rotation,
                        Vec2f pivot) {
    if (!frame.valid()) return;
    Vec2f corners[4] = {{r.left(), r.top()},
                        {r.right(), r.top()},
                        {r.right(), r.bottom()},
                        {r.left(), r.bottom()}};
    // Only the corners turn, the texture coordinates stay. With y growing downwards a positive
    // angle turns clockwise on screen: a quarter turn takes (1, 0) from the pivot to (0, 1).
    if (rotation != 0.0F) {
        const float c = std::cos(rotation), s = std::sin(rotation);
        for (Vec2f& p : corners) {
            const Vec2f d = p - pivot;
            p = {pivot.x + d.x * c - d.y * s, pivot.y + d.x * s + d.y * c};
        }
    }
    const Color colors[1] = {tint};
    if (const Rect2f* uv = atlas_ ? atlas_->uv(frame) : nullptr) {
        const Vec2f uvs[4] = {{uv->left(), uv->top()},
                              {uv->right(), uv->top()},
                              {uv->right(), uv->bottom()},
                              {uv->left(), uv->bottom()}};
        canvas_.draw_polygon(corners, colors, uvs, atlas_->texture());
        return;
    }
    // Without the atlas: the frame's own sheet texture, its region in texture coordinates.
    const auto sw = static_cast<float>(frame.sheet->width());
    const auto sh = static_cast<float>(frame.sheet->height());
    // A region at x = 128, 64 wide, on a sheet of 512 gives u from 0.25 to 0.375.
    const float u0 = static_cast<float>(frame.region.x) / sw;
    const float v0 = static_cast<float>(frame.region.y) / sh;
    const float u1 = static_cast<float>(frame.region.x + frame.region.width) / sw;
    const float v1 = static_cast<float>(frame.region.y + frame.region.height) / sh;
    const Vec2f uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    canvas_.draw_polygon(corners, colors, uvs, frame.texture);
}

void MapPainter::textured(std::span<const Vec2f> points, std::span<const Vec2f> uvs,
                          TextureId texture, std::span<const Color> colors) {
    canvas_.draw_polygon(points, colors, uvs, texture);
}

void MapPainter::fill(std::span<const Vec2f> points, Color color) {
    if (!atlas_) {
        canvas_.draw_colored_polygon(points, color);
        return;
    }
    const Color colors[1] = {color};
    // Every corner gets the same white texel, so the polygon shows the plain colour while using
    // the atlas texture.
    std::vector<Vec2f> uvs(points.size(), atlas_->white());
    canvas_.draw_polygon(points, colors, uvs, atlas_->texture());
}

void MapPainter::line(Vec2f a, Vec2f b, Color color, float width) {
    if (!atlas_) {
        canvas_.draw_line(a, b, color, width, true);
        return;
    }
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::hypot(dx, dy);
    // Written as a negation so that a NaN length is refused along with zero, which would divide by
    // zero below.
    if (!(len > 0.0F)) return;
    // One pixel wider on each side, where the strip fades out.
    const float half = std::max(width, 1.0F) / 2.0F + 1.0F;
    // The normal scaled to half the quad's width. From (0, 0) to (10, 0) with width 2, half is 2
    // and n is (0, 2), so the quad spans y from -2 to 2.
    const Vec2f n{-dy / len * half, dx / len * half};
    const Vec2f points[4] = {a + n, b + n, b - n, a - n};
    const Rect2f strip = atlas_->line_strip();
    // The strip's top lies along a + n to b + n and its bottom along the other side, so the fade
    // runs across the line and its two ends are cut square.
    const Vec2f uvs[4] = {{strip.left(), strip.top()},
                          {strip.left(), strip.top()},
                          {strip.left(), strip.bottom()},
                          {strip.left(), strip.bottom()}};
    const Color colors[1] = {color};
    canvas_.draw_polygon(points, colors, uvs, atlas_->texture());
}

void MapPainter::polyline(std::span<const Vec2f> points, Color color, float width, bool closed) {
    // i + 1 is compared instead of size() - 1, which would wrap round for an empty span.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        line(points[i], points[i + 1], color, width);
    // With two points the closing segment would repeat the first one and darken a translucent
    // line.
    if (closed && points.size() > 2) line(points.back(), points.front(), color, width);
}

void MapPainter::circle(Vec2f center, float radius, Color color) {
    if (!(radius > 0.0F)) return;
    if (!atlas_) {
        canvas_.draw_circle(center, radius, color);
        return;
    }
    // Sixteen sides are enough for small dots: at radius 5 the polygon's edges stay within about
    // 0.1 pixel of the true circle.
    constexpr int STEPS = 16;
    Vec2f points[STEPS];
    for (int i = 0; i < STEPS; ++i) {
        const double a = 2.0 * std::numbers::pi * i / STEPS;
        points[i] = {center.x + radius * static_cast<float>(std::cos(a)),
                     center.y + radius * static_cast<float>(std::sin(a))};
    }
    fill(points, color);
}

void MapPainter::rect(const Rect2f& r, Color color) {
    const Vec2f points[4] = {{r.left(), r.top()},
                             {r.right(), r.top()},
                             {r.right(), r.bottom()},
                             {r.left(), r.bottom()}};
    fill(points, color);
}

void MapPainter::outline_rect(const Rect2f& r, Color color, float width) {
    const Vec2f points[4] = {{r.left(), r.top()},
                             {r.right(), r.top()},
                             {r.right(), r.bottom()},
                             {r.left(), r.bottom()}};
    polyline(points, color, width, true);
}

void MapPainter::text(Vec2f baseline, std::string text, float size, Color color, float outline) {
    // Texts without a font are dropped here, which is why flush_texts() can dereference font_
    // unchecked.
    if (!font_ || text.empty() || !(size > 0.0F)) return;
    texts_.push_back({baseline, std::move(text), size, color, outline});
}

float MapPainter::text_width(std::string_view text, float size) const {
    return font_ ? font_->line_width(text, size) : 0.0F;
}

void MapPainter::flush_texts() {
    for (const HeldText& t : texts_) {
        canvas_.draw_string(*font_, t.baseline, t.text, t.size, t.color,
                            {.width = t.outline, .color = Color::black()});
    }
    // Emptying the queue makes a second flush, such as the destructor's, draw nothing twice.
    texts_.clear();
}

}  // namespace vortana
