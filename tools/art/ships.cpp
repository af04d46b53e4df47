// The ships of the colony map: the player's scout in eight flight headings, the launch pad with
// the same scout parked on its legs, and the bulky cargo hauler.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "art/mesh.hpp"
#include "art/noise.hpp"
#include "art/render.hpp"
#include "art/sheet.hpp"

namespace art {

namespace {

// Palette shared by the ship models.
const Rgb HULL = hex(0xe8ecef);
const Rgb STEEL = hex(0xa9b3bc);
const Rgb DARK_STEEL = hex(0x4a5159);
const Rgb STRIPE = hex(0x1f62d6);
const Rgb GLASS = hex(0x2b7394);
const Rgb ENGINE_GLOW = hex(0x8af6ff);
const Rgb FLAME_HOT = hex(0xd0fdff);
const Rgb FLAME_COOL = hex(0x27b8ff);

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Copies a model built in its own space into dst under a rotation about z, a uniform scale and
// an offset. Patterns are wrapped so that they keep working in the model's own coordinates
// (Mesh::append hands them world positions).
void add_posed(Mesh& dst, const Mesh& model, double yaw, double scale, Vec3 offset = {}) {
    const Transform to_world =
        Transform::translate(offset) * Transform::rotate_z(yaw) * Transform::scale(scale);
    const Transform to_local =
        Transform::scale(1.0 / scale) * Transform::rotate_z(-yaw) * Transform::translate(-offset);
    Mesh copy;
    copy.tris = model.tris;
    for (const Pattern& p : model.patterns) {
        copy.patterns.push_back([p, to_local](Vec3 pos, Vec3 n, Rgb base) {
            return p(to_local.apply(pos), to_local.apply_normal(n), base);
        });
    }
    dst.append(copy, to_world);
}

// A smooth hull through elliptical cross-sections along x (tail first), closed at both ends.
struct Section {
    double x;
    double ry;
    double rz;
    double zc = 0.0;
};

void add_loft(Mesh& mesh, const std::vector<Section>& sections, const Paint& paint,
              int segments = 24) {
    const std::size_t n = sections.size();
    auto point = [&](std::size_t i, double a) {
        const Section& s = sections[i];
        return Vec3{s.x, s.ry * std::cos(a), s.zc + s.rz * std::sin(a)};
    };
    // Outward normal from the neighbouring sections and angles.
    auto normal = [&](std::size_t i, double a) {
        const double da = 2.0 * PI / segments;
        const Vec3 around = point(i, a + da * 0.5) - point(i, a - da * 0.5);
        const std::size_t i0 = i == 0 ? 0 : i - 1, i1 = std::min(n - 1, i + 1);
        Vec3 along = point(i1, a) - point(i0, a);
        if (length(along) < 1e-9) along = {1, 0, 0};
        Vec3 nrm = normalized(cross(along, around));
        const Vec3 radial{0, std::cos(a), std::sin(a)};
        if (dot(nrm, radial) < 0) nrm = -nrm;
        return nrm;
    };
    Tri t;
    t.paint = paint;
    auto push = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc) {
        t.p[0] = mesh.current.apply(a);
        t.p[1] = mesh.current.apply(b);
        t.p[2] = mesh.current.apply(c);
        t.n[0] = mesh.current.apply_normal(na);
        t.n[1] = mesh.current.apply_normal(nb);
        t.n[2] = mesh.current.apply_normal(nc);
        mesh.tris.push_back(t);
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (int j = 0; j < segments; ++j) {
            const double a0 = 2.0 * PI * j / segments, a1 = 2.0 * PI * (j + 1) / segments;
            const Vec3 p00 = point(i, a0), p01 = point(i, a1), p10 = point(i + 1, a0),
                       p11 = point(i + 1, a1);
            const Vec3 n00 = normal(i, a0), n01 = normal(i, a1), n10 = normal(i + 1, a0),
                       n11 = normal(i + 1, a1);
            // Counter-clockwise seen from outside.
            push(p00, p11, p10, n00, n11, n10);
            push(p00, p01, p11, n00, n01, n11);
        }
    }
    for (const std::size_t i : {std::size_t{0}, n - 1}) {
        const Section& s = sections[i];
        if (s.ry < 1e-6 && s.rz < 1e-6) continue;
        const Vec3 c{s.x, 0, s.zc};
        const Vec3 out{i == 0 ? -1.0 : 1.0, 0, 0};
        for (int j = 0; j < segments; ++j) {
            const double a0 = 2.0 * PI * j / segments, a1 = 2.0 * PI * (j + 1) / segments;
            if (i == 0) {
                push(c, point(i, a1), point(i, a0), out, out, out);
            } else {
                push(c, point(i, a0), point(i, a1), out, out, out);
            }
        }
    }
}

// A flat plate in the xz plane (outline counter-clockwise in (x, z)), centred on y = y0 with
// the given thickness: fins and blades.
void add_plate_xz(Mesh& mesh, const std::vector<std::pair<double, double>>& outline, double y0,
                  double thickness, const Paint& paint) {
    const Transform saved = mesh.current;
    // rotate_x(pi/2) takes the outline's y to z and its extrusion axis z to -y.
    mesh.current = saved * Transform::translate({0, y0, 0}) * Transform::rotate_x(PI / 2.0);
    mesh.add_prism(outline, -thickness / 2.0, thickness / 2.0, paint);
    mesh.current = saved;
}

// Projected bounds of a mesh in output pixels for the given scale, origin at (0, 0).
struct Bounds {
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity();
    double y1 = -std::numeric_limits<double>::infinity();
};

Bounds screen_bounds(const Mesh& mesh, double ppu) {
    RenderOptions o;
    o.foot_x = 0;
    o.foot_y = 0;
    o.pixels_per_unit = ppu;
    Bounds b;
    for (const Tri& t : mesh.tris) {
        for (const Vec3& p : t.p) {
            const ScreenPoint s = project(p, o);
            b.x0 = std::min(b.x0, s.x);
            b.y0 = std::min(b.y0, s.y);
            b.x1 = std::max(b.x1, s.x);
            b.y1 = std::max(b.y1, s.y);
        }
    }
    return b;
}

// Renders the whole mesh with a little room for the outline and returns it trimmed to its
// visible pixels.
vortana::Image render_trimmed(const Mesh& mesh, double ppu) {
    const Bounds b = screen_bounds(mesh, ppu);
    constexpr int PAD = 4;
    RenderOptions o;
    o.pixels_per_unit = ppu;
    o.supersample = 4;
    o.outline = 1.2;
    o.width = static_cast<int>(std::ceil(b.x1 - b.x0)) + 2 * PAD;
    o.height = static_cast<int>(std::ceil(b.y1 - b.y0)) + 2 * PAD;
    o.foot_x = PAD - b.x0;
    o.foot_y = PAD - b.y0;
    const vortana::Image full = render(mesh, o);
    vortana::TrimmedImage trimmed = full.trim();
    if (trimmed.image.empty()) throw std::runtime_error("ships: a frame rendered empty");
    return trimmed.image;
}

// The scout, nose along +x, centred on its full length including the flames, its belly at
// z = 0. In flight it shows engine flames and folded gear; parked, it stands on three legs at
// z = -SCOUT_STAND.
struct ScoutStyle {
    bool flames = true;
    bool legs_down = false;
};

constexpr double SCOUT_STAND = 0.34;  // belly height above the ground on extended legs

Mesh build_scout(const ScoutStyle& style) {
    Mesh m;
    // Panel lines, a side stripe and twin dorsal stripes on the hull.
    const int hull_pattern = m.add_pattern([](Vec3 p, Vec3, Rgb base) {
        Rgb c = base;
        const double side = std::abs(p.y);
        if (p.z > 0.18 && side > 0.035 && side < 0.075 && p.x < 0.6) c = STRIPE;
        if (std::abs(p.z - 0.16) < 0.025 && side > 0.12 && p.x > -0.7 && p.x < 0.85) c = STRIPE;
        const double seam = std::abs(std::remainder(p.x + 0.1, 0.42));
        if (seam < 0.008) c = c * 0.78;
        if (p.x > 0.92) c = hex(0x3a4048);  // sensor tip
        return c;
    });
    const int wing_pattern = m.add_pattern([](Vec3 p, Vec3, Rgb base) {
        const double side = std::abs(p.y);
        Rgb c = base;
        if (side > 0.74 && side < 0.88) c = STRIPE;
        if (side > 1.0) c = HULL;
        if (std::abs(std::remainder(p.x, 0.28)) < 0.01 && side < 0.72) c = c * 0.82;
        return c;
    });
    const int fin_pattern =
        m.add_pattern([](Vec3 p, Vec3, Rgb base) { return p.z > 0.43 ? STRIPE : base; });
    const int flame_pattern = m.add_pattern([](Vec3 p, Vec3, Rgb) {
        // Hot at the nozzle, bluer and dimmer along the jet.
        const double t = std::clamp((-1.07 - p.x) / 0.33, 0.0, 1.0);
        return mix(FLAME_HOT, FLAME_COOL, smoothstep(0.0, 0.55, t)) * (1.0 - 0.2 * t);
    });

    const double cx = 0.18;  // shifts the whole ship so nose and flame ends balance
    m.current = Transform::translate({cx, 0, 0});
    const double zc = 0.2;
    add_loft(m,
             {{-0.94, 0.15, 0.13, zc + 0.02},
              {-0.78, 0.22, 0.18, zc + 0.01},
              {-0.42, 0.27, 0.2, zc},
              {0.02, 0.26, 0.2, zc},
              {0.38, 0.21, 0.17, zc - 0.01},
              {0.7, 0.14, 0.12, zc - 0.02},
              {0.9, 0.06, 0.05, zc - 0.03},
              {1.03, 0.0, 0.0, zc - 0.035}},
             Paint(HULL, 0.0, 0.35, hull_pattern));
    // Canopy.
    m.add_sphere({0.32, 0, zc + 0.1}, {0.3, 0.13, 0.13}, Paint(GLASS, 0.18, 0.9), 8, 20, 0.0, 1.0);
    m.add_sphere({0.15, 0, zc + 0.1}, {0.17, 0.1, 0.1}, Paint(hex(0xcfd6dc), 0.0, 0.3), 6, 16, 0.0,
                 1.0);
    for (const double s : {1.0, -1.0}) {
        // Broad delta wings, slightly below the hull's middle.
        std::vector<std::pair<double, double>> wing = {
            {0.38, 0.16 * s}, {-0.52, 1.16 * s}, {-0.76, 1.16 * s}, {-0.78, 0.18 * s}};
        if (s < 0) std::reverse(wing.begin(), wing.end());
        m.add_prism(wing, zc - 0.07, zc - 0.02, Paint(STEEL, 0.0, 0.25, wing_pattern));
        // Wing-tip pods with navigation lights: red to port, green to starboard.
        m.add_tube({-0.82, 1.15 * s, zc - 0.045}, {-0.42, 1.15 * s, zc - 0.045}, 0.035, 0.02,
                   Paint(HULL, 0.0, 0.3), 8);
        m.add_sphere({-0.4, 1.15 * s, zc - 0.045}, {0.03, 0.03, 0.03},
                     Paint(s > 0 ? hex(0xff4a3a) : hex(0x4aff7a), 1.0), 4, 8);
        // Twin tail fins, canted outward.
        const Transform saved = m.current;
        m.current = saved * Transform::translate({0, 0.12 * s, zc + 0.12}) *
                    Transform::rotate_x(-0.42 * s) *
                    Transform::translate({0, -0.12 * s, -zc - 0.12});
        add_plate_xz(
            m, {{-0.94, zc + 0.08}, {-0.56, zc + 0.08}, {-0.78, zc + 0.44}, {-0.92, zc + 0.46}},
            0.12 * s, 0.035, Paint(HULL, 0.0, 0.3, fin_pattern));
        m.current = saved;
        // Engine nacelles with glowing nozzles.
        const double ey = 0.19 * s, ez = zc - 0.01;
        m.add_tube({-0.98, ey, ez}, {-0.38, ey, ez}, 0.095, 0.075, Paint(hex(0x8a949d), 0.0, 0.4),
                   14);
        m.add_tube({-1.07, ey, ez}, {-0.96, ey, ez}, 0.1, 0.092, Paint(DARK_STEEL, 0.0, 0.3), 14);
        const Transform keep = m.current;
        m.current = keep * Transform::translate({-1.071, ey, ez}) * Transform::rotate_y(-PI / 2.0);
        m.add_cylinder({0, 0, 0}, 0.082, 0.082, 0.004, Paint(ENGINE_GLOW, 1.0), 14);
        m.current = keep;
        if (style.flames) {
            m.add_tube({-1.07, ey, ez}, {-1.4, ey, ez}, 0.082, 0.012,
                       Paint(FLAME_COOL, 1.0, 0.0, flame_pattern), 14, false);
        }
        // Intakes on the flanks.
        m.add_box({-0.3, 0.2 * s - 0.05, zc - 0.08}, {0.02, 0.2 * s + 0.05, zc + 0.0},
                  Paint(DARK_STEEL, 0.0, 0.2));
    }
    // Landing gear: folded into the belly in flight, out on three legs when parked.
    const Paint leg(hex(0x6b737b), 0.0, 0.3);
    const Paint foot(hex(0x3c4248), 0.0, 0.2);
    if (style.legs_down) {
        const double ground = -SCOUT_STAND;
        const std::pair<Vec3, Vec3> legs[] = {
            {{0.62, 0, zc - 0.14}, {0.72, 0, ground + 0.03}},
            {{-0.55, 0.3, zc - 0.1}, {-0.62, 0.48, ground + 0.03}},
            {{-0.55, -0.3, zc - 0.1}, {-0.62, -0.48, ground + 0.03}},
        };
        for (const auto& [top, bottom] : legs) {
            m.add_tube(top, bottom, 0.035, 0.03, leg, 8);
            m.add_tube(lerp(top, bottom, 0.45), top + Vec3{-0.18, 0, 0.0}, 0.02, 0.02, leg, 6);
            m.add_cylinder(bottom - Vec3{0, 0, 0.03}, 0.085, 0.07, 0.04, foot, 12);
        }
    } else {
        m.add_box({0.55, -0.05, zc - 0.2}, {0.8, 0.05, zc - 0.15}, foot);
        m.add_box({-0.7, 0.22, zc - 0.12}, {-0.4, 0.32, zc - 0.08}, foot);
        m.add_box({-0.7, -0.32, zc - 0.12}, {-0.4, -0.22, zc - 0.08}, foot);
    }
    return m;
}

// Pixels per unit of the scout in flight: one scale for all eight headings.
constexpr double HEADING_PPU = 60.0;
// Pixels per unit of the launch sheet, shared by the pad and the parked scout.
constexpr double LAUNCH_PPU = 64.0;

// Distance from the centre in the hexagon's own metric: 1 on the outline of a hexagon with
// circumradius 1 whose corners point along the screen's left and right.
double hex_radius(double x, double y) {
    double r = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double a = -PI / 4.0 + PI / 6.0 + k * PI / 3.0;  // edge normals between corners
        r = std::max(r, std::abs(x * std::cos(a) + y * std::sin(a)));
    }
    return r / std::cos(PI / 6.0);
}

