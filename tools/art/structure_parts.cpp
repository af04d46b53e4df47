/*
 * Turns seeds, points and paints into mesh detail, and finished meshes into cropped images.
 * Pattern functions hand the mesh a closure that recolours a surface point from its position,
 * sometimes its normal, and the base colour. Shape functions append primitives to the same mesh,
 * the lattice tower by way of add_beam. All randomness comes from hashing lattice points with a
 * seed, so equal arguments give equal results in whatever order or thread they run. A caller fills
 * a mesh first and passes it to render_trimmed last; render_all runs such jobs side by side.
 */
#include "art/structure_parts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <stdexcept>
#include <thread>

#include "art/noise.hpp"

namespace art::parts {

namespace {

// Floor, not truncation, keeps the result in 0..1 for negative input too: -0.25 gives 0.75, so
// stripes and seams repeat evenly across the origin.
double fract(double v) {
    return v - std::floor(v);
}
// Expects t in 0..1. The slope is zero at both ends, which hides the lattice cell borders in
// value_noise.
double smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

std::uint32_t hash(std::uint32_t v) {
    return noise::hash(v);
}

std::uint32_t hash3(int x, int y, int z, std::uint32_t seed) {
    // One mixing round over a linear combination: cheap enough for per-sample noise.
    return hash(static_cast<std::uint32_t>(x) * 0x8da6b343U ^
                static_cast<std::uint32_t>(y) * 0xd8163841U ^
                static_cast<std::uint32_t>(z) * 0xcb1ab31fU ^ hash(seed + 0x9e3779b9U));
}

double unit3(int x, int y, int z, std::uint32_t seed) {
    // Dropping the low 8 bits leaves 24, and dividing by 2^24 keeps the largest result just below
    // 1.
    return static_cast<double>(hash3(x, y, z, seed) >> 8) / 16777216.0;
}

double value_noise(Vec3 p, double scale, std::uint32_t seed) {
    const Vec3 q = p / scale;
    // Floor rather than a plain cast, so that cells below zero are as wide as the others and the
    // fractions stay in 0..1.
    const int x0 = static_cast<int>(std::floor(q.x));
    const int y0 = static_cast<int>(std::floor(q.y));
    const int z0 = static_cast<int>(std::floor(q.z));
    const double tx = smooth(q.x - x0), ty = smooth(q.y - y0), tz = smooth(q.z - z0);
    double acc = 0.0;
    for (int dz = 0; dz < 2; ++dz) {
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                // Trilinear weight of one cell corner. The eight weights sum to 1, so the result
                // stays within the range of unit3.
                const double w = (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty) * (dz ? tz : 1 - tz);
                acc += w * unit3(x0 + dx, y0 + dy, z0 + dz, seed);
            }
        }
    }
    return acc;
}

int add_grain(Mesh& mesh, double scale, double amount, std::uint32_t seed) {
    return mesh.add_pattern([=](Vec3 p, Vec3, Rgb base) {
        // The two weights sum to 1, so n stays in 0..1. With amount 0.1, n = 0.8 gives a factor of
        // 1.06.
        const double n =
            0.65 * value_noise(p, scale, seed) + 0.35 * value_noise(p, scale * 0.37, seed + 1);
        return base * (1.0 + amount * (n - 0.5) * 2.0);
    });
}

int add_panels(Mesh& mesh, double spacing, double darken, std::uint32_t seed) {
    return mesh.add_pattern([=](Vec3 p, Vec3 n, Rgb base) {
        // The normal's largest component picks the projection, so seams don't smear along steep
        // faces. The initial x, y pair serves surfaces that face mostly up or down; ties go to x
        // first, then y.
        double u = p.x, v = p.y;
        const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
        if (ax >= ay && ax >= az) {
            u = p.y;
            v = p.z;
        } else if (ay >= ax && ay >= az) {
            u = p.x;
            v = p.z;
        }
        const double fu = fract(u / spacing), fv = fract(v / spacing);
        const double seam = 0.045;
        const bool line = fu < seam || fv < seam;
        // Each panel is a slightly different shade, like plates of a real hull.
        const double tone =
            1.0 + 0.07 * (unit3(static_cast<int>(std::floor(u / spacing)),
                                static_cast<int>(std::floor(v / spacing)), 0, seed) -
                          0.5);
        // The tone varies between about 0.965 and 1.035 per panel, and darken multiplies it on
        // seams.
        return base * (tone * (line ? darken : 1.0));
    });
}

int add_hazard(Mesh& mesh, double spacing) {
    return mesh.add_pattern([=](Vec3 p, Vec3, Rgb base) {
        // Mixing all three axes lets the stripes slant on upright walls facing x or y. On a wall
        // of constant x, s changes with z - 0.7 y.
        const double s = (p.x - p.y) * 0.7 + p.z;
        return fract(s / spacing) < 0.5 ? base : Rgb{0.07, 0.06, 0.05};
    });
}

