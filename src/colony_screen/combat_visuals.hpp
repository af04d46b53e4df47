// Helpers shared by every health bar and the orbital enemies' status labels: the health colour
// ramp and the label text, rebuilt only when what it shows changes.
#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/color.hpp"

namespace vortana {

class combat_visuals {
  public:
    static constexpr Color GREEN{0.18F, 0.88F, 0.36F, 1.0F};
    static constexpr Color YELLOW{0.96F, 0.85F, 0.12F, 1.0F};
    static constexpr Color ORANGE{1.0F, 0.43F, 0.08F, 1.0F};
    static constexpr Color RED{0.94F, 0.12F, 0.08F, 1.0F};
    static constexpr int BAR_COUNT = 10;

    // The colour of a health ratio (health over maximum health).
    static Color health_color(double ratio);

    // What an enemy's label shows: the two lines of text and their tint.
    struct EnemyStatus {
        std::string text;
        Color color;
    };

    // The heavy bars of a ratio 0..1: r × 10 rounded up, so 1 % shows one bar, 30 % three.
    static int bar_count(double ratio);
    // "SV %d • GÜÇ %d%%", a line break, the bars and the dots.
    static EnemyStatus enemy_status(double ratio, std::int64_t level);

    // An OrbitEnemy's label: the new text when its percent, level or the translation locale
    // changed since the last call (kept in the record's "marker_signature"), else none.
    static std::optional<EnemyStatus> update_enemy(Dict& enemy);
};

}  // namespace vortana
