/*
 * Finds a surface ship by scanning the list in order; the background context answers its ship
 * queries through the same search.
 */
#include "simulation/world_record.hpp"

namespace vortana {

Dict find_ship(const Array& ships, std::int64_t id) {
    for (const Value& v : ships) {
        const Dict* s = v.dict_ptr();
        if (s && get_int(*s, "id", -1) == id) return *s;
    }
    return Dict{};
}

Dict BackgroundContext::get_surface_ship(std::int64_t id) {
    return find_ship(ships, id);
}

}  // namespace vortana
