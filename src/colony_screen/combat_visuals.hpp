// Helpers shared by every health bar and the orbital combat: the health colour ramp, the 3D
// laser bolt, and the enemies' floating status labels, rebuilt only when what they show changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/value.hpp"
#include "engine/color.hpp"
#include "engine/math3d.hpp"
#include "engine/scene3d.hpp"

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
    // The same, written into the enemy's label node when it changed.
    static void update_enemy(Dict& enemy, Label3D& label);

    static constexpr Color PLAYER_BOLT{0.3F, 0.86F, 1.0F, 1.0F};
    static constexpr Color ENEMY_BOLT{1.0F, 0.16F, 0.05F, 1.0F};
    static constexpr float LABEL_HEIGHT = 4.6F;

    // A bolt named "LaserBolt" in the side's colour: a bright core inside a faint glow, both
    // along the object's y axis, turned to point along the velocity when it is not zero.
    static std::unique_ptr<Node3D> laser(Vec3 velocity, std::string_view team);
    // The "EnemyStatus" billboard above an enemy's model, attached to it.
    static Label3D& add_enemy_label(Node3D& node);
};

}  // namespace vortana
