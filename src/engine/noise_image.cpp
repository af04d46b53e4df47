/*
 * Builds tileable fractal noise as floats and turns it into an opaque grey image. seamless_noise
 * picks a whole number of lattice cells per side, then for each octave adds gradient_noise, which
 * asks a Lattice for the four corner gradients around a sample and blends them. The lattice hashes
 * wrapped coordinates with the octave's seed, so the same options give the same picture. The sum
 * is stretched to 0..1 only at the end, and seamless_noise_image then converts it texel by texel.
 */
#include "engine/noise_image.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vortana {

namespace {

std::uint32_t mix(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// 256 unit gradients evenly around the circle.
const std::array<std::array<float, 2>, 256>& directions() {
    static const auto table = [] {
        std::array<std::array<float, 2>, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            const double a = static_cast<double>(i) * (6.283185307179586 / 256.0);
            t[i] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        }
        return t;
    }();
    return table;
}

struct Lattice {
    int period_x;
    int period_y;
    std::uint32_t seed;

    // The unit gradient at a lattice point, wrapped into the period.
    void gradient(int x, int y, float& gx, float& gy) const {
        // The second modulo brings negative coordinates into range: with period 3, -1 becomes 2.
        // The far neighbour 3 becomes 0, which is what joins opposite edges. The period must be
        // above zero.
        const auto wx = static_cast<std::uint32_t>(((x % period_x) + period_x) % period_x);
        const auto wy = static_cast<std::uint32_t>(((y % period_y) + period_y) % period_y);
        const std::uint32_t h = mix(wx * 0x9E3779B1U ^ mix(wy + seed * 0x85EBCA77U));
        // The top eight bits give 0..255, which covers the table of 256 exactly.
        const auto& g = directions()[h >> 24];
        gx = g[0];
        gy = g[1];
    }
};

// Rises from 0 to 1 with a flat slope at both ends, so neighbouring cells meet without a crease;
// fade(0.5) is 0.5.
float fade(float t) {
    return t * t * t * (t * (t * 6.0F - 15.0F) + 10.0F);
}

// Gradient noise at (x, y) in lattice cells, about -0.7..0.7.
float gradient_noise(const Lattice& l, float x, float y) {
    const auto x0 = static_cast<int>(std::floor(x));
    const auto y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    float g[4][2];
    l.gradient(x0, y0, g[0][0], g[0][1]);
    l.gradient(x0 + 1, y0, g[1][0], g[1][1]);
    l.gradient(x0, y0 + 1, g[2][0], g[2][1]);
    l.gradient(x0 + 1, y0 + 1, g[3][0], g[3][1]);
    const float n00 = g[0][0] * fx + g[0][1] * fy;
    const float n10 = g[1][0] * (fx - 1) + g[1][1] * fy;
    const float n01 = g[2][0] * fx + g[2][1] * (fy - 1);
    const float n11 = g[3][0] * (fx - 1) + g[3][1] * (fy - 1);
    const float u = fade(fx);
    const float v = fade(fy);
    const float a = n00 + (n10 - n00) * u;
    const float b = n01 + (n11 - n01) * u;
    return a + (b - a) * v;
}

}  // namespace

std::vector<float> seamless_noise(const NoiseOptions& o) {
    const int w = std::max(1, o.width);
    const int h = std::max(1, o.height);
    // Rounded to whole cells and kept at one or more: 256 * 0.01 is 2.56, so 3 cells, and five
    // octaves then use 3, 6, 12, 24 and 48.
    const int cells_x = std::max(1, static_cast<int>(std::lround(w * o.frequency)));
    const int cells_y = std::max(1, static_cast<int>(std::lround(h * o.frequency)));
    std::vector<float> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0F);
    float amplitude = 1.0F;
    for (int k = 0; k < std::max(1, o.octaves); ++k) {
        const int px = cells_x << k;
        const int py = cells_y << k;
        const Lattice lattice{px, py, mix(o.seed + static_cast<std::uint32_t>(k) * 0x68E31DA4U)};
        const float sx = static_cast<float>(px) / static_cast<float>(w);
        const float sy = static_cast<float>(py) / static_cast<float>(h);
        for (int y = 0; y < h; ++y) {
            float* row = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            // Sampled at texel centres: gradient noise is zero on the lattice points themselves,
            // so one cell per texel would otherwise come out flat.
            const float ly = (static_cast<float>(y) + 0.5F) * sy;
            for (int x = 0; x < w; ++x)
                row[x] += amplitude * gradient_noise(lattice, (static_cast<float>(x) + 0.5F) * sx, ly);
        }
        amplitude *= static_cast<float>(o.gain);
    }
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    const float low = *lo;
    const float span = *hi - *lo;
    // A constant result, such as a 1 by 1 image, has no span to divide by and becomes 0.5, which
    // the image turns into grey 128.
    for (float& v : out)
        v = span > 0.0F ? (v - low) / span : 0.5F;
    return out;
}

Image seamless_noise_image(const NoiseOptions& o) {
    const std::vector<float> values = seamless_noise(o);
    Image image(std::max(1, o.width), std::max(1, o.height));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const float v = values[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()) +
                                   static_cast<std::size_t>(x)];
            const auto g = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F));
            image.set_pixel(x, y, {g, g, g, 255});
        }
    }
    return image;
}

}  // namespace vortana
