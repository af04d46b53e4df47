// Building rules of the colony model: who builds and staffs a building, how many it needs,
// what it yields and draws, housing, where a kind may stand and why not, and what it costs.
#include <algorithm>
#include <cmath>
#include <set>

#include "core/translation.hpp"
#include "simulation/building_facts.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

std::string_view kind_of(const Dict& b) {
    return building_row::kind(b);
}
std::int64_t bounded(std::int64_t n) {
    return building_row::bounded(n);
}
std::int64_t level_of(const Dict& b) {
    return building_row::level(b);
}
bool completed(const Dict& b) {
    return building_row::completed(b);
}
bool living(const Dict& b) {
    return building_row::living(b);
}
bool aboard(const Dict& p) {
    return get_bool(p, "aboard", false);
}
bool diplomatic(const Dict& p) {
    return get_bool(p, "diplomatic", false);
}
bool is_farm_or_ranch(std::string_view kind) {
    return kind == "farm" || kind == "ranch";
}
// Holds for finished buildings; while under construction these kinds still need a builder.
bool takes_no_staff(std::string_view kind) {
    return kind == "habitat" || kind == "house" || kind == "launch_pad" || kind == "aa_tower";
}

// The ground a mine must stand on; empty for kinds that are not mines.
std::string_view deposit_terrain(std::string_view kind) {
    if (kind == "iron_mine") return "iron";
    if (kind == "uranium_mine") return "uranium";
    if (kind == "quarry") return "stone";
    if (kind == "gold_mine") return "gold";
    return {};
}

// An id of -1 is "none" on both sides, so it never pairs a person with a building.
bool targets(const Dict& p, std::int64_t building_id) {
    return building_id >= 0 && get_int(p, "target", -1) == building_id;
}

// The staff a building of the kind asks for, given the colony's best technology center level.
std::int64_t staff_needed(std::string_view kind, bool done, std::int64_t building_level,
                          std::int64_t extra, std::int64_t tech) {
    // The six at a technology centre site match the 5 workers and 1 elite that construction_reason
    // demands.
    if (!done) return kind == "tech_center" ? 6 : 1;
    // extra is added before the need is worked out, so passing 1 gives the need one level higher.
    const std::int64_t level = building_level + extra;
    if (kind == "tech_center") return level;
    if (takes_no_staff(kind)) return 0;
    const std::int64_t base = is_farm_or_ranch(kind) ? 3 : 2;
    // Without technology the need grows with the level: a mine of level 4 asks for 4 * 2 = 8.
    if (tech <= 0) return level * base;
    // A technology centre lowers the need of higher levels instead of raising it.
    const double divisor = 1.0 + 0.5 * static_cast<double>(tech) +
                           0.2 * static_cast<double>(std::max<std::int64_t>(0, level - 1));
    // With technology level 1, a farm of level 1 has the divisor 1.5 and needs 3 / 1.5 = 2 people,
    // and one of level 4 has 2.1 and needs 1.43, rounded to 1. High technology would round down to
    // 0, so at least one person is kept.
    const double need = std::round(static_cast<double>(base) / divisor);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(need));
}
std::int64_t staff_needed(const Dict& b, std::int64_t extra, std::int64_t tech) {
    return staff_needed(kind_of(b), completed(b), level_of(b), extra, tech);
}

// Houses, launch pads and towers fall to the worker here, although they take nobody once finished.
std::string_view builder_role_of(std::string_view kind) {
    if (is_farm_or_ranch(kind)) return "villager";
    if (kind == "tech_center") return "elite";
    return "worker";
}

// The role that builds a site or staffs a finished building; empty when it takes nobody.
std::string_view role_for(std::string_view kind, bool done) {
    if (!done) return builder_role_of(kind);
    if (is_farm_or_ranch(kind)) return "villager";
    if (kind == "tech_center") return "elite";
    if (takes_no_staff(kind)) return {};
    return "worker";
}
std::string_view role_for(const Dict& b) {
    return role_for(kind_of(b), completed(b));
}

// Who a building takes, read once from its record.
struct StaffRule {
    std::string_view needed;   // the role it asks for; empty: nobody
    bool natives = false;      // a finished mine, quarry, farm or ranch also takes natives
    bool any_builder = false;  // a technology centre site takes workers and elites alike
};

