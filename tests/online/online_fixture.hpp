// Small online matches for the tests: seats, a team's model of a planet, and rows by kind.
#pragma once

#include <string>
#include <vector>

#include "campaign/colony_worlds.hpp"
#include "online/online_match.hpp"
#include "online/online_worlds.hpp"
#include "support/test_clock.hpp"

namespace vortana::test {

// `humans` human seats named "P0", "P1" … with account ids 100, 101 …, then `bots` bots.
inline void set_up(online_match& match, int humans, int bots, bool coop = false) {
    std::vector<online_match::Seat> seats;
    for (int i = 0; i < humans; ++i)
        seats.push_back({100 + i, "P" + std::to_string(i)});
    match.setup(seats, bots, coop);
}

inline campaign& team(online_match& match, std::int64_t t) {
    return *match.players.at(t).campaign;
}

inline colony_model& model(online_match& match, std::int64_t t, std::int64_t planet) {
    return *team(match, t).worlds->find(planet)->model;
}

// The team reaches the planet: its (empty) record of it exists.
inline colony_model& reach(online_match& match, std::int64_t t, std::int64_t planet) {
    campaign& c = team(match, t);
    return *c.worlds->ensure_world(c, planet).model;
}

inline Dict first_of(const Array& rows, std::string_view field, std::string_view value) {
    for (const Value& v : rows) {
        const Dict* row = v.dict_ptr();
        if (row && get_string_view(*row, Key::runtime(field), "") == value) return *row;
    }
    return Dict{};
}

inline Dict by_key(const Array& rows, std::string_view key) {
    return first_of(rows, "net_key", key);
}

}  // namespace vortana::test
