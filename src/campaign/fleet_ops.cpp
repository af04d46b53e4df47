#include "campaign/fleet_ops.hpp"

#include <algorithm>

namespace vortana {

void fleet_ops::normalize(WorldRecord& record) const {
    std::erase_if(record.ships.items(), [](const Value& v) {
        const Dict* s = v.dict_ptr();
        return !s || !has(*s, "id");
    });
}

}  // namespace vortana