// For a finished house, pad or tower the role is empty and both flags are false, so role_fits
// turns everybody away.
StaffRule staff_rule(std::string_view kind, bool done) {
    return {role_for(kind, done),
            done && (!deposit_terrain(kind).empty() || is_farm_or_ranch(kind)),
            kind == "tech_center" && !done};
}
StaffRule staff_rule(const Dict& b) {
    return staff_rule(kind_of(b), completed(b));
}

// production_factor of a building from the staff at work, with the best technology centre
// level known and the labour factor.
double output_of(std::string_view kind, bool done, std::int64_t level, double regular, double local,
                 std::int64_t tech, double labor) {
    // Kinds that need nobody would give 0 here; the lower bound of 1 keeps the divisions below
    // defined.
    const double needed =
        static_cast<double>(std::max<std::int64_t>(1, staff_needed(kind, done, level, 0, tech)));
    double staffing = regular / needed;
    // Extra workers at a water plant keep adding output.
    if (kind != "water_plant") staffing = std::min(1.0, staffing);
    const std::string_view role = role_for(kind, done);
    // The labour factor scales workers, villagers and natives, but not elites.
    const double regular_factor = (role == "worker" || role == "villager") ? labor : 1.0;
    // Natives are added after the cap, so they raise output even at a fully staffed building. A
    // level 2 mine without technology needs 4: with 2 workers, 1 native and a labour factor of 1
    // it gives 2 * (0.5 + 1.1 / 4) = 1.55.
    return static_cast<double>(level) * (staffing * regular_factor + local * 1.1 * labor / needed);
}

// The role half of can_staff: whether a person of `role` builds or staffs the building.
bool role_fits(std::string_view role, const StaffRule& rule) {
    if (rule.any_builder && (role == "worker" || role == "elite")) return true;
    // The flag alone decides for natives, so they never fit a construction site.
    if (role == "native") return rule.natives;
    // A building whose role is empty takes nobody, also a record that lacks a role.
    return !rule.needed.empty() && role == rule.needed;
}

// The index is fixed at compile time and relies on the kind being listed in BUILDING_KINDS; a
// result of -1 would become an enormous index.
constexpr auto TECH_CENTER = static_cast<std::size_t>(building_kind_index("tech_center"));

// A person ready for work, read once per step.
struct Worker {
    std::int64_t target;
    // This view points into the text held by the person facts, so those must not be refreshed
    // while a Worker is in use.
    std::string_view role;
    Vec2 at;
};

}  // namespace

std::string colony_model::builder_role(std::string_view kind) {
    return std::string(builder_role_of(kind));
}

bool colony_model::is_building_kind(std::string_view kind) {
    for (const NamedKind& n : NAMES()) {
        if (n.kind == kind) return true;
    }
    return false;
}

std::string colony_model::required_role(const Dict& b) const {
    return std::string(role_for(b));
}

// Answers whether the person could serve there at all; where they stand and which building they
// target is checked by the callers.
bool colony_model::can_staff(const Dict& p, const Dict& b) const {
    if (diplomatic(p) || aboard(p)) return false;
    return role_fits(get_string_view(p, "role", ""), staff_rule(b));
}

// Uses the colony's own technology centre; shared_technology does not lower the need for staff.
std::int64_t colony_model::required_staff(const Dict& b, std::int64_t extra) const {
    return staff_needed(b, extra, local_level("tech_center"));
}

// Without the arrived flag, people still on their way count too, which shows the places taken;
// with it, only those standing at their work count.
std::int64_t colony_model::staff(const Dict& b, bool arrived) const {
    const std::int64_t id = get_int(b, "id", -1);
    std::int64_t n = 0;
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        if (!p || !targets(*p, id) || !can_staff(*p, b)) continue;
        if (arrived && !at_work(*p, b)) continue;
        ++n;
    }
    return n;
}

bool colony_model::at_work(const Dict& p, const Dict& b) const {
    // A remaining path means the person is still walking, even if already within reach of the
    // building.
    if (!get_array(p, "path").empty()) return false;
    const std::string_view job = get_string_view(p, "job", "");
    if (job != "work" && job != "build") return false;
    return standing_at_work(point_of(p), point_of(b));
}

// Split from at_work so that active_levels can apply the same test to positions it has already
// read.
bool colony_model::standing_at_work(Vec2 position, Vec2 building) const {
    if (distance(position, building) > WORK_DISTANCE) return false;
    // Being near is not enough: somebody whose position is not walkable does not count as working.
    return walking->walkable(position);
}

