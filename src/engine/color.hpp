// Colours for drawing: float RGBA (vertex colours may go above 1.0 to brighten a texture), the
// 8-bit pixels of images, and HSV for colour rules such as recolouring a uniform.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vortana {

// One image pixel, straight (not premultiplied) alpha.
struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend constexpr bool operator==(Rgba8, Rgba8) = default;
};

// Hue, saturation and value, each 0..1 (hue 0 is red, wrapping at 1).
struct Hsv {
    float h = 0.0F;
    float s = 0.0F;
    float v = 0.0F;
};

struct Color {
    float r = 1.0F;
    float g = 1.0F;
    float b = 1.0F;
    float a = 1.0F;

    static constexpr Color white() { return {1.0F, 1.0F, 1.0F, 1.0F}; }
    static constexpr Color black() { return {0.0F, 0.0F, 0.0F, 1.0F}; }
    static constexpr Color transparent() { return {0.0F, 0.0F, 0.0F, 0.0F}; }

    static constexpr Color from_rgba8(Rgba8 p) {
        return {static_cast<float>(p.r) / 255.0F, static_cast<float>(p.g) / 255.0F,
                static_cast<float>(p.b) / 255.0F, static_cast<float>(p.a) / 255.0F};
    }
    // Components are clamped to 0..1 and rounded to the nearest step; NaN becomes 0.
    Rgba8 to_rgba8() const { return {to_byte(r), to_byte(g), to_byte(b), to_byte(a)}; }

    static Color from_hsv(Hsv hsv, float alpha = 1.0F);
    Hsv to_hsv() const;

    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Color lerp(Color to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    // Component-wise product: a modulate colour applied to another colour.
    friend constexpr Color operator*(Color x, Color y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
    friend constexpr bool operator==(Color, Color) = default;

  private:
    static std::uint8_t to_byte(float c) {
        if (!(c > 0.0F)) return 0;  // also NaN
        return static_cast<std::uint8_t>(std::lround(std::min(c, 1.0F) * 255.0F));
    }
};

inline Hsv Color::to_hsv() const {
    const float hi = std::max({r, g, b});
    const float lo = std::min({r, g, b});
    const float span = hi - lo;
    Hsv out;
    out.v = hi;
    out.s = hi > 0.0F ? span / hi : 0.0F;
    if (span <= 0.0F) return out;
    float h = 0.0F;
    if (hi == r) {
        h = (g - b) / span;
        if (h < 0.0F) h += 6.0F;
    } else if (hi == g) {
        h = 2.0F + (b - r) / span;
    } else {
        h = 4.0F + (r - g) / span;
    }
    out.h = h / 6.0F;
    return out;
}

inline Color Color::from_hsv(Hsv hsv, float alpha) {
    // Wraps, also for negative hues; a hue that is not finite counts as red.
    float h = std::isfinite(hsv.h) ? hsv.h - std::floor(hsv.h) : 0.0F;
    h *= 6.0F;
    const int sector = std::min(static_cast<int>(h), 5);
    const float f = h - static_cast<float>(sector);
    const float v = hsv.v;
    const float p = v * (1.0F - hsv.s);
    const float q = v * (1.0F - hsv.s * f);
    const float t = v * (1.0F - hsv.s * (1.0F - f));
    switch (sector) {
        case 0:
            return {v, t, p, alpha};
        case 1:
            return {q, v, p, alpha};
        case 2:
            return {p, v, t, alpha};
        case 3:
            return {p, q, v, alpha};
        case 4:
            return {t, p, v, alpha};
        default:
            return {v, p, q, alpha};
    }
}

}  // namespace vortana
