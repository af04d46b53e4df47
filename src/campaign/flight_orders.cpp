// Flight orders of the active ship: the order with its refusals and payment, the take-off from
// the world in view, the passengers' check, the arrival at the target, and the end of a
// voyage's outbound travel.
#include "campaign/flight_orders.hpp"

#include <algorithm>
#include <set>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

// A stranded ship at planet t needs 4 + t fuel and engine level t + 1 to fly home, and takes
// 30 + 15 (t + 1) seconds.
constexpr double RESCUE_BASE_FUEL = 4.0;
constexpr double RESCUE_BASE_SECONDS = 30.0;
constexpr double RESCUE_HOP_SECONDS = 15.0;

// Orders in these modes fill the hold from colony stock, so begin_order wants an empty hold, a
// weight within the limit and payment. In other modes the payload is still checked for valid
// entries, but it is neither paid for nor loaded.
bool carries_payload(std::string_view mode) {
    return mode == "supply" || mode == "rescue";
}

// A key the stock does not have yet starts from zero, so new resources can arrive this way.
void add_amounts(Dict& stock, const Dict& amounts) {
    for (const auto& [key, amount] : amounts) {
        const Key k = Key::runtime(key);
        stock.set(k, get_float(stock, k, 0.0) + amount.as_float(0.0));
    }
}

// The first stranded ship a rescue at the target can reach: not captured, not already on its
// way home and not the player's own suspended flight.
Value* rescue_candidate(Array& stranded, std::int64_t target) {
    for (Value& v : stranded) {
        const Dict* s = v.dict_ptr();
        // An entry without a location reads as -99, which cannot match because arrive returns
        // early for negative targets.
        if (s && get_int(*s, "location", -99) == target && !get_bool(*s, "captured", false) &&
            !(get_float(*s, "returning", 0.0) > 0.0) && !get_bool(*s, "observation", false)) {
            return &v;
        }
    }
    return nullptr;
}

}  // namespace

bool flight_orders::is_mode(std::string_view mode) {
    return std::find(MODES.begin(), MODES.end(), mode) != MODES.end();
}

// Fuel aboard decides how far a short-fuelled flight gets: 3 fuel against a cost of 4 gives a
// ratio of 0.75, so an 80 second trip lasts 60 seconds. The ratio is capped at 1, so surplus fuel
// does not lengthen the flight, and a nearly empty tank still flies for at least one second. A
// quote with no outbound cost skips the division.
VoyagePlan flight_orders::voyage(const Dict& quote, double fuel_before, bool allow_short_fuel,
                                 bool from_ground) {
    VoyagePlan plan;
    const double out = get_float(quote, "out_fuel", 0.0);
    if (allow_short_fuel && out > 0.0) plan.fuel_ratio = std::clamp(fuel_before / out, 0.0, 1.0);
    const double seconds = get_float(quote, "seconds", 0.0);
    plan.outbound_seconds =
        plan.fuel_ratio < 1.0 ? std::max(1.0, seconds * plan.fuel_ratio) : seconds;
    plan.takeoff_seconds = from_ground ? TAKEOFF_SECONDS : 0.0;
    // Immediate arrival needs a quote of exactly zero seconds and a ship already off the ground;
    // from the ground the take-off time is still to be served.
    plan.arrive_now = !from_ground && seconds == 0.0;
    return plan;
}

// ---------------------------------------------------------------------------------------------
// The order

