// The ground textures (green fertile land and desert regolith), both seamless tiles lit from the
// map's light through a height field, and the lake picture stretched over every lake.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "art/mesh.hpp"
#include "art/noise.hpp"
#include "art/render.hpp"
#include "art/sheet.hpp"

namespace art {

namespace {

constexpr int TILE = 512;

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

std::uint8_t to_byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// A tile's albedo and height, pixel by pixel; shading turns them into the texture.
struct Field {
    std::vector<Rgb> albedo;
    std::vector<double> height;
    Field() : albedo(TILE * TILE), height(TILE * TILE, 0.0) {}
    static std::size_t at(int x, int y) {
        x = (x % TILE + TILE) % TILE;
        y = (y % TILE + TILE) % TILE;
        return static_cast<std::size_t>(y) * TILE + static_cast<std::size_t>(x);
    }
};

// Lights the height field from the map's light (texture u along world x, v along world y) with
// wrap-around differences and a short shadow march toward the light, so the shading is as
// seamless as the field. relief scales the slopes; a flat, unshadowed pixel keeps its albedo.
vortana::Image shade_field(const Field& f, double relief, double shadow) {
    const Light light;
    const Vec3 l = light.direction;
    const double flat = std::max(0.0, l.z);
    const double run = std::sqrt(l.x * l.x + l.y * l.y);
    const double sx = l.x / run, sy = l.y / run, rise = l.z / run;
    vortana::Image out(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const double h = f.height[Field::at(x, y)];
            const double hx = f.height[Field::at(x + 1, y)] - f.height[Field::at(x - 1, y)];
            const double hy = f.height[Field::at(x, y + 1)] - f.height[Field::at(x, y - 1)];
            const Vec3 n = normalized(Vec3{-hx * relief, -hy * relief, 1.0});
            const double lambert = std::max(0.0, dot(n, l));
            double k = 0.5 + 0.5 * lambert / flat;
            // Anything between the pixel and the light that rises above the light's ray.
            double blocked = 0.0;
            for (int t = 1; t <= 8; ++t) {
                const int qx = static_cast<int>(std::lround(x + sx * t));
                const int qy = static_cast<int>(std::lround(y + sy * t));
                const double above = f.height[Field::at(qx, qy)] * relief - h * relief - rise * t;
                blocked = std::max(blocked, std::clamp(above / 1.5, 0.0, 1.0));
            }
            k *= 1.0 - shadow * blocked;
            const Rgb c = f.albedo[Field::at(x, y)] * k;
            out.set_pixel(x, y, {to_byte(c.r), to_byte(c.g), to_byte(c.b), 255});
        }
    }
    return out;
}

// A texture offset (pixels) that the map draws as the screen offset (sx, sy) at scale 2: the
// tile spans 8 × 8 cells of 50 × 26 screen pixels.
std::pair<double, double> texture_offset_for_screen(double sx, double sy) {
    const double a = sx / 50.0, b = sy / 26.0;  // x - y and x + y, in cells at scale 2
    const double px = TILE / 8.0;
    return {(a + b) / 2.0 * px, (b - a) / 2.0 * px};
}

// Distance from p to the segment a-b and how far along it the nearest point lies (0..1).
std::pair<double, double> segment_distance(double px, double py, double ax, double ay, double bx,
                                           double by) {
    const double vx = bx - ax, vy = by - ay;
    const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    const double dx = px - ax - vx * t, dy = py - ay - vy * t;
    return {std::sqrt(dx * dx + dy * dy), t};
}

}  // namespace

