// The colony screen's views made by other units: the research rows (the heads-up display and a
// technology centre's), the training queues and the flight planner, over the campaign the host
// shares.
#pragma once

#include <memory>

#include "colony_screen/colony_ui.hpp"

namespace vortana {

class campaign;

// Factories for the screen showing `shown`; asked for any other campaign they make nothing,
// so a view never reads a campaign it does not keep alive. The map hook stays unset.
colony_ui::Views colony_views(std::shared_ptr<campaign> shown);

}  // namespace vortana
