/*
 * Lattice coordinates and a seed are hashed, and the hash bits pick a gradient, a point position
 * or a plain value there, which the samplers then blend or compare. The tile functions wrap
 * lattice coordinates by the period before hashing, so opposite edges of a tile match; the 3D
 * functions hash them unwrapped. The fractal sums call a single-octave sampler with a shifted seed
 * per octave and divide by the summed amplitudes. Nothing is stored between calls, so equal
 * arguments give equal results.
 */
#include "art/noise.hpp"

#include <cmath>

namespace art::noise {

namespace {

// The first and second derivatives are zero at 0 and 1, so neighbouring cells join without a
// crease.
constexpr double smooth(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

constexpr double lerp1(double a, double b, double t) {
    return a + (b - a) * t;
}

int wrap(int i, int period) {
    // The remainder keeps the sign of i: wrap(-1, 8) first gets -1, then returns 7. The period
    // must be positive.
    const int m = i % period;
    return m < 0 ? m + period : m;
}

// Sixteen unit gradients evenly around the circle: a table look-up instead of cos and sin.
struct GradientTable {
    double x[16];
    double y[16];
    GradientTable() {
        for (int i = 0; i < 16; ++i) {
            x[i] = std::cos(i * 0.39269908169872414);
            y[i] = std::sin(i * 0.39269908169872414);
        }
    }
};
const GradientTable GRADIENTS;

// Dot product of the lattice point's pseudo-random unit gradient with the offset (dx, dy).
double grad(int x, int y, std::uint32_t seed, double dx, double dy) {
    // The top four bits give 0..15, exactly the table's range; resizing the table means changing
    // this shift.
    const std::uint32_t i = hash2(x, y, seed) >> 28;
    return GRADIENTS.x[i] * dx + GRADIENTS.y[i] * dy;
}

}  // namespace

std::uint32_t hash(std::uint32_t v) {
    // lowbias32 (Wellons): strong avalanche at a few operations.
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

std::uint32_t hash2(int x, int y, std::uint32_t seed) {
    // The unsigned casts make negative coordinates and large products wrap instead of overflowing.
    return hash(static_cast<std::uint32_t>(x) * 0x9E3779B1U ^
                hash(static_cast<std::uint32_t>(y) * 0x85EBCA77U ^ hash(seed)));
}

std::uint32_t hash3(int x, int y, int z, std::uint32_t seed) {
    return hash(static_cast<std::uint32_t>(z) * 0xC2B2AE3DU ^ hash2(x, y, seed));
}

double tile_gradient(double x, double y, int period, std::uint32_t seed) {
    // Floor, not truncation: x = -0.25 belongs to cell -1 with offset 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double dx = x - fx, dy = y - fy;
    // With period 4, cell 3 blends towards cell 0, which closes the seam.
    const int x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
    const int y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
    const double n00 = grad(x0, y0, seed, dx, dy);
    const double n10 = grad(x1, y0, seed, dx - 1.0, dy);
    const double n01 = grad(x0, y1, seed, dx, dy - 1.0);
    const double n11 = grad(x1, y1, seed, dx - 1.0, dy - 1.0);
    const double u = smooth(dx), v = smooth(dy);
    // Unit gradients give at most about 0.71; scale to roughly -1..1.
    return 1.4 * lerp1(lerp1(n00, n10, u), lerp1(n01, n11, u), v);
}

double tile_fbm(double u, double v, int base_period, int octaves, std::uint32_t seed, double gain) {
    double sum = 0.0, amplitude = 1.0, norm = 0.0;
    int period = base_period;
    for (int k = 0; k < octaves; ++k) {
        sum += amplitude * tile_gradient(u * period, v * period, period, seed + 977U * k);
        norm += amplitude;
        amplitude *= gain;
        period *= 2;
    }
    // Three octaves at gain 0.5 divide by 1.75. At least one octave is needed, or this is 0/0.
    return sum / norm;
}

std::array<FeaturePoint, 9> tile_points(double u, double v, int period, std::uint32_t seed) {
    const double x = u * period, y = v * period;
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    std::array<FeaturePoint, 9> points;
    std::size_t n = 0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const int cx = ix + i, cy = iy + j;
            // Only the hash uses wrapped cells. The position keeps the unwrapped one, so with
            // period 4 cell -1 borrows cell 3's jitter but still lies beside the sample, between
            // -0.9 and -0.1.
            const std::uint32_t h = hash2(wrap(cx, period), wrap(cy, period), seed);
            const double px = cx + 0.1 + 0.8 * unit(h);
            const double py = cy + 0.1 + 0.8 * unit(hash(h ^ 0x5bd1e995U));
            points[n++] = {x - px, y - py, h};
        }
    }
    return points;
}

CellSample tile_cells(double u, double v, int period, std::uint32_t seed) {
    CellSample best;
    best.f1 = best.f2 = 1e9;
    for (const FeaturePoint& p : tile_points(u, v, period, seed)) {
        const double d = std::sqrt(p.dx * p.dx + p.dy * p.dy);
        if (d < best.f1) {
            // The old nearest must move to second place before it is overwritten.
            best.f2 = best.f1;
            best.f1 = d;
            best.id = p.id;
            best.dx = p.dx;
            best.dy = p.dy;
        } else if (d < best.f2) {
            best.f2 = d;
        }
    }
    return best;
}

double value3(double x, double y, double z, std::uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    const double u = smooth(x - fx), v = smooth(y - fy), w = smooth(z - fz);
    // Corner values lie in [0, 1) and the blends only interpolate, so the result stays in that
    // range.
    auto at = [&](int dx, int dy, int dz) { return unit(hash3(ix + dx, iy + dy, iz + dz, seed)); };
    const double a =
        lerp1(lerp1(at(0, 0, 0), at(1, 0, 0), u), lerp1(at(0, 1, 0), at(1, 1, 0), u), v);
    const double b =
        lerp1(lerp1(at(0, 0, 1), at(1, 0, 1), u), lerp1(at(0, 1, 1), at(1, 1, 1), u), v);
    return lerp1(a, b, w);
}

double fbm3(double x, double y, double z, int octaves, std::uint32_t seed) {
    double sum = 0.0, amplitude = 1.0, norm = 0.0;
    for (int k = 0; k < octaves; ++k) {
        sum += amplitude * value3(x, y, z, seed + 131U * k);
        norm += amplitude;
        amplitude *= 0.5;
        // A rotation-free offset between octaves hides the lattice's alignment.
        x = x * 2.0 + 17.3;
        y = y * 2.0 - 9.1;
        z = z * 2.0 + 5.7;
    }
    return sum / norm;
}

}  // namespace art::noise
