// What one team may see of one planet of an online match at this moment, with the team-wide
// figures its screens need: proxies, attackers and aircraft only on cells it has explored. The
// room publishes it to the team's connections; online_match::view (online_team_view.cpp)
// builds it.
#pragma once

#include "core/value.hpp"

namespace vortana {

// An open record: it travels through the state delta codec as it stands.
using TeamView = Dict;

}  // namespace vortana
