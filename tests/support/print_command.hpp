// Readable unit replies in the failures of the command tests.
#pragma once

#include <ostream>

#include "campaign/command_result.hpp"

namespace vortana {

inline void PrintTo(const UnitReply& r, std::ostream* os) {
    *os << "{" << r.role << ", " << r.event << "}";
}

}  // namespace vortana
