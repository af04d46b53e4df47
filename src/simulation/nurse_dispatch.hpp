// The nurse matching of automatic service: nurses in service are paired with the wounded,
// nearest pairs first, and the matching runs again only when who is nurse, patient or reserved
// changes, when forced, or every half second while a nurse is idle.
#pragma once

#include "core/value.hpp"

namespace vortana {

class colony_model;

class nurse_dispatch {
  public:
    // While a nurse is idle and somebody is wounded, the matching runs at least this often.
    static constexpr double IDLE_INTERVAL = 0.5;

    static void tick(colony_model& m, double dt = 0.0, bool force = false);
    // The nurse stands by for the next patient.
    static void waiting(Dict& person);
};

}  // namespace vortana
