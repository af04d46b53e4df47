// Paced laser bolts on the colony map: turns the model's continuous fire records into short
// bolts, each shooter on its own phase and interval, and names the sound each new bolt wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "engine/canvas.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class colony_model;
class laser_audio;

// What drawing needs of the map: the screen point of a cell-space point and the map's scale.
class MapProjection {
  public:
    virtual ~MapProjection() = default;
    virtual Point project(Vec2 cell_point) const = 0;
    virtual double scale_factor() const = 0;
};

struct BurstBolt {
    Vec2 a, b;        // start and end in cells
    double ah = 0.0;  // heights above the ground, map pixels at zoom 1
    double bh = 0.0;
    bool player = true;  // the firing side is the player's
    double age = 0.0;
    double duration = 0.0;  // flight time, seconds
    double tail = 0.0;      // the bolt's length as a fraction of the path
};

struct BurstEmitter {
    double next = 0.0;      // clock value from which the shooter may fire again
    double seen = 0.0;      // clock value of its last report
    double interval = 0.0;  // its own interval, seconds
};

// The four kinds of fire record one update reads; rows a model does not keep are empty.
struct FireRecords {
    Array laser_lines;          // the player's infantry: [from, to, shooter id]
    Array hostile_laser_lines;  // enemy infantry: [from, to, enemy uid]
    Array ship_beams;           // AirBeam rows of ships
    Array tower_beams;          // AirBeam rows of anti-aircraft towers
    std::int64_t world_index = -1;

    static FireRecords of(const colony_model& model);
};

class laser_bursts {
  public:
    static constexpr std::size_t MAX_BOLTS = 160;
    static constexpr double SPEED = 700.0;           // map pixels per second at zoom 1
    static constexpr double IMPACT_TIME = 0.07;      // the impact mark after the flight
    static constexpr double FLASH_TIME = 0.035;      // the muzzle flash at the start
    static constexpr double FORGET_AFTER = 2.0;      // emitters and shot keys without reports
    static constexpr double SOUND_INTERVAL = 0.075;  // the map plays one sound at most this often

    // One shooter reports that it fires from a to b.
    void source(std::string_view key, Vec2 a, Vec2 b, double ah, double bh, std::string_view team,
                std::string_view profile, double interval, bool immediate = false);
    // Advances the bolts and reads the model's four kinds of fire record.
    void update(double dt, const colony_model& model);
    void update(double dt, const FireRecords& fire);
    // Plays the first sound of the last update through the audio, when SOUND_INTERVAL has
    // passed on this object's clock since the last one it played; true when it did.
    bool play_sound(laser_audio& audio);

    // The visible part of a bolt: (tail end, head) as fractions of its path.
    static std::pair<double, double> segment(const BurstBolt& bolt);
    void draw_on(Canvas& canvas, const MapProjection& map) const;

    // The shooter's phase and interval factor come from this number.
    static std::uint32_t key_seed(std::string_view key);

    double clock() const { return clock_; }
    const std::vector<BurstBolt>& bolts() const { return bolts_; }
    const std::map<std::string, BurstEmitter, std::less<>>& emitters() const { return emitters_; }
    std::int64_t emitted() const { return emitted_; }
    const std::vector<std::string>& audio_events() const { return audio_events_; }

  private:
    void read_lines(const Array& rows, std::string_view prefix, bool player, double interval);

    double clock_ = 0.0;
    std::vector<BurstBolt> bolts_;
    std::map<std::string, BurstEmitter, std::less<>> emitters_;
    std::int64_t emitted_ = 0;
    std::vector<std::string> audio_events_;
    std::map<std::string, double, std::less<>> seen_shots_;
    double last_sound_ = -1.0e9;
};

}  // namespace vortana
