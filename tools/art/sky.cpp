// The space sky: an equirectangular star panorama that wraps left to right. Everything is a
// function of the direction on the sphere (noise in 3D, stars splatted by angular distance), so
// the seam and the poles show no artefacts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "art/mesh.hpp"
#include "art/noise.hpp"
#include "art/sheet.hpp"

namespace art {

namespace {

constexpr int SKY_W = 2048, SKY_H = 1024;
// The nebula is smooth, so it is computed on a coarser grid and interpolated.
constexpr int NEB_W = 512, NEB_H = 256;

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Direction of the centre of pixel (x, y) of a w × h panorama; longitude grows with x.
Vec3 direction(double x, double y, int w, int h) {
    const double lon = x / w * 2.0 * PI;
    const double lat = PI / 2.0 - y / h * PI;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

const Vec3 GALACTIC_POLE = normalized(Vec3{0.35, -0.45, 0.82});

// 1 on the galaxy's plane, falling off away from it.
double band(Vec3 d) {
    const double b = dot(d, GALACTIC_POLE);
    return std::exp(-(b * b) / (2.0 * 0.16 * 0.16));
}

Rgb nebula_at(Vec3 d) {
    using noise::fbm3;
    const double core = band(d);
    // Warp the lookup a little so the clouds curl instead of looking like blurred cubes.
    const double wx = fbm3(d.x * 1.6 + 3.1, d.y * 1.6, d.z * 1.6, 2, 201U) - 0.5;
    const double wy = fbm3(d.x * 1.6, d.y * 1.6 - 7.3, d.z * 1.6, 2, 202U) - 0.5;
    const Vec3 q = d * 2.4 + Vec3{wx, wy, wx - wy} * 1.6;
    const double cloud = fbm3(q.x, q.y, q.z, 5, 203U);
    const double tint = fbm3(d.x * 1.2 + 11.0, d.y * 1.2, d.z * 1.2, 2, 204U);
    const double dust = fbm3(q.x * 2.5, q.y * 2.5, q.z * 2.5, 3, 205U);

    const double density = smoothstep(0.42, 0.78, cloud) * (0.25 + 0.75 * core);
    Rgb colour = mix(hex(0x6a2a8a), hex(0x1c7a94), smoothstep(0.4, 0.56, tint));
    colour = mix(colour, hex(0xa8502a), 0.55 * smoothstep(0.58, 0.75, tint));
    Rgb c = hex(0x03040a) + colour * (0.55 * density);
    // The galaxy's milky glow with dark lanes of dust across it.
    const double milk = core * (0.55 + 0.45 * smoothstep(0.3, 0.7, cloud));
    const double lane = 1.0 - 0.75 * smoothstep(0.52, 0.66, dust) * core;
    c = c + hex(0x3b3850) * (0.55 * milk);
    return c * lane;
}

Rgb star_colour(double t) {
    // Hot blue through white and yellow to cool orange.
    if (t < 0.25) return mix(hex(0x9fb8ff), hex(0xdde6ff), t / 0.25);
    if (t < 0.6) return mix(hex(0xdde6ff), hex(0xfff4e0), (t - 0.25) / 0.35);
    if (t < 0.85) return mix(hex(0xfff4e0), hex(0xffd6a0), (t - 0.6) / 0.25);
    return mix(hex(0xffd6a0), hex(0xff9a70), (t - 0.85) / 0.15);
}

}  // namespace

Asset make_space_sky() {
    using namespace noise;
    // Nebula on the coarse grid, with one extra column so interpolation wraps.
    std::vector<Rgb> neb(static_cast<std::size_t>(NEB_W + 1) * (NEB_H + 1));
    for (int y = 0; y <= NEB_H; ++y) {
        for (int x = 0; x < NEB_W; ++x) {
            neb[static_cast<std::size_t>(y) * (NEB_W + 1) + x] =
                nebula_at(direction(x, y, NEB_W, NEB_H));
        }
        neb[static_cast<std::size_t>(y) * (NEB_W + 1) + NEB_W] =
            neb[static_cast<std::size_t>(y) * (NEB_W + 1)];
    }
    std::vector<Rgb> sky(static_cast<std::size_t>(SKY_W) * SKY_H);
    for (int y = 0; y < SKY_H; ++y) {
        const double gy = (y + 0.5) * NEB_H / SKY_H;
        const int y0 = std::min(static_cast<int>(gy), NEB_H - 1);
        const double ty = gy - y0;
        for (int x = 0; x < SKY_W; ++x) {
            const double gx = (x + 0.5) * NEB_W / SKY_W;
            const int x0 = static_cast<int>(gx);
            const double tx = gx - x0;
            auto at = [&](int i, int j) {
                return neb[static_cast<std::size_t>(j) * (NEB_W + 1) + i];
            };
            sky[static_cast<std::size_t>(y) * SKY_W + x] =
                mix(mix(at(x0, y0), at(x0 + 1, y0), tx),
                    mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx), ty);
        }
    }

