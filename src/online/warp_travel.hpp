// The full-screen warp overlay shown while a fleet whose landing is chosen on arrival comes in:
// rays rushing out of the centre, the destination and a progress bar. It takes every mouse
// event while shown and emits `finished` once its running time is over.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/signal.hpp"
#include "engine/color.hpp"
#include "engine/control.hpp"

namespace vortana {

class warp_travel : public Control {
  public:
    // Above the tutorial panel and the landing picker, below the match summary.
    static constexpr int DRAW_ORDER = 190;
    static constexpr int RAY_COUNT = 160;
    static constexpr std::uint64_t RAY_SEED = 20112026;
    static constexpr double MIN_SECONDS = 0.2;
    static constexpr double MAX_SECONDS = 3.0;
    static constexpr double MIN_SPEED = 0.65;
    static constexpr double MAX_SPEED = 1.6;
    static constexpr float TITLE_SIZE = 24.0F;
    static constexpr Color BACKGROUND{0.001F, 0.004F, 0.018F, 1.0F};
    static constexpr Color CORE{0.65F, 0.85F, 1.0F, 1.0F};
    static constexpr Color TITLE{0.8F, 0.93F, 1.0F, 1.0F};
    static constexpr Color TRACK{0.1F, 0.2F, 0.3F, 1.0F};
    static constexpr Color FILL{0.3F, 0.8F, 1.0F, 1.0F};

    struct Ray {
        double angle = 0.0;   // 0..2π
        double offset = 0.0;  // phase offset, 0..1
        double speed = 1.0;   // 0.65..1.6
    };

    warp_travel();

    Signal<> finished;

    // The destination's name for the title and the running time, clamped to 0.2..3 s.
    void initialize(std::string name, double duration = MAX_SECONDS);

    std::string destination;
    double seconds = MAX_SECONDS;
    double age = 0.0;
    // Stays after finishing until its owner removes it.
    bool hold_until_ready = false;
    bool completed = false;
    std::array<Ray, RAY_COUNT> rays{};

    // The translated title with the destination.
    std::string title() const;
    // Share of the running time gone, 0..1.
    double progress() const;

    void process(double dt) override;
    void draw(Canvas& canvas) const override;
    bool gui_input(const InputEvent& event) override;
};

}  // namespace vortana
