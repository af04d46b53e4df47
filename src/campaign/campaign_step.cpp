// The campaign's step in its fixed order, defeat, orbital stations, teleportation of stocks,
// and the labour and life-support alerts.
#include <algorithm>

#include "campaign/campaign.hpp"
#include "campaign/campaign_air.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/translation.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/colony_economy.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

// Centre of the spot where attackers drain iron; produce applies a radius of 2.0 around it.
constexpr Vec2 RAID_CELL{9.0, 8.0};

// Overwrites every resource field: a key absent from the stock becomes 0, so pass a full stock and
// not just the changes.
void set_stock_fields(campaign& c, const Dict& stock) {
    for (std::string_view r : RESOURCES)
        c.set_resource(r, get_float(stock, Key(r), 0.0));
}

}  // namespace

// Advances the whole campaign by dt. The world in view keeps its stock in the campaign's own
// fields, so steps that work on a stock Dict build it from those fields and write it back before
// the next step reads them. Once the game is over or the bots report victory, nothing moves any
// more.
void campaign::produce(double dt) {
    if (game_over || bots.victory()) return;
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0.0)) return;
    apply_technology();
    bots.ensure(*this);
    share_technology();
    sector_state.elapsed += dt;
    sector_state.tick_stations(dt);
    worlds->tick_background(*this, dt);
    tick_stranded(dt);

    colony().update_labor(colony_worlds::stock(*this));
    colony().tick(dt);
    worlds->ensure_home(*this);
    WorldRecord* record = worlds->find(worlds->current);
    // Binds the colony that has just ticked, so the fleet and air steps act on the live model. The
    // record can be null, and the steps below that need one test for it.
    if (record) record->model = colony_model_ptr;
    if (record) {
        worlds->fleet.tick(*record, dt);
        air_missions_step(*record, dt);
    }
    collect_loot_receipts();

    // Picks another ship when the active one has no row in this world. A mission or a natives'
    // sortie holds this off.
    if (!mission_active && colony().natives.sortie.empty() && record &&
        find_ship(record->ships, active_ship_id).empty()) {
        worlds->choose_parked(*this);
    }
    // Looks the row up again because choose_parked may have just changed active_ship_id.
    if (!mission_active && record) {
        const Dict ship = find_ship(record->ships, active_ship_id);
        if (!ship.empty()) take_hull(ship);
    }
    natives_step(dt);
    // This can set game_over, yet the current step still runs to its end; the guard at the top
    // stops the next one.
    evaluate_colonies();
    share_technology();
    if (claim_village_stores()) {
        colony().note =
            tr("Köyün su, oksijen, taş ve besin stokları bu koloninin envanterine aktarıldı.");
    }
    loot_task_step(dt);
    bot_factions_step(dt);
    record_achievements();
    research_step(dt);

    // Each attacker without a laser, closer than 2.0 to the raid cell, drains 0.3 iron per second
    // if native and 2.0 otherwise. Two non-native raiders over a dt of 0.5 take 2 * 2.0 * 0.5 = 2
    // iron. The stock stops at zero.
    for (const Value& v : colony().attackers) {
        const Dict* a = v.dict_ptr();
        if (!a || get_string_view(*a, "weapon", "") == "laser") continue;
        if (distance(point_of(*a), RAID_CELL) < 2.0) {
            iron = std::max(0.0,
                            iron - dt * (get_string_view(*a, "kind", "") == "native" ? 0.3 : 2.0));
        }
    }
    // Pushed a second time so that levels changed since the start of the step reach the models
    // before the economy runs.
    apply_technology();
    sync_levels();
    // Taken after the iron drain so the loss is included. A stock field changed between here and
    // the write-back would be overwritten.
    Dict stock = colony_worlds::stock(*this);
    colony_economy::tick(colony(), stock, sector_state, static_cast<int>(worlds->current), dt);
    set_stock_fields(*this, stock);
}

