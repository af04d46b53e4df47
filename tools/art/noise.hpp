// Deterministic noise for the generated textures: integer hashes, tileable 2D gradient noise and
// its fractal sums (periodic, so textures wrap without seams), and 3D value noise for the sky.
#pragma once

#include <array>
#include <cstdint>

namespace art::noise {

// Well-mixed 32-bit hashes of integer lattice points; the seed picks an independent field.
std::uint32_t hash(std::uint32_t v);
std::uint32_t hash2(int x, int y, std::uint32_t seed);
std::uint32_t hash3(int x, int y, int z, std::uint32_t seed);
// A hash mapped to [0, 1).
constexpr double unit(std::uint32_t h) {
    return static_cast<double>(h >> 8) / 16777216.0;
}

// Gradient noise over a lattice that repeats every `period` cells in x and y, about -1..1.
// Sampling at x in [0, period) covers one tile exactly.
double tile_gradient(double x, double y, int period, std::uint32_t seed);

// Fractal sum of tile_gradient: octave k samples (x, y) * 2^k with period * 2^k, so every
// octave repeats over the same tile. u and v run over [0, 1) for one tile; base_period is the
// lattice of the first octave. About -1..1.
double tile_fbm(double u, double v, int base_period, int octaves, std::uint32_t seed,
                double gain = 0.5);

// Cellular (Worley) distances on a tile: one jittered feature point per lattice cell, the
// lattice repeating every `period` cells. u, v in [0, 1) for one tile; distances in cell units.
struct CellSample {
    double f1 = 0.0;       // distance to the nearest feature point
    double f2 = 0.0;       // distance to the second nearest
    std::uint32_t id = 0;  // hash of the nearest point's cell, for per-cell variation
    double dx = 0.0;       // offset from the nearest point to the sample, in cell units
    double dy = 0.0;
};
CellSample tile_cells(double u, double v, int period, std::uint32_t seed);

// The feature points of the 3 × 3 lattice cells around (u, v) on the same tile lattice as
// tile_cells, for features that may reach across a cell border (sum or max over all of them).
struct FeaturePoint {
    double dx = 0.0;  // offset from the point to the sample, in cell units
    double dy = 0.0;
    std::uint32_t id = 0;
};
std::array<FeaturePoint, 9> tile_points(double u, double v, int period, std::uint32_t seed);

// Smooth 3D value noise, 0..1, and its fractal sum (0..1, gain 0.5).
double value3(double x, double y, double z, std::uint32_t seed);
double fbm3(double x, double y, double z, int octaves, std::uint32_t seed);

}  // namespace art::noise
