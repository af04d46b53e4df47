// Repairs of damaged buildings by technicians and workers.
#include "core/translation.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

bool colony_model::repair_building(Dict& p, const Dict& b) {
    if (!(get_float(b, "hp", BUILDING_HP) < get_float(b, "max_hp", BUILDING_HP))) {
        note = tr("Bu bina tamir gerektirmiyor.");
        return false;
    }
    if (!stand_near(p, point_of(b), 2.8)) {
        note = tr("Tamir için binanın kenarına ulaşılabilir yol yok.");
        return false;
    }
    p.erase("care_target");
    p.set("target", -1);
    p.set("job", "repair");
    p.set("repair_type", "building");
    p.set("repair_id", get_int(b, "id", -1));
    note = get_string_view(p, "role", "") == "worker"
               ? tr("İşçi bina onarımına gidiyor. Üç işçi bir teknisyen hızında çalışır.")
               : tr("Teknisyen bina tamirine gidiyor.");
    return true;
}

}  // namespace vortana