Asset make_ground_texture() {
    using namespace noise;
    Field f;
    const Rgb soil_dark = hex(0x33251a), soil = hex(0x54402a);
    const Rgb moss_dark = hex(0x2d4f1d), moss = hex(0x4a7a2a), olive = hex(0x74863a);
    const Rgb blade_base = hex(0x2f5a1c), blade_tip = hex(0xa8c85a);
    constexpr int TUFT_PERIOD = 26;
    constexpr double CELL_PX = static_cast<double>(TILE) / TUFT_PERIOD;
    // Blades stand up on the screen, so in the texture they lean along (-1, -1).
    std::vector<std::pair<double, double>> blade_dirs;
    double longest = 0.0;
    for (int b = 0; b < 7; ++b) {
        const double phi = -0.75 + 1.5 * b / 6.0;
        blade_dirs.push_back(texture_offset_for_screen(std::sin(phi) * 7.0, -std::cos(phi) * 7.0));
        longest = std::max(longest, std::hypot(blade_dirs.back().first, blade_dirs.back().second));
    }
    // No blade reaches farther from its tuft's point than this (pixels).
    const double tuft_reach = 1.2 * 1.1 * longest + 2.0 + 1.5;
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const double u = (x + 0.5) / TILE, v = (y + 0.5) / TILE;
            const double patches = tile_fbm(u, v, 5, 5, 11U);
            const double detail = tile_fbm(u, v, 20, 4, 12U);
            const double hue = tile_fbm(u, v, 3, 4, 13U);
            const double damp = tile_fbm(u, v, 7, 4, 14U);
            // Moss covers most of the tile, leaving damp soil in the low patches.
            const double cover = smoothstep(-0.38, -0.14, patches + 0.3 * detail);
            Rgb ground = mix(soil, soil_dark, smoothstep(-0.25, 0.35, damp));
            ground = mix(ground, hex(0x6e5e48), 0.3 * smoothstep(0.15, 0.55, detail));
            Rgb green = mix(moss_dark, moss, smoothstep(-0.5, 0.4, detail + 0.5 * patches));
            green = mix(green, olive, 0.6 * smoothstep(-0.1, 0.55, hue));
            Rgb c = mix(ground, green, cover);
            // Fine fuzz of the moss and crumbs of the soil.
            const double grain = tile_fbm(u, v, 96, 2, 15U);
            c = c * (1.0 + 0.16 * grain);
            double h = 1.5 * cover + 0.8 * detail + 0.8 * grain;

            // Grass tufts: a fan of blades from a jittered point in some lattice cells.
            double blade_h = 0.0;
            Rgb blade_c;
            for (const FeaturePoint& p : tile_points(u, v, TUFT_PERIOD, 21U)) {
                const double chance = unit(p.id);
                if (chance > 0.15 + 0.6 * cover) continue;
                const double px = p.dx * CELL_PX, py = p.dy * CELL_PX;
                if (px * px + py * py > tuft_reach * tuft_reach) continue;
                const double size = 0.7 + 0.5 * unit(hash(p.id ^ 5U));
                for (std::size_t b = 0; b < blade_dirs.size(); ++b) {
                    const std::uint32_t bh = hash(p.id + static_cast<std::uint32_t>(b) * 7919U);
                    if (unit(bh) < 0.3) continue;
                    const double len = size * (0.6 + 0.5 * unit(hash(bh)));
                    const double ox = 2.5 * (unit(hash(bh ^ 1U)) - 0.5);
                    const double oy = 2.5 * (unit(hash(bh ^ 2U)) - 0.5);
                    const auto [d, t] =
                        segment_distance(px, py, ox, oy, ox + blade_dirs[b].first * len,
                                         oy + blade_dirs[b].second * len);
                    const double width = 1.5 * (1.0 - 0.75 * t);
                    if (d > width) continue;
                    const double top = 2.0 + 4.0 * t * len;
                    if (top > blade_h) {
                        blade_h = top;
                        blade_c = mix(blade_base, blade_tip, std::pow(t, 0.8)) *
                                  (0.85 + 0.3 * unit(hash(bh ^ 3U)));
                    }
                }
            }
            if (blade_h > 0.0) {
                c = blade_c;
                h += blade_h;
            }
            // Seeds, pebbles and the odd small flower.
            const std::uint32_t speck = hash2(x, y, 31U);
            if (unit(speck) < 0.006) c = c * 0.7;
            const CellSample flower = tile_cells(u, v, 64, 32U);
            if (unit(flower.id) < 0.035 * cover && flower.f1 < 0.16) {
                c = unit(hash(flower.id)) < 0.5 ? hex(0xe8d860) : hex(0xf0f0e0);
                h += 1.0;
            }
            f.albedo[Field::at(x, y)] = c;
            f.height[Field::at(x, y)] = h;
        }
    }
    return Asset{"colony/ground.png", shade_field(f, 0.6, 0.35), 1, 1};
}

