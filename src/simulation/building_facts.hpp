// What the level, output and score rules read of each building and person row, kept per list
// position and read again only when the row has changed since: the economy asks for levels
// many times a step over rows that mostly stand still.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class colony_model;

// The building kinds in the order of colony_model::NAMES(); a kind outside it has index -1.
inline constexpr std::array<std::string_view, 14> BUILDING_KINDS = {
    "habitat",      "house",      "farm",       "ranch",       "iron_mine",
    "uranium_mine", "quarry",     "gold_mine",  "water_plant", "oxygen_plant",
    "tech_center",  "fuel_depot", "launch_pad", "aa_tower"};

constexpr int building_kind_index(std::string_view kind) {
    for (std::size_t i = 0; i < BUILDING_KINDS.size(); ++i) {
        if (BUILDING_KINDS[i] == kind) return static_cast<int>(i);
    }
    return -1;
}

// Reads of a building record shared by the rules and its facts. Levels are bounded so that a
// damaged record cannot overflow their sums.
namespace building_row {
constexpr std::int64_t LEVEL_LIMIT = 1'000'000'000;
constexpr std::int64_t bounded(std::int64_t n) {
    return n < -LEVEL_LIMIT ? -LEVEL_LIMIT : n > LEVEL_LIMIT ? LEVEL_LIMIT : n;
}
inline std::string_view kind(const Dict& b) {
    return get_string_view(b, "kind", "");
}
inline std::int64_t level(const Dict& b) {
    return bounded(get_int(b, "level", 1));
}
inline bool completed(const Dict& b) {
    return get_float(b, "progress", 0.0) >= 1.0;
}
// Absent hp counts as full.
bool living(const Dict& b);
}  // namespace building_row

// One building row as the rules read it.
struct BuildingFact {
    bool record = false;  // the row is a map; nothing else below holds otherwise
    int kind_index = -1;
    std::string kind;
    std::int64_t id = -1;
    std::int64_t level = 1;      // bounded, 1 when absent
    std::int64_t raw_level = 0;  // as stored, 0 when absent
    Vec2 at;
    double progress = 0.0;  // 0 when absent
    bool completed = false;
    bool living = false;    // hp above 0, absent hp counting as full
    bool standing = false;  // hp above 0, absent hp counting as none
    bool owned = false;     // the player's (absent owner included)
    bool net_key = false;
    bool captured = false;
    // Both counted by the rules only for a completed, living, own building.
    bool levels() const { return record && completed && living && owned; }
};

// One person row as the level and population rules read it.
struct PersonFact {
    bool record = false;
    std::int64_t target = -1;
    std::string role;
    bool ready = false;  // has a target, is free to work and stands still at a job
    Vec2 at;             // where a ready person stands
    bool aboard = false;
    bool fallen = false;  // has an hp, and it is not above 0
};

class BuildingFacts {
  public:
    // The facts kept on the model, made on first need.
    static BuildingFacts& of(const colony_model& m);

    // The facts of every row of the list, in list order; rows changed since are read again.
    std::span<const BuildingFact> buildings(const Array& rows);
    std::span<const PersonFact> people(const Array& rows);
    // Per kind of BUILDING_KINDS, the highest level of a completed, living, own building of
    // the list (0 without one).
    const std::array<std::int64_t, BUILDING_KINDS.size()>& levels(const Array& rows);
    // How many rows have been read so far, for tests.
    std::uint64_t reads() const { return reads_; }

    static BuildingFact read_building(const Dict& row);
    // `path` is the person's "path" when that is a list.
    static PersonFact read_person(const Dict& row, const Array* path);

    // While one lives, each list is checked once and then taken as read while the list itself
    // stays as it is: for a stretch of one step that reads the facts several times and
    // changes no row in between.
    class Steady {
      public:
        explicit Steady(BuildingFacts& facts) : facts_(facts), was_(facts.steady_) {
            facts.steady_ = true;
        }
        Steady(const Steady&) = delete;
        Steady& operator=(const Steady&) = delete;
        ~Steady() {
            facts_.steady_ = was_;
            if (!was_) facts_.buildings_.checked = facts_.people_.checked = false;
        }

      private:
        BuildingFacts& facts_;
        bool was_;
    };

  private:
    template <class Fact>
    struct Held {
        Dict row;
        std::uint64_t revision = 0;
        // A person's walk is a list of its own, changed without the row.
        std::optional<Array> path;
        std::uint64_t path_revision = 0;
        Fact fact;
    };
    template <class Fact>
    struct Table {
        std::vector<Held<Fact>> held;
        std::vector<Fact> facts;
        // The list as a steady stretch last checked it.
        std::optional<Array> list;
        std::uint64_t list_revision = 0;
        bool checked = false;
        // Some fact changed since the levels were last gathered.
        bool stale = true;
    };

    template <class Fact>
    std::span<const Fact> refresh(const Array& rows, Table<Fact>& table);

    Table<BuildingFact> buildings_;
    Table<PersonFact> people_;
    std::array<std::int64_t, BUILDING_KINDS.size()> levels_{};
    bool steady_ = false;
    std::uint64_t reads_ = 0;
};

// The working level of every building kind (production_factor summed over the completed,
// living buildings of the kind, in list order), as colony_model::active_levels gives it.
struct ActiveLevels {
    std::array<double, BUILDING_KINDS.size()> known{};
    std::array<bool, BUILDING_KINDS.size()> present{};
    // Kinds outside BUILDING_KINDS, in order of first appearance.
    std::vector<std::pair<std::string, double>> others;

    // 0 for a kind without a working building.
    double at(int kind_index) const {
        const auto i = static_cast<std::size_t>(kind_index);
        return present[i] ? known[i] : 0.0;
    }
    double of(std::string_view kind) const {
        const int i = building_kind_index(kind);
        if (i >= 0) return at(i);
        for (const auto& [k, v] : others) {
            if (k == kind) return v;
        }
        return 0.0;
    }
    // Adds one building's level; the first of a kind sets it.
    void add(int kind_index, std::string_view kind, double level) {
        if (kind_index >= 0) {
            const auto i = static_cast<std::size_t>(kind_index);
            known[i] = present[i] ? known[i] + level : level;
            present[i] = true;
            return;
        }
        for (auto& [k, v] : others) {
            if (k == kind) {
                v += level;
                return;
            }
        }
        others.emplace_back(std::string(kind), level);
    }
};

}  // namespace vortana