std::int64_t colony_model::local_level(std::string_view kind) const {
    // Known kinds come from the cached maxima; any other kind is searched for row by row under the
    // same conditions. Both give 0 when no completed, living, own building exists.
    if (const int i = building_kind_index(kind); i >= 0)
        return BuildingFacts::of(*this).levels(buildings)[static_cast<std::size_t>(i)];
    std::int64_t best = 0;
    for (const BuildingFact& b : BuildingFacts::of(*this).buildings(buildings)) {
        if (b.levels() && b.kind == kind) best = std::max(best, b.level);
    }
    return best;
}

// levels must have room for at least as many entries as kinds; entries beyond them are left at 0.
void colony_model::local_levels(std::span<const std::string_view> kinds,
                                std::span<std::int64_t> levels) const {
    std::fill(levels.begin(), levels.end(), 0);
    const auto& known = BuildingFacts::of(*this).levels(buildings);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const int k = building_kind_index(kinds[i]);
        levels[i] = k >= 0 ? known[static_cast<std::size_t>(k)] : local_level(kinds[i]);
    }
}

// Shared technology opens building kinds and affects upgrade prices through this method, while
// staffing and production read local_level and ignore it.
std::int64_t colony_model::max_level(std::string_view kind) const {
    const std::int64_t local = local_level(kind);
    return kind == "tech_center" ? std::max(local, shared_technology) : local;
}

// Each level of the local technology centre adds a fifth, so level 3 gives 1.6 and a colony
// without one stays at 1.0.
double colony_model::production_speed() const {
    return 1.0 + 0.2 * static_cast<double>(local_level("tech_center"));
}

// Scans all people for a single building. active_levels computes the same value for every building
// at once, so a change to who counts here must be made there as well.
double colony_model::production_factor(const Dict& b) const {
    if (!completed(b) || !living(b) || !owned_by_player(b)) return 0.0;
    const std::int64_t id = get_int(b, "id", -1);
    double regular = 0.0, local = 0.0;
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        if (!p || !targets(*p, id) || !can_staff(*p, b) || !at_work(*p, b)) continue;
        (get_string_view(*p, "role", "") == "native" ? local : regular) += 1.0;
    }
    return output_factor(b, regular, local, local_level("tech_center"));
}

double colony_model::output_factor(const Dict& b, double regular, double local,
                                   std::int64_t tech) const {
    return output_of(kind_of(b), completed(b), level_of(b), regular, local, tech, labor_efficiency);
}

ActiveLevels colony_model::active_levels() const {
    // The staff is gathered per building once, so the step does not scan every person for
    // every producing building.
    std::vector<Worker> workers;
    for (const PersonFact& p : BuildingFacts::of(*this).people(people)) {
        // ready already covers the diplomatic, aboard, path and job tests of can_staff and
        // at_work; role and position are left for the loop over the buildings.
        if (!p.record || p.target < 0 || !p.ready) continue;
        workers.push_back({p.target, p.role, p.at});
    }
    // Grouped by the building they name; the list order within a building does not matter.
    std::sort(workers.begin(), workers.end(),
              [](const Worker& a, const Worker& b) { return a.target < b.target; });
    const std::int64_t tech = BuildingFacts::of(*this).levels(buildings)[TECH_CENTER];
    const std::span<const BuildingFact> facts = BuildingFacts::of(*this).buildings(buildings);
    ActiveLevels levels;
    for (const BuildingFact& b : facts) {
        if (!b.record || !b.completed || !b.living) continue;
        // A completed, living building of another owner is still added with a factor of 0, which
        // marks its kind as present.
        double factor = 0.0;
        if (b.owned) {
            double regular = 0.0, local = 0.0;
            const StaffRule rule = staff_rule(b.kind, b.completed);
            // The binary search needs the sort above. A building without an id has -1 and finds
            // nobody, because negative targets were dropped when the workers were gathered.
            auto w = std::lower_bound(workers.begin(), workers.end(), b.id,
                                      [](const Worker& x, std::int64_t t) { return x.target < t; });
            for (; w != workers.end() && w->target == b.id; ++w) {
                if (!role_fits(w->role, rule) || !standing_at_work(w->at, b.at)) continue;
                (w->role == "native" ? local : regular) += 1.0;
            }
            factor =
                output_of(b.kind, b.completed, b.level, regular, local, tech, labor_efficiency);
        }
        levels.add(b.kind_index, b.kind, factor);
    }
    return levels;
}