bool campaign::begin_order(std::int64_t index, std::string_view mode, const Dict& payload,
                           bool allow_short_fuel) {
    bots.ensure(*this);
    colony_model& m = colony();
    if (game_over) {
        m.note = tr("Oyun sona erdi; yeni oyun başlatın.");
        return false;
    }
    if (!flight_orders::is_mode(mode)) return false;
    // A plan of several ships is handed over whole, ahead of the cargo, quote and payload checks
    // below. Any other order drops the plan here, even if it is refused further down.
    if (!mission_active && planned_fleet.size() > 1)
        return convoy.launch(*this, index, mode, payload);
    planned_fleet = Array{};
    const bool carried = carries_payload(mode);
    if (carried && !cargo.empty()) {
        m.note = tr("Önce gemideki kargoyu indirin veya taşıyarak seyahat edin.");
        return false;
    }
    const Dict quote = sector_state.quote(*this, index, mode);
    // A short-fuel order gets past an invalid quote only when the quote itself says it can be
    // forced; permission from the caller alone is not enough.
    if (!get_bool(quote, "valid", false) &&
        !(allow_short_fuel && get_bool(quote, "can_force", false))) {
        m.note = get_string(quote, "reason", "");
        return false;
    }
    double weight = 0.0;
    for (const auto& [key, amount] : payload) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // amounts. With every amount positive, the summed weight cannot be lowered by a negative
        // entry.
        if (!is_resource(key) || !amount.is_number() || !(amount.as_float(0.0) > 0.0)) return false;
        weight += amount.as_float(0.0);
    }
    // The iron counts as part of the payload and is delivered with it. On arrival such a delivery
    // also makes the planet owned, unless it holds a settlement.
    if (mode == "supply" && !get_bool(sector_state.planet(index), "owned", false) &&
        get_float(payload, "iron", 0.0) < flight_orders::BEACON_IRON) {
        m.note = tr("Yerleşimsiz dünyada işaret üssü için 20 demir taşımalısınız.");
        return false;
    }
    if (carried) {
        const double hold = flight_orders::hold(ship_type);
        // The order of the tests matters: pay runs last, so a load that is empty or too heavy is
        // refused before any stock is taken.
        if (weight <= 0.0 || weight > hold || !pay(payload)) {
            m.note =
                trf("Gemi kapasitesi %.0f birim. Yük miktarını ve kolonideki kaynakları kontrol "
                    "edin.",
                    hold);
            return false;
        }
    }
    const double out = get_float(quote, "out_fuel", 0.0);
    // A ship already on a mission has no take-off: its escorts are checked before any fuel is
    // spent, and its own tank stops at zero. From the ground, launch refuses a cost above the
    // tank, so a short-fuel order passes only what is aboard: with 3 in the tank and a cost of 4,
    // it passes 3.
    if (mission_active) {
        const std::string escorts = convoy.fuel_reason(*this, out);
        if (!escorts.empty()) {
            m.note = escorts;
            return false;
        }
        convoy.spend(*this, out);
        ship_fuel = std::max(0.0, ship_fuel - out);
    } else if (!launch(get_int(quote, "hops", 0),
                       allow_short_fuel ? std::min(ship_fuel, out) : out)) {
        // Paid at the order, so given back only when the take-off itself fails.
        if (carried) {
            for (const auto& [key, amount] : payload)
                set_resource(key, resource(key) + amount.as_float(0.0));
        }
        return false;
    }
    // Set only once the flight is certain, so a refused order leaves the previous target and mode
    // standing.
    mission_drift = false;
    mission_target = index;
    mission_mode = std::string(mode);
    return_cost = get_float(quote, "return_fuel", 0.0);
    if (carried) cargo = payload.duplicate_deep();
    // launch has already saved once, before the target, mode and cargo were known; this save
    // records them.
    save_progress();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The take-off

bool campaign::launch(std::int64_t target_level, double fuel_cost) {
    // All refusals come before the first change to the flight state, so a failed launch spends no
    // fuel and leaves the planned passengers in place. begin_order relies on the result to decide
    // whether to return the payload.
    colony_model& m = colony();
    if (!worlds->loot_task.empty()) {
        m.note = tr("Ganimet ekibinin gemiye dönmesini bekleyin.");
        return false;
    }
    if (mission_active || !ship_available_flag || target_level > engine || ship_fuel < fuel_cost) {
        m.note =
            tr("Gemi, uygun pilot, menzil veya gidiş yakıtı yetersiz. Rota ekranını kontrol edin.");
        return false;
    }
    if (!validate_passengers()) return false;
    const Dict ship = fleet_ops::active(*this);
    Dict pilot = fleet_ops::pilot(*this, ship);
    // A pilot with a path left is still walking to the ship, so being assigned is not enough to
    // take off.
    if (pilot.empty() || !get_array(pilot, "path").empty() || get_bool(pilot, "looting", false)) {
        m.note = tr("Bu gemiye bir pilot atayın ve geminin yanına ulaşmasını bekleyin.");
        return false;
    }
    if (get_bool(ship, "local_sortie", false)) {
        m.note = tr("Gemi yüzey savunmasında; üsse dönmesini bekleyin.");
        return false;
    }
    if (get_float(ship, "hp", ship_hull) <= 0.0) {
        m.note = tr("Gemi kalkamıyor; önce teknisyenle tamir edin.");
        return false;
    }
    take_hull(ship);
    flight_equipment = Dict{};
    copy_flight_equipment(ship, flight_equipment);

    worlds->commit(*this);
    // Read before depart runs, so it names the world the ship is leaving.
    flight_origin = worlds->current;
    worlds->depart(*this);
    ship_fuel -= fuel_cost;
    mission_active = true;
    mission_won = false;

    pilot.set("aboard", true);
    pilot.set("path", Array{});
    flight_pilot = get_int(pilot, "id", -1);
    mission_hull = ship_hull;

    // The plan moves into the flight and is emptied, so these passengers are not carried over into
    // the next plan.
    flight_passengers = planned_passengers.duplicate();
    planned_passengers = Array{};
    for (const Value& id : flight_passengers) {
        Dict p = m.get_person(id.as_int(-1));
        if (p.empty()) continue;
        p.set("aboard", true);
        p.set("path", Array{});
        p.set("target", -1);
        p.set("job", "passenger");
    }
    save_progress();
    return true;
}

