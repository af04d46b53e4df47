// The ownership ledger of a match: the teams, an append-only log of who took what (colonies
// founded, buildings completed in them, villages conquered, rival colonies captured), each
// recorded once under its canonical key, and the score computed from it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/value.hpp"

namespace vortana {

class campaign;

// What summary gives a team.
struct OwnershipSummary {
    std::int64_t colonies_built = 0;
    std::int64_t distinct_planets = 0;
    std::int64_t native_villages = 0;
    std::int64_t bot_colonies = 0;
    std::int64_t human_colonies = 0;
    double score_preview = 0.0;
    std::int64_t building_achievements = 0;
    std::int64_t building_level_total = 0;

    // The record shape the screens and the room read.
    Dict data() const;
};

class match_ownership {
  public:
    virtual ~match_ownership() = default;

    // Offline, team 0 is the player and team i + 1 the bot faction of planet i.
    Dict teams;
    // In order of recording; each an OwnershipEvent record.
    Array events;
    std::int64_t revision = 0;
    std::int64_t building_level_total = 0;
    double level_seconds = 0.0;

    // Adds {"kind", "home_planet"} unless that team is registered already.
    void register_team(std::int64_t team, std::string_view kind, std::int64_t planet);
    // Appends an event once per canonical key; false when the key was recorded before.
    bool record(std::string_view key, std::string_view kind, std::int64_t team, std::int64_t planet,
                std::int64_t entity, double seconds, double difficulty = 1.0,
                std::int64_t previous = -1);
    // The last event recorded, for the fields a caller adds after a true record.
    Dict last_event() const;
    bool seen(std::string_view key) const;

    // The online view replaces it with the room's figures.
    virtual OwnershipSummary summary(std::int64_t team) const;
    // Recomputes the building-level total and records the foundings and building achievements
    // of the player's colonies on every world of the campaign.
    void scan_colonies(const campaign& c);

    // Whole-number parts of "foundation", "achievement", "native" and "capture" keys in plain
    // decimal ("5.0" and "5" are one key); other keys unchanged.
    static std::string canonical_key(std::string_view key);
    // A key from its parts, ids always in plain decimal whatever number type they were read as.
    using KeyPart = std::variant<std::string_view, std::int64_t>;
    static std::string make_key(std::initializer_list<KeyPart> parts);

    // The "ownership" block of a save.
    Dict data() const;
    // Rebuilds the log from a saved block: canonical keys, the first of each key kept, whole
    // numbers for the teams, planet and entity, revisions renumbered 1..n.
    void restore(const Value& value);

  private:
    // record of a player's key that is canonical already.
    bool record_canonical(std::string key, std::string_view kind, std::int64_t planet,
                          std::int64_t entity, double seconds);

    std::unordered_set<std::string> seen_;
    // Per colony (world, base id), what the scan knows is recorded: its founding and its
    // building kinds. Derived from the log, so it never needs more than clearing on restore.
    std::map<std::pair<std::int64_t, std::int64_t>, std::uint32_t> recorded_;
    // Keys of the saved block this ledger does not own, written back as they came.
    Dict kept_;
};

}  // namespace vortana
