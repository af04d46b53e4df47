/*
 * Decides whether a fleet may leave for another world and what the trip costs in fuel and time.
 * The distance is the difference of two world indices; fuel_cost and ship_seconds turn it into
 * numbers, and quote checks the ships one after another against them. Obstacles are collected as
 * lines of a single text, and the quote is valid exactly when that text is still empty at the end.
 * The campaign is taken as const, so a caller that acts on the quote has to take the fuel itself.
 */
#include "online/online_flight_plan.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/travel_rules.hpp"
#include "core/translation.hpp"

namespace vortana {
namespace {

// The range -1 to 3 holds five worlds. Since -1 is a real index here, it cannot stand for "no
// world".
bool valid_world(std::int64_t index) {
    return index >= -1 && index <= 3;
}

// The line break goes between entries and never before the first, so an untouched reason stays
// empty, which quote reads as "no obstacle".
void add(std::string& reason, const std::string& line) {
    if (!reason.empty()) reason += '\n';
    reason += line;
}

}  // namespace

// One hop costs 4.0 and the longest trip, from -1 to 3, costs 3 + 4 = 7.0. The count must not be
// negative; quote passes an absolute distance.
double online_flight_plan::fuel_cost(std::int64_t hops) {
    return hops == 0 ? 0.0 : 3.0 + static_cast<double>(hops);
}

// An engine below level 1 counts as level 1, where the divisor is 1.0. A cargo ship over 3 hops
// with engine 2 takes (45 + 2 * 15) / 1.1, about 68.2 seconds.
double online_flight_plan::ship_seconds(std::string_view type, std::int64_t hops,
                                        std::int64_t engine) {
    if (hops == 0) return 0.0;
    const double base = type == "cargo"     ? CARGO_SECONDS
                        : type == "warship" ? WARSHIP_SECONDS
                                            : OTHER_SECONDS;
    const double extra = HOP_SECONDS * static_cast<double>(std::max<std::int64_t>(0, hops - 1));
    return (base + extra) / (0.9 + 0.1 * static_cast<double>(std::max<std::int64_t>(1, engine)));
}

Dict online_flight_plan::quote(const campaign& c, std::int64_t target,
                               const std::vector<std::int64_t>& ids) {
    const std::int64_t origin = c.worlds->current;
    const std::int64_t hops = std::llabs(target - origin);
    const double cost = fuel_cost(hops);
    std::string reason;
    bool can_return = true;

    // One obstacle at most comes from this chain: the range rules are not asked about an index
    // outside the worlds or about the world already in view.
    if (!valid_world(target)) {
        add(reason, tr("Geçersiz hedef"));
    } else if (hops == 0) {
        add(reason, tr("Zaten bu gezegendesiniz."));
    } else if (const std::string range = travel_rules::reason(c, origin, target); !range.empty()) {
        add(reason, range);
    }
    if (ids.empty()) add(reason, tr("Önce gönderilecek gemileri seçin."));

    const colony_model& m = *c.colony_model_ptr;
    Array missing;
    Dict times;
    double seconds = 0.0;
    bool found_any = false;
    std::vector<std::int64_t> seen;
    for (const std::int64_t id : ids) {
        // A repeated id is skipped so that its obstacles are not listed twice.
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        const std::string prefix = trf("Gemi %d: ", id);
        const Dict ship = fleet_ops::find_ship(c, id);
        if (ship.empty()) {
            add(reason, prefix + tr("Seçili gemi bu gezegende bulunamadı."));
            can_return = false;
            continue;
        }
        found_any = true;
        const double time = ship_seconds(get_string_view(ship, "type", ""), hops, c.engine);
        times.insert_or_assign(std::to_string(id), time);
        // The fleet travels at the pace of its slowest ship.
        seconds = std::max(seconds, time);

        const double fuel = get_float(ship, "fuel", 0.0);
        // Fuel equal to the one-way cost is enough; fuel for the way back is judged apart, below.
        if (fuel < cost) {
            missing.push_back(id);
            add(reason, prefix + trf("Yakıt yetersiz. Mevcut %.1f / Gerekli %.1f. Yakıt ikmali yapın.",
                                     fuel, cost));
        }
        if (get_float(ship, "hp", 100.0) <= 0.0)
            add(reason, prefix + tr("Gemi hasarlı; önce teknisyenle tamir edin."));
        const Dict pilot = fleet_ops::pilot(c, ship);
        if (pilot.empty()) {
            add(reason, prefix + tr("Pilot yok. Önce bu gemiye pilot atayın."));
        } else if (!get_bool(pilot, "aboard", false) || !get_array(pilot, "path").empty()) {
            add(reason, prefix + tr("Pilotun gemiye binmesini bekleyin."));
        }
        if (get_bool(ship, "local_sortie", false))
            add(reason, prefix + tr("Gemi yüzey görevinde veya inişte. Platforma inmesini bekleyin."));
        // The first passenger with a problem ends the loop, so a ship adds at most one line about
        // its passengers.
        for (const Value& p : get_array(ship, "passengers")) {
            const Dict person = m.get_person(p.as_int(-1));
            if (person.empty()) {
                add(reason, prefix + tr("Atanmış yolcu bulunamadı; yolcu listesini düzenleyin."));
                break;
            }
            if (!get_bool(person, "aboard", false)) {
                add(reason, prefix + tr("Atanmış yolcuların gemiye binmesini bekleyin."));
                break;
            }
        }
        // This adds no reason: over one hop a ship with 5.0 fuel may go (cost 4.0), but the quote
        // says it cannot return (8.0).
        if (fuel < 2.0 * cost) can_return = false;
    }
    if (hops != 0 && !found_any) seconds = UNKNOWN_SECONDS;
    if (hops == 0) seconds = 0.0;

    const Dict needed = travel_rules::requirements(origin, target);
    const bool valid = reason.empty();
    return Dict{{"valid", valid},
                {"can_go", valid},
                {"reason", reason},
                {"fuel_missing_ids", missing},
                {"ship_seconds", times},
                {"hops", hops},
                {"seconds", seconds},
                {"out_fuel", cost},
                {"return_fuel", cost},
                {"roundtrip", 2.0 * cost},
                {"required_engine", get_int(needed, "engine", 1)},
                {"required_reactor", get_int(needed, "reactor", 0)},
                {"in_range", travel_rules::in_range(c.engine, c.reactor, origin, target)},
                {"can_return", valid && can_return}};
}

}  // namespace vortana