void campaign::air_missions_step(WorldRecord& record, double dt) {
    record.model->air.tick(record, dt, FleetAirRules::instance());
    // The sortie burns the active ship's fuel in its row; the next commit would write the old
    // figure back over it.
    if (mission_active) return;
    const Dict ship = find_ship(record.ships, active_ship_id);
    // A missing row reads as no sortie, and a row without a fuel entry keeps the present figure.
    if (get_bool(ship, "local_sortie", false)) ship_fuel = get_float(ship, "fuel", ship_fuel);
}
void campaign::collect_loot_receipts() {
    if (colony().wrecks.receipts.empty()) return;
    Dict stock = colony_worlds::stock(*this);
    colony().wrecks.collect(stock, sector_state.planets);
    set_stock_fields(*this, stock);
}
void campaign::natives_step(double dt) {
    colony().natives.tick(dt, *this);
}

bool campaign::claim_village_stores() {
    Dict stock = colony_worlds::stock(*this);
    // The fields are rewritten only after a successful claim; the result also decides whether
    // produce leaves its note.
    if (!colony().natives.claim_stores(stock)) return false;
    set_stock_fields(*this, stock);
    return true;
}
void campaign::loot_task_step(double dt) {
    worlds->tick_loot(*this, dt);
}
void campaign::bot_factions_step(double dt) {
    bots.tick(*this, dt);
}

std::vector<std::int64_t> campaign::attacked_worlds() const {
    std::vector<std::int64_t> out;
    for (const auto& [index, record] : worlds->records) {
        if (record.model && record.model->attack_warning > 0.0) out.push_back(index);
    }
    return out;
}

// Runs in every full step, so a conquered village is reported again each time. Its key is built
// from the world index and village id, for example native, 2, 3, and therefore stays the same
// between reports.
void campaign::record_achievements() {
    ownership.scan_colonies(*this);
    for (const auto& [index, record] : worlds->records) {
        if (!record.model) continue;
        for (const Value& v : record.model->natives.villages) {
            const Dict* village = v.dict_ptr();
            if (!village || get_string_view(*village, "status", "") != "conquered") continue;
            const std::int64_t id = get_int(*village, "id", -1);
            ownership.record(match_ownership::make_key({"native", index, id}), "native_conquest", 0,
                             index, id, sector_state.elapsed);
        }
    }
}

Dict campaign::orbital_station_cost() {
    return Dict{{"iron", 80.0}, {"uranium", 20.0}, {"fuel", 20.0}};
}

// The price comes out of the ship's cargo, not the colony's stock or the flight fuel. All refusals
// come before the first deduction, so a refused order costs nothing.
bool campaign::build_orbital_station(std::int64_t index) {
    // current_location starts at -1, so without the last test an index of -1 could match a ship
    // that is nowhere.
    if (!mission_active || in_transit || current_location != index || index < 0) {
        colony().note = tr("Yörünge üssü için önce gemiyle o gezegenin yörüngesine çıkın.");
        return false;
    }
    if (ship_type != "cargo") {
        colony().note = tr("Yörünge üssü için Kargo Gemisi gerekir.");
        return false;
    }
    Dict planet = sector_state.planet(index);
    if (planet.empty() || sector_state.has_station(index) ||
        !get_dict(planet, "station_build").empty()) {
        colony().note = tr("Bu yörünge üssü mevcut veya yapım aşamasında.");
        return false;
    }
    const Dict price = orbital_station_cost();
    // Checks the whole price before the second loop takes any of it; a single combined loop could
    // refuse after removing part of the cargo.
    for (const auto& [key, amount] : price) {
        if (get_float(cargo, Key::runtime(key), 0.0) < amount.as_float(0.0)) {
            colony().note =
                tr("Gemide üs kurulumu için 80 demir, 20 uranyum ve 20 yük yakıtı gerekiyor; uçuş "
                   "yakıtı "
                   "ayrıdır.");
            return false;
        }
    }
    for (const auto& [key, amount] : price) {
        const double left = get_float(cargo, Key::runtime(key), 0.0) - amount.as_float(0.0);
        // A used-up material loses its entry instead of staying at zero: 80 iron aboard removes
        // the key, 100 leaves 20.
        if (left <= 0.0) {
            cargo.erase(Key::runtime(key));
        } else {
            cargo.set(Key::runtime(key), left);
        }
    }
    // A non-empty station_build also blocks a second order for this planet. Its fuel of 20 repeats
    // the fuel in orbital_station_cost, and the notes quote the same amounts, so change them
    // together.
    planet.set("station_build", Dict{{"remaining", 45.0}, {"total", 45.0}, {"fuel", 20.0}});
    colony().note = tr(
        "Yörünge üssü kuruluyor: 45 saniye. Taşınan 20 yakıt yeni deponun başlangıç stoğu olacak.");
    save_progress();
    return true;
}

