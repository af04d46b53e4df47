/*
 * Moves resources between the stock of the world in view and the hold of the active ship, and
 * works out the kit for founding a colony. load_starter takes the gap found by starter_missing and
 * hands it to load_items, so checks, payment and saving happen in one place. Loading and unloading
 * both check the whole request before they change stock or hold, then clear the cost preview,
 * commit the world, write the note and save. Weight and free room are computed from the hold on
 * each call, so no running total has to be kept in step.
 */
#include "campaign/cargo_ops.hpp"

#include <algorithm>
#include <cmath>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/translation.hpp"
#include "simulation/resource_costs.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

// The plants a new colony needs besides its centre, and what the package leaves to the loot
// of a native village.
constexpr std::array<std::string_view, 3> PACKAGE_BUILDINGS = {"habitat", "water_plant",
                                                               "oxygen_plant"};
struct Allowance {
    std::string_view key;
    double amount;
};
// starter_package subtracts these from the summed building costs and adds PACKAGE_EXTRAS
// afterwards: a water cost of 60 would end as 60 - 48 + 5 = 17, and one of 30 as 0 + 5 = 5.
constexpr Allowance LEFT_TO_LOOT[] = {{"stone", 80.0}, {"water", 48.0}, {"oxygen", 48.0}};
constexpr Allowance PACKAGE_EXTRAS[] = {{"water", 5.0}, {"oxygen", 5.0}};
constexpr double PACKAGE_URANIUM = 10.0;

bool on_surface(const campaign& c) {
    return !c.mission_active && !c.in_transit && c.ship_available();
}

// One of the eight resources with a finite amount above 0.
bool valid_item(std::string_view key, const Value& amount) {
    const double a = amount.as_float(0.0);
    // Infinity would pass a > 0, so isfinite is the test that stops it.
    return is_resource(key) && amount.is_number() && std::isfinite(a) && a > 0.0;
}

// An empty map passes, so load_items and unload_items test for that themselves.
bool valid_items(const Dict& items) {
    return std::all_of(items.begin(), items.end(),
                       [](const DictEntry& item) { return valid_item(item.key(), item.value()); });
}

std::string entry(std::string_view key, double amount) {
    return resource_costs::display_name(key) + ": " + resource_costs::short_number(amount);
}

// A missing key starts at 0, and a negative amount takes away, which unload_items relies on.
void add_to(Dict& hold, std::string_view key, double amount) {
    const Key k = Key::runtime(key);
    hold.set(k, get_float(hold, k, 0.0) + amount);
}

}  // namespace

double cargo_ops::weight(const Dict& hold) {
    double sum = 0.0;
    for (const auto& [key, amount] : hold) {
        const double a = amount.as_float(0.0);
        // Negative entries are skipped so that they cannot make room for other goods.
        if (a > 0.0) sum += a;
    }
    return sum;
}

double cargo_ops::free_space(const campaign& c) {
    return std::max(0.0, capacity(c.ship_type) - weight(c.cargo));
}

std::string cargo_ops::contents(const Dict& hold) {
    std::string out;
    for (std::string_view key : NAMES) {
        const double amount = get_float(hold, Key(key), 0.0);
        if (!(amount > 0.0)) continue;
        if (!out.empty()) out += " • ";
        out += entry(key, amount);
    }
    return out.empty() ? tr("Yük bölmesi boş.") : out;
}

std::string cargo_ops::capacity_reason(const campaign& c, double added) {
    return trf(
        "Kargo alanı yetersiz. Dolu %.1f / %.0f; boş %.1f; istenen yük %.1f. Yer açmak "
        "için gemiden malzeme indirin.",
        weight(c.cargo), capacity(c.ship_type), free_space(c), added);
}

