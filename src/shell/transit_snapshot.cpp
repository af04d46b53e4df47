/*
 * Writes a transit's state to a Dict and reads it back, repairing bad values on the way in.
 * Reading gives nothing for an empty block; otherwise each field is defaulted or clamped on its
 * own, so one damaged entry does not cost the rest.
 */
#include "shell/transit_snapshot.hpp"

#include <algorithm>
#include <cmath>

namespace vortana {
namespace {

// A missing key, a value that is not a number, and NaN or infinity all give the fallback, so the
// clamping in read only meets finite numbers.
double finite_or(const Dict& d, Key key, double fallback) {
    const Value* v = d.find(key);
    if (!v || !v->is_number()) return fallback;
    const double x = v->as_float(fallback);
    return std::isfinite(x) ? x : fallback;
}

}  // namespace

bool TransitSnapshot::known_phase(std::string_view phase) {
    return std::find(PHASES.begin(), PHASES.end(), phase) != PHASES.end();
}

Dict TransitSnapshot::to_dict() const {
    return Dict{{"phase", phase},
                {"remaining", remaining},
                {"total", total},
                {"departure", departure},
                {"landing_target", landing_target},
                {"landing_returning", landing_returning},
                {"viewing_flight", viewing_flight},
                {"fuel_exhaustion_ratio", fuel_exhaustion_ratio}};
}

std::optional<TransitSnapshot> TransitSnapshot::read(const Dict& block,
                                                     std::int64_t current_location) {
    if (block.empty()) return std::nullopt;
    TransitSnapshot s;
    s.phase = get_string(block, "phase", "");
    if (!known_phase(s.phase)) s.phase = FALLBACK_PHASE;
    s.remaining = std::max(0.0, finite_or(block, "remaining", 0.0));
    // A missing total becomes 1, but a stored zero or negative one becomes 0, so users of it must
    // still expect zero.
    s.total = std::max(0.0, finite_or(block, "total", 1.0));
    s.departure = std::max(0.0, finite_or(block, "departure", 0.0));
    s.landing_target = get_int(block, "landing_target", current_location);
    s.landing_returning = get_bool(block, "landing_returning", false);
    s.viewing_flight = get_bool(block, "viewing_flight", true);
    s.fuel_exhaustion_ratio = std::clamp(finite_or(block, "fuel_exhaustion_ratio", 1.0), 0.0, 1.0);
    return s;
}

}  // namespace vortana
