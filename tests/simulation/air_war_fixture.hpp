// An explored open world held as a world record, for the rules of the air war: towers,
// enemy aircraft, own ships on pads and their crews.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "simulation/colony_model.hpp"
#include "simulation/world_record.hpp"
#include "support/test_clock.hpp"

namespace vortana::test {

// A world whose model and record refer to the same state. The helpers return handles to the rows
// they add, so a test can call one and then set fields such as height_m, and the model sees the
// change.
struct AirWorld {
    std::shared_ptr<colony_model> model = std::make_shared<colony_model>(test_clock());
    WorldRecord record;
    // Bound to *model, so it has to be declared after `model`: members are initialised in
    // declaration order.
    colony_model& m = *model;

    AirWorld() {
        m.natives.villages = Array{};
        std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{1});
        record.model = model;
        // Both names now stand for one list. ship() appends to record.ships alone, and the model
        // sees the new ship through this sharing; assigning a new list to either side would part
        // them.
        m.service_ships = record.ships;
    }
    Dict tower(Cell at, std::string_view owner = "player", std::int64_t level = 1) {
        Dict t = m.add_building("aa_tower", at, true, level);
        t.set("owner", owner);
        return t;
    }
    Dict aircraft(Vec2 at, std::string_view type, std::string_view phase, double hp = 1000.0) {
        // `hp` also becomes max_hp, so an aircraft made with 0 has a maximum of 0 as well. The
        // height of 140 m is above the limit of 100 m for a soldier to live through a crash, so
        // tests of low crashes set height_m afterwards.
        Dict a{{"uid", m.next_id++}, {"origin", 2}, {"type", type},     {"phase", phase},
               {"x", at.x},          {"y", at.y},   {"hp", hp},         {"max_hp", hp},
               {"elapsed", 0.0},     {"lift", 1.0}, {"height_m", 140.0}};
        m.defense.transports.push_back(a);
        return a;
    }
    // A ship with a seated pilot on a pad of its own at `pad`.
    Dict ship(std::int64_t id, Cell pad, std::string_view type = "scout", double hp = 100.0) {
        const Dict p = m.add_building("launch_pad", pad);
        Dict pilot = m.add_person("pilot", to_point(pad));
        pilot.set("aboard", true);
        pilot.set("job", "pilot");
        // Ship, pad and pilot are tied together by id, not by handle. The caller picks the ship's
        // id and must keep it unique within a test, because missions name their ship by it.
        Dict s{{"id", id},
               {"type", type},
               {"hp", hp},
               {"max_hp", hp},
               {"pad_id", get_int(p, "id", -1)},
               {"pilot", get_int(pilot, "id", -1)},
               {"passengers", Array{}},
               {"hold", Dict{}},
               {"x", static_cast<double>(pad.x)},
               {"y", static_cast<double>(pad.y)}};
        record.ships.push_back(s);
        return s;
    }
    // The ship hovering at `at` on a mission at `height`.
    Dict hover(const Dict& s, Vec2 at, double height = 65.0) {
        // Type, pilot and home are read from the ship row now, so later changes to the ship do not
        // reach the mission. Home is the ship's own position, which ship() set to its pad.
        Dict mission{{"ship", get_int(s, "id", -1)},
                     {"type", get_string(s, "type", "scout")},
                     {"pilot", get_int(s, "pilot", -1)},
                     {"phase", "hover"},
                     {"x", at.x},
                     {"y", at.y},
                     {"lift", 1.0},
                     {"height", height},
                     {"home_x", get_float(s, "x", 0.0)},
                     {"home_y", get_float(s, "y", 0.0)},
                     {"target_kind", "ground"},
                     {"target", -1}};
        m.air.missions.push_back(mission);
        return mission;
    }
    Dict enemy(Vec2 at, std::string_view role = "soldier", double hp = 60.0) {
        // With a laser and not a civilian, the row counts as a ground threat to ships whatever
        // role is passed. Its origin is 1, while aircraft() uses 2.
        Dict a{{"x", at.x},    {"y", at.y},         {"hp", hp},
               {"max_hp", hp}, {"role", role},      {"kind", "colonial"},
               {"origin", 1},  {"weapon", "laser"}, {"civilian", false}};
        m.enemy_uid(a);
        m.attackers.push_back(a);
        return a;
    }
};

}  // namespace vortana::test
