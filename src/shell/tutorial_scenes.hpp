// The tutorial's demonstrations: for each page a fresh colony from one fixed seed with one or
// two people or buildings staged on it, animated in an 8 s loop under a pointer and a
// three-step caption; the last page shows the sector chart with a ship hopping between worlds.
#pragma once

#include <cstdint>

#include "core/value.hpp"
#include "engine/canvas.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class sector_chart;
class tutorial;

class tutorial_scenes {
  public:
    static constexpr double LOOP = 8.0;
    static constexpr Vec2 START{7.0, 18.0};
    static constexpr Vec2 GOAL{13.0, 18.0};
    static constexpr Vec2 LAUNCH_PAD{10.0, 13.0};
    static constexpr int CHART_PAGE = 13;

    // Stages page `index` on the panel: a new colony, the page's records and selection.
    void setup(tutorial& owner, int index);
    void tick(double dt);
    // In the stage's pixels from `origin`, the stage's top-left corner on the canvas.
    void draw(Canvas& canvas, Point origin) const;

    // The caption of the loop's step at this phase.
    static const char* caption_at(double phase);
    // The caption box's width on a stage of this width.
    static float caption_width(float stage_width);
    // Whether the click ring shows at this phase.
    static bool ring_shown(double phase);

    tutorial* host = nullptr;
    int page = 0;
    double clock = 0.0;
    Dict actor;
    Dict patient;
    Dict building;
    Dict other;
    Dict guard;
    Dict civilian;
    sector_chart* route_chart = nullptr;
    Vec2 start = START;
    Vec2 goal = GOAL;

  private:
    void walk(Dict& person, Vec2 to, double fraction, bool moving, double dt) const;
    Point project(Vec2 cell) const;
};

}  // namespace vortana
