// The heading preview: eight hovering warships in the main scene's colony screen, two rows of
// four headed in every multiple of 45 degrees, for a picture of the ship headings.
#pragma once

#include <cstdint>

#include "engine/node.hpp"

namespace vortana {

class main;

class qa_heading_preview : public Node {
  public:
    static constexpr int SHIPS = 8;
    static constexpr std::int64_t FIRST_SHIP = 100;
    static constexpr double ZOOM = 2.0;

    qa_heading_preview() : Node("QaHeadingPreview") {}
    // Stages the ships on the QA colony the scene shows.
    void initialize(main& scene);
};

}  // namespace vortana