Asset make_desert_texture() {
    using namespace noise;
    Field f;
    const Rgb dust_dark = hex(0x7a3f27), dust = hex(0x9a5a37), dust_light = hex(0xb27a52);
    const Rgb basalt = hex(0x5e3a2c), rock_dark = hex(0x5a3a2e), rock = hex(0x8a6250);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const double u = (x + 0.5) / TILE, v = (y + 0.5) / TILE;
            const double broad = tile_fbm(u, v, 3, 5, 41U);
            const double detail = tile_fbm(u, v, 24, 3, 42U);
            const double drift = tile_fbm(u, v, 5, 3, 43U);
            const double dark = tile_fbm(u, v, 4, 4, 44U);
            Rgb c = mix(dust_dark, dust, smoothstep(-0.5, 0.3, broad));
            c = mix(c, basalt, 0.45 * smoothstep(0.1, 0.5, dark));
            c = mix(c, dust_light, 0.75 * smoothstep(0.05, 0.55, drift));
            const double grain = tile_fbm(u, v, 128, 2, 45U);
            c = c * (0.95 + 0.07 * detail + 0.06 * grain);
            double h = 3.0 * broad + 0.6 * detail + 0.5 * grain;

            // Wind ripples in the drifts: parallel crests bent by the broad noise; a whole
            // number of crests along u + v keeps them periodic.
            const double phase = 2.0 * PI * (14.0 * (u + v)) + 5.0 * broad;
            const double crest = 0.5 + 0.5 * std::sin(phase);
            const double drift_mask = smoothstep(0.0, 0.4, drift);
            h += 2.2 * crest * crest * drift_mask;

            // Craters: shallow bowls with a raised rim.
            for (const auto& [period, seed, chance, depth] :
                 {std::tuple{3, 51U, 0.5, 9.0}, std::tuple{9, 52U, 0.16, 4.0}}) {
                for (const FeaturePoint& p : tile_points(u, v, period, seed)) {
                    if (unit(p.id) >= chance) continue;
                    const double radius = 0.16 + 0.16 * unit(hash(p.id));
                    const double r = std::sqrt(p.dx * p.dx + p.dy * p.dy) / radius;
                    if (r > 1.8) continue;
                    const double bowl = r < 1.0 ? -(1.0 - r * r) : 0.0;
                    const double rim = std::exp(-std::pow((r - 1.0) / 0.22, 2.0));
                    h += depth * (bowl + 0.35 * rim);
                    c = mix(c, dust_dark * 0.95, 0.3 * std::max(0.0, -bowl));
                    c = mix(c, dust_light, 0.25 * rim);
                }
            }

            // Rocks and pebbles: irregular domes, greyer than the dust.
            double rock_h = 0.0;
            Rgb rock_c;
            for (const auto& [period, seed, chance, size] :
                 {std::tuple{22, 61U, 0.16, 0.32}, std::tuple{60, 62U, 0.22, 0.32}}) {
                for (const FeaturePoint& p : tile_points(u, v, period, seed)) {
                    if (unit(p.id) >= chance) continue;
                    const double a = std::atan2(p.dy, p.dx);
                    const double lobes = 1.0 + 0.2 * std::sin(3.0 * a + unit(p.id) * 20.0) +
                                         0.1 * std::sin(5.0 * a + unit(hash(p.id)) * 20.0);
                    const double radius = size * (0.5 + 0.5 * unit(hash(p.id ^ 3U))) * lobes;
                    const double r = std::sqrt(p.dx * p.dx + p.dy * p.dy) / radius;
                    if (r >= 1.0) continue;
                    const double px = static_cast<double>(TILE) / period;
                    const double top = 0.55 * radius * px * std::sqrt(1.0 - r * r);
                    if (top > rock_h) {
                        rock_h = top;
                        rock_c = mix(rock_dark, rock, unit(hash(p.id ^ 9U)));
                    }
                }
            }
            if (rock_h > 0.0) {
                c = rock_c;
                h += rock_h;
            }
            const double speck = unit(hash2(x, y, 71U));
            if (speck > 0.992) c = mix(c, dust_light, 0.5);
            if (speck < 0.008) c = c * 0.85;
            f.albedo[Field::at(x, y)] = c;
            f.height[Field::at(x, y)] = h;
        }
    }
    return Asset{"colony/mars-ground-v05.png", shade_field(f, 0.5, 0.3), 1, 1};
}