// The launch pad: a hexagonal slab with landing markings and edge lights, a small fuel pylon
// at the back corner, so that the pad stays balanced about its centre.
Mesh build_pad() {
    constexpr double R = 1.55;
    Mesh m;
    const int top_pattern = m.add_pattern([](Vec3 p, Vec3 n, Rgb base) {
        if (n.z < 0.5) {
            // Hazard stripes along the slab's rim.
            const double t = std::remainder((p.x - p.y) * 4.0 + p.z * 6.0, 1.0);
            return t < 0.0 ? hex(0xe0b020) : hex(0x2a2c30);
        }
        const double hr = hex_radius(p.x, p.y) / (0.93 * R);
        Rgb c = base;
        // Concrete panels with seams and a little grain.
        const double grain =
            noise::unit(noise::hash2(static_cast<int>(std::floor(p.x * 40.0)),
                                     static_cast<int>(std::floor(p.y * 40.0)), 301U));
        c = c * (0.95 + 0.08 * grain);
        if (std::abs(std::remainder(p.x, 0.5)) < 0.012 ||
            std::abs(std::remainder(p.y, 0.5)) < 0.012) {
            c = c * 0.84;
        }
        // Screen-aligned axes: a across the screen, b up and down it.
        const double a = (p.x - p.y) / std::sqrt(2.0), b = (p.x + p.y) / std::sqrt(2.0);
        const double r = std::sqrt(p.x * p.x + p.y * p.y);
        const Rgb yellow = hex(0xf2c230), white = hex(0xf2f4f2);
        if (std::abs(r - 0.8) < 0.045) c = white;
        const double dash = std::remainder(std::atan2(p.y, p.x) * 12.0 / PI, 1.0);
        if (hr > 0.83 && hr < 0.87 && dash < 0.2) c = white;
        const bool bars = std::abs(std::abs(a) - 0.24) < 0.055 && std::abs(b) < 0.42;
        const bool cross_bar = std::abs(b) < 0.05 && std::abs(a) < 0.24;
        if (bars || cross_bar) c = yellow;
        if (hr > 0.93) c = hex(0x6a6e74);
        return c;
    });
    const int pylon_pattern = m.add_pattern([](Vec3 p, Vec3, Rgb base) {
        return std::remainder(p.z * 7.0, 1.0) < 0.0 ? hex(0xd8392b) : base;
    });
    std::vector<std::pair<double, double>> outer, inner;
    for (int k = 0; k < 6; ++k) {
        const double a = -PI / 4.0 + k * PI / 3.0;
        outer.emplace_back(R * std::cos(a), R * std::sin(a));
        inner.emplace_back(0.93 * R * std::cos(a), 0.93 * R * std::sin(a));
    }
    m.add_prism(outer, 0.0, 0.06, Paint(hex(0x585d64), 0.0, 0.2));
    m.add_prism(inner, 0.06, 0.13, Paint(hex(0x9da1a6), 0.0, 0.05, top_pattern));
    // Edge lights: amber on the corners, cyan between them.
    for (int k = 0; k < 12; ++k) {
        const double a = -PI / 4.0 + k * PI / 6.0;
        const double r = (k % 2 == 0 ? 0.965 : 0.965 * std::cos(PI / 6.0)) * R;
        m.add_sphere({r * std::cos(a), r * std::sin(a), 0.075}, {0.05, 0.05, 0.04},
                     Paint(k % 2 == 0 ? hex(0xffb43c) : hex(0x7af4ff), 1.0), 4, 8);
    }
    // Fuel pylon at the far corner, with its arm and hose toward the pad's middle.
    const Vec3 back = Vec3{-1.0, -1.0, 0.0} * (0.72 * R * std::sqrt(0.5));
    const Vec3 inward = normalized(Vec3{1.0, 1.0, 0.0});
    m.add_box_centered(back + Vec3{0, 0, 0.42}, {0.14, 0.14, 0.58},
                       Paint(hex(0xeceff1), 0.0, 0.3, pylon_pattern));
    m.add_box_centered(back + Vec3{0, 0, 0.16}, {0.24, 0.24, 0.06}, Paint(hex(0x4a5058)));
    m.add_tube(back + Vec3{0, 0, 0.64}, back + inward * 0.32 + Vec3{0, 0, 0.64}, 0.03, 0.03,
               Paint(hex(0x8a9299), 0.0, 0.3), 8);
    m.add_tube(back + inward * 0.32 + Vec3{0, 0, 0.64}, back + inward * 0.42 + Vec3{0, 0, 0.14},
               0.025, 0.025, Paint(hex(0x2c2f33)), 8);
    m.add_sphere(back + Vec3{0, 0, 0.74}, {0.05, 0.05, 0.05}, Paint(hex(0xff3b2f), 1.0), 4, 8);
    // Two small fuel tanks flanking the pylon keep it centred.
    const Vec3 side = normalized(Vec3{1.0, -1.0, 0.0}) * 0.26;
    for (const double s : {1.0, -1.0}) {
        m.add_cylinder(back + side * s + Vec3{0, 0, 0.13}, 0.1, 0.1, 0.2,
                       Paint(hex(0xe2762a), 0.0, 0.3), 14);
        m.add_sphere(back + side * s + Vec3{0, 0, 0.33}, {0.1, 0.1, 0.05},
                     Paint(hex(0xe2762a), 0.0, 0.3), 4, 14, 0.0, 1.0);
    }
    return m;
}