// Computes all kinds to return one; a caller that needs several should take active_levels once and
// ask that.
double colony_model::active_level(std::string_view kind) const {
    return active_levels().of(kind);
}

double colony_model::extra_energy_demand() const {
    double total = 0.0;
    for (const BuildingFact& b : BuildingFacts::of(*this).buildings(buildings)) {
        // Besides unfinished, dead and foreign buildings, those with a net_key add nothing to this
        // sum.
        if (!b.levels() || b.net_key) continue;
        const std::string_view kind = b.kind;
        if (kind == "habitat" || kind == "house" || kind == "launch_pad" ||
            is_farm_or_ranch(kind)) {
            continue;
        }
        const double rate = kind == "oxygen_plant" ? 0.016 : 0.012;
        // Demand grows faster than the level: level 16 gives 16^1.25 = 32, so 0.384 for an
        // ordinary building and 0.512 for an oxygen plant, against 0.012 and 0.016 at level 1.
        total += rate * std::pow(static_cast<double>(b.level), 1.25);
    }
    return total;
}

std::int64_t colony_model::capacity() const {
    std::int64_t total = 0;
    for (const Value& v : natives.villages) {
        const Dict* village = v.dict_ptr();
        if (!village) continue;
        const std::string_view status = get_string_view(*village, "status", "");
        // A village adds housing once it has joined or been conquered; any other status adds none.
        if (status != "joined" && status != "conquered") continue;
        // A village without a stored housing capacity counts as housing exactly its population.
        // The bound keeps a damaged record from overflowing the total.
        total += bounded(get_int(*village, "housing_capacity", get_int(*village, "population", 0)));
    }
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !owned_by_player(*b) || !completed(*b)) continue;
        const std::string_view kind = kind_of(*b);
        // A centre of level 2 and a house of level 3 hold 2 * 24 + 3 * 8 = 72 people.
        if (kind == "habitat") total += 24 * level_of(*b);
        if (kind == "house") total += 8 * level_of(*b);
    }
    return total;
}

bool colony_model::elite_required(const Dict& p) const {
    if (get_string_view(p, "role", "") != "elite" || get_string_view(p, "job", "") != "work") {
        return false;
    }
    const std::int64_t target = get_int(p, "target", -1);
    if (target < 0) return false;
    const Dict center = get_building(target);
    if (center.empty() || kind_of(center) != "tech_center" || !completed(center)) return false;
    // A finished technology centre asks for as many elites as its level. At level 2 with two
    // elites at work both are required; with a third present, none of them is individually
    // required.
    return staff(center, true) <= level_of(center);
}

// Checks run from general to particular: requirements, villages, other buildings, footprint and
// people first, then the ground each kind asks for. The later branches return a final answer, so a
// new rule for all kinds has to stand before them.
bool colony_model::valid_site(std::string_view kind, Cell cell) const {
    if (!requirements_reason(kind).empty()) return false;
    const Vec2 point = to_point(cell);
    for (const Value& v : natives.villages) {
        const Dict* village = v.dict_ptr();
        // The distance is measured from the centre of the chosen cell and not from the edge of the
        // footprint.
        if (village && distance(point_of(*village), point) < 3.0) return false;
    }
    if (!building_at(cell).empty()) return false;
    // An oxygen plant may reach over its lake with its arms.
    for (const Cell c : footprint(cell)) {
        if (!occupancy_grid::on_map(c)) return false;
        // The exception is narrow: a blocked cell is accepted for an oxygen plant if it is water,
        // so other obstacles still refuse it.
        if (nav->blocked(c) && !(kind == "oxygen_plant" && is_water(to_point(c)))) return false;
    }
    // The kind of ground is judged by the middle cell alone; the rest of the footprint was checked
    // for the map edge and obstacles.
    const std::string ground = terrain(cell);
    if (ground == "outside" || ground == "water") return false;
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        if (p && distance(point_of(*p), point) < 0.5) return false;
    }
    // A mine is settled here in both directions: its own deposit is required, and the desert rule
    // at the end never applies to it.
    if (const std::string_view deposit = deposit_terrain(kind); !deposit.empty()) {
        return ground == deposit;
    }
    // The plant creates a lake, so a cell is valid only if lake_plan finds a place for it.
    if (kind == "water_plant") return ground == "desert" && lake_plan(cell).has_value();
    if (kind == "oxygen_plant") {
        return ground == "desert" && near_water(cell) && max_level("water_plant") > 0;
    }
    if (kind == "farm") {
        for (const Cell c : footprint(cell)) {
            // Every cell of the footprint has to be green enough; a single one below 0.35 refuses
            // the field.
            if (fertility_at(to_point(c)) < 0.35) return false;
        }
    }
    if (is_farm_or_ranch(kind) &&
        (max_level("water_plant") <= 0 || max_level("oxygen_plant") <= 0)) {
        return false;
    }
    return ground == "desert";
}