// Pools the accounts of all worlds that have a model and splits each resource evenly among the
// colonies with a finished centre. Accounts without one give but do not receive: with 300, 100 and
// 50 iron, the last having no centre, the first two end at 225 each and the third at 0.
bool campaign::distribute_stocks() {
    if (teleportation < 1) {
        colony().note = tr("Önce Teknoloji Merkezi seviye 7 ve Işınlanma araştırması gerekli.");
        return false;
    }
    // Brings the world in view's live stock into its record first, since the pooling below reads
    // records and not the campaign's fields.
    worlds->commit(*this);
    Dict total = make_stock(0.0);
    struct Recipient {
        WorldRecord* record;
        std::string key;
    };
    // Holds pointers into worlds->records, so no world may be added or removed until the shares
    // are paid out.
    std::vector<Recipient> recipients;
    for (auto& [index, record] : worlds->records) {
        if (!record.model) continue;
        colony_accounts::ensure(*record.model, record.stock);
        for (const auto& [key, account] : record.model->colony_accounts) {
            for (std::string_view r : RESOURCES) {
                total.set(Key(r), get_float(total, Key(r), 0.0) +
                                      get_float(account.as_dict(), Key(r), 0.0));
            }
            for (const Value& v : record.model->buildings) {
                const Dict* b = v.dict_ptr();
                // Missing hp counts as full health, but missing progress counts as unfinished. The
                // break below enters a colony once even if it has several centres, which would
                // otherwise earn it several shares.
                if (b && is_center(*b) && !has(*b, "net_key") &&
                    get_float(*b, "hp", colony_model::BUILDING_HP) > 0.0 &&
                    get_float(*b, "progress", 0.0) >= 1.0 && owned_by_player(*b) &&
                    get_string_view(*b, "colony_id", "") == key) {
                    recipients.push_back({&record, key});
                    break;
                }
            }
        }
    }
    // Has to come before the accounts are emptied: a later refusal would lose the pooled
    // materials, and the division below needs at least one recipient.
    if (recipients.empty()) {
        colony().note = tr("Dağıtım için tamamlanmış bir Koloni Merkezi gerekli.");
        return false;
    }
    // Empties the accounts of non-recipients too; otherwise their contents would exist twice, once
    // in place and once in the shares.
    for (auto& [index, record] : worlds->records) {
        if (!record.model) continue;
        for (auto& [key, account] : record.model->colony_accounts) {
            if (Dict* a = account.dict_ptr()) {
                for (std::string_view r : RESOURCES)
                    a->set(Key(r), 0.0);
            }
        }
    }
    const auto share = static_cast<double>(recipients.size());
    for (const Recipient& r : recipients) {
        Dict account = r.record->model->colony_accounts.get(Key::runtime(r.key)).as_dict();
        for (std::string_view res : RESOURCES)
            account.set(Key(res), get_float(total, Key(res), 0.0) / share);
    }
    // Rebuilds each world's stock from its accounts so that the two agree after the split.
    for (auto& [index, record] : worlds->records) {
        if (!record.model) continue;
        const Dict totals = colony_accounts::totals(*record.model);
        for (std::string_view r : RESOURCES)
            record.stock.set(Key(r), get_float(totals, Key(r), 0.0));
    }
    // The fields still hold the amounts from before the split, and the commit inside save_progress
    // would carry them back into the record.
    if (const WorldRecord* in_view = worlds->find(worlds->current))
        set_stock_fields(*this, in_view->stock);
    colony().note = trn("Işınlanma tamamlandı: malzemeler %d koloniye eşit dağıtıldı.",
                        static_cast<std::int64_t>(recipients.size()),
                        static_cast<std::int64_t>(recipients.size()));
    save_progress();
    return true;
}