// The cargo hauler, nose along +x, standing on four short legs on z = 0: an orange and white
// boxy hull under a deck of containers, a blunt cockpit in front and four engine bells behind.
Mesh build_cargo_ship() {
    Mesh m;
    const Rgb orange = hex(0xf2862a), white = hex(0xf0f2ef);
    const int hull_pattern = m.add_pattern([](Vec3 p, Vec3 n, Rgb base) {
        Rgb c = base;
        // Hazard chevrons on the bow and stern faces, panel seams on the flanks.
        if (std::abs(n.x) > 0.7) {
            const double t = std::remainder((p.y + p.z * (p.x > 0 ? 1.0 : -1.0)) * 4.0, 1.0);
            return t < 0.0 ? hex(0xf0c020) : hex(0x2a2b2e);
        }
        if (std::abs(std::remainder(p.x + 0.15, 0.65)) < 0.012) c = c * 0.78;
        if (p.z > 0.45 && p.z < 0.48) c = hex(0x3a3d42);
        return c;
    });
    const int band_pattern = m.add_pattern([](Vec3 p, Vec3 n, Rgb base) {
        Rgb c = base;
        if (std::abs(n.y) > 0.7 && p.z > 0.66 && p.z < 0.71) c = hex(0xe2731f);
        // A registration block on each flank.
        if (std::abs(n.y) > 0.7 && p.x > 0.35 && p.x < 0.95 && p.z > 0.73 && p.z < 0.8) {
            c = std::remainder(p.x * 18.0, 1.0) < 0.1 ? hex(0x23262a) : hex(0x4d5259);
        }
        if (std::abs(std::remainder(p.x + 0.15, 0.65)) < 0.012) c = c * 0.8;
        return c;
    });
    const int ribs = m.add_pattern([](Vec3 p, Vec3 n, Rgb base) {
        // Corrugated container walls.
        const double along = std::abs(n.x) > 0.7 ? p.y : p.x;
        const double rib = std::abs(std::remainder(along, 0.095));
        Rgb c = rib < 0.012 ? base * 0.8 : base;
        if (n.z > 0.7) c = base * (rib < 0.012 ? 0.93 : 1.0);
        return c;
    });

    // Hull: orange lower body, white upper body.
    m.add_box({-1.45, -0.56, 0.3}, {1.15, 0.56, 0.62}, Paint(orange, 0.0, 0.25, hull_pattern));
    m.add_box({-1.42, -0.52, 0.62}, {1.15, 0.52, 0.84}, Paint(white, 0.0, 0.3, band_pattern));
    // Cockpit: a blunt wedge with a lit window band.
    add_plate_xz(m, {{1.15, 0.3}, {1.47, 0.34}, {1.67, 0.52}, {1.53, 0.78}, {1.15, 0.86}}, 0.0,
                 0.84, Paint(white, 0.0, 0.3));
    {
        // The window on the upper slanted face, a hair in front of it.
        const Vec3 a{1.53, 0.0, 0.78}, b{1.67, 0.0, 0.52};
        const Vec3 out = normalized(Vec3{b.z - a.z, 0, -(b.x - a.x)}) * -0.012;
        const Vec3 lo = lerp(a, b, 0.2) + out, hi = lerp(a, b, 0.75) + out;
        m.add_quad(Vec3{hi.x, -0.34, hi.z}, Vec3{hi.x, 0.34, hi.z}, Vec3{lo.x, 0.34, lo.z},
                   Vec3{lo.x, -0.34, lo.z}, Paint(hex(0x86dcf2), 0.55, 0.8));
    }
    m.add_box({1.17, -0.3, 0.84}, {1.4, 0.3, 0.9}, Paint(hex(0x8a929a), 0.0, 0.2));
    // Antenna mast with a beacon.
    m.add_tube({1.27, 0.25, 0.9}, {1.27, 0.25, 1.14}, 0.015, 0.015, Paint(hex(0x3a3e44)), 6);
    m.add_sphere({1.27, 0.25, 1.15}, {0.03, 0.03, 0.03}, Paint(hex(0xff4a3a), 1.0), 4, 8);
    // Container deck: two rows of three, varied colours.
    const Rgb colours[6] = {hex(0x2c68b4), hex(0xc8402e), hex(0xd9dcdc),
                            hex(0x2f8a76), hex(0xe0a21e), hex(0x2c68b4)};
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            const double x0 = -1.36 + col * 0.82, y0 = row == 0 ? -0.5 : 0.02;
            const double top = (row + col) % 3 == 1 ? 1.08 : 1.15;
            m.add_box({x0, y0, 0.84}, {x0 + 0.76, y0 + 0.48, top},
                      Paint(colours[row * 3 + col], 0.0, 0.15, ribs));
        }
    }
    // Four engine bells at the stern, glowing faintly inside.
    for (const double y : {-0.28, 0.28}) {
        for (const double z : {0.43, 0.71}) {
            m.add_tube({-1.42, y, z}, {-1.72, y, z}, 0.1, 0.15, Paint(hex(0x50565e), 0.0, 0.4), 14);
            const Transform keep = m.current;
            m.current = keep * Transform::translate({-1.71, y, z}) * Transform::rotate_y(-PI / 2.0);
            m.add_cylinder({0, 0, 0}, 0.12, 0.12, 0.006, Paint(ENGINE_GLOW, 1.0), 14);
            m.current = keep;
        }
    }
    // Landing legs at the corners, splayed outward.
    const Paint leg(hex(0x5c636b), 0.0, 0.3);
    const Paint foot(hex(0x33383e), 0.0, 0.2);
    for (const double x : {-1.1, 0.85}) {
        for (const double s : {1.0, -1.0}) {
            const Vec3 top{x, 0.46 * s, 0.34}, bottom{x + (x > 0 ? 0.08 : -0.08), 0.66 * s, 0.04};
            m.add_tube(top, bottom, 0.045, 0.04, leg, 8);
            m.add_cylinder(bottom - Vec3{0, 0, 0.04}, 0.11, 0.09, 0.05, foot, 12);
        }
    }
    // Amber warning lamps on the hull's corners.
    for (const double x : {-1.42, 1.13}) {
        for (const double s : {1.0, -1.0}) {
            m.add_sphere({x, 0.53 * s, 0.86}, {0.035, 0.035, 0.035}, Paint(hex(0xffb43c), 1.0), 4,
                         8);
        }
    }
    return m;
}

