// A fleet in the air between the home world (the flight's origin) and the first sector world:
// the active ship with its pilot and a passenger from home, one escort, a landing site for each
// on the target, and an enemy anti-aircraft tower beside the sites.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana::test {

struct FlightFixture {
    static constexpr std::int64_t TARGET = 0;
    static constexpr Cell SHIP_SITE{30, 30};
    static constexpr Cell ESCORT_SITE{34, 30};

    std::unique_ptr<campaign> c;
    WorldRecord* home = nullptr;
    WorldRecord* target = nullptr;
    std::int64_t pilot = -1, passenger = -1;
    Dict escort;
    Dict tower;

    explicit FlightFixture(const char* passenger_role = "worker") {
        c = std::make_unique<campaign>(campaign::Options{81021, false, &test_clock()});
        c->worlds->ensure_home(*c);
        c->bots.initialized = true;
        target = &c->worlds->ensure_world(*c, TARGET);
        home = c->worlds->find(-1);
        c->mission_active = true;
        c->in_transit = true;
        c->mission_target = TARGET;
        c->flight_origin = -1;
        c->mission_hull = 80.0;
        c->ship_max_hull = 100.0;
        c->cargo = Dict{{"iron", 20.0}};
        pilot = crew("pilot");
        passenger = crew(passenger_role);
        c->flight_pilot = pilot;
        c->flight_passengers = Array{passenger};
        escort = Dict{{"id", 7},  {"type", "warship"}, {"hp", 60.0}, {"max_hp", 90.0},
                      {"pilot", -1}, {"passengers", Array{}}, {"fuel", 4.0}, {"pad_id", -1}};
        c->convoy_flights = Array{escort};
        c->landing_sites = Dict{{"1", Array{SHIP_SITE.x, SHIP_SITE.y}},
                                {"7", Array{ESCORT_SITE.x, ESCORT_SITE.y}}};
        tower = target->model->add_building("aa_tower", {32, 33}, true, 1);
        tower.set("owner", "enemy");
    }

    std::int64_t crew(const char* role) {
        Dict p = home->model->add_person(role, to_point(home->model->layout_center()));
        p.set("aboard", true);
        return get_int(p, "id", -1);
    }
    colony_model& world() { return *target->model; }
    // The towers' damage budget of a new frame, which the world's own step renews.
    void new_frame() {
        for (const Value& v : world().buildings) {
            if (const Dict* b = v.dict_ptr(); b && b->has("aa_budget")) Dict(*b).erase("aa_budget");
        }
    }
    // An enemy warship over the target, ready to fire.
    Dict enemy_aircraft(Cell at, double height = 140.0) {
        Dict a{{"uid", 900},  {"type", "warship"}, {"x", at.x},           {"y", at.y},
               {"hp", 80.0},  {"max_hp", 80.0},    {"height_m", height},  {"phase", "escort"},
               {"origin", 2}, {"fire_left", 0.0}};
        world().defense.transports.push_back(a);
        return a;
    }
};

}  // namespace vortana::test
