#include "campaign/convoy_ops.hpp"

#include <algorithm>

#include "campaign/campaign.hpp"
#include "core/translation.hpp"

namespace vortana {

bool convoy_ops::launch(campaign& c, std::int64_t index, std::string_view mode,
                        const Dict& payload) {
    c.planned_fleet = Array{};
    return c.begin_order(index, mode, payload, false);
}

std::string convoy_ops::fuel_reason(const campaign& c, double amount) const {
    for (const Value& v : c.convoy_flights) {
        const Dict* escort = v.dict_ptr();
        if (!escort || !(get_float(*escort, "hp", 0.0) > 0.0)) continue;
        const double fuel = get_float(*escort, "fuel", 0.0);
        if (fuel < amount) {
            return trf("Filo gemisi %d için yakıt yetersiz: %.1f / %.1f. Yakıt ikmali yapın.",
                       get_int(*escort, "id", -1), fuel, amount);
        }
    }
    return "";
}

void convoy_ops::spend(campaign& c, double amount) {
    for (Value& v : c.convoy_flights) {
        if (Dict* escort = v.dict_ptr())
            escort->set("fuel", std::max(0.0, get_float(*escort, "fuel", 0.0) - amount));
    }
}

}  // namespace vortana
