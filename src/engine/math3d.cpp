/*
 * Builds, combines and takes apart rotations, and turns placed objects and cameras into 4x4
 * matrices. Rotations are composed as Quat, become axis columns through Basis::from_quat, and are
 * recovered by Basis::rotation, on which euler() builds. Vectors are columns throughout, so in a
 * product the right-hand factor acts first. Angles are in radians, and matrices are stored column
 * by column.
 */
#include "engine/math3d.hpp"

#include <algorithm>

namespace vortana {

// A quaternion acts on a vector from both sides, so it holds half the angle. A quarter turn about
// y gives (0, 0.7071, 0, 0.7071).
Quat Quat::axis_angle(Vec3 axis, float angle) {
    const Vec3 a = vortana::normalized(axis);
    const float s = std::sin(angle * 0.5F);
    return {a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5F)};
}

// Roll about z acts first, then pitch about x, then yaw about y. Basis::euler solves for this same
// order, so the two must change together.
Quat Quat::from_euler(Vec3 euler) {
    return axis_angle({0, 1, 0}, euler.y) * axis_angle({1, 0, 0}, euler.x) *
           axis_angle({0, 0, 1}, euler.z);
}

Quat Quat::between(Vec3 from, Vec3 to) {
    const Vec3 a = vortana::normalized(from);
    const Vec3 b = vortana::normalized(to);
    if (dot(a, a) == 0.0F || dot(b, b) == 0.0F) return {};
    const float c = dot(a, b);
    // Close to opposite, both the cross product and 1 + c shrink to nothing and no longer give an
    // axis.
    if (c < -0.99999F) {
        // Opposite directions: half a turn about any axis across them.
        Vec3 axis = cross(a, Vec3{1, 0, 0});
        // When a lies along x its cross product with x vanishes, so z is used instead.
        if (dot(axis, axis) < 1e-6F) axis = cross(a, Vec3{0, 0, 1});
        return axis_angle(axis, 3.14159265F);
    }
    const Vec3 axis = cross(a, b);
    // The cross product has length sin and the last part is 1 + cos, which after normalizing are
    // the sine and cosine of half the angle, without any trigonometry. From x to y this is (0, 0,
    // 1, 1), so (0, 0, 0.7071, 0.7071), a quarter turn about z.
    return Quat{axis.x, axis.y, axis.z, 1.0F + c}.normalized();
}

Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Gives the same result as the product q v q* with fewer multiplications, but only for a unit
// quaternion; the length is not corrected here.
Vec3 Quat::rotate(Vec3 v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = cross(u, v) * 2.0F;
    return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
    const float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l <= 0.0F) return {};
    return {x / l, y / l, z / l, w / l};
}

float dot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat slerp(Quat a, Quat b, float t) {
    float c = dot(a, b);
    if (c < 0.0F) {  // the other hemisphere holds the same rotation by the shorter way
        b = {-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    // Plain linear weights serve for nearly equal rotations, where the sine below would be close
    // to zero and the division inexact. Normalizing at the end restores unit length.
    float wa = 1.0F - t;
    float wb = t;
    if (c < 0.9995F) {
        const float angle = std::acos(std::clamp(c, -1.0F, 1.0F));
        const float s = std::sin(angle);
        // For rotations with c = 0 the angle is a quarter turn, so t = 0.5 gives both weights
        // 0.7071.
        wa = std::sin((1.0F - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                a.w * wa + b.w * wb}
        .normalized();
}

// Each column is where the rotation takes one axis, provided q has unit length. For a quarter turn
// about z, zz and wz are 0.5 and the first column is (0, 1, 0): x goes to y.
Basis Basis::from_quat(Quat q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Basis b;
    b.col[0] = {1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)};
    b.col[1] = {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)};
    b.col[2] = {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)};
    return b;
}

Basis Basis::from_scale(Vec3 s) {
    Basis b;
    b.col = {Vec3{s.x, 0, 0}, Vec3{0, s.y, 0}, Vec3{0, 0, s.z}};
    return b;
}

Basis Basis::operator*(const Basis& o) const {
    Basis b;
    for (int i = 0; i < 3; ++i)
        b.col[i] = *this * o.col[i];
    return b;
}

Basis Basis::transposed() const {
    Basis b;
    b.col[0] = {col[0].x, col[1].x, col[2].x};
    b.col[1] = {col[0].y, col[1].y, col[2].y};
    b.col[2] = {col[0].z, col[1].z, col[2].z};
    return b;
}

// The signed volume spanned by the columns: negative for a mirrored basis, zero for a flat one.
float Basis::determinant() const {
    return dot(col[0], cross(col[1], col[2]));
}

Basis Basis::inverse() const {
    const float det = determinant();
    // A flat basis has no inverse, and dividing by zero below would spread infinities or NaN.
    if (det == 0.0F) return Basis::from_scale({});
    // The rows of the inverse are the cross products of the columns.
    Basis rows;
    rows.col = {cross(col[1], col[2]) / det, cross(col[2], col[0]) / det,
                cross(col[0], col[1]) / det};
    return rows.transposed();
}

Quat Basis::rotation() const {
    const Vec3 x = vortana::normalized(col[0]);
    // Removes the part of the second column along x, so that skew as well as scale drops out.
    Vec3 y = vortana::normalized(col[1] - x * dot(x, col[1]));
    Vec3 z = cross(x, y);
    if (dot(z, col[2]) < 0.0F) z = -z;  // a mirrored basis keeps its turn, not its mirror
    // Recomputed from z so the axes are right-handed again after a flip. A scale of (1, 1, -1)
    // flips both y and z and so comes out as a half turn about x.
    y = cross(z, x);
    // Rows and columns: m[r][c] is column c's component r.
    const float m00 = x.x, m11 = y.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    // In each branch s is four times the component found from the diagonal, and the branches
    // choose one that is not near zero to divide by. A half turn about x has trace -1, where this
    // first formula would divide by zero; the x branch gives s = 4 and x = 1.
    if (trace > 0.0F) {
        const float s = std::sqrt(trace + 1.0F) * 2.0F;
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25F * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0F + m00 - m11 - m22) * 2.0F;
        q = {0.25F * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0F + m11 - m00 - m22) * 2.0F;
        q = {(y.x + x.y) / s, 0.25F * s, (z.y + y.z) / s, (z.x - x.z) / s};
    } else {
        const float s = std::sqrt(1.0F + m22 - m00 - m11) * 2.0F;
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25F * s, (x.y - y.x) / s};
    }
    return q.normalized();
}

