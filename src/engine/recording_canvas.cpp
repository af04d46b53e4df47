/*
 * Turns each canvas callback into a CanvasCommand appended to one list, and answers questions
 * about that list. The drawing overrides and the push, pop and reset hooks go through add(), which
 * stamps the kind, transform and clip; the caller then fills in the fields of its kind. Because
 * drawing and state changes share the list, its order is the order in which the callbacks arrived.
 * of(), count() and texts() scan it from the front without changing it.
 */
#include "engine/recording_canvas.hpp"

namespace vortana {

std::string_view canvas_op_name(CanvasOp op) {
    switch (op) {
        case CanvasOp::polygon:
            return "polygon";
        case CanvasOp::line:
            return "line";
        case CanvasOp::polyline:
            return "polyline";
        case CanvasOp::arc:
            return "arc";
        case CanvasOp::circle:
            return "circle";
        case CanvasOp::rect:
            return "rect";
        case CanvasOp::texture:
            return "texture";
        case CanvasOp::text:
            return "text";
        case CanvasOp::push_clip:
            return "push_clip";
        case CanvasOp::pop_clip:
            return "pop_clip";
        case CanvasOp::push_transform:
            return "push_transform";
        case CanvasOp::pop_transform:
            return "pop_transform";
        case CanvasOp::reset:
            return "reset";
    }
    // Reached only by a value that is not one of the enumerators, since each of those returns
    // above.
    return "unknown";
}

std::vector<const CanvasCommand*> RecordingCanvas::of(CanvasOp op) const {
    std::vector<const CanvasCommand*> out;
    for (const CanvasCommand& c : commands_) {
        if (c.op == op) out.push_back(&c);
    }
    return out;
}

std::size_t RecordingCanvas::count(CanvasOp op) const {
    std::size_t n = 0;
    for (const CanvasCommand& c : commands_) {
        n += c.op == op ? 1U : 0U;
    }
    return n;
}

std::vector<std::string> RecordingCanvas::texts() const {
    std::vector<std::string> out;
    for (const CanvasCommand& c : commands_) {
        // Copied, so unlike the pointers from of() these strings outlive later commands and
        // clear().
        if (c.op == CanvasOp::text) out.push_back(c.text);
    }
    return out;
}

// Appends a command and returns it for the caller to fill. The reference points into commands_, so
// it must be used before the next add(), which may move the storage. The transform and clip are
// read here, at the moment of the call, so later pushes and pops do not alter what was recorded.
CanvasCommand& RecordingCanvas::add(CanvasOp op) {
    CanvasCommand& c = commands_.emplace_back();
    c.op = op;
    c.transform = transform();
    c.clip = clip_rect();
    return c;
}

void RecordingCanvas::do_draw_polygon(std::span<const Vec2f> points, std::span<const Color> colors,
                                      std::span<const Vec2f> uvs, TextureId texture) {
    CanvasCommand& c = add(CanvasOp::polygon);
    // The spans only view the caller's data, so their contents are copied into the command.
    c.points.assign(points.begin(), points.end());
    c.colors.assign(colors.begin(), colors.end());
    c.uvs.assign(uvs.begin(), uvs.end());
    // The first colour also goes into the single colour field, so colors must hold at least one
    // entry.
    c.color = colors.front();
    c.texture = texture;
}

void RecordingCanvas::do_draw_line(Vec2f from, Vec2f to, Color color, float width,
                                   bool antialiased) {
    CanvasCommand& c = add(CanvasOp::line);
    c.points = {from, to};
    // The one colour goes into both the list and color; arcs, circles and rects fill only color
    // and leave the list empty.
    c.colors = {color};
    c.color = color;
    c.width = width;
    c.antialiased = antialiased;
}

void RecordingCanvas::do_draw_polyline(std::span<const Vec2f> points, std::span<const Color> colors,
                                       float width, bool antialiased) {
    CanvasCommand& c = add(CanvasOp::polyline);
    c.points.assign(points.begin(), points.end());
    c.colors.assign(colors.begin(), colors.end());
    c.color = colors.front();
    c.width = width;
    c.antialiased = antialiased;
}

void RecordingCanvas::do_draw_arc(Vec2f center, float radius, float start_angle, float end_angle,
                                  int point_count, Color color, float width, bool antialiased) {
    CanvasCommand& c = add(CanvasOp::arc);
    c.center = center;
    c.radius = radius;
    c.start_angle = start_angle;
    c.end_angle = end_angle;
    c.point_count = point_count;
    c.color = color;
    c.width = width;
    c.antialiased = antialiased;
}

void RecordingCanvas::do_draw_circle(Vec2f center, float radius, Color color) {
    CanvasCommand& c = add(CanvasOp::circle);
    c.center = center;
    c.radius = radius;
    c.color = color;
    c.filled = true;
}

void RecordingCanvas::do_draw_rect(const Rect2f& rect, Color color, bool filled, float width) {
    CanvasCommand& c = add(CanvasOp::rect);
    c.rect = rect;
    c.color = color;
    c.filled = filled;
    c.width = width;
}

void RecordingCanvas::do_draw_texture(const TextureQuad& quad) {
    CanvasCommand& c = add(CanvasOp::texture);
    c.texture = quad.texture;
    c.rect = quad.rect;
    c.source = quad.source;
    c.rotation = quad.rotation;
    c.color = quad.modulate;
    c.tile = quad.tile;
}

void RecordingCanvas::do_draw_string(const Font& font, Vec2f baseline, std::string_view text,
                                     float size, Color color, const TextOutline& outline) {
    CanvasCommand& c = add(CanvasOp::text);
    // Only the address is kept, whereas the text below is copied out of its view.
    c.font = &font;
    c.points = {baseline};
    c.text = std::string(text);
    c.size = size;
    c.color = color;
    c.outline = outline;
}

void RecordingCanvas::on_clip_pushed(const Rect2f& requested) {
    // A test can compare rect, the clip as requested, with clip, which add() took from
    // clip_rect().
    add(CanvasOp::push_clip).rect = requested;
}

void RecordingCanvas::on_clip_popped() {
    add(CanvasOp::pop_clip);
}

void RecordingCanvas::on_transform_pushed(const Transform2f& t) {
    add(CanvasOp::push_transform).pushed = t;
}

void RecordingCanvas::on_transform_popped() {
    add(CanvasOp::pop_transform);
}

void RecordingCanvas::on_state_reset() {
    add(CanvasOp::reset);
}

}  // namespace vortana
