/*
 * Turns a shape descriptor into a flat list of triangle vertices. `mesh_data` is the entry: it
 * hashes the descriptor with `key()`, looks in a cache shared by the process, and on a miss lets
 * `build` pick the generator for the kind. The curved and box generators emit quads through
 * `smooth_triangle`, which settles winding and drops empty triangles, while given triangle lists
 * are copied as they come. The key must cover the same fields the generators read, or two
 * different shapes would share one mesh.
 */
#include "engine/mesh_shapes.hpp"

#include <algorithm>
#include <bit>
#include <mutex>
#include <numbers>
#include <unordered_map>

#include "core/bit_cast.hpp"

namespace vortana {

namespace {

constexpr float TAU = 2.0F * std::numbers::pi_v<float>;

// A 64-bit FNV-1a hash: xor a byte in, then multiply. The result depends on the order of the
// values, so reordering the `add` calls changes the keys.
class KeyHash {
  public:
    void add(std::uint64_t v) {
        // Takes the bytes from the low end by shifting, so the key does not depend on the
        // machine's byte order.
        for (int i = 0; i < 8; ++i) {
            h_ ^= (v >> (8 * i)) & 0xFFU;
            h_ *= 1099511628211ULL;
        }
    }
    // Hashes the exact bit pattern, with no tolerance: two sizes that differ in the last bit get
    // separate meshes. The cast to 64 bits selects the byte-wise overload; a bare 32-bit unsigned
    // value would be ambiguous between the overloads.
    void add(float f) { add(static_cast<std::uint64_t>(vortana::bit_cast<std::uint32_t>(f))); }
    // Going through the unsigned 32-bit type stops sign extension, so -1 enters as 0xFFFFFFFF with
    // four zero bytes above it.
    void add(int i) { add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(i))); }
    void add(Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    std::uint64_t value() const { return h_; }

  private:
    std::uint64_t h_ = 14695981039346656037ULL;
};

// Appends a triangle of smooth vertices, wound so that its face agrees with their normals
// (generators need not track the winding of each band); slivers with no area are dropped.
void smooth_triangle(std::vector<MeshVertex>& out, const MeshVertex& a, const MeshVertex& b,
                     const MeshVertex& c) {
    // The cross product is twice the triangle's area long, so the test below drops areas up to
    // about 5e-7 square units. Very small meshes lose triangles here.
    const Vec3 face = cross(b.position - a.position, c.position - a.position);
    if (dot(face, face) <= 1e-12F) return;
    // The sum of the three normals stands for the outward side. If the face points against it,
    // swapping b and c reverses the winding.
    if (dot(face, a.normal + b.normal + c.normal) >= 0.0F) {
        out.insert(out.end(), {a, b, c});
    } else {
        out.insert(out.end(), {a, c, b});
    }
}

// Splits along the diagonal a–c. The corners must follow the outline in order, but either
// direction will do, since each half gets its winding corrected.
void quad(std::vector<MeshVertex>& out, const MeshVertex& a, const MeshVertex& b,
          const MeshVertex& c, const MeshVertex& d) {
    smooth_triangle(out, a, b, c);
    smooth_triangle(out, a, c, d);
}

void make_box(const MeshShape& s, std::vector<MeshVertex>& out) {
    const Vec3 h = s.size * 0.5F;
    // Each face: its normal and two axes across it.
    const Vec3 axes[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    for (const auto& f : axes) {
        auto corner = [&](float a, float b, float u, float v) {
            // a and b are -1 or 1 along the face's two axes. For size (2, 4, 6), h is (1, 2, 3),
            // and the first corner of the +x face is (1, -1, 1) before scaling and (1, -2, 3)
            // after.
            const Vec3 p = mul(f[0] + f[1] * a + f[2] * b, h);
            return MeshVertex{p, f[0], u, v};
        };
        quad(out, corner(-1, -1, 0, 1), corner(1, -1, 1, 1), corner(1, 1, 1, 0),
             corner(-1, 1, 0, 0));
    }
}

void make_sphere(const MeshShape& s, std::vector<MeshVertex>& out) {
    // Fewer steps would enclose no volume, and zero would divide by zero in `at`. The clamp is
    // applied here, not in the descriptor.
    const int segs = std::max(3, s.radial_segments);
    const int rings = std::max(2, s.rings);
    const float half = s.height * 0.5F;
    // i runs to segs inclusive: the last column repeats the first one's place but has u = 1
    // instead of 0, so a texture does not run backwards across the seam.
    auto at = [&](int i, int j) {
        const float u = static_cast<float>(i) / static_cast<float>(segs);
        const float v = static_cast<float>(j) / static_cast<float>(rings);
        const float theta = v * std::numbers::pi_v<float>;
        const float phi = u * TAU;
        // j = 0 is the top pole and phi = 0 faces +z, turning toward +x.
        const Vec3 unit{std::sin(theta) * std::sin(phi), std::cos(theta),
                        std::sin(theta) * std::cos(phi)};
        // The height sets the y semi-axis by itself, so the shape is a true sphere when height is
        // twice the radius. Each position already holds one factor of its semi-axis, which is why
        // the normal below divides the unit direction by it once. The 1e-6 floor keeps a flat
        // shape from dividing by zero.
        const Vec3 p{unit.x * s.radius, unit.y * half, unit.z * s.radius};
        // The normal of an ellipsoid: the unit direction divided by the squared semi-axes.
        const Vec3 n = normalized(Vec3{unit.x / std::max(s.radius, 1e-6F),
                                       unit.y / std::max(half, 1e-6F),
                                       unit.z / std::max(s.radius, 1e-6F)});
        return MeshVertex{p, n, u, v};
    };
    // In the top band a and b are the same point, so the first half of each quad has no area and
    // is dropped. With the default radius, height and steps (64 by 32) both pole bands keep one
    // triangle per quad, leaving 2 · 64 · 31 = 3968 triangles.
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i < segs; ++i)
            quad(out, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

void make_torus(const MeshShape& s, std::vector<MeshVertex>& out) {
    const int rings = std::max(3, s.rings);
    const int segs = std::max(3, s.ring_segments);
    // The radii are measured from the y axis to the inside and outside of the ring: 0.5 and 1.0
    // give a tube of radius 0.25 centred 0.75 from the axis.
    const float center = (s.inner_radius + s.outer_radius) * 0.5F;
    const float tube = (s.outer_radius - s.inner_radius) * 0.5F;
    auto at = [&](int i, int j) {
        const float u = static_cast<float>(i) / static_cast<float>(rings);
        const float v = static_cast<float>(j) / static_cast<float>(segs);
        const Vec3 out_dir{std::cos(u * TAU), 0, std::sin(u * TAU)};
        // `out_dir` and y are perpendicular unit vectors, so n has unit length without
        // normalising.
        const Vec3 n = out_dir * std::cos(v * TAU) + Vec3{0, std::sin(v * TAU), 0};
        return MeshVertex{out_dir * center + n * tube, n, u, v};
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segs; ++j)
            quad(out, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

void make_cylinder(const MeshShape& s, std::vector<MeshVertex>& out) {
    const int sides = std::max(3, s.radial_segments);
    const float h = s.height * 0.5F;
    // The side normal leans up by this much per unit outward. Bottom radius 1, top 0 and height 1
    // give 1, a normal 45° above the horizontal; equal radii give 0.
    const float slope = (s.bottom_radius - s.top_radius) / std::max(s.height, 1e-6F);
    auto rim = [&](int i, bool top) {
        const float u = static_cast<float>(i) / static_cast<float>(sides);
        const Vec3 d{std::sin(u * TAU), 0, std::cos(u * TAU)};
        const float r = top ? s.top_radius : s.bottom_radius;
        return MeshVertex{d * r + Vec3{0, top ? h : -h, 0}, normalized(d + Vec3{0, slope, 0}), u,
                          top ? 0.0F : 1.0F};
    };
    for (int i = 0; i < sides; ++i) {
        quad(out, rim(i, true), rim(i + 1, true), rim(i + 1, false), rim(i, false));
        // The caps reuse the rim points but replace the slanted normals with straight up or down,
        // which keeps a hard edge where cap meets side. A radius of zero makes a cone: that cap
        // has no area and vanishes in `smooth_triangle`.
        for (const bool top : {true, false}) {
            const Vec3 n{0, top ? 1.0F : -1.0F, 0};
            MeshVertex a = rim(i, top);
            MeshVertex b = rim(i + 1, top);
            a.normal = b.normal = n;
            smooth_triangle(out, MeshVertex{n * h, n, 0.5F, 0.5F}, a, b);
        }
    }
}

void make_triangles(const MeshShape& s, std::vector<MeshVertex>& out) {
    if (!s.corners) return;
    const auto& c = *s.corners;
    // An incomplete last group is ignored: 7 corners make 2 triangles. The caller's winding
    // decides the normal here, and a triangle without area is kept, with a zero normal.
    for (std::size_t i = 0; i + 2 < c.size(); i += 3) {
        const Vec3 n = normalized(cross(c[i + 1] - c[i], c[i + 2] - c[i]));
        out.insert(out.end(), {MeshVertex{c[i], n, 0, 0}, MeshVertex{c[i + 1], n, 1, 0},
                               MeshVertex{c[i + 2], n, 0, 1}});
    }
}

std::shared_ptr<const MeshData> build(const MeshShape& s) {
    auto data = std::make_shared<MeshData>();
    switch (s.kind) {
        case MeshKind::box: make_box(s, data->vertices); break;
        case MeshKind::sphere: make_sphere(s, data->vertices); break;
        case MeshKind::torus: make_torus(s, data->vertices); break;
        case MeshKind::cylinder: make_cylinder(s, data->vertices); break;
        case MeshKind::triangles: make_triangles(s, data->vertices); break;
    }
    // Farthest vertex from the local origin, not from the mesh's own centre; a mesh with no
    // vertices keeps 0. A unit box gives about 0.866.
    for (const MeshVertex& v : data->vertices)
        data->bounding_radius = std::max(data->bounding_radius, length(v.position));
    return data;
}

}  // namespace

// Like the other makers, sets the fields its kind uses and leaves the rest at their defaults,
// which `key()` ignores for that kind.
MeshShape MeshShape::box(Vec3 size) {
    MeshShape s;
    s.kind = MeshKind::box;
    s.size = size;
    return s;
}

MeshShape MeshShape::sphere(float radius, float height, int radial_segments, int rings) {
    MeshShape s;
    s.kind = MeshKind::sphere;
    s.radius = radius;
    s.height = height;
    s.radial_segments = radial_segments;
    s.rings = rings;
    return s;
}

MeshShape MeshShape::torus(float inner_radius, float outer_radius, int rings, int ring_segments) {
    MeshShape s;
    s.kind = MeshKind::torus;
    s.inner_radius = inner_radius;
    s.outer_radius = outer_radius;
    s.rings = rings;
    s.ring_segments = ring_segments;
    return s;
}

MeshShape MeshShape::cylinder(float top_radius, float bottom_radius, float height, int sides) {
    MeshShape s;
    s.kind = MeshKind::cylinder;
    s.top_radius = top_radius;
    s.bottom_radius = bottom_radius;
    s.height = height;
    s.radial_segments = sides;
    return s;
}

MeshShape MeshShape::triangles(std::vector<Vec3> corners) {
    MeshShape s;
    s.kind = MeshKind::triangles;
    // The list is moved into a shared constant vector, so copying the descriptor shares the
    // corners instead of duplicating them.
    s.corners = std::make_shared<const std::vector<Vec3>>(std::move(corners));
    return s;
}

std::uint64_t MeshShape::key() const {
    KeyHash h;
    // The kind goes in first, so shapes of different kinds with the same numbers start from
    // different hashes. When a generator starts to read another field, add it to its case here, or
    // the cache will return a mesh built with the old value.
    h.add(static_cast<int>(kind));
    switch (kind) {
        case MeshKind::box: h.add(size); break;
        case MeshKind::sphere:
            h.add(radius);
            h.add(height);
            h.add(radial_segments);
            h.add(rings);
            break;
        case MeshKind::torus:
            h.add(inner_radius);
            h.add(outer_radius);
            h.add(rings);
            h.add(ring_segments);
            break;
        case MeshKind::cylinder:
            h.add(top_radius);
            h.add(bottom_radius);
            h.add(height);
            h.add(radial_segments);
            break;
        case MeshKind::triangles:
            // A missing list and an empty one give the same key, and both build no triangles.
            if (corners) {
                for (const Vec3& c : *corners)
                    h.add(c);
            }
            break;
    }
    return h.value();
}

std::shared_ptr<const MeshData> mesh_data(const MeshShape& shape) {
    static std::mutex mutex;
    static std::unordered_map<std::uint64_t, std::shared_ptr<const MeshData>> cache;
    const std::uint64_t key = shape.key();
    {
        const std::scoped_lock lock(mutex);
        const auto it = cache.find(key);
        if (it != cache.end()) return it->second;
    }
    // Built outside the lock, so a large mesh does not hold up other threads. Two threads may then
    // build the same shape at once; `emplace` keeps the first entry, and both callers get that
    // one.
    auto made = build(shape);
    const std::scoped_lock lock(mutex);
    return cache.emplace(key, std::move(made)).first->second;
}

}  // namespace vortana
