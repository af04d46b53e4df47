// The authoritative state of one online match on the room: the seats with their campaigns,
// the match clock, the orbital stations every team shares, the fixed step of the whole match
// in its one order, the presence rule that hands an absent player's seat to the AI, and the
// proxies through which teams see and hit one another (match_proxies.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "campaign/bot_colonies.hpp"
#include "campaign/faction_colony.hpp"
#include "core/clock.hpp"
#include "core/value.hpp"
#include "online/online_ai.hpp"
#include "online/online_campaign.hpp"
#include "online/online_checkpoint.hpp"
#include "online/online_team_view.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class colony_model;
struct WorldRecord;

struct MatchPlayer {
    std::shared_ptr<online_campaign> campaign;
    std::int64_t home = -1;
    std::string name;
    std::int64_t account = 0;
    bool bot = false;
    bool defeated = false;
    double ai_clock = 0.0;
    double raid = 0.0;
    // The bridge through which the AI plays the seat.
    std::shared_ptr<faction_colony> ai_context;
    bool ai_controlled = false;
    double offline_seconds = 0.0;
    std::int64_t raid_target_cursor = 0;
};

class online_match {
  public:
    // Team i's home world; neighbours in seat order are not neighbours on the line of worlds.
    static constexpr std::array<std::int64_t, 5> HOMES = {-1, 0, 1, 3, 2};
    static constexpr std::size_t MAX_SEATS = HOMES.size();
    // A player away this long hands the seat to the AI.
    static constexpr double AWAY_SECONDS = 60.0;
    // Seconds of attack warning a hit on a real entity gives its owner.
    static constexpr double ATTACK_WARNING = 6.0;
    // The charge of a tower that has never fired.
    static constexpr double FULL_CHARGE = 60.0;

    // The orbital station of one sector planet, shared by every team.
    struct Station {
        double fuel = 0.0;
        bool orbital_station = false;
        // {remaining, total, fuel} of a construction under way, else empty.
        Dict station_build;
    };
    // A proxy row as it stood when the step began.
    struct DamageRef {
        std::int64_t team = 0;
        std::int64_t planet = -1;
        // The row: the proxy memory's handle of it, which stands until the next
        // synchronisation (that gives the ref a handle of its own first), else its own.
        const Dict* remembered = nullptr;
        std::optional<Dict> own;
        const Dict& row() const { return own ? *own : *remembered; }
        double hp = 0.0;
        double charge = FULL_CHARGE;
        // The row's revision then: while it stands, the row took no hit and spent no charge.
        std::uint64_t revision = 0;
        // The row was an anti-aircraft tower's then.
        bool tower = false;
    };
    // One human member of the room: account id and seat name ("Komutan" when empty).
    struct Seat {
        std::int64_t id = 0;
        std::string name;
    };

    explicit online_match(const Clock& clock = SystemClock::instance());
    online_match(const online_match&) = delete;
    online_match& operator=(const online_match&) = delete;

    std::map<std::int64_t, MatchPlayer> players;
    double elapsed = 0.0;
    Array flights;
    std::int64_t winner = -1;
    bool cooperative = false;
    std::int64_t next_flight = 1;
    std::string room_id;
    // One rival-faction AI for every AI-controlled seat.
    bot_colonies ai;
    std::map<std::int64_t, std::string> latest_note;
    std::vector<DamageRef> damage_refs;
    Dict last_capture;
    std::map<std::int64_t, Station> stations;
    // The copies the last views made, shared by the next ones where nothing changed.
    TeamViewMemory view_memory;
    // The flight rules the AI seats call for their raids, returns and landing choices.
    AiFlights ai_flights;

    // Receives the name of each part of the step as it begins; tests and profiling use it.
    std::function<void(std::string_view step)> step_probe;

    // The room id's 32-bit FNV-1a hash: the match seed.
    static std::uint32_t room_hash(std::string_view room);

    // A new match: humans in seat order (one team in all when cooperative), then the bots.
    void setup(const std::vector<Seat>& seats, std::int64_t bots = 1, bool coop = false);
    // Makes the planet the team's world in view; false, changing nothing and adding no
    // record, for an unknown team or planet or a planet the team has not reached.
    bool activate(std::int64_t team, std::int64_t planet);
    void station_import(campaign& c) const;
    void station_export(const campaign& c);
    // One fixed step of the whole match; nothing once a winner exists.
    void tick(double dt);
    bool controlled_by_ai(std::int64_t team) const;
    // `connected`: the teams with a present connection; dt the room's frame time.
    void update_presence(const std::vector<std::int64_t>& connected, double dt);