    // Per-row and per-column tables: a pixel's direction is (cl * cos, cl * sin, sl).
    std::vector<double> row_cos(SKY_H), row_sin(SKY_H), col_cos(SKY_W), col_sin(SKY_W);
    for (int y = 0; y < SKY_H; ++y) {
        const double lat = PI / 2.0 - (y + 0.5) / SKY_H * PI;
        row_cos[y] = std::cos(lat);
        row_sin[y] = std::sin(lat);
    }
    for (int x = 0; x < SKY_W; ++x) {
        const double lon = (x + 0.5) / SKY_W * 2.0 * PI;
        col_cos[x] = std::cos(lon);
        col_sin[x] = std::sin(lon);
    }
    const double pixel_angle = PI / SKY_H;

    // Stars: uniform on the sphere, thinned away from the galaxy's plane, splatted as small
    // gaussians by true angular distance; the brightest get four short spikes.
    constexpr int CANDIDATES = 90000;
    for (int i = 0; i < CANDIDATES; ++i) {
        const std::uint32_t h = hash(static_cast<std::uint32_t>(i) * 0x27d4eb2fU + 0x165667b1U);
        const double z = 2.0 * unit(h) - 1.0;
        const double phi = 2.0 * PI * unit(hash(h ^ 1U));
        const double ring = std::sqrt(std::max(0.0, 1.0 - z * z));
        const Vec3 d{ring * std::cos(phi), ring * std::sin(phi), z};
        if (unit(hash(h ^ 2U)) > 0.22 + 0.78 * band(d)) continue;
        const double m = unit(hash(h ^ 3U));
        const double brightness = 0.07 + 0.3 * m * m + 0.9 * std::pow(m, 10.0);
        const bool spikes = m > 0.9975;
        const double sigma = (0.45 + 1.1 * std::pow(m, 12.0)) * pixel_angle;
        const Rgb colour = star_colour(unit(hash(h ^ 4U))) * brightness;
        // Local east and north for the spikes.
        const Vec3 east = normalized(cross(Vec3{0, 0, 1}, d));
        const Vec3 north = cross(d, east);
        const double reach = (spikes ? 9.0 : 3.5 * sigma / pixel_angle + 1.0) * pixel_angle;

        const double lat = std::asin(std::clamp(d.z, -1.0, 1.0));
        double lon = std::atan2(d.y, d.x);
        if (lon < 0) lon += 2.0 * PI;
        const int cy = static_cast<int>((PI / 2.0 - lat) / PI * SKY_H);
        const int cx = static_cast<int>(lon / (2.0 * PI) * SKY_W);
        const int ry = static_cast<int>(std::ceil(reach / pixel_angle)) + 1;
        for (int y = std::max(0, cy - ry); y <= std::min(SKY_H - 1, cy + ry); ++y) {
            // Columns shrink toward the poles: cover the same angle with more of them.
            const double span = reach / std::max(row_cos[y] * pixel_angle * 2.0, 1e-9);
            const int rx = std::min(SKY_W / 2, static_cast<int>(std::ceil(span)) + 1);
            for (int dx = -rx; dx <= rx; ++dx) {
                const int x = ((cx + dx) % SKY_W + SKY_W) % SKY_W;
                const Vec3 p{row_cos[y] * col_cos[x], row_cos[y] * col_sin[x], row_sin[y]};
                const double c = dot(p, d);
                if (c < 0.0) continue;
                const double ang2 = 2.0 * (1.0 - c);
                double k = std::exp(-ang2 / (2.0 * sigma * sigma));
                if (spikes) {
                    const double e = std::abs(dot(p, east)) / pixel_angle;
                    const double n = std::abs(dot(p, north)) / pixel_angle;
                    const double spike = std::exp(-e / 2.2) * std::exp(-n * n / 0.3) +
                                         std::exp(-n / 2.2) * std::exp(-e * e / 0.3);
                    k += 0.6 * spike;
                }
                if (k < 0.004) continue;
                Rgb& s = sky[static_cast<std::size_t>(y) * SKY_W + x];
                s = s + colour * k;
            }
        }
    }

    vortana::Image out(SKY_W, SKY_H);
    for (int y = 0; y < SKY_H; ++y) {
        for (int x = 0; x < SKY_W; ++x) {
            const Rgb c = sky[static_cast<std::size_t>(y) * SKY_W + x];
            // A soft shoulder keeps bright cores from clipping flat; a tiny dither breaks bands.
            const double dither = (unit(hash2(x, y, 207U)) - 0.5) / 255.0;
            auto byte = [dither](double v) {
                const double t = v / (1.0 + 0.35 * v) * 1.35;
                return static_cast<std::uint8_t>(
                    std::lround(std::clamp(t + dither, 0.0, 1.0) * 255.0));
            };
            out.set_pixel(x, y, {byte(c.r), byte(c.g), byte(c.b), 255});
        }
    }
    return Asset{"space-sky.png", out, 1, 1};
}

}  // namespace art
