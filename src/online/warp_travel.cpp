/*
 * Shows a timed travel screen of rays streaming out from a center, with a title and a progress
 * bar. After initialize sets the duration and the rays, process advances age and signals the end
 * once, while draw computes the whole picture from age and changes nothing.
 */
#include "online/warp_travel.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/pcg32.hpp"
#include "core/translation.hpp"
#include "engine/canvas.hpp"
#include "engine/font.hpp"
#include "engine/input_event.hpp"

namespace vortana {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

}  // namespace

warp_travel::warp_travel() : Control("WarpTravel") {
    set_draw_order(DRAW_ORDER);
    set_mouse_filter(MouseFilter::stop);
}

void warp_travel::initialize(std::string name, double duration) {
    destination = std::move(name);
    // NaN and infinity get the longest duration, as clamp can't bring NaN into range.
    seconds = std::isfinite(duration) ? std::clamp(duration, MIN_SECONDS, MAX_SECONDS)
                                      : MAX_SECONDS;
    age = 0.0;
    completed = false;
    // The same field of rays every time: drawn in the order angle, offset, speed.
    Pcg32 random(RAY_SEED);
    for (Ray& ray : rays) {
        ray.angle = random.randf_range(0.0, TAU);
        ray.offset = random.randf();
        ray.speed = random.randf_range(MIN_SPEED, MAX_SPEED);
    }
}

std::string warp_travel::title() const {
    return trf("UZAY YOLCULUĞU • %s", destination);
}

double warp_travel::progress() const {
    return seconds > 0.0 ? std::min(1.0, age / seconds) : 1.0;
}

void warp_travel::process(double dt) {
    // Age keeps growing after completion, so the rays still move while the screen is held.
    if (std::isfinite(dt) && dt > 0.0) age += dt;
    if (completed || age < seconds) return;
    // Set before the signal, so a handler that leads back into process can't emit it twice.
    completed = true;
    finished.emit();
    // Read after the handlers ran, so one of them may still set the hold. A held screen is not
    // freed by later calls, which return early; its holder has to remove it.
    if (!hold_until_ready) queue_free();
}

bool warp_travel::gui_input(const InputEvent& event) {
    return event.is_mouse();
}

void warp_travel::draw(Canvas& canvas) const {
    const Rect& r = rect();
    const float w = r.size.x;
    const float h = r.size.y;
    canvas.draw_rect(r, BACKGROUND);
    const Vec2f center{r.position.x + 0.5F * w, r.position.y + 0.47F * h};
    // Goes past the farthest corner: at 1920 by 1080 the reach is about 1432, the corner about
    // 1118 away.
    const double reach = 0.65 * std::hypot(static_cast<double>(w), static_cast<double>(h));
    for (const Ray& ray : rays) {
        double whole = 0.0;
        // Only the fraction counts, so each ray restarts at the center. Offset 0.5, speed 1 and
        // age 1 give 1.4, hence phase 0.4.
        const double phase = std::modf(ray.offset + age * ray.speed * 0.9, &whole);
        // The power makes rays start slowly and speed up outwards: phase 0.4 is only about 0.10 of
        // the reach.
        const double radius = std::pow(phase, 2.5) * reach;
        const double length = std::max(3.0, radius * (0.12 + 0.24 * phase));
        const Vec2f direction{static_cast<float>(std::cos(ray.angle)),
                              static_cast<float>(std::sin(ray.angle))};
        const float p = static_cast<float>(phase);
        // Phase is also the opacity, so a restarting ray fades in from invisible.
        const Color color{0.35F + 0.6F * p, 0.65F + 0.3F * p, 1.0F, p};
        canvas.draw_line(center + direction * static_cast<float>(radius),
                         center + direction * static_cast<float>(radius + length), color,
                         0.7F + 2.0F * p, true);
    }
    canvas.draw_circle(center, static_cast<float>(3.0 + 0.7 * std::sin(7.0 * age)), CORE);
    // Without a font only the title is left out; the bar below is still drawn.
    if (const Font* f = font()) {
        const std::string text = title();
        const float width = f->measure(text, TITLE_SIZE).width;
        canvas.draw_string(*f, {r.position.x + 0.5F * (w - width), r.position.y + 0.84F * h},
                           text, TITLE_SIZE, TITLE);
    }
    const Rect2f track{{r.position.x + 0.3F * w, r.position.y + 0.9F * h}, {0.4F * w, 6.0F}};
    canvas.draw_rect(track, TRACK);
    canvas.draw_rect({track.position, {track.size.x * static_cast<float>(progress()), 6.0F}},
                     FILL);
}

}  // namespace vortana
