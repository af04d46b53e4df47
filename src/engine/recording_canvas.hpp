// A canvas that keeps every call as a command with its parameters, the transform and the clip
// in force, so tests can check what a control drew and in which order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas.hpp"

namespace vortana {

enum class CanvasOp {
    polygon,
    line,
    polyline,
    arc,
    circle,
    rect,
    texture,
    text,
    push_clip,
    pop_clip,
    push_transform,
    pop_transform,
    reset,
};

// "polygon", "line", ... for test messages.
std::string_view canvas_op_name(CanvasOp op);

// One recorded call. Only the fields of its kind are set; the rest keep their defaults.
struct CanvasCommand {
    CanvasOp op = CanvasOp::polygon;
    std::vector<Vec2f> points;  // polygon and polyline points; a line's two ends
    std::vector<Color> colors;  // as given: one, or one per point
    std::vector<Vec2f> uvs;     // polygon texture coordinates
    Color color;                // line, arc, circle, rect and text colour; texture modulate
    float width = 0.0F;         // line width (0 is the hairline)
    bool antialiased = false;
    bool filled = false;
    Vec2f center;  // arc and circle
    float radius = 0.0F;
    float start_angle = 0.0F;
    float end_angle = 0.0F;
    int point_count = 0;
    Rect2f rect;  // rect, texture target, requested clip
    std::optional<Rect2f> source;
    float rotation = 0.0F;
    bool tile = false;
    TextureId texture;
    const Font* font = nullptr;  // text: the font, which must outlive its use in the test
    std::string text;
    float size = 0.0F;
    TextOutline outline;
    Transform2f pushed;  // push_transform: the transform given
    // The state in force when the command was drawn (for push and pop: afterwards).
    Transform2f transform;
    std::optional<Rect2f> clip;
};

class RecordingCanvas final : public Canvas {
  public:
    const std::vector<CanvasCommand>& commands() const { return commands_; }
    // Commands of one kind, in order; the pointers hold until the next command or clear().
    std::vector<const CanvasCommand*> of(CanvasOp op) const;
    std::size_t count(CanvasOp op) const;
    // Every drawn string, in order.
    std::vector<std::string> texts() const;
    // Forgets the commands (not the clip or transform in force).
    void clear() { commands_.clear(); }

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

    void on_clip_pushed(const Rect2f& requested) override;
    void on_clip_popped() override;
    void on_transform_pushed(const Transform2f& t) override;
    void on_transform_popped() override;
    void on_state_reset() override;

  private:
    CanvasCommand& add(CanvasOp op);

    std::vector<CanvasCommand> commands_;
};

}  // namespace vortana
