// Seamless fractal noise for generated textures: gradient noise on a lattice that repeats
// across the image, summed over octaves, so the image tiles in both directions without a seam.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/image.hpp"

namespace vortana {

struct NoiseOptions {
    int width = 256;
    int height = 256;
    std::uint32_t seed = 0;
    // Cycles per texel of the first octave; rounded so that whole cycles fit the image.
    double frequency = 0.01;
    int octaves = 5;
    double gain = 0.5;  // amplitude from one octave to the next (the frequency doubles)
};

// Row by row, each value 0..1, stretched so the lowest is 0 and the highest 1.
std::vector<float> seamless_noise(const NoiseOptions& options);
// The same as an opaque grey image.
Image seamless_noise_image(const NoiseOptions& options);

}  // namespace vortana