    // Proxies (match_proxies.cpp). kind: "b" building, "p" person, "s" ship.
    static std::string identity_key(std::int64_t team, std::int64_t planet, std::int64_t id,
                                    std::string_view kind);
    // The first attacker row of the model with that net_key, else an empty map.
    static Dict enemy_copy(const colony_model& m, std::string_view key);
    void sync_proxies();
    // Every proxy row of every team's models as it stands now.
    void record_damage_refs();
    void transfer_damage();

    // Flights between worlds (online_flights.cpp). `flights` holds OnlineFlight rows.
    // Sends ships of the team's world in view; all or nothing; the sentence in latest_note.
    bool dispatch(std::int64_t team, const std::vector<std::int64_t>& ids, std::int64_t target,
                  Cell cell, bool choose_on_arrival = false);
    // The owner's landing place for a fleet that arrived to choose it.
    bool choose_arrival(std::int64_t team, std::int64_t group, Cell cell);
    // A landing place for a fleet of an AI-controlled seat that waits in orbit: its own cell,
    // else the nearest free pad. The flight step calls it; the AI's turn may too.
    bool choose_arrival_for_ai(std::int64_t team, std::int64_t group);
    // Every flight of `from` passes to `to`; their destination pads named pads of the loser's
    // models, so they land by the captor's own rules.
    void hand_over_flights(std::int64_t from, std::int64_t to);
    bool can_view(std::int64_t team, std::int64_t planet) const;
    // One physical pad has one key in every team's model; empty for no such launch pad.
    std::string platform_key(std::int64_t team, std::int64_t planet, std::int64_t id) const;
    // A flight or landing of any team claims that pad of the team's model of `target`.
    bool pad_reserved(std::int64_t team, std::int64_t target, std::int64_t pad_id) const;
    // Fuel from the station of the world in view; the sentence in the colony's note.
    bool refuel_orbit(std::int64_t team, const std::vector<std::int64_t>& ids);

    // What the team may see of the planet (online_team_view.cpp); an empty map when
    // `activate` refuses. Makes the planet the team's world in view, imports the stations into
    // its sector and gives every attacker of the shown model a uid.
    TeamView view(std::int64_t team, std::int64_t planet);

    // The whole match (online_checkpoint.cpp), every team's live world committed first.
    MatchCheckpoint checkpoint();
    // Rebuilds the match from a checkpoint; false, leaving the match as it was, for another
    // version, a `players` that is not a map or any part that cannot be read.
    bool restore(const Value& state);

    // Notes compared by their source text, whatever language they were written in.
    static bool note_is(std::string_view note, std::string_view source);
    static bool note_begins(std::string_view note, std::string_view source_prefix);

  private:
    void probe(std::string_view step) const {
        if (step_probe) step_probe(step);
    }
    void tick_team(std::int64_t team, MatchPlayer& player, double dt);
    void tick_world(std::int64_t team, MatchPlayer& player, std::int64_t planet,
                    WorldRecord& record, double dt);
    void land_ai_arrivals(MatchPlayer& player, std::int64_t planet, WorldRecord& record);
    // What one synchronisation reads of the owners' people, read once for all viewers.
    struct ProxySources;
    // What the last synchronisation left in one model's proxy lists (match_proxies.cpp).
    struct ProxyMemory;
    void sync_world(std::int64_t team, std::int64_t planet, colony_model& m, ProxySources& sources,
                    ProxyMemory& memory);
    ProxyMemory& memory_of(std::int64_t team, std::int64_t planet);
    // Gives every damage reference a handle of its own row, before the memory changes.
    void pin_damage_refs();
    WorldRecord* record_of(std::int64_t team, std::int64_t planet);

    // Steps of the match that belong to the AI seats, the captures and the winner.
    void tick_ai(std::int64_t team, double dt);
    void tick_captures();
    void check_winner();

    // The flights' step and its landings (online_flights.cpp).
    void connect_ai_flights();
    void tick_flights(double dt);
    bool land_flight(Dict& flight, double dt);
    bool pad_claimed(std::int64_t team, std::int64_t target, std::int64_t pad_id,
                     std::int64_t ignore_flight) const;
    std::vector<Dict> free_pads(std::int64_t team, std::int64_t target, Cell from,
                                std::int64_t ignore_flight) const;

    // Passengers whose ship link a restore lost: into their flight, else onto the ground.
    void recover_orphan_passengers();

    // One per team and planet, kept so that a synchronisation reads again only what changed
    // since the last one; each synchronisation of a model replaces that model's, and a set-up
    // or a restore forgets them all. Never trusted, only checked: a remembered row counts only
    // while its list holds that same row with the revision the synchronisation left it at, and
    // a remembered copy of a source only while the source too is the same row at the same
    // revision. Anything else is read again in full.
    std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<ProxyMemory>> proxy_memory_;

    const Clock* clock_;
};

}  // namespace vortana
