// Drawing geometry: the screen point and rectangle of the node tree under the names the canvas
// uses, rectangle helpers, and the affine transform a canvas draws through.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/node_geometry.hpp"

namespace vortana {

// One geometry for controls and drawing, so a control's rect goes to the canvas as it is.
using Vec2f = Point;
using Rect2f = Rect;

// The overlap of two rectangles; when they do not overlap, an empty rectangle (size 0) at the
// nearest corner, so that intersecting further keeps it empty.
inline Rect2f intersect_rects(const Rect2f& a, const Rect2f& b) {
    const float left = std::max(a.left(), b.left());
    const float top = std::max(a.top(), b.top());
    const float right = std::min(a.right(), b.right());
    const float bottom = std::min(a.bottom(), b.bottom());
    return {{left, top}, {std::max(0.0F, right - left), std::max(0.0F, bottom - top)}};
}

// The same rectangle with a non-negative size (a negative width or height moves the corner).
inline Rect2f normalized_rect(const Rect2f& r) {
    Rect2f out = r;
    if (out.size.x < 0.0F) {
        out.position.x += out.size.x;
        out.size.x = -out.size.x;
    }
    if (out.size.y < 0.0F) {
        out.position.y += out.size.y;
        out.size.y = -out.size.y;
    }
    return out;
}

// x' = a x + c y + tx, y' = b x + d y + ty. Composition reads like nested drawing:
// (outer * inner).apply(p) == outer.apply(inner.apply(p)).
struct Transform2f {
    float a = 1.0F;
    float b = 0.0F;
    float c = 0.0F;
    float d = 1.0F;
    float tx = 0.0F;
    float ty = 0.0F;

    static constexpr Transform2f identity() { return {}; }
    static constexpr Transform2f translation(Vec2f offset) {
        return {1.0F, 0.0F, 0.0F, 1.0F, offset.x, offset.y};
    }
    static constexpr Transform2f scaling(Vec2f factor) {
        return {factor.x, 0.0F, 0.0F, factor.y, 0.0F, 0.0F};
    }
    // Radians; positive turns x toward y (clockwise on screen, where y points down).
    static Transform2f rotation(float angle) {
        const float cs = std::cos(angle);
        const float sn = std::sin(angle);
        return {cs, sn, -sn, cs, 0.0F, 0.0F};
    }

    constexpr Vec2f apply(Vec2f p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    // Only the linear part: for directions and sizes.
    constexpr Vec2f apply_vector(Vec2f v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The axis-aligned bounds of the transformed rectangle.
    Rect2f apply_bounds(const Rect2f& r) const {
        const Vec2f p[4] = {apply(r.position), apply({r.right(), r.top()}),
                            apply({r.left(), r.bottom()}), apply({r.right(), r.bottom()})};
        float lx = p[0].x, ly = p[0].y, hx = p[0].x, hy = p[0].y;
        for (const Vec2f& q : p) {
            lx = std::min(lx, q.x);
            ly = std::min(ly, q.y);
            hx = std::max(hx, q.x);
            hy = std::max(hy, q.y);
        }
        return {{lx, ly}, {hx - lx, hy - ly}};
    }
    constexpr bool is_identity() const { return *this == Transform2f{}; }
    // True when the transform keeps axis-aligned rectangles axis-aligned.
    constexpr bool is_axis_aligned() const { return b == 0.0F && c == 0.0F; }

    friend constexpr Transform2f operator*(const Transform2f& o, const Transform2f& i) {
        return {o.a * i.a + o.c * i.b,          o.b * i.a + o.d * i.b,
                o.a * i.c + o.c * i.d,          o.b * i.c + o.d * i.d,
                o.a * i.tx + o.c * i.ty + o.tx, o.b * i.tx + o.d * i.ty + o.ty};
    }
    friend constexpr bool operator==(const Transform2f&, const Transform2f&) = default;
};

}  // namespace vortana
