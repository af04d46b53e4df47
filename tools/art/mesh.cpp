/*
 * Turns simple solids into a flat list of triangles. The shape builders work in local space and
 * break each solid down until it reaches add_triangle or add_smooth_triangle, which apply the
 * mesh's current transform and store the result in tris, so a change to current affects later
 * shapes only. Composed shapes reuse simpler ones, as a capsule does with a tube and two balls.
 * Paints refer to patterns by index into the same mesh, so append has to renumber them when it
 * copies triangles from another mesh.
 */
#include "art/mesh.hpp"

#include <algorithm>

namespace art {

Transform Transform::translate(Vec3 v) {
    // A new Transform is the identity, so this and the scale and rotation makers write only the
    // entries that can differ from it.
    Transform r;
    r.t = v;
    return r;
}

Transform Transform::scale(double sx, double sy, double sz) {
    Transform r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

Transform Transform::rotate_x(double a) {
    Transform r;
    const double c = std::cos(a), s = std::sin(a);
    r.m[1][1] = c;
    r.m[1][2] = -s;
    r.m[2][1] = s;
    r.m[2][2] = c;
    return r;
}

Transform Transform::rotate_y(double a) {
    Transform r;
    const double c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][2] = s;
    r.m[2][0] = -s;
    r.m[2][2] = c;
    return r;
}

Transform Transform::rotate_z(double a) {
    Transform r;
    const double c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    return r;
}

Transform Transform::align_z(Vec3 dir) {
    const Vec3 w = normalized(dir);
    // The helper must not be parallel to w, or the cross product vanishes. For dir (0, 0, 5), w.z
    // is 1, so x is the helper and u becomes (0, -1, 0).
    const Vec3 helper = std::abs(w.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    const Vec3 u = normalized(cross(helper, w));
    return basis(u, cross(w, u), w);
}

Transform Transform::basis(Vec3 x_axis, Vec3 y_axis, Vec3 z_axis, Vec3 origin) {
    Transform r;
    // Columns are the images of x, y and z.
    const Vec3 axes[3] = {x_axis, y_axis, z_axis};
    for (int j = 0; j < 3; ++j) {
        r.m[0][j] = axes[j].x;
        r.m[1][j] = axes[j].y;
        r.m[2][j] = axes[j].z;
    }
    r.t = origin;
    return r;
}

Vec3 Transform::apply(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x,
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
}

Vec3 Transform::apply_normal(Vec3 n) const {
    // Inverse transpose through the cofactor matrix: exact for non-uniform scales too.
    const Vec3 c0{m[0][0], m[1][0], m[2][0]};
    const Vec3 c1{m[0][1], m[1][1], m[2][1]};
    const Vec3 c2{m[0][2], m[1][2], m[2][2]};
    // These are the columns of the cofactor matrix. Scaling x by 2 turns the normal (1, 1, 0) into
    // (1, 2, 0) before normalising, leaning away from the stretched axis. The determinant is not
    // divided out, since normalising drops the length.
    const Vec3 r0 = cross(c1, c2), r1 = cross(c2, c0), r2 = cross(c0, c1);
    return normalized(r0 * n.x + r1 * n.y + r2 * n.z);
}

Transform Transform::operator*(const Transform& o) const {
    Transform r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        }
    }
    r.t = apply(o.t);
    return r;
}

int Mesh::add_pattern(Pattern pattern) {
    patterns.push_back(std::move(pattern));
    return static_cast<int>(patterns.size()) - 1;
}

void Mesh::add_triangle(Vec3 a, Vec3 b, Vec3 c, const Paint& paint) {
    Tri t;
    t.p[0] = current.apply(a);
    t.p[1] = current.apply(b);
    t.p[2] = current.apply(c);
    // Taken from the moved corners, so the side the normal points to follows the winding: corners
    // counter-clockwise from outside give an outward normal.
    const Vec3 n = normalized(cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
    t.n[0] = t.n[1] = t.n[2] = n;
    t.paint = paint;
    tris.push_back(t);
}

void Mesh::add_quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Paint& paint) {
    add_triangle(a, b, c, paint);
    add_triangle(a, c, d, paint);
}