// Slots are counted first, then each person is checked. Four robots and two others fill the 10
// slots, while five robots and one other need 11 and are refused. Ships other than cargo have a
// limit of 0, so they pass only with an empty plan.
bool campaign::validate_passengers() {
    colony_model& m = colony();
    std::vector<std::int64_t> ids;
    for (const Value& v : planned_passengers)
        ids.push_back(v.as_int(-1));
    const std::int64_t limit = ship_type == "cargo" ? fleet_ops::CAPACITY : 0;
    if (fleet_ops::passenger_slots(*this, ids) > limit) {
        m.note = tr("Kargo Gemisi pilot hariç en fazla 10 kişi taşır.");
        return false;
    }
    std::set<std::int64_t> seen;
    for (std::int64_t id : ids) {
        const Dict p = m.get_person(id);
        // A repeated id is refused, as is anyone who has not finished boarding or who boarded a
        // different ship.
        if (!seen.insert(id).second || p.empty() || get_string_view(p, "role", "") == "pilot" ||
            !get_bool(p, "aboard", false) || get_int(p, "board_ship", -1) != active_ship_id) {
            m.note = tr("Yolcuların seçili kargo gemisine binmesini bekleyin.");
            return false;
        }
    }
    return true;
}

bool campaign::plan_passengers(const std::vector<std::int64_t>& ids) {
    return fleet_ops::board(*this, active_ship_id, ids);
}

// ---------------------------------------------------------------------------------------------
// Arrival

void campaign::arrive() {
    // Negative targets change nothing here; finish_outbound handles travel to -1 itself.
    if (mission_target < 0) return;
    const std::int64_t target = mission_target;
    current_location = target;
    Dict planet = sector_state.planet(target);
    if (!planet.empty()) planet.set("scouted", true);

    if (mission_mode == "supply") {
        if (!planet.empty()) {
            Value& stock = planet["stock"];
            if (!stock.is_dict()) stock = Dict{};
            Dict planet_stock = stock.as_dict();
            add_amounts(planet_stock, cargo);
        }
        WorldRecord& record = worlds->ensure_world(*this, target);
        add_amounts(record.stock, cargo);
        // When the target is the world currently loaded, the live resources must be raised as well
        // as its record and the planet's entry.
        if (target == worlds->current) {
            for (const auto& [key, amount] : cargo)
                set_resource(key, resource(key) + amount.as_float(0.0));
        }
        if (!planet.empty() && !get_bool(planet, "settlement", false) &&
            !get_bool(planet, "owned", false)) {
            planet.set("owned", true);
            planet.set("captured_at", sector_state.elapsed);
        }
        // Emptied because begin_order refuses a new supply or rescue order while the hold has
        // cargo. A rescue that finds no ship keeps its load aboard.
        cargo = Dict{};
    } else if (mission_mode == "rescue") {
        if (Value* found = rescue_candidate(stranded_ships, target)) {
            Dict ship = found->as_dict();
            const double tank = get_float(ship, "fuel", 0.0) + get_float(cargo, "fuel", 0.0);
            ship.set("fuel", tank);
            cargo = Dict{};
            const auto t = static_cast<double>(target);
            // At target 2 the trip home needs 6 fuel and engine 3. With 8 in the tank the ship
            // leaves with 2 and returns in 30 + 3 * 15 = 75 seconds. If either is lacking it stays
            // stranded but keeps the added fuel, so a later delivery can make up the rest.
            if (tank >= RESCUE_BASE_FUEL + t && get_int(ship, "engine", 1) >= target + 1) {
                ship.set("fuel", tank - (RESCUE_BASE_FUEL + t));
                ship.set("returning", RESCUE_BASE_SECONDS + (t + 1.0) * RESCUE_HOP_SECONDS);
            }
        }
    }
    save_progress();
}

bool campaign::finish_outbound(double fuel_ratio) {
    in_transit = false;
    transit_snapshot = Dict{};
    // Running dry skips arrive, so the planet is not marked as scouted and no cargo is delivered,
    // although the location is set to the target. The false result tells the caller that the
    // voyage did not reach it.
    if (fuel_ratio < 1.0) {
        current_location = mission_target;
        const std::size_t before = stranded_ships.size();
        park_ship(mission_hull, static_cast<double>(mission_salvage), false);
        // Only the entry parked just now is marked, never an older one.
        if (stranded_ships.size() > before) {
            Dict entry = stranded_ships.back().as_dict();
            entry.set("fuel_exhausted", true);
            entry.set("distance_fraction", fuel_ratio);
        }
        colony().note = tr(
            "Yakıt bitti; hedefe ulaşılamadı. Gemi ve pilot uzayda bekliyor; yakıt veya kurtarma "
            "gemisi gönderin.");
        save_progress();
        return false;
    }
    arrive();
    // arrive ignores a target of -1, so the location for that trip has to be set here.
    if (mission_mode == "travel" && mission_target == -1) current_location = -1;
    return true;
}

}  // namespace vortana