Asset make_lake_sheet() {
    using namespace noise;
    constexpr int W = 512, H = 256, SS = 4;
    // The map stretches this picture over the projected lake outline (an ellipse of 1.65 by
    // 1.35 cells along x and y) grown by 5 screen units at scale 1 on every side; drawing that
    // same ellipse keeps the water where the game's lake polygon is.
    constexpr double A = 1.65, B = 1.35, GROW = 5.0;
    const double half_w = 25.0 * std::sqrt(A * A + B * B) + GROW;
    const double half_h = 13.0 * std::sqrt(A * A + B * B) + GROW;
    // 0 on the shore, 1 at the centre; also the world point for the noise.
    struct Spot {
        double inland;
        double x;
        double y;
    };
    auto spot = [&](double px, double py) {
        const double sx = (px / W * 2.0 - 1.0) * half_w, sy = (py / H * 2.0 - 1.0) * half_h;
        const double a = sx / 25.0, b = sy / 13.0;  // x - y and x + y
        const double x = (a + b) / 2.0 / A, y = (b - a) / 2.0 / B;
        const double r = std::sqrt(x * x + y * y);
        const double t = (std::atan2(y, x) + PI) / (2.0 * PI);
        const double shore = 0.96 + 0.035 * tile_gradient(t * 7.0, 0.5, 7, 81U) +
                             0.015 * tile_gradient(t * 19.0, 0.25, 19, 82U);
        return Spot{1.0 - r / shore, x, y};
    };
    const Rgb sand = hex(0x8a6c4a), foam = hex(0xe4f6f4), shallow = hex(0x2fa7a4);
    const Rgb mid = hex(0x17729a), deep = hex(0x0c3d6e);
    vortana::Image out(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const Spot s = spot(x + 0.5, y + 0.5);
            int covered = s.inland > 0.0 ? SS * SS : 0;
            if (std::abs(s.inland) < 0.03) {  // supersample only along the shore
                covered = 0;
                for (int sy = 0; sy < SS; ++sy) {
                    for (int sx = 0; sx < SS; ++sx) {
                        if (spot(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS).inland > 0.0) ++covered;
                    }
                }
            }
            if (covered == 0) continue;  // exactly transparent outside the water
            const double d = std::max(0.0, s.inland);
            // Noise in the lake's own plane, so that ripples lie flat on the water.
            const double u = 0.5 + s.x * 0.2, v = 0.5 + s.y * 0.2;
            const double wobble = tile_fbm(u, v, 6, 4, 83U);
            const double depth = smoothstep(0.03, 0.8, d + 0.1 * wobble);
            Rgb c = mix(shallow, mid, smoothstep(0.0, 0.55, depth));
            c = mix(c, deep, smoothstep(0.5, 1.0, depth));
            // Far water reflects more sky than near water.
            const double screen_v = (y + 0.5) / H;
            c = c * (0.9 + 0.18 * (1.0 - screen_v));
            // Long, flat ripple highlights, as wind draws them across the surface.
            const double streak = std::sin(screen_v * 80.0 + 5.0 * tile_fbm(u, v, 4, 3, 84U));
            const double patchy = smoothstep(-0.1, 0.4, tile_fbm(u, v, 8, 3, 85U));
            c = mix(c, hex(0x8fd8e6), 0.4 * smoothstep(0.85, 1.0, streak) * patchy);
            // Sun glitter in the upper left of the water.
            const std::uint32_t g = hash2(x / 4, y, 89U);
            if (unit(g) < 0.006 * (1.0 - screen_v) * patchy && d > 0.1) {
                c = mix(c, hex(0xf2fcff), 0.7);
            }
            // Soft caustic light in the shallows.
            const double ridge = 1.0 - std::abs(tile_fbm(u, v, 12, 3, 86U));
            const double caustic = std::pow(ridge, 10.0) * (1.0 - smoothstep(0.1, 0.5, d));
            c = mix(c, hex(0x9ae6d8), 0.45 * caustic);
            // Shore: a broken ring of foam over a thin band of wet sand.
            const double foam_edge = 0.06 + 0.03 * tile_fbm(u, v, 20, 2, 87U);
            if (d < foam_edge) {
                const double breaks = tile_fbm(u, v, 18, 2, 88U);
                c = mix(c, foam,
                        smoothstep(-0.3, 0.1, breaks) * smoothstep(0.012, 0.03, d) *
                            smoothstep(foam_edge, foam_edge - 0.02, d));
            }
            c = mix(c, sand, smoothstep(0.018, 0.004, d));
            std::uint8_t alpha = to_byte(static_cast<double>(covered) / (SS * SS));
            alpha = std::max<std::uint8_t>(alpha, 1);
            out.set_pixel(x, y, {to_byte(c.r), to_byte(c.g), to_byte(c.b), alpha});
        }
    }
    Sheet sheet("lake", 1, 1, W, H);
    sheet.put(0, out);
    return Asset{"colony/lake-v05.png", sheet.image(), 1, 1};
}

}  // namespace art
