#include "simulation/building_facts.hpp"

#include "simulation/colony_model.hpp"

namespace vortana {

bool building_row::living(const Dict& b) {
    return get_float(b, "hp", colony_model::BUILDING_HP) > 0.0;
}

BuildingFact BuildingFacts::read_building(const Dict& b) {
    BuildingFact f;
    f.record = true;
    f.kind = std::string(building_row::kind(b));
    f.kind_index = building_kind_index(f.kind);
    f.id = get_int(b, "id", -1);
    const Value* level = b.find("level");
    f.level = building_row::bounded(level ? level->as_int(1) : 1);
    f.raw_level = level ? level->as_int(0) : 0;
    f.at = point_of(b);
    f.progress = get_float(b, "progress", 0.0);
    f.completed = f.progress >= 1.0;
    const Value* hp = b.find("hp");
    f.living = (hp ? hp->as_float(colony_model::BUILDING_HP) : colony_model::BUILDING_HP) > 0.0;
    f.standing = (hp ? hp->as_float(0.0) : 0.0) > 0.0;
    f.owned = owned_by_player(b);
    f.net_key = has(b, "net_key");
    f.captured = get_bool(b, "captured", false);
    return f;
}

PersonFact BuildingFacts::read_person(const Dict& p, const Array* path) {
    PersonFact f;
    f.record = true;
    f.role = std::string(get_string_view(p, "role", ""));
    f.aboard = get_bool(p, "aboard", false);
    const Value* hp = p.find("hp");
    f.fallen = hp && !(hp->as_float(0.0) > 0.0);
    f.target = get_int(p, "target", -1);
    // The rest only matters for somebody with a job to stand at.
    if (f.target < 0 || f.aboard || (path && !path->empty())) return f;
    const std::string_view job = get_string_view(p, "job", "");
    f.ready = !get_bool(p, "diplomatic", false) && (job == "work" || job == "build");
    if (f.ready) f.at = point_of(p);
    return f;
}

}  // namespace vortana
