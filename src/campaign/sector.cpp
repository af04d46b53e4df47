#include "campaign/sector.hpp"

#include <algorithm>

namespace vortana {
namespace {

struct PlanetStart {
    bool bot;
    double fuel, uranium;
    std::int64_t guards;
};
constexpr PlanetStart PLANET_STARTS[] = {
    {true, 80.0, 0.0, 2}, {true, 8.0, 0.0, 2}, {false, 0.0, 12.0, 0}, {true, 8.0, 0.0, 2}};

}  // namespace

sector::sector() {
    for (const PlanetStart& s : PLANET_STARTS) {
        Dict p;
        p.set("bot", s.bot);
        p.set("settlement", s.bot);
        p.set("owned", false);
        p.set("scouted", false);
        p.set("orbital_station", s.bot);
        p.set("station_build", Dict{});
        p.set("fuel", s.fuel);
        p.set("uranium", s.uranium);
        p.set("guards_left", s.guards);
        p.set("development", 1);
        p.set("raid_clock", 120.0);
        p.set("stock", Dict{});
        p.set("captured_at", -1.0);
        planets.push_back(p);
    }
}

Dict sector::planet(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(planets.size())) return Dict{};
    return planets.at(static_cast<std::size_t>(index)).as_dict();
}

bool sector::has_station(std::int64_t index) const {
    const Dict p = planet(index);
    if (p.empty()) return false;
    if (has(p, "orbital_station")) return get_bool(p, "orbital_station", false);
    return get_bool(p, "settlement", false);
}

double sector::orbital_fuel_room(std::int64_t index) const {
    const Dict p = planet(index);
    if (p.empty() || !get_bool(p, "settlement", false)) return 0.0;
    return std::max(0.0, ORBIT_FUEL_CAPACITY - get_float(p, "fuel", 0.0));
}

FuelSplit sector::fuel_production(int index, double available_uranium, double active_level,
                                  double surface_stock, double dt, double surface_capacity) {
    const Refining r = refine(orbital_fuel_room(index), available_uranium, active_level,
                              surface_stock, dt, surface_capacity);
    if (r.orbital > 0.0) {
        Dict p = planet(index);
        if (!p.empty()) p.set("fuel", get_float(p, "fuel", 0.0) + r.orbital);
    }
    return {r.uranium, r.surface};
}

Dict sector::data() const {
    Dict d;
    d.set("planets", planets);
    d.set("elapsed", elapsed);
    d.set("incoming", incoming);
    d.set("bot_count", bot_count);
    return d;
}

void sector::restore(const Value& value) {
    const Dict* d = value.dict_ptr();
    if (!d) return;
    elapsed = std::max(0.0, get_float(*d, "elapsed", 0.0));
    bot_count = std::clamp<std::int64_t>(get_int(*d, "bot_count", 3), 1, 4);
    incoming = get_array(*d, "incoming").duplicate_deep();
    const Array saved = get_array(*d, "planets");
    for (std::size_t i = 0; i < planets.size() && i < saved.size(); ++i) {
        const Dict* entry = saved.at(i).dict_ptr();
        if (!entry) continue;
        Dict record = planets.at(i).as_dict();
        for (const std::string& key : record.keys()) {
            if (const Value* v = entry->find(Key::runtime(key))) {
                record.set(Key::runtime(key),
                           v->is_array() || v->is_dict() ? v->duplicate_deep() : *v);
            }
        }
        if (!entry->has("orbital_station"))
            record.set("orbital_station", get_bool(record, "settlement", false));
    }
}

}  // namespace vortana
