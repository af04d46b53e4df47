// The arena's heads-up display over the 3D view: the hull bar with its caption at the top, the
// status text at the top left, the crosshair and the message line. Texts come from the rules.
#pragma once

#include "engine/control.hpp"
#include "shell/orbit_combat.hpp"

namespace vortana {

class Label;
class ProgressBar;

class orbit_hud : public Control {
  public:
    static constexpr Point HULL_BAR{370.0F, 24.0F};
    static constexpr float HULL_TOP = 34.0F;
    static constexpr float MESSAGE_TOP = 165.0F;
    static constexpr float MESSAGE_WIDTH = 600.0F;

    orbit_hud();

    // The whole screen; places the parts.
    void place(Point screen);
    // The texts and the hull bar from the arena.
    void update(const OrbitArena& a, const campaign& c);

    ProgressBar* hull_bar = nullptr;
    Label* hull_caption = nullptr;
    Label* hud = nullptr;
    Label* crosshair = nullptr;
    Label* message = nullptr;
};

}  // namespace vortana