int add_dome_ribs(Mesh& mesh, Vec3 center, int meridians, int parallels, Rgb rib) {
    return mesh.add_pattern([=](Vec3 p, Vec3, Rgb base) {
        const Vec3 d = p - center;
        // az runs 0..1 around the centre and el runs from -1 straight down through 0 at the
        // horizon to 1 at the top. A whole number of meridians makes the ribs meet where atan2
        // jumps.
        const double az = std::atan2(d.y, d.x) / (2.0 * PI) + 0.5;
        const double el = std::atan2(d.z, std::hypot(d.x, d.y)) / (PI / 2.0);
        const double fm = fract(az * meridians), fp = fract(el * parallels);
        // Meridian ribs straddle their cell border, while parallel ribs lie only on its upper
        // side.
        const bool line = fm < 0.07 || fm > 0.93 || fp < 0.08;
        return line ? rib : base;
    });
}

int add_blotches(Mesh& mesh, double scale, Rgb stain, double amount, std::uint32_t seed) {
    return mesh.add_pattern([=](Vec3 p, Vec3, Rgb base) {
        const double n =
            0.6 * value_noise(p, scale, seed) + 0.4 * value_noise(p, scale * 0.4, seed + 7);
        // Stain starts at n = 0.45 and is full from about 0.78; n = 0.6 gives 0.45 of amount.
        const double t = std::clamp((n - 0.45) * 3.0, 0.0, 1.0) * amount;
        return mix(base, stain, t) * (0.94 + 0.12 * value_noise(p, scale * 0.15, seed + 3));
    });
}

// center is not the boulder's base: the flat underside lies 0.35 * radii.z below it, so raise
// center by that much to rest the rock on a surface.
void add_rock(Mesh& mesh, Vec3 center, Vec3 radii, std::uint32_t seed, const Paint& paint,
              double roughness) {
    struct Face {
        Vec3 a, b, c;
    };
    const Vec3 px{1, 0, 0}, nx{-1, 0, 0}, py{0, 1, 0}, ny{0, -1, 0}, pz{0, 0, 1}, nz{0, 0, -1};
    // Corners run counterclockwise seen from outside; the subdivision below keeps that order in
    // every child face.
    std::vector<Face> faces = {{px, py, pz}, {py, nx, pz}, {nx, ny, pz}, {ny, px, pz},
                               {py, px, nz}, {nx, py, nz}, {ny, nx, nz}, {px, ny, nz}};
    // Two rounds take 8 faces to 32 and then 128. Normalizing each midpoint pushes it out to the
    // unit sphere.
    for (int level = 0; level < 2; ++level) {
        std::vector<Face> next;
        next.reserve(faces.size() * 4);
        for (const Face& f : faces) {
            const Vec3 ab = normalized(f.a + f.b), bc = normalized(f.b + f.c),
                       ca = normalized(f.c + f.a);
            next.push_back({f.a, ab, ca});
            next.push_back({ab, f.b, bc});
            next.push_back({ca, bc, f.c});
            next.push_back({ab, bc, ca});
        }
        faces = std::move(next);
    }
    // The bump depends only on the direction, so shared corners stay shared.
    auto place = [&](Vec3 u) {
        // Rounding to thousandths gives unit3 its integer key, and faces that meet at a corner
        // arrive at the same key.
        const int qx = static_cast<int>(std::lround(u.x * 1000));
        const int qy = static_cast<int>(std::lround(u.y * 1000));
        const int qz = static_cast<int>(std::lround(u.z * 1000));
        const double bump = value_noise(u * 1.7, 1.0, seed) - 0.5;
        const double chip = unit3(qx, qy, qz, seed) - 0.5;
        // bump and chip each lie within ±0.5, so k stays within 1 ± roughness: 0.78 to 1.22 for
        // 0.22.
        double k = 1.0 + roughness * (1.4 * bump + 0.6 * chip);
        Vec3 v{u.x * radii.x * k, u.y * radii.y * k, u.z * radii.z * k};
        // Boulders rest flat on the ground.
        if (v.z < -radii.z * 0.35) v.z = -radii.z * 0.35;
        return center + v;
    };
    for (const Face& f : faces)
        mesh.add_triangle(place(f.a), place(f.b), place(f.c), paint);
}

void add_lamp(Mesh& mesh, Vec3 at, double radius, Rgb color) {
    mesh.add_sphere(at, {radius, radius, radius}, Paint(color, 1.0), 5, 10);
}

void add_beam(Mesh& mesh, Vec3 a, Vec3 b, double radius, const Paint& paint, int segments) {
    mesh.add_tube(a, b, radius, radius, paint, segments, true);
}

