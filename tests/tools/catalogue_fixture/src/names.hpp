// Display names, translated where they are shown.
#pragma once

#include "core/translation.hpp"

namespace vortana {

inline constexpr const char* kShipNames[] = {N_("Kruvazör"), N_("Avcı")};

}  // namespace vortana
