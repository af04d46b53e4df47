// Sites that become buildings, and buildings that gain levels.
#include <algorithm>

#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resource_costs.hpp"

namespace vortana {
namespace {

constexpr double SITE_SECONDS = 20.0;
constexpr double LEVEL_HP = 40.0;

bool completed(const Dict& b) {
    return get_float(b, "progress", 0.0) >= 1.0;
}

}  // namespace

void colony_model::building_step(double dt) {
    for (const Value& v : buildings.duplicate()) {
        if (!v.is_dict()) continue;
        Dict b = v.as_dict();
        if (!owned_by_player(b) || get_bool(b, "shipyard", false)) continue;
        const std::string kind = get_string(b, "kind", "");
        if (completed(b)) {
            double remaining = get_float(b, "upgrade_remaining", 0.0);
            if (remaining > 0.0) {
                remaining -= dt * production_speed();
                b.set("upgrade_remaining", remaining);
                if (remaining <= 0.0) {
                    const double gain = is_center(b) ? CENTER_LEVEL_HP : LEVEL_HP;
                    b.set("level", get_int(b, "level", 1) + 1);
                    b.set("max_hp", get_float(b, "max_hp", BUILDING_HP) + gain);
                    b.set("hp", get_float(b, "hp", BUILDING_HP) + gain);
                    note = trf("%s yükseltildi; üretim kapasitesi arttı.", name_of(kind));
                }
            }
            if (kind == "water_plant") green_step(b, dt);
            continue;
        }

        const std::int64_t id = get_int(b, "id", -1);
        std::int64_t builders = 0;
        if (kind == "tech_center") {
            int workers = 0, elites = 0;
            for (const Value& pv : people) {
                const Dict* p = pv.dict_ptr();
                if (!p || get_int(*p, "target", -1) != id || !can_staff(*p, b) || !at_work(*p, b))
                    continue;
                const std::string_view role = get_string_view(*p, "role", "");
                workers += role == "worker";
                elites += role == "elite";
            }
            builders = (workers >= 5 && elites >= 1) ? 1 : 0;
        } else {
            builders = staff(b, true);
        }
        const double progress = std::min(
            1.0, get_float(b, "progress", 0.0) + static_cast<double>(builders) * labor_efficiency *
                                                     dt * production_speed() / SITE_SECONDS);
        b.set("progress", progress);
        if (progress < 1.0) continue;

        if (kind == "water_plant") {
            rebuild_lakes();
            rebuild_paths();
            evacuate_water_tiles();
            note =
                tr("Su tesisi tamamlandı; doğal göl oluştu. Kıyıya oksijen tesisi kurabilirsiniz. "
                   "Çevre zamanla "
                   "yeşerecek.");
        }
        const std::string staff_role = required_role(b);
        for (const Value& pv : people) {
            if (!pv.is_dict()) continue;
            Dict p = pv.as_dict();
            if (get_int(p, "target", -1) != id) continue;
            if (!staff_role.empty() && get_string_view(p, "role", "") == staff_role) {
                p.set("job", "work");
            } else {
                become_idle(p);
            }
        }
    }
}

bool colony_model::upgrade_building(ColonyContext& context, Dict b) {
    const std::int64_t level = get_int(b, "level", 1);
    const bool tech = get_string_view(b, "kind", "") == "tech_center";
    if (!owned_by_player(b)) {
        note = tr("Düşman binasını geliştiremezsiniz.");
        return false;
    }
    const std::int64_t tech_level = max_level("tech_center");
    if (tech_level == 0) {
        note = tr("Binayı geliştirmek için önce Teknoloji Merkezi kurun.");
        return false;
    }
    if (!tech && level >= tech_level + 1) {
        note =
            trf("Bu yükseltme için Teknoloji Merkezi seviye %d gerekiyor. Önce Teknoloji Merkezini "
                "Yükselt.",
                level);
        return false;
    }
    if (!completed(b)) {
        note = tr("Önce bina inşaatı tamamlanmalıdır.");
        return false;
    }
    if (get_float(b, "upgrade_remaining", 0.0) > 0.0) {
        note = tr("Bu binanın yükseltmesi zaten sürüyor.");
        return false;
    }
    if (tech) {
        const std::int64_t at_work_now = staff(b, true);
        if (at_work_now < level + 1) {
            note =
                trn("Teknoloji Merkezi seviye %d için %d Elit İnsan daha görevlendirmeniz gerekli.",
                    level + 1 - at_work_now, level + 1, level + 1 - at_work_now);
            return false;
        }
    }
    const Dict price = upgrade_cost(b);
    if (!context.pay(price)) {
        note = resource_costs::missing(context, price);
        return false;
    }
    const double duration = 20.0 + 10.0 * static_cast<double>(level);
    b.set("upgrade_duration", duration);
    b.set("upgrade_remaining", duration);
    note =
        tr("Yükseltme başladı. Tamamlanınca kapasite artacak; ilerleme binanın üstünde görünür.");
    context.save_progress();
    return true;
}

}  // namespace vortana
