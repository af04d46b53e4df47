/*
 * Draws the sector map and turns left clicks on it into a world selection. Setup renders a shaded
 * planet image per world, or takes it from a shared cache, and uploads it to the texture registry;
 * the chart owns those textures and gives them back. Drawing, routes and click tests all go
 * through place(), so they agree on where a world lies; index -1 is Mars and 0 to 3 are the other
 * worlds. Under server authority no images are made and nothing is drawn.
 */
#include "colony_screen/sector_chart.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "campaign/campaign.hpp"
#include "colony_screen/colony_art.hpp"
#include "core/pcg32.hpp"
#include "core/project_settings.hpp"
#include "core/translation.hpp"
#include "engine/input_event.hpp"

namespace vortana {

namespace {

constexpr double IMAGE_CENTER = 64.0;
// Points up and left on the image and towards the viewer, as image y grows downwards. It is
// normalised before use.
constexpr double LIGHT[3] = {-0.6, -0.4, 0.7};
// Keeps the side facing away from the light dim instead of black.
constexpr double MIN_LIGHT = 0.08;
constexpr double NOISE_FREQUENCY = 0.06;
constexpr int NOISE_SEED_BASE = 100;
constexpr double CLOUD_COLOR[3] = {0.8, 0.82, 0.8};

constexpr Color SKY_SHADE{0.45F, 0.5F, 0.6F, 1.0F};
constexpr Color MARS_COLOR{0.28F, 0.72F, 0.48F, 1.0F};
constexpr Color MARS_LABEL{0.6F, 1.0F, 0.7F, 1.0F};
constexpr Color GOLD{1.0F, 0.78F, 0.3F, 1.0F};
constexpr Color ROUTE_SELECTED{0.24F, 0.55F, 0.66F, 0.7F};
constexpr Color ROUTE{0.2F, 0.3F, 0.4F, 0.5F};
constexpr Color OWNED_LABEL{0.5F, 1.0F, 0.7F, 1.0F};
constexpr Color LABEL{0.85F, 0.9F, 1.0F, 1.0F};
constexpr Color SHIP_COLOR{1.0F, 0.82F, 0.25F, 1.0F};
constexpr float MARS_RADIUS = 19.0F, MARS_RING = 26.0F, WORLD_RING = 33.0F;
constexpr float WORLD_IMAGE = 56.0F;
constexpr int RING_POINTS = 49;  // 48 segments

// Gradient noise on a lattice of pseudo-random unit gradients, shuffled per seed.
class GradientNoise {
  public:
    explicit GradientNoise(std::uint64_t seed) {
        Pcg32 rng(seed);
        for (int i = 0; i < 256; ++i)
            perm_[i] = static_cast<std::uint8_t>(i);
        // A Fisher-Yates shuffle, so the table stays a permutation of 0 to 255. The gradients
        // below come from the same generator, so adding or removing a draw here changes the look
        // of the planets.
        for (int i = 255; i > 0; --i) {
            const auto j = static_cast<int>(rng.bounded(static_cast<std::uint32_t>(i + 1)));
            std::swap(perm_[i], perm_[j]);
        }
        for (int i = 0; i < 256; ++i) {
            const double a = rng.randf() * 2.0 * std::numbers::pi;
            grad_[i][0] = std::cos(a);
            grad_[i][1] = std::sin(a);
        }
    }

    // About -1..1, smooth, one octave.
    double at(double x, double y) const {
        // Floor, not a plain cast, keeps the offsets within 0 to 1 for negative input: -0.25 lies
        // in cell -1 with offset 0.75.
        const double fx = std::floor(x), fy = std::floor(y);
        const auto ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const double dx = x - fx, dy = y - fy;
        const double u = fade(dx), v = fade(dy);
        const double n00 = dot(ix, iy, dx, dy), n10 = dot(ix + 1, iy, dx - 1, dy);
        const double n01 = dot(ix, iy + 1, dx, dy - 1), n11 = dot(ix + 1, iy + 1, dx - 1, dy - 1);
        const double a = n00 + u * (n10 - n00), b = n01 + u * (n11 - n01);
        // With unit gradients the blended value peaks near 0.707, so the factor √2 stretches it to
        // about 1; the clamp catches rounding.
        return std::clamp((a + v * (b - a)) * std::numbers::sqrt2, -1.0, 1.0);
    }