// Counts living people of the world in view, whichever that is, leaving out robots and those
// aboard a ship. A person without an hp entry counts as alive.
std::int64_t campaign::population_at_home() const {
    std::int64_t n = 0;
    for (const Value& v : colony_model_ptr->people) {
        const Dict* p = v.dict_ptr();
        if (p && !get_bool(*p, "aboard", false) && get_string_view(*p, "role", "") != "robot" &&
            get_float(*p, "hp", 100.0) > 0.0) {
            ++n;
        }
    }
    return n;
}

// Reports shortages only while a living worker, villager or native is on the ground; other roles
// alone give an empty text, even with every reserve at zero.
std::string campaign::labor_alert_text() const {
    bool labourers = false;
    for (const Value& v : colony_model_ptr->people) {
        const Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false) || !(get_float(*p, "hp", 100.0) > 0.0)) continue;
        const std::string_view role = get_string_view(*p, "role", "");
        labourers = labourers || role == "worker" || role == "villager" || role == "native";
    }
    if (!labourers) return {};
    std::string out;
    const auto add = [&out](const std::string& text) {
        if (!out.empty()) out += " • ";
        out += text;
    };
    if (water <= 0.0) add(tr("Su tükendi, personel yavaşladı."));
    if (oxygen <= 0.0) add(tr("Oksijen sıfıra düştü, personel yavaşladı."));
    if (food <= 0.0) add(tr("Besin tükendi, personel yavaşladı."));
    return out;
}

// Warns when a reserve would last 120 seconds or less at the present demand, with a floor of 15
// for small colonies. For oxygen, 100 people use 0.3 per second and are warned at 36, while 40
// people would give 14.4 and so get the floor. Production is not set against the demand.
Array campaign::life_support_alerts() const {
    Array out;
    const double people = static_cast<double>(population_at_home());
    // Oxygen plants consume water, so their active level and the energy supply raise the water
    // demand on top of what people drink.
    const double water_demand = people * 0.004 + colony_model_ptr->active_level("oxygen_plant") *
                                                     colony_economy::OXYGEN_WATER_RATE * energy();
    const double oxygen_demand = people * 0.003;
    for (const auto& [name, demand, reserve] :
         {std::tuple{"water", water_demand, water}, std::tuple{"oxygen", oxygen_demand, oxygen}}) {
        if (reserve <= std::max(15.0, 120.0 * demand))
            out.push_back(Dict{{"resource", name}, {"reserve", reserve}});
    }
    return out;
}

std::string campaign::support_alert_text() const {
    std::string out;
    for (const Value& v : life_support_alerts()) {
        const Dict a = v.as_dict();
        // Whatever is not water gets the oxygen wording, so a further resource in
        // life_support_alerts would need its own branch here.
        const bool is_water = get_string_view(a, "resource", "") == "water";
        if (!out.empty()) out += "\n";
        out += trf("KRİTİK REZERV • %s (%.1f) • %s", is_water ? tr("SU") : tr("OKSİJEN"),
                   get_float(a, "reserve", 0.0),
                   is_water ? tr("Su Üretim Tesisi kurun veya kapasitesini artırın.")
                            : tr("Oksijen Üretim Tesisi kurun veya kapasitesini artırın."));
    }
    return out;
}

}  // namespace vortana
