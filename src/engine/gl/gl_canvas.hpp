// The OpenGL canvas: every shape becomes triangles in one vertex buffer per frame, drawn with one
// call per run of the same texture and clip. Shaders stay inside the OpenGL ES 3.0 subset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/canvas.hpp"
#include "engine/font.hpp"
#include "engine/gl/gl_textures.hpp"

namespace vortana {

class GlCanvas final : public Canvas {
  public:
    // Needs a current GL context, as long as the canvas lives. Null with the reason in *error
    // when the shaders do not build.
    static std::unique_ptr<GlCanvas> create(GlTextureRegistry& textures,
                                            std::string* error = nullptr);
    ~GlCanvas() override;

    // Starts a frame drawn into a target of this size in pixels, cleared to `clear`; without
    // a colour the target keeps what it shows (a 3D scene under the 2D layer).
    void begin_frame(ImageSize target, std::optional<Color> clear = Color::black());
    // Uploads the frame's vertices and draws them. Textures are read only here, so a texture
    // updated mid-frame shows its new pixels in everything drawn with it this frame.
    void end_frame();
    // Draw calls issued by the last end_frame.
    std::size_t draw_calls() const { return draw_calls_; }
    std::size_t vertex_count() const { return vertices_.size(); }

  protected:
    void do_draw_polygon(std::span<const Vec2f> points, std::span<const Color> colors,
                         std::span<const Vec2f> uvs, TextureId texture) override;
    void do_draw_line(Vec2f from, Vec2f to, Color color, float width, bool antialiased) override;
    void do_draw_polyline(std::span<const Vec2f> points, std::span<const Color> colors, float width,
                          bool antialiased) override;
    void do_draw_arc(Vec2f center, float radius, float start_angle, float end_angle,
                     int point_count, Color color, float width, bool antialiased) override;
    void do_draw_circle(Vec2f center, float radius, Color color) override;
    void do_draw_rect(const Rect2f& rect, Color color, bool filled, float width) override;
    void do_draw_texture(const TextureQuad& quad) override;
    void do_draw_string(const Font& font, Vec2f baseline, std::string_view text, float size,
                        Color color, const TextOutline& outline) override;

  private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
        float edge;      // below 0: plain texture; else the distance-field level of the edge
        float softness;  // half the width of the distance-field edge ramp
    };
    struct Batch {
        std::uint32_t texture = 0;
        std::optional<Rect2f> clip;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    struct FontAtlas {
        GlyphAtlas atlas;
        TextureId texture;
    };

    explicit GlCanvas(GlTextureRegistry& textures) : textures_(textures) {}
    bool build(std::string* error);

    bool hidden() const;
    // Starts a new batch when the texture or the clip differs from the current one.
    void use(std::uint32_t texture);
    // A triangle in screen coordinates.
    void triangle(const Vertex& a, const Vertex& b, const Vertex& c);
    Vertex vertex(Vec2f local, Color color, Vec2f uv = {}, float edge = -1.0F,
                  float softness = 0.0F) const;
    // A thick segment in local coordinates; a width of 0 or less is a hairline on the screen.
    void segment(Vec2f from, Vec2f to, Color c0, Color c1, float width);
    const FontAtlas* atlas_for(const Font& font, std::string_view text);

    GlTextureRegistry& textures_;
    std::uint32_t program_ = 0;
    std::uint32_t vao_ = 0;
    std::uint32_t vbo_ = 0;
    std::uint32_t white_ = 0;  // 1x1 white texture for untextured shapes
    int screen_uniform_ = -1;
    ImageSize target_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::size_t draw_calls_ = 0;
    std::unordered_map<std::uint64_t, FontAtlas> atlases_;  // by Font::id()
    std::vector<TextureId> retired_;  // outgrown atlases, released when the next frame starts
};

}  // namespace vortana