void Mesh::add_box(Vec3 lo, Vec3 hi, const Paint& paint) {
    const Vec3 p000{lo.x, lo.y, lo.z}, p100{hi.x, lo.y, lo.z}, p110{hi.x, hi.y, lo.z},
        p010{lo.x, hi.y, lo.z};
    const Vec3 p001{lo.x, lo.y, hi.z}, p101{hi.x, lo.y, hi.z}, p111{hi.x, hi.y, hi.z},
        p011{lo.x, hi.y, hi.z};
    // Each face winds counter-clockwise seen from outside, which needs lo below hi on every axis.
    add_quad(p001, p101, p111, p011, paint);  // top
    add_quad(p000, p010, p110, p100, paint);  // bottom
    add_quad(p000, p100, p101, p001, paint);  // -y
    add_quad(p110, p010, p011, p111, paint);  // +y
    add_quad(p100, p110, p111, p101, paint);  // +x
    add_quad(p010, p000, p001, p011, paint);  // -x
}

void Mesh::add_box_centered(Vec3 c, Vec3 size, const Paint& paint) {
    add_box(c - size * 0.5, c + size * 0.5, paint);
}

void Mesh::add_smooth_triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc,
                               const Paint& paint) {
    Tri t;
    t.p[0] = current.apply(a);
    t.p[1] = current.apply(b);
    t.p[2] = current.apply(c);
    t.n[0] = current.apply_normal(na);
    t.n[1] = current.apply_normal(nb);
    t.n[2] = current.apply_normal(nc);
    t.paint = paint;
    tris.push_back(t);
}

void Mesh::add_cylinder(Vec3 b, double r0, double r1, double height, const Paint& paint,
                        int segments, bool caps) {
    segments = std::max(3, segments);
    // The side normals tilt by this much: radii 0.2 and 0.1 over a height of 0.5 give 0.2,
    // pointing slightly up. The floor on height avoids a division by zero.
    const double slope = (r0 - r1) / std::max(1e-9, height);
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2.0 * PI * i / segments, a1 = 2.0 * PI * (i + 1) / segments;
        const Vec3 d0{std::cos(a0), std::sin(a0), 0}, d1{std::cos(a1), std::sin(a1), 0};
        const Vec3 bot0 = b + d0 * r0, bot1 = b + d1 * r0;
        const Vec3 top0 = b + d0 * r1 + Vec3{0, 0, height}, top1 = b + d1 * r1 + Vec3{0, 0, height};
        const Vec3 n0 = normalized(d0 + Vec3{0, 0, slope}), n1 = normalized(d1 + Vec3{0, 0, slope});
        add_smooth_triangle(bot0, bot1, top1, n0, n1, n1, paint);
        // With r1 = 0, top0 and top1 coincide, so this triangle has no area and a cone is closed
        // by the first one alone.
        add_smooth_triangle(bot0, top1, top0, n0, n1, n0, paint);
        if (caps) {
            const Vec3 top_c = b + Vec3{0, 0, height};
            if (r1 > 0) add_triangle(top_c, top0, top1, paint);
            if (r0 > 0) add_triangle(b, bot1, bot0, paint);
        }
    }
}

void Mesh::add_tube(Vec3 a, Vec3 b, double ra, double rb, const Paint& paint, int segments,
                    bool caps) {
    const Vec3 d = b - a;
    const double len = length(d);
    // Two equal points give no direction, so nothing is added; add_capsule still draws its balls
    // then.
    if (len < 1e-9) return;
    const Transform saved = current;
    // The rightmost step acts first: +z is turned along d, moved to a, then placed by the caller's
    // transform, which is put back afterwards.
    current = saved * Transform::translate(a) * Transform::align_z(d);
    add_cylinder({0, 0, 0}, ra, rb, len, paint, segments, caps);
    current = saved;
}

