// Sites that become buildings, and buildings that gain levels.
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resource_costs.hpp"
#include "simulation/rule_marks.hpp"

namespace vortana {
namespace {

constexpr double SITE_SECONDS = 20.0;
constexpr double LEVEL_HP = 40.0;

bool completed(const Dict& b) {
    return get_float(b, "progress", 0.0) >= 1.0;
}

// The people with a target, in list order, read once for all sites of a step: a site's
// builders are among those whose target is its id.
class SiteCrews {
  public:
    explicit SiteCrews(const colony_model& m) : m_(m) {}

    struct Crew {
        std::int64_t target;
        const Dict* row;
    };
    // The people whose target is `id` (ids below zero name nobody). Targets are read once:
    // nothing but a finished site changes them within the step, and that calls forget().
    std::span<const Crew> of(std::int64_t id) {
        if (!gathered_) gather();
        if (id < 0) return {};
        const auto [first, last] =
            std::equal_range(crews_.begin(), crews_.end(), Crew{id, nullptr}, by_target);
        // A pointer and a count: not every standard library takes an iterator pair here.
        return {crews_.data() + (first - crews_.begin()),
                static_cast<std::size_t>(last - first)};
    }
    // Targets may have changed: gather again when next asked.
    void forget() { gathered_ = false; }

  private:
    static bool by_target(const Crew& a, const Crew& b) { return a.target < b.target; }
    void gather() {
        gathered_ = true;
        crews_.clear();
        for (const Value& v : m_.people) {
            const Dict* p = v.dict_ptr();
            const std::int64_t target = p ? get_int(*p, "target", -1) : -1;
            if (target >= 0) crews_.push_back({target, p});
        }
        std::stable_sort(crews_.begin(), crews_.end(), by_target);
    }

    const colony_model& m_;
    std::vector<Crew> crews_;
    bool gathered_ = false;
};

}  // namespace

void colony_model::building_step(double dt) {
    // The buildings with something to do, taken before any changes: a site, an upgrade running
    // or a water plant greening. The others are another's, a shipyard or finished and still,
    // and nothing in the step changes that of another building, so they are passed over.
    RowMarks& idle = rule_marks_of(*this).building_step_idle;
    std::vector<Dict> busy;
    {
        const Array& rows = buildings;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Dict* b = rows[i].dict_ptr();
            if (!b || idle.passed(i, *b)) continue;
            if (!owned_by_player(*b) || get_bool(*b, "shipyard", false) ||
                (completed(*b) && !(get_float(*b, "upgrade_remaining", 0.0) > 0.0) &&
                 get_string_view(*b, "kind", "") != "water_plant")) {
                idle.mark(i, *b, true);
                continue;
            }
            busy.push_back(*b);
        }
        idle.keep(rows.size());
    }
    // The speed stands until a building gains a level or a site is finished.
    std::optional<double> speed;
    const auto production = [&] {
        if (!speed) speed = production_speed();
        return *speed;
    };
    SiteCrews crews(*this);
    for (Dict& b : busy) {
        const std::string kind = get_string(b, "kind", "");
        if (completed(b)) {
            double remaining = get_float(b, "upgrade_remaining", 0.0);
            if (remaining > 0.0) {
                remaining -= dt * production();
                b.set("upgrade_remaining", remaining);
                if (remaining <= 0.0) {
                    speed.reset();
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
            for (const auto& crew : crews.of(id)) {
                const Dict& p = *crew.row;
                if (!can_staff(p, b) || !at_work(p, b)) continue;
                const std::string_view role = get_string_view(p, "role", "");
                workers += role == "worker";
                elites += role == "elite";
            }
            builders = (workers >= 5 && elites >= 1) ? 1 : 0;
        } else {
            // staff(b, true), from the people gathered once.
            for (const auto& crew : crews.of(id))
                builders += can_staff(*crew.row, b) && at_work(*crew.row, b);
        }
        const double progress = std::min(
            1.0, get_float(b, "progress", 0.0) + static_cast<double>(builders) * labor_efficiency *
                                                     dt * production() / SITE_SECONDS);
        b.set("progress", progress);
        if (progress < 1.0) continue;
        speed.reset();
        // The finished site's people change their jobs, and a lake moves and reassigns people.
        crews.forget();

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