bool cargo_ops::load_items(campaign& c, const Dict& items) {
    colony_model& m = c.colony();
    if (!on_surface(c)) {
        m.note = tr("Malzeme yüklemek için yüzeyde bir gemi seçin.");
        return false;
    }
    if (items.empty() || !valid_items(items)) return false;
    const double asked = weight(items);
    // With 20 free, a load of 20.00005 passes and one of 20.001 is refused.
    if (asked > free_space(c) + TOLERANCE) {
        m.note = capacity_reason(c, asked);
        return false;
    }
    if (!c.can_pay(items)) {
        std::string shortfalls;
        for (const auto& [key, amount] : items) {
            const double short_by = amount.as_float(0.0) - c.resource(key);
            if (!(short_by > 0.0)) continue;
            if (!shortfalls.empty()) shortfalls += " • ";
            shortfalls += entry(key, short_by);
        }
        // The preview gets the full price while the note lists the gaps: 50 iron asked with 30 in
        // stock reads as 20.
        c.cost_preview() = items.duplicate();
        m.note = trf("Kolonide yükleme için malzeme eksik: %s", shortfalls);
        return false;
    }
    c.pay(items);
    for (const auto& [key, amount] : items)
        add_to(c.cargo, key, amount.as_float(0.0));
    c.cost_preview() = Dict{};
    c.worlds->commit(c);
    m.note = trf("Yüklendi: %s • Kargo %.1f / %.0f • Boş %.1f", contents(items), weight(c.cargo),
                 capacity(c.ship_type), free_space(c));
    c.save_progress();
    return true;
}

bool cargo_ops::unload_items(campaign& c, const Dict& items) {
    colony_model& m = c.colony();
    if (!on_surface(c) || items.empty()) return false;
    // Every entry is checked before the first one moves, so a bad entry late in the map cannot
    // leave the request half unloaded.
    for (const auto& [key, amount] : items) {
        if (!valid_item(key, amount)) return false;
        const double aboard = get_float(c.cargo, Key::runtime(key), 0.0);
        const double asked = amount.as_float(0.0);
        // No slack here: the amount aboard is a hard limit, so the subtraction below cannot go
        // negative.
        if (asked > aboard) {
            m.note = trf("Gemide yeterli %s yok: %.1f / %.1f.", resource_costs::display_name(key),
                         aboard, asked);
            return false;
        }
    }
    for (const auto& [key, amount] : items) {
        const double asked = amount.as_float(0.0);
        c.set_resource(key, c.resource(key) + asked);
        add_to(c.cargo, key, -asked);
        // Taking 9.99995 out of 10 leaves 0.00005, which counts as empty and drops the key.
        if (get_float(c.cargo, Key::runtime(key), 0.0) <= TOLERANCE)
            c.cargo.erase(Key::runtime(key));
    }
    c.cost_preview() = Dict{};
    c.worlds->commit(c);
    m.note = trf("İndirildi: %s • Kalan boş alan %.1f", contents(items), free_space(c));
    c.save_progress();
    return true;
}

Dict cargo_ops::starter_package(const campaign&) {
    Dict package;
    for (std::string_view kind : PACKAGE_BUILDINGS) {
        for (const auto& [key, amount] : colony_model::build_cost(kind))
            add_to(package, key, amount.as_float(0.0));
    }
    // The clamp keeps a cost smaller than the expected loot from turning negative. Uranium is then
    // set outright, replacing whatever the costs gave.
    for (const Allowance& a : LEFT_TO_LOOT) {
        const Key k(a.key);
        package.set(k, std::max(0.0, get_float(package, k, 0.0) - a.amount));
    }
    package.set("uranium", PACKAGE_URANIUM);
    for (const Allowance& a : PACKAGE_EXTRAS)
        add_to(package, a.key, a.amount);
    return package;
}

Dict cargo_ops::starter_missing(const campaign& c, const Dict& hold) {
    Dict missing;
    for (const auto& [key, amount] : starter_package(c)) {
        // Each resource is compared by itself: 35 stone needed with 20 aboard gives 15, and spare
        // iron does not offset it.
        const double lack = amount.as_float(0.0) - get_float(hold, Key::runtime(key), 0.0);
        if (lack > 0.0) missing.insert_or_assign(std::string(key), lack);
    }
    return missing;
}

Dict cargo_ops::starter_missing(const campaign& c) {
    return starter_missing(c, c.cargo);
}

bool cargo_ops::load_starter(campaign& c) {
    if (c.ship_type != "cargo") {
        c.colony().note = tr("Koloni kurulum paketi için Kargo Gemisi seçin.");
        return false;
    }
    // Loading just the gap means a repeated call with a full kit charges nothing and still returns
    // true.
    const Dict missing = starter_missing(c);
    if (missing.empty()) {
        c.colony().note = tr("Koloni kurulum paketi gemide zaten hazır; tekrar yüklenmedi.");
        return true;
    }
    return load_items(c, missing);
}

}  // namespace vortana
