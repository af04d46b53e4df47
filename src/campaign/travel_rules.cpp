/*
 * Turns the distance between two world indices into the technology levels, fuel and time of a
 * flight. The level checks, the requirements table and the refusal texts all go through hops and
 * then needed, so a changed threshold reaches them together. Nothing is stored between calls; one
 * overload of reason reads its levels from the campaign, the rest work from their arguments.
 */
#include "campaign/travel_rules.hpp"

#include <algorithm>
#include <cstdlib>

#include "campaign/campaign.hpp"
#include "core/translation.hpp"

namespace vortana {

std::int64_t travel_rules::hops(std::int64_t origin, std::int64_t target) {
    // Indices come from saves and commands; a difference that overflows is no world anyway.
    const std::int64_t a = std::clamp<std::int64_t>(origin, -1'000'000, 1'000'000);
    const std::int64_t b = std::clamp<std::int64_t>(target, -1'000'000, 1'000'000);
    // After the clamp the difference is at most 2,000,000, so neither the subtraction nor abs can
    // overflow.
    return std::abs(b - a);
}

travel_rules::Levels travel_rules::needed(std::int64_t hops) {
    // One hop needs engine 1 and no reactor, three hops need level 3 of both, and four jump to 5.
    // Zero hops still ask for engine 1.
    if (hops >= MAX_HOPS) return {5, 5};
    return {std::max<std::int64_t>(1, hops), hops >= 2 ? hops : 0};
}

Dict travel_rules::requirements(std::int64_t origin, std::int64_t target) {
    const std::int64_t n = hops(origin, target);
    const Levels levels = needed(n);
    return Dict{{"hops", n}, {"engine", levels.engine}, {"reactor", levels.reactor}};
}

double travel_rules::fuel_cost(std::int64_t hops) {
    return 3.0 + static_cast<double>(hops);
}

// Staying put is free here, while fuel_cost(0) still gives 3.
double travel_rules::leg_fuel(std::int64_t hops) {
    return hops == 0 ? 0.0 : fuel_cost(hops);
}

double travel_rules::flight_seconds(std::int64_t hops, std::int64_t engine) {
    const double level = static_cast<double>(std::max<std::int64_t>(1, engine));
    // Two hops with engine 3 take 60 / 1.2 = 50 seconds.
    return (30.0 + 15.0 * static_cast<double>(hops)) / (0.9 + 0.1 * level);
}

double travel_rules::leg_seconds(std::int64_t hops, std::int64_t engine) {
    return hops == 0 ? 0.0 : flight_seconds(hops, engine);
}

bool travel_rules::in_range(std::int64_t engine, std::int64_t reactor, std::int64_t origin,
                            std::int64_t target) {
    const Levels levels = needed(hops(origin, target));
    return engine >= levels.engine && reactor >= levels.reactor;
}

std::string travel_rules::reason(std::int64_t engine, std::int64_t reactor, std::int64_t origin,
                                 std::int64_t target) {
    const Levels levels = needed(hops(origin, target));
    std::string text;
    if (engine < levels.engine) {
        text = trf("Uçuş için Motor teknolojisi seviye %d gerekiyor. Mevcut seviye: %d.",
                   levels.engine, engine);
    }
    if (reactor < levels.reactor) {
        if (!text.empty()) text += "\n";
        text +=
            trf("Doğrudan uçuş için Uranyum reaktörü seviye %d gerekiyor. Mevcut seviye: %d. Ara "
                "gezegenlerde durarak ilerleyebilirsiniz.",
                levels.reactor, reactor);
    }
    return text;
}

std::string travel_rules::reason(const campaign& c, std::int64_t origin, std::int64_t target) {
    return reason(c.engine, c.reactor, origin, target);
}

}  // namespace vortana
