// The 3D maths of the scene layer: vectors, rotations (quaternions and 3 × 3 bases), rigid
// transforms with scale, and the 4 × 4 matrices a renderer needs. y is up, a camera looks along
// -z, Euler angles apply in the order Y, then X, then Z (yaw, pitch, roll), all in radians.
// Our own small kit rather than a header library: a few dozen float functions, no dependency
// for every build and fuzz target, and exactly the conventions above.
#pragma once

#include <array>
#include <cmath>

namespace vortana {

struct Vec3 {
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec3&) const = default;
};

constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
// Component-wise product (scales, colours).
constexpr Vec3 mul(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 v) {
    return std::sqrt(dot(v, v));
}
// The zero vector stays zero.
inline Vec3 normalized(Vec3 v) {
    const float l = length(v);
    return l > 0.0F ? v / l : Vec3{};
}
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

struct Quat {
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
    float w = 1.0F;

    static Quat axis_angle(Vec3 axis, float angle);
    // Yaw about y, then pitch about x, then roll about z: R = Ry · Rx · Rz.
    static Quat from_euler(Vec3 euler);
    // The shortest turn that carries direction `from` onto `to` (either may be unnormalised);
    // the identity when either is zero.
    static Quat between(Vec3 from, Vec3 to);

    Quat operator*(Quat o) const;
    Vec3 rotate(Vec3 v) const;
    Quat conjugate() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
};

float dot(Quat a, Quat b);
// Shortest-path spherical interpolation of unit quaternions; t 0 gives a, 1 gives b.
Quat slerp(Quat a, Quat b, float t);

// A 3 × 3 matrix by columns: col[0] is where the local x axis goes, and so on.
struct Basis {
    std::array<Vec3, 3> col{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};

    static Basis from_quat(Quat q);
    static Basis from_euler(Vec3 euler) { return from_quat(Quat::from_euler(euler)); }
    static Basis from_scale(Vec3 s);

    Vec3 operator*(Vec3 v) const { return col[0] * v.x + col[1] * v.y + col[2] * v.z; }
    Basis operator*(const Basis& o) const;
    Basis transposed() const;
    float determinant() const;
    // The inverse; the zero basis of a degenerate one.
    Basis inverse() const;
    // The matrix that carries normals: the inverse transpose, so a non-uniform scale keeps
    // normals perpendicular to their surfaces.
    Basis normal_matrix() const { return inverse().transposed(); }
    Vec3 scale() const { return {length(col[0]), length(col[1]), length(col[2])}; }
    // The rotation of a basis without its scale (columns orthonormalised).
    Quat rotation() const;
    // Yaw, pitch, roll of the rotation part, the inverse of from_euler for pitch within ±π/2.
    Vec3 euler() const;
};

// A point in the parent's frame: basis · p + origin.
struct Transform3D {
    Basis basis;
    Vec3 origin;

    Vec3 apply(Vec3 p) const { return basis * p + origin; }
    Vec3 apply_vector(Vec3 v) const { return basis * v; }
    Transform3D operator*(const Transform3D& o) const {
        return {basis * o.basis, basis * o.origin + origin};
    }
    Transform3D inverse() const;
    // Turned so that -z points at `target` and +y leans toward `up`; the origin and the scale
    // stay. Unchanged when the target is the origin or lies straight along `up`.
    Transform3D looking_at(Vec3 target, Vec3 up = {0, 1, 0}) const;
};

// Column-major, as OpenGL reads it: m[c * 4 + r].
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 from_transform(const Transform3D& t);
    // Vertical field of view in radians; depth maps to OpenGL's -1..1.
    static Mat4 perspective(float fov_y, float aspect, float near, float far);

    Mat4 operator*(const Mat4& o) const;
    // The projected point before the divide by w.
    std::array<float, 4> apply(Vec3 p, float w = 1.0F) const;
};

}  // namespace vortana