void add_ring(Mesh& mesh, Vec3 center, Vec3 axis, double radius, double thickness,
              const Paint& paint, int segments) {
    const Transform frame = Transform::align_z(axis);
    for (int i = 0; i < segments; ++i) {
        // The last segment ends at a full turn, back at the first one's start, which closes the
        // ring.
        const double a0 = 2.0 * PI * i / segments, a1 = 2.0 * PI * (i + 1) / segments;
        const Vec3 p0 = center + frame.apply({std::cos(a0) * radius, std::sin(a0) * radius, 0});
        const Vec3 p1 = center + frame.apply({std::cos(a1) * radius, std::sin(a1) * radius, 0});
        mesh.add_tube(p0, p1, thickness, thickness, paint, 6, true);
    }
}

void add_upright_tank(Mesh& mesh, Vec3 base, double radius, double height, const Paint& body,
                      const Paint& skirt, double dome) {
    // The skirt takes 15 % of a low tank but never more than 0.08: height 0.4 gives 0.06. It
    // counts toward height, whereas the dome rises radius * dome above it.
    const double skirt_h = std::min(0.08, height * 0.15);
    mesh.add_cylinder(base, radius * 0.92, radius * 0.92, skirt_h, skirt, 20);
    mesh.add_cylinder(base + Vec3{0, 0, skirt_h}, radius, radius, height - skirt_h, body, 24,
                      false);
    mesh.add_sphere(base + Vec3{0, 0, height}, {radius, radius, radius * dome}, body, 6, 24, 0.0,
                    1.0);
}

void add_lying_tank(Mesh& mesh, Vec3 a, Vec3 b, double radius, const Paint& paint) {
    mesh.add_tube(a, b, radius, radius, paint, 20, false);
    const Vec3 d = normalized(b - a);
    // The caps are placed through the mesh's current transform. Multiplying onto the saved one
    // keeps the caller's placement, and it must be restored afterwards or later pieces would land
    // at the tank's end.
    const Transform saved = mesh.current;
    // Each cap faces away from the other end and reaches 0.55 * radius beyond a or b, so the whole
    // tank is longer than the segment.
    for (const auto& [at, dir] : {std::pair{a, -d}, std::pair{b, d}}) {
        mesh.current = saved * Transform::translate(at) * Transform::align_z(dir);
        mesh.add_sphere({0, 0, 0}, {radius, radius, radius * 0.55}, paint, 6, 20, 0.0, 1.0);
    }
    mesh.current = saved;
}

void add_cylinder_windows(Mesh& mesh, Vec3 base, double radius, double z, double w, double h,
                          int count, double from_deg, double to_deg, Rgb glow) {
    // Lifts the panes slightly off the wall so the two surfaces don't coincide.
    const double r = radius + 0.006;
    for (int i = 0; i < count; ++i) {
        // Windows sit on both ends of the arc: three over 0 to 90 degrees stand at 0, 45 and 90. A
        // single one goes to the middle, which also avoids dividing by zero.
        const double t = count == 1 ? 0.5 : static_cast<double>(i) / (count - 1);
        const double a = (from_deg + (to_deg - from_deg) * t) * PI / 180.0;
        const Vec3 out{std::cos(a), std::sin(a), 0};
        const Vec3 side{-std::sin(a), std::cos(a), 0};
        const Vec3 c = base + out * r + Vec3{0, 0, z};
        mesh.add_quad(c - side * (w / 2), c + side * (w / 2), c + side * (w / 2) + Vec3{0, 0, h},
                      c - side * (w / 2) + Vec3{0, 0, h}, Paint(glow, 1.0));
    }
}

void add_windows_x(Mesh& mesh, double face_x, double y_from, double y_to, double z, double w,
                   double h, int count, Rgb glow) {
    const double x = face_x + 0.006;
    for (int i = 0; i < count; ++i) {
        // Centres each window in its equal share of the span, so none sits on an end: four over 0
        // to 8 stand at 1, 3, 5 and 7.
        const double t = (i + 0.5) / count;
        const double y = y_from + (y_to - y_from) * t;
        mesh.add_quad({x, y - w / 2, z}, {x, y + w / 2, z}, {x, y + w / 2, z + h},
                      {x, y - w / 2, z + h}, Paint(glow, 1.0));
    }
}

void add_windows_y(Mesh& mesh, double face_y, double x_from, double x_to, double z, double w,
                   double h, int count, Rgb glow) {
    // Same spacing as add_windows_x with the roles of x and y swapped.
    const double y = face_y + 0.006;
    for (int i = 0; i < count; ++i) {
        const double t = (i + 0.5) / count;
        const double x = x_from + (x_to - x_from) * t;
        mesh.add_quad({x - w / 2, y, z}, {x + w / 2, y, z}, {x + w / 2, y, z + h},
                      {x - w / 2, y, z + h}, Paint(glow, 1.0));
    }
}

