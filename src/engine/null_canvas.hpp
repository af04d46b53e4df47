// A canvas that draws nothing: the room server runs the real screens without a window. The
// clip and transform stacks still work, so code that reads them behaves as with a window.
#pragma once

#include "engine/canvas.hpp"

namespace vortana {

class NullCanvas final : public Canvas {
  protected:
    void do_draw_polygon(std::span<const Vec2f>, std::span<const Color>, std::span<const Vec2f>,
                         TextureId) override {}
    void do_draw_line(Vec2f, Vec2f, Color, float, bool) override {}
    void do_draw_polyline(std::span<const Vec2f>, std::span<const Color>, float, bool) override {}
    void do_draw_arc(Vec2f, float, float, float, int, Color, float, bool) override {}
    void do_draw_circle(Vec2f, float, Color) override {}
    void do_draw_rect(const Rect2f&, Color, bool, float) override {}
    void do_draw_texture(const TextureQuad&) override {}
    void do_draw_string(const Font&, Vec2f, std::string_view, float, Color,
                        const TextOutline&) override {}
};

}  // namespace vortana
