/*
 * Each update ages the existing bolts, then turns the fire records into calls to source, which
 * keeps one emitter per shooter key and adds a bolt when that emitter is due. A new bolt also
 * queues its sound name; play_sound takes the first of these and must run before the next update,
 * which clears the queue. Drawing only reads the bolts and projects their cell positions afresh
 * each time, so they follow the map as it pans and zooms. All timing uses the object's own clock,
 * which advances only in update.
 */
#include "colony_screen/laser_bursts.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "colony_screen/laser_audio.hpp"
#include "core/format.hpp"
#include "core/sha256.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

namespace {

constexpr std::uint32_t PHASE_SPREAD_MS = 449;  // first shots 0 to 448 ms apart
constexpr std::uint32_t FACTOR_STEPS = 31;      // interval factors 0.85 to 1.15
constexpr double FACTOR_BASE = 0.85;

// Seconds of flight. At 700 pixels per second the lower limit applies to paths under 70 pixels and
// the upper one to paths over 294.
constexpr double MIN_DURATION = 0.1, MAX_DURATION = 0.42;
constexpr double TAIL_PIXELS = 18.0, TAIL_MIN_LENGTH = 30.0;
constexpr double MIN_TAIL = 0.055, MAX_TAIL = 0.28;

struct LineSide {
    const char* prefix;
    bool player;
    double interval;
};
constexpr double INFANTRY_FROM_HEIGHT = 15.0, INFANTRY_TO_HEIGHT = 12.0;
constexpr LineSide PLAYER_LINES{"p:", true, 0.48};
constexpr LineSide ENEMY_LINES{"e:", false, 0.62};

constexpr double SHIP_INTERVAL = 0.24;
constexpr double GROUND_LIFT = 15.0;
constexpr double TOWER_INTERVAL = 0.28;
constexpr double TOWER_MUZZLE = 50.0;
constexpr double BARREL_OFFSET = 0.07;  // cells either side of the tower's line

constexpr Color PLAYER_COLOR{0.18F, 0.82F, 1.0F, 1.0F};
constexpr Color ENEMY_COLOR{1.0F, 0.18F, 0.055F, 1.0F};
constexpr Color PLAYER_CORE{0.95F, 1.0F, 1.0F, 1.0F};
constexpr Color ENEMY_CORE{1.0F, 0.8F, 0.5F, 1.0F};

// A point as a stable key text, rounded to the nearest half cell.
std::string half_cell_text(Vec2 p) {
    // Stands in for a missing shooter id: x values of 2.9 and 3.2 both become 3.0, so small
    // movements keep the same emitter, while crossing into another half cell starts a new one.
    return format("%.1f,%.1f", std::round(p.x * 2.0) / 2.0, std::round(p.y * 2.0) / 2.0);
}

Color with_alpha(Color c, double alpha) {
    c.a = static_cast<float>(alpha);
    return c;
}

Point lerp(Point a, Point b, double t) {
    return a + (b - a) * static_cast<float>(t);
}

}  // namespace

std::uint32_t laser_bursts::key_seed(std::string_view key) {
    // Eight hex digits are exactly 32 bits, so the conversion below cannot overflow. The same key
    // gives the same seed on every run.
    const std::string hex = sha256_hex(key).substr(0, 8);
    return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
}

