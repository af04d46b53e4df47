/*
 * Keeps a log of ownership events, each recorded once under a text key, and computes a team's
 * score from it. scan_colonies walks the worlds, groups the player's finished buildings into
 * colonies and records foundings and building achievements through record; summary adds up the
 * logged events and the building levels from the latest scan. The set seen_ decides whether a key
 * is new, while recorded_ just spares the scan from building known keys again. restore rebuilds
 * both the key set and the revision numbers from the saved events.
 */
#include "campaign/match_ownership.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/float_chars.hpp"
#include "simulation/building_facts.hpp"
#include "simulation/geometry.hpp"

namespace vortana {
namespace {

struct EventScore {
    std::string_view kind;
    double base;  // "building_completed" scores its own "points" instead
};
// The kinds at 0 are logged without a fixed score, and summary gives a kind missing from this
// table 0 as well.
constexpr EventScore EVENT_SCORES[] = {
    {"colony_founded", 100.0}, {"native_conquest", 150.0},  {"bot_conquest", 400.0},
    {"human_conquest", 600.0}, {"building_completed", 0.0}, {"colony_reclaimed", 0.0},
    {"center_captured", 0.0},
};

// Points of a completed building kind; the two shipyards are earned by a cargo ship or a
// warship parked on a pad of the colony.
struct BuildingPoints {
    std::string_view kind;
    std::int64_t points;
    bool core;  // a second colony of a world must have every core kind to count as founded
};
// A row's position is its bit in a KindSet: water_plant is bit 0, launch_pad bit 11 and
// warship_shipyard bit 14. These sets are not saved, so rows may change places, but a kind's name
// is part of its saved event key.
constexpr BuildingPoints BUILDING_POINTS[] = {
    {"water_plant", 40, true},
    {"oxygen_plant", 50, true},
    {"iron_mine", 45, true},
    {"quarry", 35, true},
    {"uranium_mine", 70, true},
    {"gold_mine", 65, true},
    {"farm", 30, true},
    {"ranch", 35, true},
    {"house", 20, true},
    {"tech_center", 90, true},
    {"fuel_depot", 70, true},
    {"launch_pad", 35, true},
    {"aa_tower", 120, false},
    {"cargo_shipyard", 100, false},
    {"warship_shipyard", 120, false},
};
constexpr std::size_t KIND_COUNT = std::size(BUILDING_POINTS);
using KindSet = std::uint32_t;
// At most 31 kinds fit, using bits 0 to 30, because bit 31 is taken by FOUNDED.
static_assert(KIND_COUNT < 32);

// The twelve core rows come first, so the result is the lowest twelve bits, 0xFFF.
constexpr KindSet core_kinds() {
    KindSet set = 0;
    for (std::size_t i = 0; i < KIND_COUNT; ++i) {
        if (BUILDING_POINTS[i].core) set |= KindSet{1} << i;
    }
    return set;
}
constexpr KindSet CORE_KINDS = core_kinds();
// Not a kind: marks a colony whose founding is recorded.
constexpr KindSet FOUNDED = KindSet{1} << 31;

constexpr int kind_index(std::string_view kind) {
    for (std::size_t i = 0; i < KIND_COUNT; ++i) {
        if (BUILDING_POINTS[i].kind == kind) return static_cast<int>(i);
    }
    return -1;
}
constexpr int CARGO_YARD = kind_index("cargo_shipyard");
constexpr int WARSHIP_YARD = kind_index("warship_shipyard");

// Centres this far apart found separate colonies; a building belongs to a colony within reach.
constexpr double BASE_SPACING = 32.0;
// Two bases 32 apart have reaches of 18 that overlap, so scan_colonies gives a building in both to
// the nearer one.
constexpr double COLONY_REACH = 18.0;
// The time factor 1 + 600 / (600 + t): early gains count up to twice.
constexpr double EARLY_SECONDS = 600.0;
constexpr double LEVEL_POINTS = 25.0;

constexpr std::string_view CANONICAL_KINDS[] = {"foundation", "achievement", "native", "capture"};

// Gives 2 at 0 s, 1.5 at 600 s and 1.25 at 1800 s, nearing 1 as time goes on. Seconds must not be
// negative, as -600 would divide by zero; summary clamps them first.
double time_factor(double seconds) {
    return 1.0 + EARLY_SECONDS / (EARLY_SECONDS + seconds);
}

// A saved figure that is not a finite number counts as the default.
double finite_or(const Value& v, double fallback) {
    const double x = v.as_float(fallback);
    return std::isfinite(x) ? x : fallback;
}

// Accepts text that is a whole number from its first to its last character: "3.0" gives 3, while
// "2.5", "3x" and an empty part are refused and leave out unchanged.
bool whole_number(std::string_view text, std::int64_t& out) {
    if (text.empty()) return false;
    double x = 0.0;
    const auto [end, error] = float_chars::parse(text.data(), text.data() + text.size(), x);
    if (error != std::errc{} || end != text.data() + text.size()) return false;
    constexpr double LIMIT = 9007199254740992.0;  // 2^53: beyond it whole values are not exact
    // The bound also keeps the cast below within the range of a 64-bit integer.
    if (!std::isfinite(x) || x != std::floor(x) || std::fabs(x) > LIMIT) return false;
    out = static_cast<std::int64_t>(x);
    return true;
}

struct Base {
    std::int64_t id;
    Vec2 at;
    KindSet kinds = 0;
};

}  // namespace

Dict OwnershipSummary::data() const {
    return Dict{{"colonies_built", colonies_built},
                {"distinct_planets", distinct_planets},
                {"native_villages", native_villages},
                {"bot_colonies", bot_colonies},
                {"human_colonies", human_colonies},
                {"score_preview", score_preview},
                {"building_achievements", building_achievements},
                {"building_level_total", building_level_total}};
}

// ---------------------------------------------------------------------------------------------
// Keys and events

std::string match_ownership::canonical_key(std::string_view key) {
    // Makes keys equal that differ just in how a number is written: "foundation:2.0:7" becomes
    // "foundation:2:7", and "achievement:1:4.0:farm" becomes "achievement:1:4:farm". Parts that
    // are not whole numbers stay as they are, and so do keys of other kinds or without a colon.
    const std::size_t first_end = key.find(':');
    const std::string_view first = key.substr(0, first_end);
    if (first_end == std::string_view::npos ||
        std::find(std::begin(CANONICAL_KINDS), std::end(CANONICAL_KINDS), first) ==
            std::end(CANONICAL_KINDS)) {
        return std::string(key);
    }
    std::string out(first);
    std::size_t start = first_end + 1;
    while (true) {
        const std::size_t end = key.find(':', start);
        const std::string_view part =
            key.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        out += ':';
        std::int64_t whole = 0;
        if (whole_number(part, whole)) {
            out += std::to_string(whole);
        } else {
            out += part;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

std::string match_ownership::make_key(std::initializer_list<KeyPart> parts) {
    std::string out;
    for (const KeyPart& part : parts) {
        if (!out.empty()) out += ':';
        if (const auto* text = std::get_if<std::string_view>(&part)) {
            out += *text;
        } else {
            out += std::to_string(std::get<std::int64_t>(part));
        }
    }
    return out;
}

void match_ownership::register_team(std::int64_t team, std::string_view kind, std::int64_t planet) {
    const std::string key = std::to_string(team);
    // The first registration stands; a later call for the same team changes neither its kind nor
    // its home planet.
    if (teams.find(Key::runtime(key))) return;
    teams.insert_or_assign(key, Dict{{"kind", kind}, {"home_planet", planet}});
}

bool match_ownership::seen(std::string_view key) const {
    return seen_.contains(canonical_key(key));
}

bool match_ownership::record(std::string_view key, std::string_view kind, std::int64_t team,
                             std::int64_t planet, std::int64_t entity, double seconds,
                             double difficulty, std::int64_t previous) {
    // Most keys arrive canonical already, and most have been recorded before.
    if (seen_.contains(std::string(key))) return false;
    std::string canonical = canonical_key(key);
    if (seen_.contains(canonical)) return false;
    // Nothing has changed up to this point, so a repeated key uses up no revision number. Seconds
    // and difficulty are raised to at least 0 and 1 on the way in.
    ++revision;
    seen_.insert(canonical);
    events.push_back(Dict{{"revision", revision},
                          {"key", std::move(canonical)},
                          {"kind", kind},
                          {"owner", team},
                          {"previous_owner", previous},
                          {"planet", planet},
                          {"entity", entity},
                          {"elapsed", std::max(0.0, seconds)},
                          {"difficulty", std::max(1.0, difficulty)}});
    return true;
}

Dict match_ownership::last_event() const {
    return events.empty() ? Dict{} : events.back().as_dict();
}

// ---------------------------------------------------------------------------------------------
// The score

OwnershipSummary match_ownership::summary(std::int64_t team) const {
    OwnershipSummary s;
    std::set<std::int64_t> planets;
    for (const Value& v : events) {
        const Dict* e = v.dict_ptr();
        // Events without an owner read as -1 and so do not count for team 0 and up.
        if (!e || get_int(*e, "owner", -1) != team) continue;
        const std::string_view kind = get_string_view(*e, "kind", "");
        double base = 0.0;
        for (const EventScore& score : EVENT_SCORES) {
            if (score.kind == kind) base = score.base;
        }
        if (kind == "colony_founded") {
            ++s.colonies_built;
            // The set counts a planet once, so two colonies on one planet give colonies_built 2
            // and distinct_planets 1.
            planets.insert(get_int(*e, "planet", -1));
        } else if (kind == "native_conquest") {
            ++s.native_villages;
        } else if (kind == "bot_conquest") {
            ++s.bot_colonies;
        } else if (kind == "human_conquest") {
            ++s.human_colonies;
        } else if (kind == "building_completed") {
            ++s.building_achievements;
            base = finite_or(e->get("points"), 0.0);
        }
        // Clamped again although record did so, because restore takes these two figures from the
        // save as they stand.
        const double elapsed = std::max(0.0, finite_or(e->get("elapsed"), 0.0));
        const double difficulty = std::max(1.0, finite_or(e->get("difficulty"), 1.0));
        // A bot_conquest at 600 s with difficulty 1.5 adds 400 * 1.5 * 1.5 = 900.
        s.score_preview += base * difficulty * time_factor(elapsed);
    }
    s.distinct_planets = static_cast<std::int64_t>(planets.size());
    s.building_level_total = building_level_total;
    // Levels share the time factor of the latest scan, not of each upgrade: a total of 10 levels
    // scanned at 600 s adds 10 * 25 * 1.5 = 375, and less when scanned later.
    s.score_preview += static_cast<double>(building_level_total) * LEVEL_POINTS *
                       time_factor(std::max(0.0, level_seconds));
    return s;
}

// ---------------------------------------------------------------------------------------------
// The colony scan

void match_ownership::scan_colonies(const campaign& c) {
    const double clock = c.sector_state.elapsed;
    // The total is counted afresh, so repeated scans do not add up. Events need no such reset
    // because their keys stop them from being logged twice.
    building_level_total = 0;
    level_seconds = clock;
    // What the scan reads of a building, from one pass per world.
    struct Standing {
        int kind;  // index into BUILDING_POINTS, -1 for a kind without points
        Vec2 at;
    };
    std::vector<Standing> standing_buildings;
    std::vector<Base> centers, bases;
    for (const auto& [index, record] : c.worlds->records) {
        if (!record.model) continue;
        const colony_model& m = *record.model;
        standing_buildings.clear();
        centers.clear();
        for (const BuildingFact& b : BuildingFacts::of(m).buildings(m.buildings)) {
            if (!b.record || !b.owned || b.progress < 1.0 || !b.standing) continue;
            // Levels are added before the captured test: a captured building still adds its level
            // but founds no colony and earns no points. One with a net_key adds no level yet takes
            // part in the rest.
            if (!b.net_key) building_level_total += b.raw_level;
            if (b.captured) continue;
            if (b.kind == "habitat") centers.push_back({b.id, b.at});
            const int points = kind_index(b.kind);
            if (points >= 0) standing_buildings.push_back({points, b.at});
        }
        if (centers.empty()) continue;
        // Sorting by id makes the choice of bases independent of the order of the building list.
        // The lowest id always becomes a base, so bases is not empty below.
        std::sort(centers.begin(), centers.end(),
                  [](const Base& a, const Base& b) { return a.id < b.id; });
        bases.clear();
        for (const Base& center : centers) {
            // Distance is measured to accepted bases, not to rejected centres. With ids 3, 5 and 9
            // at 0, 20 and 40 along a line, 3 is a base, 5 is too close to it, and 9 is a base
            // although 5 stands just 20 away.
            if (std::all_of(bases.begin(), bases.end(), [&](const Base& base) {
                    return distance(base.at, center.at) >= BASE_SPACING;
                })) {
                bases.push_back(center);
            }
        }
        for (const Standing& s : standing_buildings) {
            double nearest = distance_squared(bases.front().at, s.at);
            for (const Base& base : bases)
                nearest = std::min(nearest, distance_squared(base.at, s.at));
            for (Base& base : bases) {
                const double d2 = distance_squared(base.at, s.at);
                // A building as near to two bases belongs to both.
                if (d2 <= nearest && d2 <= COLONY_REACH * COLONY_REACH)
                    base.kinds |= KindSet{1} << s.kind;
            }
        }
        for (std::size_t n = 0; n < bases.size(); ++n) {
            Base& base = bases[n];
            // The first base needs just its centre. A later one is passed over until it has all
            // twelve core kinds, which also holds back its building achievements; the next scan
            // looks at it again.
            if (n > 0 && (base.kinds & CORE_KINDS) != CORE_KINDS) continue;
            for (const Value& v : record.ships) {
                const Dict* ship = v.dict_ptr();
                if (!ship) continue;
                const std::string_view type = get_string_view(*ship, "type", "");
                const int yard = type == "cargo"     ? CARGO_YARD
                                 : type == "warship" ? WARSHIP_YARD
                                                     : -1;
                // A parked cargo ship or warship earns the matching yard's points without a yard.
                // Skipped when the base already has that bit, from the building or from an earlier
                // ship.
                if (yard < 0 || (base.kinds & (KindSet{1} << yard))) continue;
                const Dict pad = m.get_building(get_int(*ship, "pad_id", -1));
                if (!pad.empty() && !get_bool(pad, "captured", false) &&
                    distance(point_of(pad), base.at) <= COLONY_REACH) {
                    base.kinds |= KindSet{1} << yard;
                }
            }
            // Kinds this colony has recorded already need no key built again.
            KindSet& known = recorded_[{index, base.id}];
            // This cache starts empty after restore. The first scan then builds each key once
            // more, seen_ refuses those already logged, and the bit is set either way, so later
            // scans skip them.
            if (!(known & FOUNDED)) {
                record_canonical(make_key({"foundation", index, base.id}), "colony_founded", index,
                                 base.id, clock);
                known |= FOUNDED;
            }
            for (std::size_t k = 0; k < KIND_COUNT; ++k) {
                const KindSet bit = KindSet{1} << k;
                if (!(base.kinds & bit) || (known & bit)) continue;
                const BuildingPoints& kind = BUILDING_POINTS[k];
                if (record_canonical(make_key({"achievement", index, base.id, kind.kind}),
                                     "building_completed", index, base.id, clock)) {
                    // record has just appended this event, so it is the last one. The points are
                    // stored with it, and summary reads them from there, so a changed table does
                    // not alter achievements already logged.
                    Dict event = last_event();
                    event.set("points", kind.points);
                    event.set("building_kind", kind.kind);
                }
                known |= bit;
            }
        }
    }
}

// For keys that make_key built from integers and known kind names, which are canonical by
// construction. The events belong to team 0.
bool match_ownership::record_canonical(std::string key, std::string_view kind, std::int64_t planet,
                                       std::int64_t entity, double seconds) {
    if (seen_.contains(key)) return false;
    return record(key, kind, 0, planet, entity, seconds);
}

// ---------------------------------------------------------------------------------------------
// Save and restore

Dict match_ownership::data() const {
    // Starts from the fields restore did not recognise, so they survive a load and a save; the
    // fields set below replace any of the same name.
    Dict d = kept_.duplicate_deep();
    Dict seen_keys;
    for (const Value& v : events) {
        if (const Dict* e = v.dict_ptr())
            seen_keys.insert_or_assign(get_string(*e, "key", ""), true);
    }
    d.set("teams", teams.duplicate_deep());
    d.set("events", events.duplicate_deep());
    d.set("seen", seen_keys);
    d.set("revision", revision);
    d.set("building_level_total", building_level_total);
    d.set("level_seconds", level_seconds);
    return d;
}

void match_ownership::restore(const Value& value) {
    const Dict* d = value.dict_ptr();
    // Anything but a Dict leaves the present state as it was.
    if (!d) return;
    kept_ = Dict{};
    for (const auto& [key, v] : *d) {
        // This list has to match the fields data() writes, or a field of this class would be
        // carried along in kept_ too.
        if (key != "teams" && key != "events" && key != "seen" && key != "revision" &&
            key != "building_level_total" && key != "level_seconds") {
            kept_.insert_or_assign(key, v.duplicate_deep());
        }
    }
    building_level_total = get_int(*d, "building_level_total", 0);
    level_seconds = finite_or(d->get("level_seconds"), 0.0);
    teams = get_dict(*d, "teams").duplicate_deep();
    events = Array{};
    seen_.clear();
    recorded_.clear();
    revision = 0;
    for (const Value& v : get_array(*d, "events")) {
        const Dict* saved = v.dict_ptr();
        if (!saved) continue;
        Dict e = saved->duplicate_deep();
        std::string key = canonical_key(get_string_view(e, "key", ""));
        // When two saved keys become equal in canonical form, the first event stays and the later
        // one is dropped.
        if (seen_.contains(key)) continue;
        seen_.insert(key);
        e.set("key", key);
        for (const Key k : {Key("owner"), Key("planet"), Key("entity"), Key("previous_owner")})
            e.set(k, get_int(e, k, -1));
        // Revisions are numbered again from 1 without gaps, and the saved counter is not read.
        // Three saved events with one duplicate become 1 and 2, and the next new event gets 3.
        e.set("revision", ++revision);
        events.push_back(e);
    }
}

}  // namespace vortana
