// The drawing interface of controls: shapes, textures and outlined text through clip and transform
// stacks. Implemented by the OpenGL backend, RecordingCanvas (tests) and NullCanvas (room server).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/canvas_geometry.hpp"
#include "engine/canvas_textures.hpp"
#include "engine/color.hpp"

namespace vortana {

class Font;

struct TextOutline {
    float width = 0.0F;  // pixels around each glyph; 0 draws none
    Color color = Color::black();
    friend constexpr bool operator==(const TextOutline&, const TextOutline&) = default;
};

// A texture drawn into a rectangle, optionally a region of it and turned about its centre.
struct TextureQuad {
    TextureId texture;
    Rect2f rect;                   // where it goes, in the current transform's space
    std::optional<Rect2f> source;  // in texture pixels; the whole texture when absent
    float rotation = 0.0F;         // radians about the rect's centre
    Color modulate = Color::white();
    bool tile = false;  // repeat the texture at its own pixel size over the rect
    friend constexpr bool operator==(const TextureQuad&, const TextureQuad&) = default;
};

// Coordinates are pixels, origin top left, y down; angles are radians, positive turning from x
// toward y. The public calls check their arguments and leave out calls that cannot draw
// anything (too few points, colour or texture-coordinate lists of the wrong length, a radius
// or size of zero, a missing texture, text of size zero, values that are not finite); each
// left-out call counts in rejected_calls() and the first one is logged. Backends implement
// the protected do_* functions and receive only checked arguments.
class Canvas {
  public:
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    virtual ~Canvas() = default;

    // colors: one for the whole polygon or one per point; uvs: none, or one per point (0..1 of
    // the texture). Concave polygons are allowed; the outline must not cross itself.
    void draw_polygon(std::span<const Vec2f> points, std::span<const Color> colors,
                      std::span<const Vec2f> uvs = {}, TextureId texture = {});
    void draw_colored_polygon(std::span<const Vec2f> points, Color color,
                              std::span<const Vec2f> uvs = {}, TextureId texture = {});
    // A width of 0 or less draws a one-pixel hairline whatever the transform.
    void draw_line(Vec2f from, Vec2f to, Color color, float width = 1.0F, bool antialiased = true);
    void draw_polyline(std::span<const Vec2f> points, Color color, float width = 1.0F,
                       bool antialiased = true);
    // colors: one per point (blended along each segment) or one for all.
    void draw_polyline_colors(std::span<const Vec2f> points, std::span<const Color> colors,
                              float width = 1.0F, bool antialiased = true);
    // point_count points from start_angle to end_angle (at least 2).
    void draw_arc(Vec2f center, float radius, float start_angle, float end_angle, int point_count,
                  Color color, float width = 1.0F, bool antialiased = true);
    // Filled.
    void draw_circle(Vec2f center, float radius, Color color);
    // A negative size is turned into the same rectangle with a positive size.
    void draw_rect(const Rect2f& rect, Color color, bool filled = true, float width = 1.0F);

    void draw_texture_rect(TextureId texture, const Rect2f& rect, Color modulate = Color::white(),
                           bool tile = false);
    void draw_texture_rect_region(TextureId texture, const Rect2f& rect, const Rect2f& source,
                                  Color modulate = Color::white());
    void draw_texture_rotated(TextureId texture, const Rect2f& rect, float rotation,
                              Color modulate = Color::white(),
                              std::optional<Rect2f> source = std::nullopt);
    // Mirror a texture with a transform of negative scale; quad sizes are made positive.
    void draw_texture(const TextureQuad& quad);

    // One line of UTF-8 text with its baseline starting at `baseline`; size is the font's em
    // size in pixels. Line breaks are the caller's (Font::wrap).
    void draw_string(const Font& font, Vec2f baseline, std::string_view text, float size,
                     Color color = Color::white(), const TextOutline& outline = {});

    // Clipping: the rectangle is given in the current transform's space and applied as its
    // axis-aligned bounds on the screen, intersected with the clip in force.
    void push_clip_rect(const Rect2f& rect);
    // False (and nothing changes) when no clip is pushed.
    bool pop_clip_rect();
    // On the screen; none while nothing is pushed. An empty rectangle hides everything.
    const std::optional<Rect2f>& clip_rect() const { return clip_; }
    std::size_t clip_depth() const { return clip_stack_.size(); }
    // True when bounds (in the current transform's space) lie wholly outside the clip.
    bool is_clipped_out(const Rect2f& bounds) const;

    // The new transform is the current one followed by t (t applies first to what is drawn).
    void push_transform(const Transform2f& t);
    bool pop_transform();
    const Transform2f& transform() const { return transform_; }
    std::size_t transform_depth() const { return transform_stack_.size(); }

    // Drops clips and transforms still pushed (at the start of a frame); false, with a
    // warning, when there were any.
    bool reset_state();

    std::size_t rejected_calls() const { return rejected_; }

  protected:
    virtual void do_draw_polygon(std::span<const Vec2f> points, std::span<const Color> colors,
                                 std::span<const Vec2f> uvs, TextureId texture) = 0;
    virtual void do_draw_line(Vec2f from, Vec2f to, Color color, float width, bool antialiased) = 0;
    virtual void do_draw_polyline(std::span<const Vec2f> points, std::span<const Color> colors,
                                  float width, bool antialiased) = 0;
    virtual void do_draw_arc(Vec2f center, float radius, float start_angle, float end_angle,
                             int point_count, Color color, float width, bool antialiased) = 0;
    virtual void do_draw_circle(Vec2f center, float radius, Color color) = 0;
    virtual void do_draw_rect(const Rect2f& rect, Color color, bool filled, float width) = 0;
    virtual void do_draw_texture(const TextureQuad& quad) = 0;
    virtual void do_draw_string(const Font& font, Vec2f baseline, std::string_view text, float size,
                                Color color, const TextOutline& outline) = 0;

    // Called after the state has changed (clip_rect() and transform() already hold the new
    // state), e.g. to set the scissor box.
    virtual void on_clip_pushed(const Rect2f& requested) { (void)requested; }
    virtual void on_clip_popped() {}
    virtual void on_transform_pushed(const Transform2f& t) { (void)t; }
    virtual void on_transform_popped() {}
    virtual void on_state_reset() {}

  private:
    void reject(std::string_view call);

    std::optional<Rect2f> clip_;
    std::vector<std::optional<Rect2f>> clip_stack_;  // the clip in force before each push
    Transform2f transform_;
    std::vector<Transform2f> transform_stack_;  // likewise
    std::size_t rejected_ = 0;
};

}  // namespace vortana
