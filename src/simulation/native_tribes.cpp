#include "simulation/native_tribes.hpp"

#include <charconv>

#include "core/translation.hpp"

namespace vortana {
namespace {

struct VillageStart {
    int id, x, y, population;
    double hp, grace, raid;
    bool discovered;
};
constexpr VillageStart VILLAGE_STARTS[] = {
    {1, 22, 8, 8, 120.0, 180.0, 60.0, true},
    {2, 46, 29, 10, 160.0, 180.0, 90.0, false},
};

constexpr std::string_view STORE_KEYS[] = {"water", "oxygen", "stone", "food"};

}  // namespace

void native_tribes::setup(std::int64_t seed_value) {
    rng.seed(static_cast<std::uint64_t>(seed_value ^ SEED_MASK));
    villages = Array{};
    for (const VillageStart& s : VILLAGE_STARTS) {
        Dict v{{"id", s.id},
               {"x", s.x},
               {"y", s.y},
               {"status", "neutral"},
               {"population", s.population},
               {"hp", s.hp},
               {"grace", s.grace},
               {"raid", s.raid},
               {"offer_used", false},
               {"assault", false},
               {"troops", Array{}},
               {"defended", false},
               {"discovered", s.discovered},
               {"loot", Dict{}}};
        normalize_stores(v);
        villages.push_back(v);
    }
}

Dict native_tribes::get_village(std::int64_t id) const {
    for (const Value& v : villages) {
        const Dict* d = v.dict_ptr();
        if (d && get_int(*d, "id", -1) == id) return *d;
    }
    return Dict{};
}

std::string native_tribes::status_name(std::string_view status) {
    if (status == "neutral") return tr("Tarafsız");
    if (status == "hostile") return tr("Düşman");
    if (status == "joined") return tr("Barışla katıldı");
    if (status == "conquered") return tr("Ele geçirildi");
    return tr(status);
}

void native_tribes::normalize_stores(Dict& village) {
    Dict loot;
    if (const Dict* existing = village.get("loot").dict_ptr()) {
        loot = *existing;
    } else {
        village.set("loot", loot);
    }
    for (const std::string& key : loot.keys()) {
        bool keep = false;
        for (std::string_view k : STORE_KEYS)
            keep = keep || k == key;
        if (!keep) loot.erase(Key(key));
    }
    const bool claimed = get_bool(village, "stores_claimed", false);
    const double population = static_cast<double>(get_int(village, "population", 8));
    for (std::string_view k : STORE_KEYS) {
        if (loot.has(Key(k))) continue;
        const double per = (k == "water" || k == "oxygen") ? 6.0 : 10.0;
        loot.set(Key(k), claimed ? 0.0 : population * per);
    }
}

Dict native_tribes::data() const {
    return Dict{{"villages", villages},
                {"diplomacy", diplomacy},
                {"sortie", sortie},
                {"rng_state", std::to_string(rng.state())}};
}

void native_tribes::restore(const Value& value) {
    const Dict* d = value.dict_ptr();
    if (!d) return;
    if (const Array* list = d->get("villages").array_ptr()) villages = *list;
    for (Value& v : villages) {
        if (Dict* village = v.dict_ptr()) normalize_stores(*village);
    }
    diplomacy = d->get("diplomacy").is_dict() ? d->get("diplomacy").as_dict() : Dict{};
    sortie = d->get("sortie").is_dict() ? d->get("sortie").as_dict() : Dict{};
    const Value& state = d->get("rng_state");
    if (state.is_string()) {
        const std::string_view text = state.as_string_view("");
        std::uint64_t parsed = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (ec == std::errc() && end == text.data() + text.size()) rng.set_state(parsed);
    } else if (state.is_number()) {
        rng.set_state(static_cast<std::uint64_t>(state.as_int(0)));
    }
}

}  // namespace vortana
