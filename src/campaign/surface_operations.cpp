// The active ship's work on the surface of the world in view: refuelling from the colony,
// founding a colony with the people it brought, unloading alone or with other ships, and the
// loot raid on a native village.
#include <algorithm>
#include <array>
#include <set>

#include "campaign/campaign.hpp"
#include "campaign/cargo_ops.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/ship_action_state.hpp"
#include "core/translation.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

// A loot raid: the pilot stands this close to the village, collects this long, and takes the
// village's stores in this order.
constexpr double LOOT_REACH = 6.0;
// The notice in start_loot spells out these 8 seconds as text, so a change here needs a matching
// one there.
constexpr double LOOT_SECONDS = 8.0;
constexpr std::array<std::string_view, 4> LOOT_ORDER = {"water", "oxygen", "stone", "food"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Refuelling

bool campaign::refuel() {
    // Moves fuel from the colony's stock into the active ship's tank. Each check that fails leaves
    // its reason in the note and returns before any fuel has moved.
    colony_model& m = colony();
    if (mission_active || in_transit) {
        m.note = tr("Yakıt ikmali için geminin yüzeydeki üssünde olması gerekiyor.");
        return false;
    }
    Dict ship = worlds->fleet.active(*this);
    if (ship.empty()) {
        m.note = tr("İkmal yapılacak gemi yok. Önce yüzeydeki bir gemiyi seçin.");
        return false;
    }
    if (std::string why = ship_action_state::ground_reason(*this, ship); !why.empty()) {
        m.note = why;
        return false;
    }
    // The ship has passed the ground check by now, so the flag is raised even when a full tank or
    // an empty stock ends the call with false.
    ship_available_flag = true;
    const double tank = ship_capacity();
    if (ship_fuel >= tank) {
        m.note = tr("Seçili geminin yakıt deposu zaten dolu.");
        return false;
    }
    // Written as a negation so that a stock that is not a number is refused along with zero and
    // negative ones.
    if (!(fuel > 0.0)) {
        m.note = tr("Koloninin yakıt stoğu boş. Yakıt taşıyın veya Yakıt İstasyonunda üretin.");
        return false;
    }
    // The smaller of stock and free tank space. With 12 in stock and 15 in a tank of 20, 5 are
    // moved: the stock keeps 7 and the tank is full.
    const double moved = std::min(fuel, tank - ship_fuel);
    fuel -= moved;
    ship_fuel += moved;
    // The ship's entry carries its own fuel value beside ship_fuel, so both are written before the
    // save.
    ship.set("fuel", ship_fuel);
    m.note = trf("Yakıt ikmali tamamlandı: +%.1f • Gemi %.1f / %.0f • Koloni stoğu %.1f", moved,
                 ship_fuel, tank, fuel);
    save_progress();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Founding a colony

bool colony_worlds::found_colony(campaign& c) {
    // The people are checked before the payment, so a missing worker or elite costs nothing; the
    // payment is the last step that can refuse.
    colony_model& m = c.colony();
    // The button is offered only where founding can be tried, and its reason says why not.
    if (current < 0 || m.max_level("habitat") > 0) return false;
    // The same people the ship action rules count: alive, at home and on the ground.
    const Dict worker = ship_action_state::on_surface(m, "worker");
    if (worker.empty()) {
        m.note = tr("Koloni kurmak için yüzeyde bir işçi gerekiyor.");
        return false;
    }
    // The elite only has to be present. It is the worker found above who is put on the building
    // site.
    if (ship_action_state::on_surface(m, "elite").empty()) {
        m.note = tr("Yeni Koloni Merkezi için bu gezegene en az 1 Elit İnsan getirmelisiniz.");
        return false;
    }
    // The price comes from build_cost while the note below spells the amounts out, so the two have
    // to be changed together.
    if (!c.pay(colony_model::build_cost("habitat"))) {
        m.note = tr("Koloni Merkezi için 25 demir, 55 taş, 8 su ve 8 oksijen gerekiyor.");
        return false;
    }
    // The site is added first because assign needs its id. It goes to the fixed position {8, 8}.
    const Dict center = m.add_building("habitat", {8, 8}, false);
    m.assign(get_int(worker, "id", -1), get_int(center, "id", -1));
    if (WorldRecord* record = find(current)) record->colonized = true;
    m.note = tr("Yeni Koloni Merkezi şantiyesi kuruldu.");
    c.save_progress();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading and unloading

bool colony_worlds::load_supplies(campaign& c, const Dict& items) {
    return cargo.load_items(c, items);
}

// Empties the active ship into the colony's stock and turns held salvage and victories into
// resources. unload_fleet passes write as false and saves once after its last ship.
bool colony_worlds::unload(campaign& c, bool write) {
    if (c.mission_active || !c.ship_available()) return false;
    // Only resource keys are credited. The whole hold is replaced afterwards, so nothing stays
    // aboard under another key.
    for (const auto& [key, amount] : c.cargo) {
        if (is_resource(key)) c.set_resource(key, c.resource(key) + amount.as_float(0.0));
    }
    c.cargo = Dict{};
    // Each reward adds salvage times its per_salvage rate plus victories times its per_victory
    // rate: 4 salvage at a rate of 2 and 1 victory at a rate of 5 would add 13.
    const double salvage = static_cast<double>(c.held_salvage);
    const double won = static_cast<double>(c.held_victories);
    for (const campaign::Reward& p : campaign::REWARDS)
        c.set_resource(p.key, c.resource(p.key) + salvage * p.per_salvage + won * p.per_victory);
    // The held victories join the campaign's total before both counters are cleared; once they are
    // zero, a second unload pays no reward again.
    c.victories += c.held_victories;
    c.held_salvage = 0;
    c.held_victories = 0;
    commit(c);
    if (write) c.save_progress();
    return true;
}

// The whole list is checked before the first ship is touched, so an id that is not found ends the
// call with nothing unloaded.
bool colony_worlds::unload_fleet(campaign& c, const std::vector<std::int64_t>& ids) {
    // Going through the ships changes which one is active, and tick_loot fills the active ship's
    // hold, so a running raid blocks the call.
    if (c.mission_active || c.in_transit || !c.colony().natives.sortie.empty() ||
        !loot_task.empty()) {
        return false;
    }
    std::vector<std::int64_t> ships;
    std::set<std::int64_t> seen;
    for (std::int64_t id : ids) {
        // A repeated id counts once: 3, 3, 5 becomes ships 3 and 5.
        if (!seen.insert(id).second) continue;
        if (fleet_ops::find_ship(c, id).empty()) {
            c.colony().note = tr("Yük indirmek için bu gezegendeki gemileri seçin.");
            return false;
        }
        ships.push_back(id);
    }
    if (ships.empty()) return false;

    // unload works on the active ship alone, so each ship is selected in turn and this one is
    // selected again at the end.
    const std::int64_t remembered = c.active_ship_id;
    double total = 0.0;
    std::int64_t unloaded = 0;
    bool refused = false;
    for (std::int64_t id : ships) {
        if (!select_ship(c, id)) {
            refused = true;
            break;
        }
        // Weighed before unload, which leaves the hold empty.
        total += cargo_ops::weight(c.cargo);
        if (unload(c, false)) ++unloaded;
    }
    // The player's own ship is in hand again, and what was unloaded is kept, even when a ship
    // on the way could not be taken.
    select_ship(c, remembered);
    if (!refused) {
        c.colony().note =
            trn("%d gemiden %.1f birim malzeme bu koloninin ortak envanterine "
                "indirildi.",
                unloaded, unloaded, total);
    }
    // Saved after a refusal too, because the ships before it have already changed the stock; the
    // result is still false then.
    if (unloaded > 0) c.save_progress();
    return !refused;
}

// ---------------------------------------------------------------------------------------------
// The loot raid

bool colony_worlds::start_loot(campaign& c, std::int64_t village_id) {
    // loot_task carries the raid from here to tick_loot, and while it is filled no second raid can
    // start.
    if (current < 0 || c.mission_active || !c.ship_available() || !loot_task.empty()) return false;
    const Dict ship = fleet.active(c);
    if (ship.empty()) return false;
    colony_model& m = c.colony();
    Dict village = m.natives.get_village(village_id);
    const std::string_view status = get_string_view(village, "status", "");
    if (village.empty() || status == "joined" || status == "conquered") return false;
    // Refused up front, since tick_loot could put nothing into a full hold.
    if (cargo_ops::weight(c.cargo) >= cargo_ops::capacity(c.ship_type)) {
        m.note = tr("Geminin ganimet bölmesi dolu.");
        return false;
    }
    // The pilot of a ship out on a sortie is flying it.
    if (ship_action_state::off_pad(c, ship)) {
        m.note = tr("Bu işlem için gemi yüzeydeki platformuna inmeli.");
        return false;
    }
    Dict pilot = fleet_ops::pilot(c, ship);
    if (pilot.empty()) {
        m.note = tr("Ganimet için yüzeyde pilot gerekir.");
        return false;
    }
    // Off the ship even when no way leads there: the fleet seats the pilot again.
    pilot.set("aboard", false);
    // Everything that makes the raid real, from the task to the hostile village and its raiders,
    // comes after this check, so a village out of reach stays as it was.
    if (!m.stand_near(pilot, point_of(village), LOOT_REACH)) return false;
    pilot.set("looting", true);
    pilot.set("job", "raid");
    // The task keeps ids, and tick_loot looks each one up afresh, which is how it notices a lost
    // pilot or village. The world ties it to the place where it began: it rests while another
    // world is in view.
    loot_task = Dict{{"village", village_id},
                     {"pilot", get_int(pilot, "id", -1)},
                     {"remaining", LOOT_SECONDS},
                     {"world", current},
                     {"ship_id", c.active_ship_id}};
    village.set("status", "hostile");
    native_tribes::spawn_raid(m, village, true);
    m.note = tr("Pilot ganimet için köye gidiyor; toplama 8 saniye sürer.");
    c.save_progress();
    return true;
}

// Moves the raid on by dt: it waits for the walk, counts the collecting time down, then takes the
// stores in one go.
void colony_worlds::tick_loot(campaign& c, double dt) {
    // A task without a world reads as -2, which differs from home's -1 as well.
    if (loot_task.empty() || get_int(loot_task, "world", -2) != current) return;
    colony_model& m = c.colony();
    Dict pilot = m.get_person(get_int(loot_task, "pilot", -1));
    if (pilot.empty()) {
        loot_task = Dict{};
        m.note = tr("Ganimet görevi başarısız: pilot kaybedildi.");
        return;
    }
    // Steps left in the path mean the pilot is still walking, so the countdown has not begun.
    if (!get_array(pilot, "path").empty()) return;
    Dict village = m.natives.get_village(get_int(loot_task, "village", -1));
    if (!village.empty() && !village.get("loot").is_dict())
        native_tribes::normalize_stores(village);
    // At a dt of 0.5 the 8 seconds end on the sixteenth call that gets this far.
    const double remaining = get_float(loot_task, "remaining", 0.0) - dt;
    loot_task.set("remaining", remaining);
    if (remaining > 0.0) return;

    // A village gone meanwhile has nothing left to take.
    Dict stores = village.empty() ? Dict{} : get_dict(village, "loot");
    // Held at zero so that an overfull hold takes nothing instead of a negative amount.
    double room = std::max(0.0, cargo_ops::capacity(c.ship_type) - cargo_ops::weight(c.cargo));
    double collected = 0.0;
    // The order decides what is left behind. With room for 5 and stores of 3 water and 10 oxygen,
    // the raid takes 3 water and 2 oxygen, and no stone or food.
    for (std::string_view key : LOOT_ORDER) {
        const Key k(key);
        const double taken = std::max(0.0, std::min(room, get_float(stores, k, 0.0)));
        if (!(taken > 0.0)) continue;
        stores.set(k, get_float(stores, k, 0.0) - taken);
        c.cargo.set(k, get_float(c.cargo, k, 0.0) + taken);
        room -= taken;
        collected += taken;
    }

    pilot.set("looting", false);
    const Dict ship = fleet_ops::find_ship(c, get_int(loot_task, "ship_id", -1));
    const Dict pad = ship.empty() ? Dict{} : m.get_building(get_int(ship, "pad_id", -1));
    // The way back is set only when the ship is found and has a pad here.
    if (!pad.empty()) m.stand_near(pilot, point_of(pad), fleet_ops::STAND_DISTANCE);
    pilot.set("job", get_int(pilot, "assigned_ship", -1) >= 0 ? "pilot" : "move");
    // An empty task is what start_loot and unload_fleet read as no raid running.
    loot_task = Dict{};
    commit(c);
    m.note = trn("%d birim ganimet gemiye yüklendi. Koloniye getirip indirin.", collected, collected);
    c.save_progress();
}

}  // namespace vortana
