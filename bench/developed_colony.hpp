// Developed colonies for the benchmarks and the review pictures.
// bench::developed(): the colony the model benchmarks measure: about 60 buildings, 150 people and
// 30 attackers on a bare world.
// developed::develop(c): a developed home colony for the map's benchmark and its review picture:
// about 60 buildings packed around the centre (mines on deposits, lakes, sites, damage, an upgrade,
// research), 150 people at work, walking and idle, 30 attackers of every kind, two discovered
// villages, every deposit, half the map explored, a ship in the air, an enemy cargo ship and an
// explosion.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/clock.hpp"
#include "simulation/colony_model.hpp"

namespace vortana::developed {

// Cells with y − x at least this far are unexplored, a wedge left of the town.
constexpr int FOG_EDGE = 14;

struct Colony {
    std::int64_t tech_center = -1;
    Cell preview_site{-1, -1};
    std::vector<std::int64_t> builders;  // three idle workers
};

inline bool crowded(const colony_model& m, Cell c, double gap) {
    for (const Value& v : m.buildings) {
        if (distance(point_of(v.as_dict()), to_point(c)) < gap) return true;
    }
    for (const Value& v : m.natives.villages) {
        if (distance(point_of(v.as_dict()), to_point(c)) < 5.0) return true;
    }
    for (const Value& v : m.deposits) {
        if (distance(point_of(v.as_dict()), to_point(c)) < 2.0) return true;
    }
    return false;
}

// Builds on the campaign's home world (seed 81021 puts the centre at (20, 20)).
inline Colony develop(campaign& c) {
    Colony out;
    c.worlds->ensure_home(c);
    colony_model& m = c.colony();
    const Cell home = round_to_cell(m.home_position());

    // Both villages discovered, one of them near the town.
    if (m.natives.villages.size() >= 2) {
        Dict near = m.natives.villages.at(0).as_dict();
        near.set("x", home.x + 7);
        near.set("y", home.y + 9);
        near.set("discovered", true);
        Dict far = m.natives.villages.at(1).as_dict();
        far.set("discovered", true);
        far.set("status", "joined");
    }

    // Mines on the deposits nearest the centre; three deposits stay open.
    int mines = 0;
    for (const Value& v : m.deposits) {
        const Dict d = v.as_dict();
        if (distance(point_of(d), to_point(home)) < 10.0 && mines < 5) {
            m.add_building(get_string_view(d, "kind", "iron_mine"), cell_of(d), true,
                           1 + mines % 3);
            ++mines;
        }
    }
    // The town on a staggered grid, nearest sites first.
    std::vector<Cell> sites;
    for (int j = -7; j <= 7; ++j) {
        for (int i = -7; i <= 7; ++i) {
            const Cell cell{home.x + i * 5 + (j % 2 != 0 ? 2 : 0), home.y + j * 5};
            if (cell.x >= 2 && cell.y >= 2 && cell.x < 120 && cell.y < 120) sites.push_back(cell);
        }
    }
    std::stable_sort(sites.begin(), sites.end(), [&](Cell a, Cell b) {
        return distance(to_point(a), to_point(home)) < distance(to_point(b), to_point(home));
    });
    constexpr std::array<std::string_view, 16> KINDS = {
        "house",   "farm",       "house",      "oxygen_plant", "tech_center", "ranch",
        "house",   "fuel_depot", "farm",       "aa_tower",     "house",       "water_plant",
        "habitat", "house",      "launch_pad", "farm"};
    int placed = 0;
    for (const Cell cell : sites) {
        if (m.buildings.size() >= 60) break;
        if (crowded(m, cell, 3.5)) continue;
        const std::string_view kind = KINDS[static_cast<std::size_t>(placed) % KINDS.size()];
        Dict b = m.add_building(kind, cell, true, 1 + placed % 3);
        if (kind == "tech_center" && out.tech_center < 0) out.tech_center = get_int(b, "id", -1);
        if (placed % 9 == 5) b.set("progress", 0.25 + 0.2 * (placed % 3));
        if (placed % 7 == 2)
            b.set("hp", get_float(b, "max_hp", 200.0) * (0.3 + 0.1 * (placed % 5)));
        if (placed == 6) {
            b.set("upgrade_remaining", 24.0);
            b.set("upgrade_duration", 60.0);
        }
        ++placed;
    }
    m.rebuild_lakes();
    for (const Value& v : m.buildings) {
        Dict b = v.as_dict();
        if (get_string_view(b, "kind", "") == "water_plant") {
            b.set("lake_age", 120.0);
            b.set("green_radius", 6.5);
        }
    }
    m.rebuild_paths();

    // Research running at the first tech centre.
    c.tech_center = 1;
    c.research_queue.push_back(Dict{{"key", "weapon"},
                                    {"center", out.tech_center},
                                    {"planet", -1},
                                    {"remaining", 41.0},
                                    {"duration", 120.0}});

    // People: at work beside their buildings, on the way, and idle in the streets.
    constexpr std::array<std::string_view, 12> ROLES = {
        "worker", "worker", "soldier", "worker",   "technician", "elite",
        "worker", "nurse",  "robot",   "villager", "pilot",      "soldier"};
    std::vector<Dict> buildings;
    for (const Value& v : m.buildings)
        buildings.push_back(v.as_dict());
    for (int i = 0; m.people.size() < 150; ++i) {
        const std::string_view role = ROLES[static_cast<std::size_t>(i) % ROLES.size()];
        const Dict& b = buildings[static_cast<std::size_t>(i * 7) % buildings.size()];
        const double angle = i * 2.399;
        const Vec2 at{get_float(b, "x", 20) + 1.6 * std::cos(angle),
                      get_float(b, "y", 20) + 1.6 * std::sin(angle)};
        if (at.y - at.x > FOG_EDGE - 2) continue;  // nobody of ours in the fog
        Dict p = m.add_person(role, at);
        p.set("face", i % 4);
        p.set("face8", i % 8);
        p.set("walk", 0.37 * i);
        if (i % 3 == 0 && role != "soldier") {
            p.set("job", "work");
            p.set("target", get_int(b, "id", -1));
        } else if (i % 3 == 1) {
            m.move_silent(get_int(p, "id", -1), {home.x + (i % 13) - 6, home.y + (i % 11) - 5});
        }
        if (i % 17 == 5) p.set("hp", 35.0);
        if (role == "worker" && i % 3 == 2 && out.builders.size() < 3)
            out.builders.push_back(get_int(p, "id", -1));
    }

    // Raiders coming out of the fog on the left.
    for (int i = 0; i < 30; ++i) {
        Dict a{{"x", home.x - 9.0 + (i % 6) * 0.8},
               {"y", home.y + 3.0 + (i / 6) * 1.1},
               {"hp", i % 4 == 0 ? 9.0 : 18.0}};
        switch (i % 4) {
            case 0:
                a.set("kind", "native");
                a.set("weapon", i % 8 == 0 ? "sling" : "club");
                a.set("max_hp", 18.0);
                break;
            case 1:
                a.set("role", "soldier");
                a.set("max_hp", 60.0);
                a.set("hp", 40.0);
                break;
            case 2:
                a.set("role", "robot");
                a.set("max_hp", 60.0);
                a.set("hp", 60.0);
                break;
            default:
                a.set("civilian", true);
                a.set("role", "worker");
                a.set("working", i % 8 == 3);
                a.set("moving", i % 8 != 3);
                a.set("max_hp", 60.0);
                a.set("hp", 60.0);
                break;
        }
        m.enemy_uid(a);
        m.attackers.push_back(a);
    }

    // Half the map explored: everything above the diagonal, less a wedge left of the town.
    for (int y = 0; y < colony_model::MAP_SIZE; ++y) {
        for (int x = 0; x < colony_model::MAP_SIZE; ++x) {
            const bool known = x + y < colony_model::MAP_SIZE && y - x < FOG_EDGE;
            m.explored[static_cast<std::size_t>(y) * colony_model::MAP_SIZE +
                       static_cast<std::size_t>(x)] = known ? 1 : 0;
        }
    }
    ++m.exploration_revision;

    // The air: the scout out on a sortie, an enemy cargo ship from planet 1, a crash.
    WorldRecord& record = *c.worlds->find(c.worlds->current);
    fleet_ops::normalize(record);
    if (!record.ships.empty()) {
        Dict scout = record.ships.at(0).as_dict();
        scout.set("local_sortie", true);
        m.air.missions.push_back(Dict{{"ship", get_int(scout, "id", -1)},
                                      {"type", get_string(scout, "type", "scout")},
                                      {"x", home.x + 7.0},
                                      {"y", home.y - 5.0},
                                      {"height", 65.0},
                                      {"heading", 0.8}});
    }
    m.defense.transports.push_back(Dict{{"type", "cargo"},
                                        {"x", home.x + 3.0},
                                        {"y", home.y - 8.0},
                                        {"height_m", 120.0},
                                        {"hp", 35.0},
                                        {"max_hp", 60.0},
                                        {"origin", 1}});
    m.wrecks.effects.push_back(
        Dict{{"x", home.x + 2.0}, {"y", home.y + 7.0}, {"height", 30.0}, {"time", 0.4}});

    // A free site near the centre for the placement preview.
    for (int r = 3; r < 12 && out.preview_site.x < 0; ++r) {
        for (int i = -r; i <= r && out.preview_site.x < 0; ++i) {
            const Cell site{home.x + i, home.y - r};
            if (m.valid_site("house", site) && m.construction_reason("house", out.builders).empty())
                out.preview_site = site;
        }
    }
    return out;
}

}  // namespace vortana::developed

namespace vortana::bench {

inline ManualClock& bench_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

// An own ship's mission in its attack run at `at` against the ground enemy `target_uid`.
inline Dict attack_mission(std::int64_t ship, std::string_view type, std::int64_t pilot,
                           std::int64_t target_uid, Vec2 at) {
    return Dict{{"ship", ship},      {"type", type},
                {"pilot", pilot},    {"target", target_uid},
                {"target_key", ""},  {"target_kind", "ground"},
                {"phase", "attack"}, {"elapsed", 0.0},
                {"x", at.x},         {"y", at.y},
                {"home_x", 10.0},    {"home_y", 13.0},
                {"lift", 1.0},       {"height", 65.0},
                {"fire", 0.0},       {"attack_fuel_reserve", 1.0}};
}

inline std::unique_ptr<colony_model> developed() {
    auto m = std::make_unique<colony_model>(bench_clock());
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