void add_lattice_tower(Mesh& mesh, Vec3 base, double half_bottom, double half_top, double height,
                       int levels, double radius, const Paint& paint) {
    // The corners go round the square in order, so corner (c + 1) % 4 is always a neighbour and
    // braces never cross the tower's inside.
    const std::array<std::pair<double, double>, 4> corners = {{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}};
    auto at = [&](int corner, double t) {
        const double half = half_bottom + (half_top - half_bottom) * t;
        return base + Vec3{corners[static_cast<std::size_t>(corner)].first * half,
                           corners[static_cast<std::size_t>(corner)].second * half, height * t};
    };
    for (int c = 0; c < 4; ++c)
        add_beam(mesh, at(c, 0), at(c, 1), radius * 1.4, paint);
    for (int l = 0; l < levels; ++l) {
        // The last t1 is exactly 1, so the top ring of beams meets the post ends.
        const double t0 = static_cast<double>(l) / levels, t1 = static_cast<double>(l + 1) / levels;
        for (int c = 0; c < 4; ++c) {
            const int d = (c + 1) % 4;
            // Only the upper edge of each level gets a horizontal beam, leaving the footprint open
            // at the ground.
            add_beam(mesh, at(c, t1), at(d, t1), radius, paint, 5);
            add_beam(mesh, at(c, t0), at(d, t1), radius * 0.7, paint, 5);
            add_beam(mesh, at(d, t0), at(c, t1), radius * 0.7, paint, 5);
        }
    }
}

std::vector<std::pair<double, double>> plate_outline(double half, double chamfer) {
    // At (half, c) the sum x + y equals chamfer. With half 1 and chamfer 1.4, c is 0.4 and the cut
    // runs from (1, 0.4) to (0.4, 1). Only the two corners on the x = y diagonal are cut.
    const double c = chamfer - half;  // where the chamfer meets the square's sides
    return {{half, -half}, {half, c}, {c, half}, {-half, half}, {-half, -c}, {-c, -half}};
}

void add_plate(Mesh& mesh, double half, double chamfer, double thickness, const Paint& top,
               const Paint& rim) {
    mesh.add_prism(plate_outline(half, chamfer), 0.0, thickness, rim);
    const double k = 0.93;
    // Scaling half and chamfer together keeps the outline's shape, leaving an even-looking border
    // of rim visible. The finished surface lies at thickness + 0.012.
    mesh.add_prism(plate_outline(half * k, chamfer * k), thickness, thickness + 0.012, top);
}

Frame render_trimmed(const Mesh& mesh, double pixels_per_unit, int canvas_width, int canvas_height,
                     double outline, double crease_depth) {
    RenderOptions o;
    o.width = canvas_width;
    o.height = canvas_height;
    o.foot_x = canvas_width / 2.0;
    o.foot_y = canvas_height * 0.78;
    o.pixels_per_unit = pixels_per_unit;
    o.supersample = 4;
    o.outline = outline;
    o.crease_depth = crease_depth;
    o.crease_darken = 0.6;
    o.saturation = 1.08;
    const vortana::Image full = render(mesh, o);
    const vortana::ImageRect used = full.used_rect();
    if (used.empty()) throw std::runtime_error("structure frame: nothing was drawn");
    // Touching the border already counts as running off, since a clipped drawing would end exactly
    // there. One empty pixel must remain on each side.
    if (used.x <= 0 || used.y <= 0 || used.x + used.width >= canvas_width ||
        used.y + used.height >= canvas_height) {
        throw std::runtime_error("structure frame: the drawing runs off its canvas");
    }
    Frame frame;
    frame.image = full.crop(used);
    // Cropping moves the origin, so the foot moves with it: foot 100 on the canvas and a crop
    // starting at 60 give 40.
    frame.foot_x = o.foot_x - used.x;
    frame.foot_y = o.foot_y - used.y;
    return frame;
}

}  // namespace art::parts

namespace art::parts {

std::vector<Frame> render_all(int count, const std::function<Frame(int)>& make) {
    // A batch per core at most: each frame holds a supersampled buffer of its own.
    const int batch = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 8U));
    std::vector<Frame> frames;
    frames.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int first = 0; first < count; first += batch) {
        // The next batch starts only when this one has been collected. If a job throws, destroying
        // these futures still waits for the rest of the batch. make is called from several threads
        // at once, so anything it shares must allow that.
        std::vector<std::future<Frame>> jobs;
        for (int i = first; i < std::min(count, first + batch); ++i)
            jobs.push_back(std::async(std::launch::async, make, i));
        // get() rethrows a job's exception here, on the caller's thread.
        for (auto& job : jobs)
            frames.push_back(job.get());
    }
    return frames;
}

}  // namespace art::parts