Vec3 Basis::euler() const {
    const Basis r = from_quat(rotation());
    // R = Ry(a) · Rx(b) · Rz(c): m12 = -sin b, m02 / m22 = tan a, m10 / m11 = tan c.
    const float m12 = r.col[2].y;
    // Near the poles both arguments of each atan2 approach zero, so yaw and roll could no longer
    // be told apart.
    if (std::abs(m12) < 0.99999F) {
        return {std::asin(-m12), std::atan2(r.col[2].x, r.col[2].z),
                std::atan2(r.col[0].y, r.col[1].y)};
    }
    // Looking straight up or down: yaw and roll turn about the same axis; all goes to yaw.
    const float pitch = m12 < 0.0F ? 1.5707963F : -1.5707963F;
    // With roll zero the first column is (cos yaw, 0, -sin yaw), which gives the yaw directly.
    return {pitch, std::atan2(-r.col[0].z, r.col[0].x), 0.0F};
}

// Solves p' = B p + o for p, so the new origin is the old one taken through the inverse basis and
// negated.
Transform3D Transform3D::inverse() const {
    const Basis inv = basis.inverse();
    return {inv, -(inv * origin)};
}

// Points the local -z axis at the target. With the target at the origin, or up parallel to the
// view, no direction can be worked out and the transform comes back unchanged.
Transform3D Transform3D::looking_at(Vec3 target, Vec3 up) const {
    const Vec3 back = target - origin;
    if (dot(back, back) == 0.0F) return *this;
    const Vec3 z = vortana::normalized(-back);
    const Vec3 x = vortana::normalized(cross(up, z));
    if (dot(x, x) == 0.0F) return *this;
    const Vec3 y = cross(z, x);
    // Taken from the old basis and put on the new unit axes, so turning does not reset the
    // object's size.
    const Vec3 s = basis.scale();
    Transform3D t = *this;
    t.basis.col = {x * s.x, y * s.y, z * s.z};
    return t;
}

Mat4 Mat4::from_transform(const Transform3D& t) {
    Mat4 r;
    const auto& c = t.basis.col;
    r.m = {c[0].x, c[0].y, c[0].z, 0, c[1].x, c[1].y, c[1].z, 0,
           c[2].x, c[2].y, c[2].z, 0, t.origin.x, t.origin.y, t.origin.z, 1};
    return r;
}

// The -1 copies -z into w, so dividing by w later shrinks distant things. Depth then runs from -1
// at near to 1 at far: with near 1 and far 3, z = -1 gives -1 / 1 and z = -3 gives 3 / 3. near and
// far must differ, and aspect must not be zero.
Mat4 Mat4::perspective(float fov_y, float aspect, float near, float far) {
    const float f = 1.0F / std::tan(fov_y * 0.5F);
    Mat4 r;
    r.m = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
           0, 0, 2.0F * far * near / (near - far), 0};
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float s = 0.0F;
            for (int k = 0; k < 4; ++k)
                s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    }
    return r;
}

// With w = 1 the translation in the last column applies, as for points; with w = 0 it drops out,
// as for directions. The result is not divided by its own w, which is left to the caller.
std::array<float, 4> Mat4::apply(Vec3 p, float w) const {
    std::array<float, 4> r{};
    for (int row = 0; row < 4; ++row)
        r[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row] * w;
    return r;
}

}  // namespace vortana