constexpr double CARGO_PPU = 56.0;

}  // namespace

Asset make_ship_headings_sheet() {
    const Mesh model = build_scout({true, false});
    Sheet sheet("ship headings", 4, 2, 192, 132);
    for (int n = 0; n < 8; ++n) {
        Mesh posed;
        add_posed(posed, model, Camera::yaw_for_screen_angle(n * PI / 4.0), 1.0);
        sheet.put(n, render_trimmed(posed, HEADING_PPU), 4);
    }
    return Asset{"colony/ship-headings-v0227.png", sheet.image(), 4, 2};
}

Asset make_launch_sheet() {
    Sheet sheet("launch", 2, 1, 224, 136);
    sheet.put(0, render_trimmed(build_pad(), LAUNCH_PPU), 3);
    Mesh ship;
    add_posed(ship, build_scout({false, true}), 0.0, 1.0);
    sheet.put(1, render_trimmed(ship, LAUNCH_PPU), 3);
    return Asset{"colony/launch.png", sheet.image(), 2, 1};
}

Asset make_cargo_ship_sheet() {
    Sheet sheet("cargo ship", 1, 1, 224, 156);
    // Turned a little toward screen right from the map's +x: a longer, lower silhouette that
    // fills the wide box the map fits it into.
    Mesh ship;
    add_posed(ship, build_cargo_ship(), Camera::yaw_for_screen_angle(0.3), 1.0);
    sheet.put(0, render_trimmed(ship, CARGO_PPU), 3);
    return Asset{"colony/cargo-ship-v08.png", sheet.image(), 1, 1};
}

}  // namespace art
