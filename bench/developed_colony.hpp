// The developed colony that several benchmarks measure: about 60 buildings, 150 people (some
// walking) and 30 attackers, on a fixed clock and seed.
#pragma once

#include <memory>

#include "core/clock.hpp"
#include "simulation/colony_model.hpp"

namespace vortana::bench {

inline ManualClock& clock() {
    static ManualClock c(0, 1'800'000'000.0);
    return c;
}

inline std::unique_ptr<colony_model> developed_colony() {
    auto m = std::make_unique<colony_model>(clock());
    m->setup(81021);
    for (int i = 0; i < 58; ++i) {
        m->add_building(i % 3 == 0 ? "water_plant" : (i % 2 ? "house" : "farm"),
                        {20 + (i % 10) * 9, 20 + (i / 10) * 9}, true, 1 + i % 3);
    }
    for (int i = 0; i < 129; ++i)
        m->add_person(i % 4 ? "worker" : "soldier", {30.0 + i % 20, 80.0 + i / 20});
    // Some on the way somewhere.
    for (int i = 0; i < 20; ++i) {
        m->move_silent(get_int(m->people.at(static_cast<std::size_t>(40 + i)).as_dict(), "id", -1),
                       {60 + i, 120});
    }
    for (int i = 0; i < 30; ++i) {
        Dict a{{"x", 100.0 + i % 5}, {"y", 100.0 + i / 5}, {"hp", 18.0},
               {"kind", "native"},   {"weapon", "club"},   {"village", 1}};
        m->enemy_uid(a);
        m->attackers.push_back(a);
    }
    m->rebuild_lakes();
    m->rebuild_paths();
    m->update_vision();
    return m;
}

}  // namespace vortana::bench
