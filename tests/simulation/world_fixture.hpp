// A small explored world without villages for rule tests, with helpers to put people to work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.hpp"
#include "fake_context.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana::test {

inline ManualClock& fixture_clock() {
    return test_clock();
}

// m has to stay declared before context, which is built from *m. The object must also stay where
// it was constructed, because the reply callback holds this.
struct OpenWorld {
    std::unique_ptr<colony_model> m = std::make_unique<colony_model>(fixture_clock());
    FakeContext context{*m, 1000.0};
    std::vector<std::pair<std::string, std::string>> replies;

    // With a colony centre at `centre` unless it is off the map.
    explicit OpenWorld(Cell center = {110, 110}) {
        // Villages go before the centre is added, so they play no part in the tests.
        m->natives.villages = Array{};
        std::fill(m->explored.begin(), m->explored.end(), std::uint8_t{1});
        if (occupancy_grid::on_map(center)) m->add_building("habitat", center);
        m->unit_reply.connect([this](const std::string& role, const std::string& event) {
            replies.emplace_back(role, event);
        });
    }
    // Returns the new person's id, or -1 if the entry has none.
    std::int64_t person(std::string_view role, Vec2 at) {
        return get_int(m->add_person(role, at), "id", -1);
    }
    Dict p(std::int64_t id) const { return m->get_person(id); }
    Dict building(std::string_view kind, Cell at, bool ready = true, std::int64_t level = 1) {
        return m->add_building(kind, at, ready, level);
    }
    // Puts a person to work at b, standing beside it.
    Dict at_work(std::string_view role, const Dict& b, Vec2 offset = {1.2, 0.0}) {
        // The Dict is a handle onto the model's own entry, so the fields set here change the
        // person in the world. An unfinished building, with progress below 1.0, gives the job
        // "build" instead of "work".
        Dict p = m->add_person(role, {0, 0});
        const Vec2 at = point_of(b) + offset;
        p.set("x", at.x);
        p.set("y", at.y);
        p.set("target", get_int(b, "id", -1));
        p.set("job", get_float(b, "progress", 0.0) >= 1.0 ? "work" : "build");
        p.set("path", Array{});
        p.set("work_slot_revision", 2);
        return p;
    }
    Dict raider(Vec2 at, std::string_view weapon, std::string_view kind = "native",
                double hp = 18.0) {
        Dict a{{"x", at.x}, {"y", at.y}, {"hp", hp}, {"kind", kind}, {"weapon", weapon}};
        // enemy_uid runs on the raider before it joins attackers, and the caller gets the same
        // Dict to follow.
        m->enemy_uid(a);
        m->attackers.push_back(a);
        return a;
    }
    void run(double seconds, double dt = 0.05) {
        // Adding 0.5 rounds to the nearest step: 0.3 / 0.1 comes out just below 3 and would
        // otherwise be cut to 2.
        const int steps = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < steps; ++i)
            m->tick(dt);
    }
};

}  // namespace vortana::test
