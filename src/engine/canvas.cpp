/*
 * Checks the arguments of drawing calls before a backend sees them, and holds the clip and
 * transform the backend draws under. A public draw_* call ends in its do_* function or in
 * reject(); the convenience forms first fold into draw_polygon, draw_polyline_colors or
 * draw_texture, where their checks are made. The clip is kept in screen space, while shapes are
 * passed on in local coordinates. Clips and transforms have separate stacks, so each pop undoes
 * only the latest push of its own kind, and the on_* hooks run once the new state is in place.
 */
#include "engine/canvas.hpp"

#include <cmath>
#include <string>

#include "core/log.hpp"

namespace vortana {

namespace {

bool finite(float v) {
    return std::isfinite(v);
}
bool finite(Vec2f p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool finite(const Rect2f& r) {
    return finite(r.position) && finite(r.size);
}
// An empty list passes, so draw_polygon can hand over absent texture coordinates without a special
// case.
bool all_finite(std::span<const Vec2f> points) {
    for (const Vec2f& p : points) {
        if (!finite(p)) return false;
    }
    return true;
}
// One colour for all, or one per point.
bool colors_fit(std::span<const Color> colors, std::size_t points) {
    // For 4 points, 1 or 4 colours pass while 0 or 2 fail. No points with no colours would also
    // fit, which is why callers test the minimum point count as well.
    return colors.size() == 1 || colors.size() == points;
}
// NaN is refused by the caller; a negative width means the hairline (0).
float line_width(float width) {
    return width > 0.0F ? width : 0.0F;
}

}  // namespace

void Canvas::reject(std::string_view call) {
    // The post-increment lets only the call that finds a count of 0 write to the log.
    // reset_state() leaves the count alone, so there is one such warning per canvas, not one per
    // frame.
    if (rejected_++ == 0) {
        log_warning("canvas: " + std::string(call) +
                    " left out (invalid arguments); later ones are only counted");
    }
}

void Canvas::draw_polygon(std::span<const Vec2f> points, std::span<const Color> colors,
                          std::span<const Vec2f> uvs, TextureId texture) {
    if (points.size() < 3 || !colors_fit(colors, points.size()) ||
        (!uvs.empty() && uvs.size() != points.size()) || !all_finite(points) || !all_finite(uvs)) {
        reject("draw_polygon");
        return;
    }
    do_draw_polygon(points, colors, uvs, texture);
}

void Canvas::draw_colored_polygon(std::span<const Vec2f> points, Color color,
                                  std::span<const Vec2f> uvs, TextureId texture) {
    // The one-element span points at this function's own parameter, so it is valid only until the
    // call returns; a backend that defers its drawing has to copy the colour.
    draw_polygon(points, std::span<const Color>(&color, 1), uvs, texture);
}

void Canvas::draw_line(Vec2f from, Vec2f to, Color color, float width, bool antialiased) {
    if (!finite(from) || !finite(to) || std::isnan(width)) {
        reject("draw_line");
        return;
    }
    do_draw_line(from, to, color, line_width(width), antialiased);
}

void Canvas::draw_polyline(std::span<const Vec2f> points, Color color, float width,
                           bool antialiased) {
    draw_polyline_colors(points, std::span<const Color>(&color, 1), width, antialiased);
}

void Canvas::draw_polyline_colors(std::span<const Vec2f> points, std::span<const Color> colors,
                                  float width, bool antialiased) {
    if (points.size() < 2 || !colors_fit(colors, points.size()) || !all_finite(points) ||
        std::isnan(width)) {
        reject("draw_polyline");
        return;
    }
    do_draw_polyline(points, colors, line_width(width), antialiased);
}

void Canvas::draw_arc(Vec2f center, float radius, float start_angle, float end_angle,
                      int point_count, Color color, float width, bool antialiased) {
    // The two angles are not compared, so an arc may run either way; a NaN width is caught here
    // because line_width() would turn it into a hairline.
    if (!finite(center) || !finite(radius) || radius <= 0.0F || !finite(start_angle) ||
        !finite(end_angle) || point_count < 2 || std::isnan(width)) {
        reject("draw_arc");
        return;
    }
    do_draw_arc(center, radius, start_angle, end_angle, point_count, color, line_width(width),
                antialiased);
}

void Canvas::draw_circle(Vec2f center, float radius, Color color) {
    if (!finite(center) || !finite(radius) || radius <= 0.0F) {
        reject("draw_circle");
        return;
    }
    do_draw_circle(center, radius, color);
}

void Canvas::draw_rect(const Rect2f& rect, Color color, bool filled, float width) {
    // Normalising comes first so that the checks and the backend see the same rectangle: position
    // (10, 10) with size (-4, 6) becomes position (6, 10) with size (4, 6).
    const Rect2f r = normalized_rect(rect);
    if (!finite(r) || r.empty() || std::isnan(width)) {
        reject("draw_rect");
        return;
    }
    do_draw_rect(r, color, filled, line_width(width));
}

void Canvas::draw_texture_rect(TextureId texture, const Rect2f& rect, Color modulate, bool tile) {
    TextureQuad quad;
    quad.texture = texture;
    quad.rect = rect;
    quad.modulate = modulate;
    quad.tile = tile;
    draw_texture(quad);
}

void Canvas::draw_texture_rect_region(TextureId texture, const Rect2f& rect, const Rect2f& source,
                                      Color modulate) {
    TextureQuad quad;
    quad.texture = texture;
    quad.rect = rect;
    quad.source = source;
    quad.modulate = modulate;
    draw_texture(quad);
}

void Canvas::draw_texture_rotated(TextureId texture, const Rect2f& rect, float rotation,
                                  Color modulate, std::optional<Rect2f> source) {
    TextureQuad quad;
    quad.texture = texture;
    quad.rect = rect;
    quad.rotation = rotation;
    quad.modulate = modulate;
    quad.source = source;
    draw_texture(quad);
}

void Canvas::draw_texture(const TextureQuad& quad) {
    // Works on a copy because both rectangles may be rewritten. The id test only excludes 0; a
    // released id still reaches the backend.
    TextureQuad q = quad;
    q.rect = normalized_rect(q.rect);
    if (q.source) q.source = normalized_rect(*q.source);
    if (!q.texture || !finite(q.rect) || q.rect.empty() || !finite(q.rotation) ||
        (q.source && (!finite(*q.source) || q.source->empty()))) {
        reject("draw_texture");
        return;
    }
    do_draw_texture(q);
}

void Canvas::draw_string(const Font& font, Vec2f baseline, std::string_view text, float size,
                         Color color, const TextOutline& outline) {
    if (text.empty()) return;  // nothing to draw, and no fault either
    if (!finite(baseline) || !finite(size) || size <= 0.0F || std::isnan(outline.width)) {
        reject("draw_string");
        return;
    }
    // For an outline, a width clamped to 0 means no outline, not the hairline it means for lines.
    TextOutline o = outline;
    o.width = line_width(o.width);
    do_draw_string(font, baseline, text, size, color, o);
}

void Canvas::push_clip_rect(const Rect2f& rect) {
    // Saves the clip even when there is none, so that popping the outermost one returns to
    // unclipped drawing.
    clip_stack_.push_back(clip_);
    // The bounds are fixed with the transform in force now; transforms pushed later do not move
    // this clip.
    Rect2f screen = transform_.apply_bounds(normalized_rect(rect));
    // A rectangle that is not finite hides everything rather than nothing.
    if (!finite(screen)) screen = Rect2f{clip_ ? clip_->position : Vec2f{}, {}};
    // A nested clip can only shrink the visible area: 0..100 in force and 80..150 requested leaves
    // 80..100.
    clip_ = clip_ ? intersect_rects(*clip_, screen) : screen;
    on_clip_pushed(rect);
}

bool Canvas::pop_clip_rect() {
    if (clip_stack_.empty()) return false;
    clip_ = clip_stack_.back();
    clip_stack_.pop_back();
    on_clip_popped();
    return true;
}

bool Canvas::is_clipped_out(const Rect2f& bounds) const {
    if (!clip_) return false;
    // Needs its own test: an empty clip at x = 50 lies inside bounds of 0..100, so the edge
    // comparisons below would call them visible.
    if (clip_->empty()) return true;
    const Rect2f screen = transform_.apply_bounds(normalized_rect(bounds));
    // Touching edges count as outside, so bounds starting at x = 100 are out of a clip ending at
    // 100. Under a rotation the test uses the enclosing box, so false does not prove that
    // something shows.
    return screen.right() <= clip_->left() || screen.left() >= clip_->right() ||
           screen.bottom() <= clip_->top() || screen.top() >= clip_->bottom();
}

void Canvas::push_transform(const Transform2f& t) {
    transform_stack_.push_back(transform_);
    // The order matters: with a translation by (10, 0) in force, pushing a scale of 2 sends the
    // point (3, 0) to (6, 0) and then to (16, 0).
    transform_ = transform_ * t;
    on_transform_pushed(t);
}

bool Canvas::pop_transform() {
    if (transform_stack_.empty()) return false;
    // Restoring the saved copy needs no inverse, so a scale of zero can be popped too and no
    // rounding error builds up.
    transform_ = transform_stack_.back();
    transform_stack_.pop_back();
    on_transform_popped();
    return true;
}

bool Canvas::reset_state() {
    // Taken before the stacks are cleared, since the result and the warning describe what was left
    // over. Backends get one on_state_reset() whether or not anything was pushed, and no pop
    // hooks.
    const bool balanced = clip_stack_.empty() && transform_stack_.empty();
    if (!balanced) {
        log_warning("canvas: " + std::to_string(clip_stack_.size()) + " clip(s) and " +
                    std::to_string(transform_stack_.size()) + " transform(s) left pushed");
    }
    clip_stack_.clear();
    transform_stack_.clear();
    clip_.reset();
    transform_ = Transform2f{};
    on_state_reset();
    return balanced;
}

}  // namespace vortana
