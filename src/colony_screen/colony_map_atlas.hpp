// One texture for everything the colony map draws besides the ground and the text: every sprite
// frame of the art packed side by side, a white block for filled shapes and a soft-edged strip
// for lines. A batching canvas then draws the map's sprites and shapes in one run, whatever
// their depth order. MapPainter draws through it, and holds the texts back to draw them last.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "engine/canvas.hpp"
#include "engine/canvas_textures.hpp"

namespace vortana {

class colony_art;
class Font;
struct ArtFrame;

class colony_map_atlas {
  public:
    static constexpr int WIDTH = 2048;
    // Transparent pixels around each frame, so that filtering never reads a neighbour.
    static constexpr int PADDING = 2;

    // Packs every frame of the art except the tiled ground textures. The texture is made in
    // `textures`, which must outlive the atlas; the atlas releases it.
    colony_map_atlas(const colony_art& art, TextureRegistry& textures);
    ~colony_map_atlas();
    colony_map_atlas(const colony_map_atlas&) = delete;
    colony_map_atlas& operator=(const colony_map_atlas&) = delete;

    TextureId texture() const { return texture_; }
    ImageSize size() const { return size_; }
    // The frame's place in the atlas as texture coordinates 0..1; null when it was not packed.
    const Rect2f* uv(const ArtFrame& frame) const;
    // Texture coordinates of a white texel, and the v range of the soft line strip.
    Vec2f white() const { return white_; }
    Rect2f line_strip() const { return line_; }
    std::size_t frame_count() const { return uvs_.size(); }

  private:
    using Key = std::tuple<std::uint32_t, int, int, int, int>;
    TextureRegistry* textures_;
    TextureId texture_;
    ImageSize size_;
    std::map<Key, Rect2f> uvs_;
    Vec2f white_;
    Rect2f line_;
};

// The map's drawing helpers over a canvas: sprites and shapes through the atlas when there is
// one (plain shapes without it), texts held back until flush_texts() (or the painter's end), so
// that they stand above every sprite and shape.
class MapPainter {
  public:
    MapPainter(Canvas& canvas, const colony_map_atlas* atlas, const Font* font);
    ~MapPainter();
    MapPainter(const MapPainter&) = delete;
    MapPainter& operator=(const MapPainter&) = delete;

    // The frame stretched over rect, turned by `rotation` radians about `pivot`.
    void sprite(const ArtFrame& frame, const Rect2f& rect, Color tint = Color::white(),
                float rotation = 0.0F, Vec2f pivot = {});
    // A texture of its own with the given texture coordinates (the tiled ground).
    void textured(std::span<const Vec2f> points, std::span<const Vec2f> uvs, TextureId texture,
                  std::span<const Color> colors);
    void fill(std::span<const Vec2f> points, Color color);
    void line(Vec2f from, Vec2f to, Color color, float width);
    void polyline(std::span<const Vec2f> points, Color color, float width, bool closed = false);
    void circle(Vec2f center, float radius, Color color);
    void rect(const Rect2f& r, Color color);
    void outline_rect(const Rect2f& r, Color color, float width);
    void text(Vec2f baseline, std::string text, float size, Color color, float outline = 0.0F);
    // Width of a text at a size; 0 without a font.
    float text_width(std::string_view text, float size) const;
    void flush_texts();

    Canvas& canvas() { return canvas_; }

  private:
    struct HeldText {
        Vec2f baseline;
        std::string text;
        float size;
        Color color;
        float outline;
    };
    Canvas& canvas_;
    const colony_map_atlas* atlas_;
    const Font* font_;
    std::vector<HeldText> texts_;
};

}  // namespace vortana
