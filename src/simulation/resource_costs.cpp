/*
 * Turns a price list and the stock behind a context into text for the player. Both builders walk
 * the prices in the order of the list and compare each with the amount held; a price equal to the
 * stock counts as covered. The plain text names just the shortages, while the markup shows every
 * price and picks its colour by shortage. Both take names from the same table lookup, and the
 * stock is only read.
 */
#include "simulation/resource_costs.hpp"

#include "core/format.hpp"
#include "core/translation.hpp"

namespace vortana {
namespace {

struct ResourceName {
    std::string_view key;
    const char* name;
};

// The names stand here untranslated; display_name translates them at each call.
constexpr ResourceName NAMES[] = {
    {"iron", N_("Demir")}, {"stone", N_("Taş")},      {"uranium", N_("Uranyum")},
    {"water", N_("Su")},   {"oxygen", N_("Oksijen")}, {"food", N_("Besin")},
    {"gold", N_("Altın")}, {"fuel", N_("Yakıt")},
};

}  // namespace

std::string resource_costs::display_name(std::string_view key) {
    for (const ResourceName& n : NAMES) {
        if (n.key == key) return tr(n.name);
    }
    return std::string(key);
}

// Rounds first and strips afterwards: 0.04 becomes "0.0", loses its zero and then the bare dot,
// and ends as "0".
std::string resource_costs::short_number(double value) {
    std::string s = format("%.1f", value);
    if (const std::size_t dot = s.find('.'); dot != std::string::npos) {
        std::size_t end = s.size();
        while (end > dot + 1 && s[end - 1] == '0')
            --end;
        if (end == dot + 1) end = dot;
        s.resize(end);
    }
    // A value that rounds to nothing shows as 0, never as "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string resource_costs::missing(const ColonyContext& c, const Dict& costs) {
    std::string out;
    for (const auto& [key, price] : costs) {
        const double have = c.resource(key);
        const double need = price.as_float(0.0);
        // Holding 30 of 50 gives a line with 30.0, 50.0 and the missing 20.0.
        if (!(have < need)) continue;
        if (!out.empty()) out += '\n';
        out += trf("%s eksik: %.1f / %.1f (gereken ek miktar %.1f)", display_name(key), have, need,
                   need - have);
    }
    return out;
}

std::string resource_costs::markup(const ColonyContext& c, const Dict& costs) {
    std::string out = "[b]" + tr("MALZEME • ELDEKİ / GEREKLİ") + "[/b]\n";
    bool first = true;
    for (const auto& [key, price] : costs) {
        const double have = c.resource(key);
        const double need = price.as_float(0.0);
        const double shortfall = need - have;
        const bool short_of = shortfall > 0.0;
        std::string part =
            format("%s: %s / %s", display_name(key), short_number(have), short_number(need));
        if (short_of) part += " (" + trf("Eksik %s", short_number(shortfall)) + ")";
        if (!first) out += "   •   ";
        first = false;
        out += "[color=";
        out += short_of ? SHORT_COLOUR : ENOUGH_COLOUR;
        out += "]" + part + "[/color]";
    }
    return out;
}

}  // namespace vortana
