/*
 * Turns a triangle mesh into an antialiased RGBA image by filling an enlarged sample grid and
 * averaging it down. render() projects each triangle, raster() finds the samples it covers, and a
 * depth test keeps the nearest surface, which shade() colours. Later passes run over the same
 * grid, with one index function for colours, shadow mask and distances: cast shadow, crease
 * darkening, then outline distance. Creases compare depths between neighbours, so they need the
 * completed depth buffer, and the final averaging needs the results of all the earlier passes.
 */
#include "art/render.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace art {

namespace {

const double ELEVATION = std::asin(13.0 / 25.0);
const double ROOT_HALF = std::sqrt(0.5);

struct Sample {
    double depth = std::numeric_limits<double>::infinity();
    Rgb color;
    bool covered = false;
};

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Signed doubled area of the screen triangle (a, b, c).
double edge(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

Rgb shade(const Mesh& mesh, const Tri& tri, double w0, double w1, double w2, bool flip,
          const Light& light) {
    Vec3 n = normalized(tri.n[0] * w0 + tri.n[1] * w1 + tri.n[2] * w2);
    if (flip) n = -n;
    Rgb base = tri.paint.color;
    if (tri.paint.pattern >= 0 && tri.paint.pattern < static_cast<int>(mesh.patterns.size())) {
        const Vec3 pos = tri.p[0] * w0 + tri.p[1] * w1 + tri.p[2] * w2;
        base = mesh.patterns[static_cast<std::size_t>(tri.paint.pattern)](pos, n, base);
    }
    const double diffuse = std::max(0.0, dot(n, light.direction)) * light.diffuse;
    // n.z runs from -1 to 1, so the sky term scales ambient from 0.55 for a face pointing down,
    // through 0.775 for a wall, to 1.0 for one pointing up.
    const double sky = light.ambient * (0.55 + 0.45 * (n.z + 1.0) / 2.0);
    Rgb lit = base * (light.sky * sky + light.color * diffuse);
    if (tri.paint.shine > 0.0) {
        // forward() points into the screen, so subtracting it adds the direction to the viewer.
        // Both directions are the same for every point, hence the highlight varies over a surface
        // with the normal alone.
        const Vec3 half = normalized(light.direction - Camera::forward());
        const double spec = tri.paint.shine * std::pow(std::max(0.0, dot(n, half)), 28.0);
        lit = lit + Rgb{spec, spec, spec};
    }
    // A glow of 1 gives the base colour with no lighting or highlight.
    return mix(lit, base, clamp01(tri.paint.glow));
}

// Rasterises screen-space triangles into a coverage callback; pixel centres at (i + 0.5).
template <class Visit>
void raster(double x0, double y0, double x1, double y1, double x2, double y2, int width, int height,
            Visit visit) {
    const double area = edge(x0, y0, x1, y1, x2, y2);
    if (std::abs(area) < 1e-12) return;
    const int min_x = std::max(0, static_cast<int>(std::floor(std::min({x0, x1, x2}))));
    const int max_x = std::min(width - 1, static_cast<int>(std::ceil(std::max({x0, x1, x2}))));
    const int min_y = std::max(0, static_cast<int>(std::floor(std::min({y0, y1, y2}))));
    const int max_y = std::min(height - 1, static_cast<int>(std::ceil(std::max({y0, y1, y2}))));
    for (int y = min_y; y <= max_y; ++y) {
        const double py = y + 0.5;
        for (int x = min_x; x <= max_x; ++x) {
            const double px = x + 0.5;
            // Each weight is the edge opposite its corner over the whole area, so the sign cancels
            // and both windings fill. For corners (0,0), (4,0), (0,4) the area is 16 and the
            // centre (0.5, 0.5) gives 12/16, 2/16 and 2/16, which sum to 1.
            double w0 = edge(x1, y1, x2, y2, px, py) / area;
            double w1 = edge(x2, y2, x0, y0, px, py) / area;
            double w2 = edge(x0, y0, x1, y1, px, py) / area;
            // A small tolerance closes hairline gaps between triangles of one surface.
            constexpr double EPS = -1e-7;
            if (w0 < EPS || w1 < EPS || w2 < EPS) continue;
            // Two triangles sharing an edge can both report a sample on it, so the callback has to
            // tolerate repeats.
            visit(x, y, w0, w1, w2);
        }
    }
}

}  // namespace

Vec3 Camera::right() {
    return {ROOT_HALF, -ROOT_HALF, 0.0};
}

Vec3 Camera::up() {
    const double s = std::sin(ELEVATION), c = std::cos(ELEVATION);
    return {-s * ROOT_HALF, -s * ROOT_HALF, c};
}

Vec3 Camera::forward() {
    const double s = std::sin(ELEVATION), c = std::cos(ELEVATION);
    return {-c * ROOT_HALF, -c * ROOT_HALF, -s};
}

Vec3 Camera::ground_direction_for_screen_angle(double angle) {
    // Screen (sx, sy) = ((x - y) * 25, (x + y) * 13), so x - y = sx / 25 and x + y = sy / 13.
    const double sx = std::cos(angle), sy = std::sin(angle);
    const double a = sx / 25.0, b = sy / 13.0;
    // Adding and subtracting the two equations gives x and y. Angle 0 has a = 0.04 and b = 0,
    // hence (0.02, -0.02) before normalising and a yaw of -pi/4.
    return normalized(Vec3{(a + b) / 2.0, (b - a) / 2.0, 0.0});
}

double Camera::yaw_for_screen_angle(double angle) {
    const Vec3 d = ground_direction_for_screen_angle(angle);
    return std::atan2(d.y, d.x);
}

// Up is subtracted since screen y grows downward. With 35.36 pixels per unit, the world point (1,
// 0, 0) lands 25 pixels right of the foot and 13 below it.
ScreenPoint project(Vec3 p, const RenderOptions& o) {
    return {o.foot_x + o.pixels_per_unit * dot(p, Camera::right()),
            o.foot_y - o.pixels_per_unit * dot(p, Camera::up())};
}

vortana::Image render(const Mesh& mesh, const RenderOptions& o) {
    const int ss = std::max(1, o.supersample);
    const int w = o.width * ss, h = o.height * ss;
    std::vector<Sample> samples(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::vector<std::uint8_t> shadow(samples.size(), 0);
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };

    const Vec3 fwd = Camera::forward();
    auto screen = [&](Vec3 p) {
        const ScreenPoint s = project(p, o);
        return ScreenPoint{s.x * ss, s.y * ss};
    };

    for (const Tri& tri : mesh.tris) {
        const ScreenPoint a = screen(tri.p[0]), b = screen(tri.p[1]), c = screen(tri.p[2]);
        const double d0 = dot(tri.p[0], fwd), d1 = dot(tri.p[1], fwd), d2 = dot(tri.p[2], fwd);
        const Vec3 face = cross(tri.p[1] - tri.p[0], tri.p[2] - tri.p[0]);
        const bool flip = dot(face, fwd) > 0.0;  // back face: light its other side
        raster(a.x, a.y, b.x, b.y, c.x, c.y, w, h,
               [&](int x, int y, double w0, double w1, double w2) {
                   Sample& s = samples[at(x, y)];
                   const double depth = d0 * w0 + d1 * w1 + d2 * w2;
                   // Equal depths keep the earlier triangle, so mesh order settles ties.
                   if (depth >= s.depth) return;
                   s.depth = depth;
                   s.covered = true;
                   s.color = shade(mesh, tri, w0, w1, w2, flip, o.light);
               });
    }

    // The projection below divides by the light's z, so a light at or below the horizon casts no
    // shadow.
    if (o.shadow_alpha > 0.0 && o.light.direction.z > 1e-3) {
        const Vec3 l = o.light.direction;
        // Slides the point along the light ray to z = 0: with the default light, (0, 0, 1) lands
        // near (0.35, -0.88, 0).
        auto ground = [&](Vec3 p) { return p - l * (p.z / l.z); };
        for (const Tri& tri : mesh.tris) {
            const ScreenPoint a = screen(ground(tri.p[0])), b = screen(ground(tri.p[1])),
                              c = screen(ground(tri.p[2]));
            raster(a.x, a.y, b.x, b.y, c.x, c.y, w, h,
                   [&](int x, int y, double, double, double) { shadow[at(x, y)] = 1; });
        }
    }

    // Creases: a depth jump between neighbours inside the shape.
    if (o.crease_depth > 0.0 && o.crease_darken < 1.0) {
        // Marks go into a separate mask so that a sample next to several jumps is darkened only
        // once.
        std::vector<std::uint8_t> crease(samples.size(), 0);
        for (int y = 1; y < h - 1; ++y) {
            for (int x = 1; x < w - 1; ++x) {
                const Sample& s = samples[at(x, y)];
                if (!s.covered) continue;
                const Sample* near[2] = {&samples[at(x + 1, y)], &samples[at(x, y + 1)]};
                for (const Sample* n : near) {
                    if (n->covered && std::abs(n->depth - s.depth) > o.crease_depth) {
                        // Darken the farther side, so the nearer shape keeps its edge.
                        crease[n->depth > s.depth ? (n == near[0] ? at(x + 1, y) : at(x, y + 1))
                                                  : at(x, y)] = 1;
                    }
                }
            }
        }
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (crease[i]) samples[i].color = samples[i].color * o.crease_darken;
        }
    }