// Returns the first obstacle found, or an empty text if there is none, so the order of the checks
// decides which message the player sees. valid_site treats any text as a refusal.
std::string colony_model::requirements_reason(std::string_view kind) const {
    if (kind == "aa_tower" && max_level("tech_center") < 3) {
        return tr("Gemisavar için Teknoloji Merkezi seviye 3 gerekiyor.");
    }
    if (enemy_controlled)
        return tr("Bu koloni düşmanın elinde; burada üretim ve inşaat yapılamaz.");
    bool elite_here = false;
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        // An elite still aboard does not count as being on the planet.
        if (p && get_string_view(*p, "role", "") == "elite" && !aboard(*p)) {
            elite_here = true;
            break;
        }
    }
    if (kind == "habitat" && !elite_here) {
        return tr("Yeni Koloni Merkezi için bu gezegene en az 1 Elit İnsan getirmelisiniz.");
    }
    if ((kind == "house" || kind == "habitat") && max_level("quarry") == 0) {
        return tr("Taş Ocağı tamamlanmadan ev veya yeni Koloni Merkezi kuramazsınız.");
    }
    if (kind == "oxygen_plant" && max_level("water_plant") == 0) {
        return tr("Önce Su Üretim Tesisi tamamlanmalıdır.");
    }
    if (is_farm_or_ranch(kind) &&
        (max_level("water_plant") == 0 || max_level("oxygen_plant") == 0)) {
        return tr("Tarla ve çiftlik için su ve oksijen tesisleri tamamlanmalıdır.");
    }
    if (kind == "tech_center") {
        // The list order is the order in which missing buildings are named, one per call.
        for (const std::string_view needed :
             {"water_plant", "oxygen_plant", "farm", "house", "iron_mine"}) {
            if (max_level(needed) == 0) {
                return trf("Teknoloji Merkezi için önce %s tamamlanmalıdır.", name_of(needed));
            }
        }
        if (!elite_here) return tr("Elit İnsan olmadan Teknoloji Merkezi kurulamaz.");
    }
    return {};
}

std::string colony_model::construction_reason(std::string_view kind,
                                              const std::vector<std::int64_t>& ids) const {
    if (!is_building_kind(kind)) return tr("Geçersiz yapı türü.");
    if (std::string reason = requirements_reason(kind); !reason.empty()) return reason;
    const std::string builder = builder_role(kind);
    std::int64_t workers = 0, elites = 0, builders = 0;
    // A person named twice is still one pair of hands.
    const std::set<std::int64_t> chosen(ids.begin(), ids.end());
    for (const std::int64_t id : chosen) {
        const Dict p = get_person(id);
        // People who cannot build now are left out silently, so a selection made up of them counts
        // as no builders, not as an empty selection.
        if (p.empty() || aboard(p) || diplomatic(p)) continue;
        const std::string_view role = get_string_view(p, "role", "");
        if (role == "worker") ++workers;
        if (role == "elite") ++elites;
        if (role == builder) ++builders;
    }
    // Needs a mixed crew and is answered fully here. Nobody is picked automatically: an empty
    // selection reports 1 elite and 5 workers missing, and 3 workers alone report 1 elite and 2
    // workers.
    if (kind == "tech_center") {
        if (workers >= 5 && elites >= 1) return {};
        return trf(
            "Teknoloji Merkezi için birlikte 1 Elit İnsan ve 5 işçi seçin. Eksik: %d elit, "
            "%d işçi.",
            std::max<std::int64_t>(0, 1 - elites), std::max<std::int64_t>(0, 5 - workers));
    }
    // One fitting person in the selection is enough, whatever their current job. A selection
    // without one is refused even when idle builders stand elsewhere.
    if (!ids.empty()) {
        if (builders == 0) return trf("Bu yapıyı kurmak için %s seçin.", role_name(builder));
        return {};
    }
    // Without a selection somebody must be free, so this search, unlike the one above, asks for
    // the idle job.
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        if (p && get_string_view(*p, "role", "") == builder &&
            get_string_view(*p, "job", "") == "idle" && !aboard(*p) && !diplomatic(*p)) {
            return {};
        }
    }
    return trf("Bu yapıyı kurmak için boşta %s gerekiyor.", role_name(builder));
}