    // Three octaves, normalised back to -1..1.
    double fractal(double x, double y) const {
        double sum = 0.0, amplitude = 1.0, total = 0.0, f = 1.0;
        for (int o = 0; o < 3; ++o) {
            sum += at(x * f, y * f) * amplitude;
            // The amplitudes add up to 1 + 0.5 + 0.25 = 1.75, the divisor that brings the sum back
            // into range.
            total += amplitude;
            amplitude *= 0.5;
            f *= 2.0;
        }
        return sum / total;
    }

  private:
    // The slope is zero at 0 and at 1, so neighbouring cells join without visible creases.
    static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    double dot(int ix, int iy, double dx, double dy) const {
        // The masks wrap the lattice every 256 cells and keep both lookups inside the table,
        // negative coordinates included.
        const int h = perm_[(perm_[ix & 255] + iy) & 255];
        return grad_[h][0] * dx + grad_[h][1] * dy;
    }

    std::uint8_t perm_[256]{};
    double grad_[256][2]{};
};

// The edges must differ, since their difference is the divisor.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

sector_chart::sector_chart() : Control("sector_chart") {}

sector_chart::~sector_chart() {
    release_textures();
}

// Clearing each id makes a repeated call harmless, as when setup and later the destructor both
// come here. The registry must still exist when the chart is destroyed.
void sector_chart::release_textures() {
    if (!registry_) return;
    for (TextureId& t : textures_) {
        if (t) registry_->release(t);
        t = {};
    }
}

void sector_chart::setup(std::shared_ptr<campaign> c, colony_art* art, TextureRegistry* textures) {
    campaign_ref = std::move(c);
    // The campaign is already stored at this point, so the ship's origin and the ownership labels
    // follow it even when no images are made.
    if (project_settings::server_authority()) return;
    if (art) sky_ = art->texture(SKY_PATH).texture;
    if (!textures) return;
    // Must run before registry_ is replaced, so that the old textures go back to the registry that
    // created them.
    release_textures();
    registry_ = textures;
    for (std::size_t i = 0; i < textures_.size(); ++i) {
        const auto& rgb = sector::SPECS[i].color;
        const Color color{static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                          static_cast<float>(rgb[2]), 1.0F};
        // The world's index doubles as its seed: world 2 gets noise seed 102, so two worlds of
        // equal colour still differ in their clouds.
        textures_[i] = textures->create(*planet_image(color, static_cast<int>(i)));
    }
}

std::shared_ptr<const Image> sector_chart::planet_image(Color color, int seed) {
    using CacheKey = std::tuple<float, float, float, int>;
    // Shared by all charts and kept until the program ends, so building a chart again with the
    // same colours and seeds renders nothing new.
    static std::map<CacheKey, std::shared_ptr<const Image>> cache;
    const CacheKey key{color.r, color.g, color.b, seed};
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    auto image = std::make_shared<const Image>(render_planet(color, seed));
    cache.emplace(key, image);
    return image;
}

Image sector_chart::render_planet(Color color, int seed) {
    const double length = std::hypot(LIGHT[0], LIGHT[1], LIGHT[2]);
    const double light[3] = {LIGHT[0] / length, LIGHT[1] / length, LIGHT[2] / length};
    const GradientNoise noise(static_cast<std::uint64_t>(NOISE_SEED_BASE + seed));
    Image image(IMAGE_SIZE, IMAGE_SIZE);
    for (int y = 0; y < IMAGE_SIZE; ++y) {
        for (int x = 0; x < IMAGE_SIZE; ++x) {
            const double px = (x - IMAGE_CENTER) / DISC_RADIUS;
            const double py = (y - IMAGE_CENTER) / DISC_RADIUS;
            const double d2 = px * px + py * py;
            // Pixels outside the disc keep the value the new image gave them.
            if (d2 > 1.0) continue;
            // Completes px and py to a unit normal on a sphere, so the dot product with the unit
            // light is the brightness directly. At the disc's centre the normal is (0, 0, 1) and
            // the brightness about 0.70.
            const double nz = std::sqrt(1.0 - d2);
            const double lighting =
                std::max(MIN_LIGHT, px * light[0] + py * light[1] + nz * light[2]);
            const double cloud =
                noise.fractal(x * NOISE_FREQUENCY, y * NOISE_FREQUENCY) * 0.5 + 0.5;
            // Cloud appears only above 0.55 and covers at most half of the ground colour. Noise of
            // 0.25 gives cloud 0.625, halfway between the edges, and so a blend of 0.25.
            const double blend = smoothstep(0.55, 0.7, cloud) * 0.5;
            const double base[3] = {color.r, color.g, color.b};
            double out[3];
            for (int k = 0; k < 3; ++k) {
                out[k] = (base[k] + (CLOUD_COLOR[k] - base[k]) * blend) * lighting;
            }
            image.set_pixel_color(x, y,
                                  {static_cast<float>(out[0]), static_cast<float>(out[1]),
                                   static_cast<float>(out[2]), 1.0F});
        }
    }
    return image;
}

// Negative indexes mean Mars and those above 3 fall back to world 3. Positions are fractions of
// the chart's size: 0.5 across a chart 400 wide that starts at x 100 is x 300.
Point sector_chart::place(int index) const {
    const Point fraction =
        index < 0 ? HOME_POSITION : LOCATIONS[static_cast<std::size_t>(std::min(index, 3))];
    return rect().position + Point{fraction.x * size().x, fraction.y * size().y};
}

Point sector_chart::origin() const {
    const std::int64_t at = campaign_ref ? campaign_ref->current_location : -1;
    // Limited while still 64 bits wide, so the narrowing cast cannot overflow.
    return place(at < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(at, 3)));
}

sector_chart::WorldLabel sector_chart::world_label(int index) const {
    const bool owned =
        campaign_ref && get_bool(campaign_ref->sector_state.planet(index), "owned", false);
    std::string text = sector::short_name(index);
    if (owned) text += " ✓";
    return {std::move(text), owned ? OWNED_LABEL : LABEL};
}

bool sector_chart::click(Point screen_point) {
    const auto near = [&](int index) {
        const Point d = place(index) - screen_point;
        return std::hypot(d.x, d.y) < CLICK_RADIUS;
    };
    // Mars is tested first and ends the search, so it wins over a world whose click circle
    // overlaps its own.
    if (near(-1)) {
        selected = -1;
        planet_selected.emit(-1);
        return true;
    }
    bool hit = false;
    for (int i = 0; i < 4; ++i) {
        if (!near(i)) continue;
        // Set before the signal, so listeners that read the chart see the new choice. Clicking the
        // world already selected emits again.
        selected = i;
        planet_selected.emit(i);
        hit = true;
    }
    return hit;
}

bool sector_chart::gui_input(const InputEvent& event) {
    const auto* button = event.as<MouseButtonEvent>();
    if (!button || !button->pressed || button->button != MouseButton::left) return false;
    // The position is compared with place(), so both must be in the same coordinates.
    return click(button->position);
}

void sector_chart::draw(Canvas& canvas) const {
    if (!campaign_ref || project_settings::server_authority()) return;
    const Point from = origin();
    const float full_turn = 2.0F * std::numbers::pi_v<float>;
    const auto draw_ring = [&](Point center, float radius) {
        canvas.draw_arc(center, radius, 0.0F, full_turn, RING_POINTS, GOLD, 2.0F);
    };
    const Font* font = this->font();

    if (sky_) canvas.draw_texture_rect(sky_, rect(), SKY_SHADE);

    const Point mars = place(-1);
    canvas.draw_circle(mars, MARS_RADIUS, MARS_COLOR);
    if (selected == -1) {
        draw_ring(mars, MARS_RING);
        // Unlike the other worlds, Mars gets a route line only while it is selected.
        canvas.draw_line(from, mars, ROUTE_SELECTED, 2.0F);
    }
    if (font) canvas.draw_string(*font, mars + Point{-15.0F, 29.0F}, tr("Mars"), 12.0F, MARS_LABEL);

    for (int i = 0; i < 4; ++i) {
        const Point at = place(i);
        const bool chosen = selected == i;
        // Drawn before the planet image, which then covers the end of the line.
        canvas.draw_line(from, at, chosen ? ROUTE_SELECTED : ROUTE, chosen ? 2.0F : 1.0F);
        // A world without a texture still gets its route, ring and label.
        if (const TextureId t = texture(i)) {
            const float half = WORLD_IMAGE / 2.0F;
            canvas.draw_texture_rect(t, {at - Point{half, half}, {WORLD_IMAGE, WORLD_IMAGE}});
        }
        if (chosen) draw_ring(at, WORLD_RING);
        if (font) {
            const WorldLabel label = world_label(i);
            canvas.draw_string(*font, at + Point{-29.0F, 46.0F}, label.text, 13.0F, label.color);
        }
    }

    // A triangle pointing up around the flight's origin, drawn last so that it stays visible over
    // the world it stands on.
    const Point ship[3] = {from + Point{0.0F, -9.0F}, from + Point{-6.0F, 5.0F},
                           from + Point{6.0F, 5.0F}};
    canvas.draw_colored_polygon(ship, SHIP_COLOR);
}

}  // namespace vortana
