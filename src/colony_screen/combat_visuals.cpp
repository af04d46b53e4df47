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

constexpr HealthBand HEALTH_BANDS[] = {
    {0.7, combat_visuals::GREEN},
    {0.45, combat_visuals::YELLOW},
    {0.2, combat_visuals::ORANGE},
};

// Products such as 0.3 × 10 land a hair above the whole number; rounding up must not count it.
constexpr double CEIL_SLACK = 1e-9;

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
    std::string signature = format("%d/%d/%s", percent, level, locale());
    if (get_string_view(enemy, "marker_signature", "") == signature) return std::nullopt;
    enemy.set("marker_signature", std::move(signature));
    return enemy_status(r, level);
}

}  // namespace vortana