    // Outline: chamfer distance (3-4 metric) from every empty sample to the nearest covered one.
    std::vector<int> dist(samples.size(), 0);
    // Distances count 3 per straight step and 4 per diagonal. An outline of 1 at supersample 4
    // gives 12, which reaches four samples straight or three diagonally.
    const int radius = static_cast<int>(std::lround(o.outline * ss * 3.0));
    if (radius > 0) {
        constexpr int FAR = 1 << 28;
        for (std::size_t i = 0; i < samples.size(); ++i)
            dist[i] = samples[i].covered ? 0 : FAR;
        // The first sweep carries distances right and down, the second left and up; an empty
        // sample above the whole shape gets its value only in the second.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int& d = dist[at(x, y)];
                if (x > 0) d = std::min(d, dist[at(x - 1, y)] + 3);
                if (y > 0) {
                    d = std::min(d, dist[at(x, y - 1)] + 3);
                    if (x > 0) d = std::min(d, dist[at(x - 1, y - 1)] + 4);
                    if (x < w - 1) d = std::min(d, dist[at(x + 1, y - 1)] + 4);
                }
            }
        }
        for (int y = h - 1; y >= 0; --y) {
            for (int x = w - 1; x >= 0; --x) {
                int& d = dist[at(x, y)];
                if (x < w - 1) d = std::min(d, dist[at(x + 1, y)] + 3);
                if (y < h - 1) {
                    d = std::min(d, dist[at(x, y + 1)] + 3);
                    if (x < w - 1) d = std::min(d, dist[at(x + 1, y + 1)] + 4);
                    if (x > 0) d = std::min(d, dist[at(x - 1, y + 1)] + 4);
                }
            }
        }
    }

    vortana::Image out(o.width, o.height);
    for (int oy = 0; oy < o.height; ++oy) {
        for (int ox = 0; ox < o.width; ++ox) {
            double weight = 0.0;
            Rgb sum;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    const std::size_t i = at(ox * ss + sx, oy * ss + sy);
                    const Sample& s = samples[i];
                    // Order matters: the shape hides the outline, and both hide the shadow.
                    if (s.covered) {
                        weight += 1.0;
                        sum = sum + s.color;
                    } else if (radius > 0 && dist[i] <= radius) {
                        weight += 1.0;
                        sum = sum + o.outline_color;
                    } else if (shadow[i]) {
                        weight += o.shadow_alpha;  // black: adds no colour
                    }
                }
            }
            if (weight <= 0.0) continue;  // stays (0, 0, 0, 0)
            // Dividing by the weight, not the sample count, keeps edge colours from fading to
            // black: 8 covered samples of 16 give their plain mean at alpha 0.5.
            Rgb c = sum * (1.0 / weight);
            if (o.saturation != 1.0) {
                const double grey = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
                c = mix(Rgb{grey, grey, grey}, c, o.saturation);
            }
            const double alpha = weight / (ss * ss);
            // Highlights can push a channel above 1, and the cast would wrap without the clamp.
            auto byte = [](double v) {
                return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0));
            };
            std::uint8_t a = byte(alpha);
            if (a == 0) a = 1;  // touched pixels stay visible to the trim
            out.set_pixel(ox, oy, {byte(c.r), byte(c.g), byte(c.b), a});
        }
    }
    return out;
}

}  // namespace art