void Mesh::add_sphere(Vec3 c, Vec3 radii, const Paint& paint, int rings, int segments,
                      double z_from, double z_to) {
    rings = std::max(2, rings);
    segments = std::max(3, segments);
    // Theta runs down from +z, so the upper cut z_to gives the start angle: the band 0..1 runs
    // from 0 to PI / 2. A cut edge gets no cap, so a dome is open below.
    const double t_from = std::acos(std::clamp(z_to, -1.0, 1.0));
    const double t_to = std::acos(std::clamp(z_from, -1.0, 1.0));
    auto point = [&](double theta, double phi) {
        const Vec3 unit{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                        std::cos(theta)};
        return unit;
    };
    for (int i = 0; i < rings; ++i) {
        const double t0 = t_from + (t_to - t_from) * i / rings;
        const double t1 = t_from + (t_to - t_from) * (i + 1) / rings;
        for (int j = 0; j < segments; ++j) {
            const double p0 = 2.0 * PI * j / segments, p1 = 2.0 * PI * (j + 1) / segments;
            const Vec3 u00 = point(t0, p0), u01 = point(t0, p1), u10 = point(t1, p0),
                       u11 = point(t1, p1);
            auto pos = [&](Vec3 u) {
                return c + Vec3{u.x * radii.x, u.y * radii.y, u.z * radii.z};
            };
            auto nrm = [&](Vec3 u) {
                // An ellipsoid's normal divides by the radii where the position multiplies: radii
                // (1, 1, 0.5) and u (0.6, 0, 0.8) give the offset (0.6, 0, 0.4) but the direction
                // (0.6, 0, 1.6). The radii must not be zero.
                return normalized(Vec3{u.x / radii.x, u.y / radii.y, u.z / radii.z});
            };
            // Degenerate triangles at the poles are skipped by the rasteriser.
            add_smooth_triangle(pos(u00), pos(u10), pos(u11), nrm(u00), nrm(u10), nrm(u11), paint);
            add_smooth_triangle(pos(u00), pos(u11), pos(u01), nrm(u00), nrm(u11), nrm(u01), paint);
        }
    }
}

void Mesh::add_capsule(Vec3 a, Vec3 b, double r, const Paint& paint, int segments) {
    add_tube(a, b, r, r, paint, segments, false);
    add_sphere(a, {r, r, r}, paint, std::max(3, segments / 2), segments);
    add_sphere(b, {r, r, r}, paint, std::max(3, segments / 2), segments);
}

void Mesh::add_prism(const std::vector<std::pair<double, double>>& outline, double z0, double z1,
                     const Paint& paint) {
    const std::size_t n = outline.size();
    if (n < 3) return;
    double cx = 0, cy = 0;
    for (const auto& [x, y] : outline) {
        cx += x;
        cy += y;
    }
    // Both caps fan out from the average of the corners, so every edge must be visible from that
    // point.
    cx /= static_cast<double>(n);
    cy /= static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [x0, y0] = outline[i];
        const auto [x1, y1] = outline[(i + 1) % n];
        add_quad({x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y0, z1}, paint);
        add_triangle({cx, cy, z1}, {x0, y0, z1}, {x1, y1, z1}, paint);
        // Reversed order, so the lower cap faces down.
        add_triangle({cx, cy, z0}, {x1, y1, z0}, {x0, y0, z0}, paint);
    }
}

void Mesh::add_gable(double x0, double y0, double x1, double y1, double z, double h,
                     const Paint& paint) {
    const double ym = (y0 + y1) / 2;
    add_quad({x0, y0, z}, {x1, y0, z}, {x1, ym, z + h}, {x0, ym, z + h}, paint);
    add_quad({x1, y1, z}, {x0, y1, z}, {x0, ym, z + h}, {x1, ym, z + h}, paint);
    add_triangle({x0, y0, z}, {x0, ym, z + h}, {x0, y1, z}, paint);
    add_triangle({x1, y1, z}, {x1, ym, z + h}, {x1, y0, z}, paint);
}

void Mesh::append(const Mesh& other, const Transform& transform) {
    // Taken before the insert: with 2 patterns here, the other mesh's pattern 0 becomes 2.
    const int offset = static_cast<int>(patterns.size());
    patterns.insert(patterns.end(), other.patterns.begin(), other.patterns.end());
    const Transform full = current * transform;
    for (Tri t : other.tris) {
        for (int i = 0; i < 3; ++i) {
            t.p[i] = full.apply(t.p[i]);
            t.n[i] = full.apply_normal(t.n[i]);
        }
        if (t.paint.pattern >= 0) t.paint.pattern += offset;
        tris.push_back(t);
    }
}

}  // namespace art
