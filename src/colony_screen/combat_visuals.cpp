/*
 * Turns health records into label text and colour, and builds the nodes of a laser bolt and an
 * enemy label. An enemy record's ratio is first forced into 0 to 1, then gives the percent, the
 * bar count and the colour. The text is built only when the signature stored in the record
 * differs, so the record has to persist between calls.
 */
#include "colony_screen/combat_visuals.hpp"

#include <algorithm>
#include <cmath>

#include "core/format.hpp"
#include "core/translation.hpp"

namespace vortana {

namespace {

struct HealthBand {
    double above;  // the band holds ratios strictly above this
    Color color;
};

// Highest band first, because health_color takes the first match. The bounds are exclusive:
// exactly 0.7 is yellow and exactly 0.2 is red.
constexpr HealthBand HEALTH_BANDS[] = {
    {0.7, combat_visuals::GREEN},
    {0.45, combat_visuals::YELLOW},
    {0.2, combat_visuals::ORANGE},
};

// Products such as 0.3 × 10 land a hair above the whole number; rounding up must not count it.
constexpr double CEIL_SLACK = 1e-9;

// The maximum is raised to at least 1, so a zero or missing one cannot divide by zero: 50 health
// over 0 becomes 50 and is clamped to 1. A ratio that is not finite counts as 0.
double clamped_ratio(const Dict& enemy) {
    const double hp = get_float(enemy, "hp", 0.0);
    const double max_hp = std::max(1.0, get_float(enemy, "max_hp", 1.0));
    const double r = hp / max_hp;
    return std::isfinite(r) ? std::clamp(r, 0.0, 1.0) : 0.0;
}

}  // namespace

Color combat_visuals::health_color(double ratio) {
    for (const HealthBand& band : HEALTH_BANDS) {
        if (ratio > band.above) return band.color;
    }
    return RED;
}

int combat_visuals::bar_count(double ratio) {
    if (!std::isfinite(ratio)) return 0;
    const double n = std::ceil(ratio * BAR_COUNT - CEIL_SLACK);
    // A ratio outside 0 to 1 still gives a drawable count: 1.4 yields 10 bars and a negative one
    // none.
    return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(BAR_COUNT)));
}

combat_visuals::EnemyStatus combat_visuals::enemy_status(double ratio, std::int64_t level) {
    const auto percent = static_cast<std::int64_t>(std::lround(ratio * 100.0));
    const int bars = bar_count(ratio);
    std::string text = trf("SV %d • GÜÇ %d%%", level, percent);
    text += '\n';
    for (int i = 0; i < bars; ++i)
        text += "━";
    for (int i = bars; i < BAR_COUNT; ++i)
        text += "·";
    return {std::move(text), health_color(ratio)};
}

std::optional<combat_visuals::EnemyStatus> combat_visuals::update_enemy(Dict& enemy) {
    const double r = clamped_ratio(enemy);
    const auto percent = static_cast<std::int64_t>(std::lround(r * 100.0));
    const std::int64_t level = get_int(enemy, "level", 1);
    // For example "45/2/" and the locale. The locale is part of it because the text is translated,
    // so a language switch alone must renew the label.
    std::string signature = format("%d/%d/%s", percent, level, locale());
    if (get_string_view(enemy, "marker_signature", "") == signature) return std::nullopt;
    enemy.set("marker_signature", std::move(signature));
    return enemy_status(r, level);
}

void combat_visuals::update_enemy(Dict& enemy, Label3D& label) {
    if (const auto status = update_enemy(enemy)) {
        label.text = status->text;
        label.modulate = status->color;
    }
}

std::unique_ptr<Node3D> combat_visuals::laser(Vec3 velocity, std::string_view team) {
    const Color side = team == "player" ? PLAYER_BOLT : ENEMY_BOLT;
    auto bolt = std::make_unique<Node3D>("LaserBolt");
    auto glowing = [&](Color albedo, bool blended) {
        auto m = std::make_shared<Material3D>();
        m->albedo = albedo;
        m->shading = Shading::unshaded;
        m->emission_enabled = true;
        m->emission = side;
        m->emission_energy = 2.0F;
        m->transparent = blended;
        return m;
    };
    const Color core = team == "enemy" ? Color{1.0F, 0.86F, 0.7F, 1} : Color{0.9F, 1.0F, 1.0F, 1};
    bolt->emplace_child<MeshInstance3D>("Core", MeshShape::cylinder(0.055F, 0.055F, 2.8F, 8),
                                        glowing(core, false));
    bolt->emplace_child<MeshInstance3D>("Glow", MeshShape::cylinder(0.17F, 0.17F, 3.2F, 8),
                                        glowing(side.with_alpha(0.15F), true));
    // A zero velocity has no direction to turn to, so such a bolt stays upright.
    if (dot(velocity, velocity) > 0.0F) bolt->set_quaternion(Quat::between({0, 1, 0}, velocity));
    return bolt;
}

Label3D& combat_visuals::add_enemy_label(Node3D& node) {
    auto& label = node.emplace_child<Label3D>("EnemyStatus");
    label.set_position({0, LABEL_HEIGHT, 0});
    label.font_size = 34.0F;
    label.pixel_size = 0.018F;
    label.outline_size = 8.0F;
    return label;
}

}  // namespace vortana
