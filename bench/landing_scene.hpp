// A fleet coming down onto a defended world for the landing view's benchmark and its review
// picture: the first sector world fully explored, a rival base beside the landing sites (a
// colony centre, two anti-aircraft towers, two houses), two enemy warships in the air, the ship and
// two escorts with their sites, each flown with its pilot.
#pragma once

#include <cstdint>
#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "shell/atmospheric_combat.hpp"
#include "simulation/colony_model.hpp"

namespace vortana::landing_scene {

constexpr std::int64_t TARGET = 0;

struct Fleet {
    std::unique_ptr<campaign> c;
    Cell site{};
};

inline Dict enemy(colony_model& m, std::string_view kind, Cell at) {
    Dict b = m.add_building(kind, at, true, 2);
    b.set("owner", "enemy");
    return b;
}

inline Fleet make(const Clock& clock) {
    Fleet f;
    f.c = std::make_unique<campaign>(campaign::Options{81021, false, &clock});
    campaign& c = *f.c;
    c.worlds->ensure_home(c);
    c.bots.initialized = true;
    colony_model& m = *c.worlds->ensure_world(c, TARGET).model;
    colony_model& home = *c.worlds->find(-1)->model;
    m.explored.assign(m.explored.size(), 1);
    ++m.exploration_revision;

    const Cell mid = m.layout_center();
    f.site = {mid.x - 6, mid.y + 4};
    const auto at = [&](int dx, int dy) { return Cell{f.site.x + dx, f.site.y + dy}; };
    enemy(m, "habitat", at(9, -7));
    enemy(m, "aa_tower", at(5, -3));
    enemy(m, "aa_tower", at(-2, -6));
    enemy(m, "house", at(12, -3));
    enemy(m, "house", at(6, -10));

    c.mission_active = true;
    c.in_transit = true;
    c.mission_target = TARGET;
    c.current_location = TARGET;
    c.flight_origin = -1;
    c.ship_type = "warship";
    c.mission_hull = 100.0;
    c.ship_max_hull = 120.0;
    const auto pilot = [&home] {
        Dict p = home.add_person("pilot", to_point(home.layout_center()));
        p.set("aboard", true);
        return get_int(p, "id", -1);
    };
    c.flight_pilot = pilot();
    c.convoy_flights = Array{
        Dict{{"id", 7}, {"type", "scout"}, {"hp", 45.0}, {"max_hp", 60.0}, {"pilot", pilot()}},
        Dict{{"id", 8}, {"type", "cargo"}, {"hp", 90.0}, {"max_hp", 90.0}, {"pilot", -1}}};
    c.landing_sites = Dict{{"1", Array{f.site.x, f.site.y}},
                           {"7", Array{f.site.x - 4, f.site.y + 3}},
                           {"8", Array{f.site.x + 3, f.site.y + 4}}};
    int uid = 900;
    for (const Cell a : {at(3, -4), at(-6, -1)}) {
        m.defense.transports.push_back(Dict{{"uid", uid++}, {"type", "warship"}, {"x", a.x},
                                            {"y", a.y}, {"hp", 80.0}, {"max_hp", 80.0},
                                            {"height_m", 150.0}, {"phase", "escort"},
                                            {"origin", 2}, {"fire_left", 0.4}});
    }
    return f;
}

// One frame of the descent at `height`: what the world's own step does first (the towers' new
// budget, the last step's beams gone), then the fire.
inline atmospheric_combat::Outcome frame(campaign& c, double height, double dt) {
    colony_model& m = *c.worlds->find(TARGET)->model;
    m.defense.beams.clear();
    m.air.beams.clear();
    for (const Value& v : m.buildings) {
        if (const Dict* b = v.dict_ptr(); b && b->has("aa_budget")) Dict(*b).erase("aa_budget");
    }
    return atmospheric_combat::step(c, TARGET, height, dt, false);
}

}  // namespace vortana::landing_scene
