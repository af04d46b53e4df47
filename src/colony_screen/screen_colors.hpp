// The text colours the colony screen's parts share with each other and with the screens the
// game shell puts around it, each named once.
#pragma once

#include "engine/color.hpp"

namespace vortana::screen_colors {

// Headings and summaries: the selection summary, the ship's route line, the tutorial's title.
constexpr Color HEADING_CYAN{0.45F, 0.9F, 1.0F, 1.0F};
// A notice that is no error, the placement bar, the score preview.
constexpr Color NOTICE_CYAN{0.3F, 0.85F, 1.0F, 1.0F};
// The info line at rest and the shell's panel titles.
constexpr Color INFO_AMBER{1.0F, 0.83F, 0.44F, 1.0F};

}  // namespace vortana::screen_colors
