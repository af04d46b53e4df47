// Triangle meshes for the art generator: vectors, colours, transforms and builders of the simple
// solids (boxes, cylinders, cones, spheres, extruded outlines, limbs) that our models are made of.
#pragma once

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace art {

constexpr double PI = std::numbers::pi;

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
    constexpr Vec3 operator/(double k) const { return {x / k, y / k, z / k}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
};

constexpr double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 v) {
    return std::sqrt(dot(v, v));
}
inline Vec3 normalized(Vec3 v) {
    const double l = length(v);
    return l > 1e-12 ? v / l : Vec3{0, 0, 1};
}
constexpr Vec3 lerp(Vec3 a, Vec3 b, double t) {
    return a + (b - a) * t;
}

// Linear-ish colour, components nominally 0..1 (above 1 only for glow).
struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    constexpr Rgb operator*(double k) const { return {r * k, g * k, b * k}; }
    constexpr Rgb operator*(Rgb o) const { return {r * o.r, g * o.g, b * o.b}; }
    constexpr Rgb operator+(Rgb o) const { return {r + o.r, g + o.g, b + o.b}; }
};

constexpr Rgb mix(Rgb a, Rgb b, double t) {
    return a * (1.0 - t) + b * t;
}
// From 0xRRGGBB.
constexpr Rgb hex(unsigned v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// Per-pixel colour change of a surface: world position, surface normal and the base colour in,
// the colour out. Used for windows, stripes, panel lines and grain.
using Pattern = std::function<Rgb(Vec3 position, Vec3 normal, Rgb base)>;

// How a surface looks. A glow of 1 ignores the light entirely (lamps, screens, engine flames).
struct Paint {
    Rgb color;
    double glow = 0.0;
    double shine = 0.0;  // small specular highlight, 0..1
    int pattern = -1;    // index into Mesh::patterns, -1 for none

    Paint() = default;
    Paint(Rgb c) : color(c) {}  // NOLINT: a plain colour is the common case
    Paint(Rgb c, double glow_, double shine_ = 0.0, int pattern_ = -1)
        : color(c), glow(glow_), shine(shine_), pattern(pattern_) {}
};

// Affine transform: p' = m * p + t, with m a 3x3 row-major matrix.
struct Transform {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;

    static Transform translate(Vec3 v);
    static Transform scale(double sx, double sy, double sz);
    static Transform scale(double s) { return scale(s, s, s); }
    // Right-handed rotations in radians about the axes through the origin.
    static Transform rotate_x(double a);
    static Transform rotate_y(double a);
    static Transform rotate_z(double a);
    // Rotation taking +z to the direction dir (any twist).
    static Transform align_z(Vec3 dir);
    // The frame whose x, y and z axes are the given (orthonormal) vectors, placed at origin.
    static Transform basis(Vec3 x_axis, Vec3 y_axis, Vec3 z_axis, Vec3 origin = {});

    Vec3 apply(Vec3 p) const;
    // Direction only (no translation), renormalised.
    Vec3 apply_normal(Vec3 n) const;
    // this after other: (a * b)(p) = a(b(p)).
    Transform operator*(const Transform& other) const;
};

struct Tri {
    Vec3 p[3];
    Vec3 n[3];
    Paint paint;
};

class Mesh {
  public:
    std::vector<Tri> tris;
    std::vector<Pattern> patterns;

    // The transform applied to every shape added from now on (builders are in local space).
    Transform current;

    int add_pattern(Pattern pattern);

    void add_triangle(Vec3 a, Vec3 b, Vec3 c, const Paint& paint);
    // A triangle with its own normal at each corner (local space), for curved surfaces.
    void add_smooth_triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc, const Paint& paint);
    // Four corners in order around the quad; flat shaded.
    void add_quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Paint& paint);
    // Axis-aligned box from lo to hi, flat faces.
    void add_box(Vec3 lo, Vec3 hi, const Paint& paint);
    // A box of the given size centred at c.
    void add_box_centered(Vec3 c, Vec3 size, const Paint& paint);
    // Upright frustum on base centre b (r0 at the bottom, r1 at the top); smooth sides, flat caps.
    void add_cylinder(Vec3 b, double r0, double r1, double height, const Paint& paint,
                      int segments = 20, bool caps = true);
    // Cylinder (or frustum) between two points, any direction.
    void add_tube(Vec3 a, Vec3 b, double ra, double rb, const Paint& paint, int segments = 12,
                  bool caps = true);
    // Ellipsoid with radii (rx, ry, rz); smooth. z_from/z_to cut it to a band of heights
    // (fractions -1..1 of rz), e.g. 0..1 for a dome.
    void add_sphere(Vec3 c, Vec3 radii, const Paint& paint, int rings = 10, int segments = 20,
                    double z_from = -1.0, double z_to = 1.0);
    // A limb: a tube with a ball at each end.
    void add_capsule(Vec3 a, Vec3 b, double r, const Paint& paint, int segments = 10);
    // A convex or star-shaped outline in the xy plane (counter-clockwise), extruded from z0 to z1.
    void add_prism(const std::vector<std::pair<double, double>>& outline, double z0, double z1,
                   const Paint& paint);
    // A gabled roof over the rectangle [x0,x1]×[y0,y1] at height z, ridge along x, apex at z + h.
    void add_gable(double x0, double y0, double x1, double y1, double z, double h,
                   const Paint& paint);

    // Every triangle of other, moved by transform (on top of this mesh's current transform).
    void append(const Mesh& other, const Transform& transform = {});
};

}  // namespace art
