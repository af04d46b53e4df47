// Fog of war: every vision source lights the cells within its radius, and what is lit is
// explored for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The cells within `radius` of `center`, by the distance itself.
void light(std::vector<std::uint8_t>& cells, Cell center, double radius) {
    for (int y = 0; y < colony_model::MAP_SIZE; ++y) {
        for (int x = 0; x < colony_model::MAP_SIZE; ++x) {
            const double dx = x - center.x, dy = y - center.y;
            if (dx * dx + dy * dy <= radius * radius)
                cells[static_cast<std::size_t>(y) * colony_model::MAP_SIZE +
                      static_cast<std::size_t>(x)] = 1;
        }
    }
}

TEST(Vision, EachSourceLightsTheCellsWithinItsRadius) {
    auto m = std::make_unique<colony_model>(test_clock());
    m->buildings.clear();
    m->people.clear();
    m->natives.villages.clear();
    std::fill(m->explored.begin(), m->explored.end(), std::uint8_t{0});
    // People on one cell, a soldier's wider sight among them, people and buildings at the
    // map's edges and corners, and the radii of every kind of source.
    struct Source {
        const char* role;  // a person's, else nullptr for a building
        const char* kind;
        Cell cell;
        double radius;
    };
    const std::vector<Source> sources = {
        {"worker", nullptr, {40, 40}, 6.0},  {"worker", nullptr, {40, 40}, 6.0},
        {"soldier", nullptr, {40, 40}, 7.0}, {"soldier", nullptr, {0, 0}, 7.0},
        {"worker", nullptr, {127, 90}, 6.0}, {nullptr, "habitat", {64, 127}, 10.0},
        {nullptr, "aa_tower", {90, 20}, 12.0}, {nullptr, "house", {3, 70}, 6.0},
    };
    std::vector<std::uint8_t> expected(m->visible.size(), 0);
    std::int64_t id = 1;
    for (const Source& s : sources) {
        if (s.role) {
            m->people.push_back(Dict{{"id", id++},
                                     {"role", s.role},
                                     {"x", static_cast<double>(s.cell.x)},
                                     {"y", static_cast<double>(s.cell.y)}});
        } else {
            m->buildings.push_back(Dict{
                {"id", id++}, {"kind", s.kind}, {"x", s.cell.x}, {"y", s.cell.y}, {"progress", 1.0}});
        }
        light(expected, s.cell, s.radius);
    }
    const std::int64_t revision = m->exploration_revision;
    m->update_vision();
    EXPECT_TRUE(m->visible == expected);
    EXPECT_TRUE(m->explored == expected);
    std::int64_t lit = 0;
    for (const std::uint8_t cell : expected)
        lit += cell;
    EXPECT_EQ(m->exploration_revision - revision, lit);

    // Gone from sight, still explored.
    m->people.clear();
    m->buildings.clear();
    m->update_vision();
    EXPECT_TRUE(m->explored == expected);
    EXPECT_EQ(std::count(m->visible.begin(), m->visible.end(), 1), 0);
}

}  // namespace
}  // namespace vortana
