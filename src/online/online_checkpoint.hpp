// The whole online match as one JSON-ready record for the room's checkpoint file, and the
// restore that rebuilds the match from it after a restart; online_match::checkpoint and
// restore (online_checkpoint.cpp).
#pragma once

#include <string_view>

#include "core/value.hpp"

namespace vortana {

// An open record written as JSON; the room adds `command_sequences` and `solo_paused`.
using MatchCheckpoint = Dict;

// The only checkpoint version restore accepts.
inline constexpr std::string_view CHECKPOINT_VERSION = "0.21.0";

}  // namespace vortana