void laser_bursts::source(std::string_view key, Vec2 a, Vec2 b, double ah, double bh,
                          std::string_view team, std::string_view profile, double interval,
                          bool immediate) {
    auto it = emitters_.find(key);
    if (it == emitters_.end()) {
        const std::uint32_t seed = key_seed(key);
        BurstEmitter e;
        // The first shot waits for the key's phase, so shooters that start together do not fire in
        // step. The interval is fixed here too: later calls for the same key do not change it. A
        // ship at 0.24 s with the largest factor, 1.15, fires every 0.276 s.
        e.next = clock_ + static_cast<double>(seed % PHASE_SPREAD_MS) / 1000.0;
        e.interval =
            interval * (FACTOR_BASE + static_cast<double>((seed >> 12U) % FACTOR_STEPS) / 100.0);
        it = emitters_.emplace(std::string(key), e).first;
    }
    BurstEmitter& e = it->second;
    // Refreshed even when no shot is due; otherwise update would forget a shooter that is still
    // reporting.
    e.seen = clock_;
    if (!immediate && clock_ < e.next) return;
    // Counted from now rather than from the old due time, so a long frame yields one bolt and no
    // catch-up volley. It is set before the limit check, so a shot dropped because the list is
    // full still uses its turn.
    e.next = clock_ + e.interval;
    if (bolts_.size() >= MAX_BOLTS) return;

    const double dx = b.x - a.x, dy = b.y - a.y;
    // Path length in map pixels at zoom 1, with heights raising the ends as in draw_on. Four cells
    // along x with infantry heights 15 and 12 give hypot(100, 55), about 114 pixels: a flight of
    // 0.163 s and a tail of 0.158.
    const double distance = std::hypot((dx - dy) * 25.0, (dx + dy) * 13.0 + ah - bh);
    BurstBolt bolt;
    bolt.a = a;
    bolt.b = b;
    bolt.ah = ah;
    bolt.bh = bh;
    bolt.player = team == "player";
    bolt.duration = std::clamp(distance / SPEED, MIN_DURATION, MAX_DURATION);
    // The minimum length keeps the division valid when both ends coincide; the tail is then 0.6,
    // clamped to 0.28.
    bolt.tail = std::clamp(TAIL_PIXELS / std::max(distance, TAIL_MIN_LENGTH), MIN_TAIL, MAX_TAIL);
    bolts_.push_back(bolt);
    ++emitted_;
    audio_events_.emplace_back(profile);
}

void laser_bursts::read_lines(const Array& rows, std::string_view prefix, bool player,
                              double interval) {
    for (const Value& row : rows) {
        const Array* r = row.array_ptr();
        if (!r || r->size() < 2) continue;
        const Vec2 from = point_of_pair(r->at(0));
        const Vec2 to = point_of_pair(r->at(1));
        const std::int64_t id = r->size() > 2 ? r->at(2).as_int(-1) : -1;
        // The prefix keeps a player's shooter 7 ("p:7") apart from an enemy's 7 ("e:7"). Rows
        // without an id, or with a negative one, are keyed by where they fire from.
        const std::string key =
            std::string(prefix) + (id >= 0 ? format("%d", id) : half_cell_text(from));
        source(key, from, to, INFANTRY_FROM_HEIGHT, INFANTRY_TO_HEIGHT, player ? "player" : "enemy",
               "infantry", interval);
    }
}

FireRecords FireRecords::of(const colony_model& model) {
    FireRecords fire;
    fire.laser_lines = model.laser_lines;
    fire.hostile_laser_lines = model.hostile_laser_lines;
    fire.ship_beams = model.air.beams;
    fire.tower_beams = model.defense.beams;
    fire.world_index = model.world_index;
    return fire;
}

void laser_bursts::update(double dt, const colony_model& model) {
    update(dt, FireRecords::of(model));
}