// Gives general advice by kind and does not look at the colony, so it can name a condition that is
// already met.
std::string colony_model::placement_hint(std::string_view kind) {
    if (kind == "oxygen_plant") {
        return tr(
            "Önce Su Üretim Tesisi tamamlanmalı; oksijen tesisi oluşan gölün kıyısına "
            "kurulabilir.");
    }
    if (kind == "farm") {
        return tr(
            "Tarla yalnız yeşermiş toprağa kurulabilir. Su tesisinin çevreyi yeşertmesini "
            "bekleyin; su ve oksijen tesisleri tamamlanmış olmalı.");
    }
    if (kind == "ranch")
        return tr("Tarla ve çiftlik için tamamlanmış su ve oksijen tesisleri gerekiyor.");
    if (kind == "water_plant") {
        return tr("Boş bir köşe seçin; tesisin yanında doğal göl için de boş alan kalmalı.");
    }
    if (!deposit_terrain(kind).empty()) {
        return tr("Haritadaki ilgili maden sembolüne tıklayarak tesisi yatağın üzerine kurun.");
    }
    return tr("Boş ve yürünebilir bir arazi seçin.");
}

// Names the first missing building in the order the requirements allow: water before oxygen, and
// both before farm and ranch. A building that is lost brings its step back.
std::string colony_model::next_step() const {
    if (max_level("habitat") == 0) {
        return tr("Yeni koloni: Elit İnsan ve malzeme getirin; önce Koloni Merkezi kurun.");
    }
    if (max_level("water_plant") == 0) return tr("1 • Su Üretim Tesisi kurun; göl oluşsun.");
    if (max_level("oxygen_plant") == 0) return tr("2 • Göl kıyısına Oksijen Üretim Tesisi kurun.");
    if (max_level("farm") == 0) return tr("3 • Köylüler için tarla kurun.");
    if (max_level("ranch") == 0) return tr("4 • Hayvan çiftliği kurun; yaşamı çoğaltın.");
    return tr("Koloni yaşıyor • Maden, nüfus ve teknolojiyle komşu dünyalara hazırlanın.");
}

// The price of level 1, which upgrade_cost also multiplies for later levels. Changing an amount
// here therefore changes every upgrade of that kind.
Dict colony_model::build_cost(std::string_view kind) {
    if (kind == "aa_tower") {
        return Dict{{"iron", 90.0}, {"stone", 60.0}, {"uranium", 12.0}, {"gold", 20.0}};
    }
    if (kind == "habitat")
        return Dict{{"iron", 25.0}, {"stone", 55.0}, {"water", 8.0}, {"oxygen", 8.0}};
    if (is_farm_or_ranch(kind)) return Dict{{"iron", 20.0}, {"stone", 25.0}, {"water", 10.0}};
    return Dict{{"iron", 40.0}, {"stone", 30.0}, {"water", 5.0}, {"oxygen", 5.0}};
}

Dict colony_model::upgrade_cost(const Dict& b) const {
    // Prices scale with the level being reached. Raising a mine from level 2 to 3 costs three
    // times the building price: 120 iron, 90 stone, 15 water and 15 oxygen.
    const double next = static_cast<double>(level_of(b) + 1);
    Dict cost = build_cost(kind_of(b));
    for (auto& [name, amount] : cost) {
        amount = amount.as_float(0.0) * next;
    }
    // With a technology centre the rare metals are priced by level alone.
    if (max_level("tech_center") > 0) {
        // These replace the multiplied amounts, so the order matters. A tower going to level 2
        // pays 10 gold and 4 uranium instead of 40 and 24, while kinds without rare metals in
        // their building price now pay them too.
        cost.set("gold", 5.0 * next);
        cost.set("uranium", 2.0 * next);
    }
    return cost;
}

}  // namespace vortana
