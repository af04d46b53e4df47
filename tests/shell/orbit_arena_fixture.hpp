// A campaign on a mission in orbit and its arena, for the rules of the fight and the depot.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/translation.hpp"
#include "shell/orbit_combat.hpp"
#include "shell/orbit_depot.hpp"
#include "support/test_clock.hpp"

namespace vortana::test {

struct OrbitFixture {
    std::unique_ptr<campaign> c;
    OrbitArena a;

    explicit OrbitFixture(std::int64_t target = -1, const char* mode = "attack") {
        c = std::make_unique<campaign>(campaign::Options{81021, false, &test_clock()});
        c->worlds->ensure_home(*c);
        c->bots.initialized = true;  // no factions unless a test makes them
        c->mission_active = true;
        c->mission_target = target;
        c->mission_mode = mode;
        c->current_location = target;
        a.rng.seed(5);
    }
    Dict planet(std::int64_t i) { return c->sector_state.planet(i); }
    void setup() {
        orbit_combat::setup(a, *c);
        a.requests = {};
    }
    void step(double dt = 0.05, OrbitInput in = {}) { orbit_combat::step(a, *c, in, dt); }
    // Steps until the time is up or `until` holds.
    template <class F>
    void run(double seconds, F until, OrbitInput in = {}) {
        for (double t = 0.0; t < seconds && !until(); t += 0.05)
            step(0.05, in);
    }
    void destroy_all() {
        while (!a.enemies.empty())
            orbit_combat::destroy_enemy(a, *c, 0);
    }
};

}  // namespace vortana::test