void laser_bursts::update(double dt, const FireRecords& fire) {
    // A backward or broken frame time neither rewinds the clock nor un-ages a bolt.
    const double step = std::isfinite(dt) ? std::max(0.0, dt) : 0.0;
    clock_ += step;
    audio_events_.clear();
    // Ageing and removal come before the records are read, so finished bolts free their places
    // first and new bolts start at age zero.
    for (BurstBolt& bolt : bolts_)
        bolt.age += step;
    std::erase_if(bolts_,
                  [](const BurstBolt& bolt) { return bolt.age > bolt.duration + IMPACT_TIME; });

    read_lines(fire.laser_lines, PLAYER_LINES.prefix, PLAYER_LINES.player, PLAYER_LINES.interval);
    read_lines(fire.hostile_laser_lines, ENEMY_LINES.prefix, ENEMY_LINES.player,
               ENEMY_LINES.interval);

    for (const Value& v : fire.ship_beams) {
        const Dict* beam = v.dict_ptr();
        if (!beam) continue;
        const Vec2 from = point_of_pair(beam->get("from"));
        const std::string team = get_string(*beam, "team", "player");
        const std::int64_t source_id = get_int(*beam, "source_id", -1);
        const std::string key =
            "a:" + team + ":" + (source_id >= 0 ? format("%d", source_id) : half_cell_text(from));
        // A numbered shot is drawn once however many updates its record stays in the list, and it
        // bypasses the emitter's wait. The world index in the key keeps equal shot numbers of
        // different worlds apart. Beams without a number are paced by their emitter instead.
        const bool serial = has(*beam, "shot");
        if (serial) {
            std::string shot = format("%d:%d", fire.world_index, get_int(*beam, "shot", 0));
            if (seen_shots_.contains(shot)) continue;
            seen_shots_.emplace(std::move(shot), clock_);
        }
        source(key, from, point_of_pair(beam->get("to")), get_float(*beam, "lift", GROUND_LIFT),
               get_float(*beam, "target_lift", GROUND_LIFT), team,
               get_string_view(*beam, "profile", "ship"), SHIP_INTERVAL, serial);
    }

    for (const Value& v : fire.tower_beams) {
        const Dict* beam = v.dict_ptr();
        if (!beam) continue;
        const Vec2 from = point_of_pair(beam->get("from"));
        const Vec2 to = point_of_pair(beam->get("to"));
        const std::string team = get_string(*beam, "team", "player");
        const double lift = get_float(*beam, "lift", 0.0);
        // Each barrel has its own key and thus its own phase and interval, so the two do not fire
        // together. The opposite x and y offsets cancel vertically in the projection used by
        // source, leaving 3.5 pixels to either side whatever the direction of fire.
        for (const int barrel : {-1, 1}) {
            const std::string key = format("t:%s:%d", half_cell_text(from), barrel);
            const Vec2 muzzle = from + Vec2{BARREL_OFFSET * barrel, -BARREL_OFFSET * barrel};
            source(key, muzzle, to, TOWER_MUZZLE, lift, team, "ship", TOWER_INTERVAL);
        }
    }

    // Keeps both maps from growing without limit. An emitter's time runs from its latest report, a
    // shot key's from when it was first read. A shooter returning later gets the same phase and
    // interval again, since its key gives the same seed.
    const double forget_before = clock_ - FORGET_AFTER;
    std::erase_if(seen_shots_, [&](const auto& s) { return s.second < forget_before; });
    std::erase_if(emitters_, [&](const auto& e) { return e.second.seen < forget_before; });
}

bool laser_bursts::play_sound(laser_audio& audio) {
    if (audio_events_.empty() || clock_ - last_sound_ < SOUND_INTERVAL) return false;
    // The interval is used up even if the audio then refuses the shot, so the return value means a
    // sound was requested, not that one was heard.
    last_sound_ = clock_;
    audio.fire(audio_events_.front());
    return true;
}

std::pair<double, double> laser_bursts::segment(const BurstBolt& bolt) {
    // At age 0.05 of a 0.2 s flight with a tail of 0.16, the result is (0.09, 0.25). Early on the
    // tail end is held at 0, so the bolt grows out of the muzzle.
    const double head = bolt.duration > 0.0 ? std::clamp(bolt.age / bolt.duration, 0.0, 1.0) : 1.0;
    return {std::max(0.0, head - bolt.tail), head};
}

void laser_bursts::draw_on(Canvas& canvas, const MapProjection& map) const {
    const double s = map.scale_factor();
    const auto fs = static_cast<float>(s);
    for (const BurstBolt& bolt : bolts_) {
        const Point a = map.project(bolt.a) - Point{0.0F, static_cast<float>(bolt.ah * s)};
        const Point b = map.project(bolt.b) - Point{0.0F, static_cast<float>(bolt.bh * s)};
        const Color color = bolt.player ? PLAYER_COLOR : ENEMY_COLOR;
        if (bolt.age < bolt.duration) {
            const auto [tail, head] = segment(bolt);
            const Point from = lerp(a, b, tail), to = lerp(a, b, head);
            canvas.draw_line(from, to, with_alpha(color, 0.12), 7.0F * fs);
            canvas.draw_line(from, to, with_alpha(color, 0.75), 3.0F * fs);
            canvas.draw_line(from, to, bolt.player ? PLAYER_CORE : ENEMY_CORE, 1.1F * fs);
            if (bolt.age < FLASH_TIME) canvas.draw_circle(a, 3.0F * fs, with_alpha(color, 0.5));
            continue;
        }
        // Fades the impact mark from 1 to 0, reaching 0.5 after 0.035 s. A bolt aged exactly to
        // the limit survives the removal in update and is skipped here.
        const double alpha = 1.0 - (bolt.age - bolt.duration) / IMPACT_TIME;
        if (alpha <= 0.0) continue;
        canvas.draw_line(b - Point{3.0F * fs, 0.0F}, b + Point{3.0F * fs, 0.0F},
                         with_alpha(color, alpha), 1.3F * fs);
    }
}

}  // namespace vortana
