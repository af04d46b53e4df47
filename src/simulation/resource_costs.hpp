// The texts that tell the player what a price lacks: the refusal line of paying commands and
// the cost line of the colony screen.
#pragma once

#include <string>
#include <string_view>

#include "core/value.hpp"
#include "simulation/colony_context.hpp"

namespace vortana {

class resource_costs {
  public:
    static constexpr std::string_view SHORT_COLOUR = "#ff6262";
    static constexpr std::string_view ENOUGH_COLOUR = "#dce6df";

    // The translated name of a resource; any other key as it stands.
    static std::string display_name(std::string_view key);

    // One line per priced resource the context lacks, joined by line breaks; "" when none.
    static std::string missing(const ColonyContext& c, const Dict& costs);

    // Rich text: a bold heading, a line break and one coloured part per priced resource.
    static std::string markup(const ColonyContext& c, const Dict& costs);

    // At most one decimal, no trailing zeros: 20 -> "20", 2.46 -> "2.5".
    static std::string short_number(double value);
};

}  // namespace vortana
