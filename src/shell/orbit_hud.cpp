/*
 * Builds the arena's overlay once and refreshes it from the rule state. The constructor creates
 * the child controls and keeps plain pointers to them, `update` writes texts and hull values, and
 * then `place` lays everything out again, since new texts change the measured sizes. `update`
 * reuses the size last given to the control, so the owner must have called `place` with the screen
 * size for the parts to land correctly.
 */
#include "shell/orbit_hud.hpp"

#include <algorithm>
#include <cmath>

#include "colony_screen/combat_visuals.hpp"
#include "core/translation.hpp"
#include "engine/widgets.hpp"

namespace vortana {
namespace {

constexpr Color PALE_BLUE{0.72F, 0.86F, 1.0F, 1};
constexpr Color CYAN{0.3F, 0.95F, 1.0F, 1};
constexpr Color AMBER{1.0F, 0.76F, 0.25F, 1};
constexpr TextOutline SHADOW{3.0F, {0, 0, 0, 0.85F}};

Label& text(Control& parent, const char* name, float size, Color color) {
    auto& l = parent.emplace_child<Label>(name);
    l.set_font_size(size);
    l.set_color(color);
    l.set_outline(SHADOW);
    l.set_mouse_filter(MouseFilter::ignore);
    return l;
}

}  // namespace

orbit_hud::orbit_hud() : Control("OrbitHud") {
    // The overlay covers the whole screen, so it and its parts ignore the mouse to keep from
    // swallowing input meant for what lies beneath.
    set_mouse_filter(MouseFilter::ignore);
    hull_bar = &emplace_child<ProgressBar>("ShipHull");
    hull_bar->set_mouse_filter(MouseFilter::ignore);
    hull_caption = &text(*this, "HullCaption", 16, PALE_BLUE);
    hull_caption->set_align(HAlign::center);
    hud = &text(*this, "Hud", 18, PALE_BLUE);
    crosshair = &text(*this, "Crosshair", 28, CYAN);
    crosshair->set_text("+");
    message = &text(*this, "Message", 25, AMBER);
    message->set_align(HAlign::center);
    message->set_wrap(true);
}

// Centres the bar, crosshair and message: on a screen 1280 wide the 370-wide bar starts at x 455.
// The caption's bottom edge sits 2 above the bar, whatever its font height.
void orbit_hud::place(Point screen) {
    set_rect({{0, 0}, screen});
    hull_bar->set_rect({{(screen.x - HULL_BAR.x) * 0.5F, HULL_TOP}, HULL_BAR});
    const float caption_h = hull_caption->minimum_size().y;
    hull_caption->set_rect({{(screen.x - HULL_BAR.x) * 0.5F, HULL_TOP - caption_h - 2.0F},
                            {HULL_BAR.x, caption_h}});
    hud->set_rect({{16, 12}, hud->minimum_size()});
    const Point cross = crosshair->minimum_size();
    crosshair->set_rect({(screen - cross) * 0.5F, cross});
    // The message wraps, so its height depends on its width. The width is set first with height 0,
    // then the height is measured and applied.
    message->set_rect({{(screen.x - MESSAGE_WIDTH) * 0.5F, MESSAGE_TOP}, {MESSAGE_WIDTH, 0}});
    message->set_rect({message->position(), {MESSAGE_WIDTH, message->minimum_size().y}});
}

void orbit_hud::update(const OrbitArena& a, const campaign& c) {
    // Negative hull shows as 0, and a maximum below 1 is treated as 1, which keeps the range and
    // the colour ratio from dividing by zero.
    const double hull = std::max(0.0, a.hull);
    hull_bar->set_range(0.0, std::max(1.0, a.max_hull));
    hull_bar->set_value(hull);
    hull_bar->set_fill_color(combat_visuals::health_color(hull / std::max(1.0, a.max_hull)));
    // Rounded up: a ship with a sliver of hull left never reads 0.
    hull_caption->set_text(trf("GEMİ DAYANIKLILIĞI %d / %d",
                               static_cast<std::int64_t>(std::ceil(hull)),
                               static_cast<std::int64_t>(std::ceil(a.max_hull))));
    hud->set_text(orbit_combat::hud_text(a, c));
    message->set_text(a.message);
    message->set_visible(!a.message.empty());
    place(size());
}

}  // namespace vortana
