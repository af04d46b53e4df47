// Convoys of escorts flying with the active ship; the rules come with the landing plans.
#pragma once

namespace vortana {

class convoy_ops {};

}  // namespace vortana
