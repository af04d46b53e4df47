// Training queues of the colony model: prices, limits and refusals of orders, the queue step
// that turns finished orders into people, and the rally points they walk to.
#include <algorithm>
#include <string>
#include <vector>

#include "core/translation.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resource_costs.hpp"

namespace vortana {
namespace {

bool is_native_role(std::string_view role) {
    return role == "native";
}

// Searches the ROLES table. Natives are settled before training_reason gets here, so this decides
// for the other roles.
bool is_known_role(std::string_view role) {
    for (const colony_model::NamedKind& r : colony_model::ROLES()) {
        if (r.kind == role) return true;
    }
    return false;
}

double duration_of(std::string_view role) {
    if (role == "robot") return 30.0;
    if (role == "elite") return 20.0;
    return 12.0;
}

bool completed(const Dict& b) {
    return get_float(b, "progress", 0.0) >= 1.0;
}

// A record without hit points counts as having BUILDING_HP, so a missing field does not make a
// building a ruin.
bool living(const Dict& b) {
    return get_float(b, "hp", colony_model::BUILDING_HP) > 0.0;
}

bool allied(const Dict& village) {
    const std::string_view status = get_string_view(village, "status", "");
    return status == "joined" || status == "conquered";
}

// The centre a new order goes to when none was named: own, not a mirror, still standing.
Dict first_training_center(const Array& buildings) {
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        if (b && is_center(*b) && !has(*b, "net_key") && owned_by_player(*b) && living(*b)) {
            return *b;
        }
    }
    return Dict{};
}

// The list stored under key, made empty when missing (or not a list).
Array queue_in(Dict& map, const std::string& key) {
    // The stored list and the returned one are the same list, so an order the caller appends lands
    // in the map as well.
    const Key k = Key::runtime(key);
    if (const Value* found = map.find(k); found && found->is_array()) return found->as_array();
    Array queue;
    map.set(k, queue);
    return queue;
}

// Handles to every list of a map, in creation order, taken before any queue is stepped.
std::vector<Array> queues_of(const Dict& map) {
    std::vector<Array> out;
    for (const auto& [key, value] : map) {
        if (value.is_array()) out.push_back(value.as_array());
    }
    return out;
}

// Removes the order by identity: the queue's first row unless something reordered it.
void remove_order(Array& queue, const Dict& order) {
    // Two orders for the same role can hold equal values, so contents would not tell them apart.
    // At most one row goes, and nothing happens when the order is no longer there.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const Dict* row = queue[i].dict_ptr();
        if (row && row->same(order)) {
            queue.erase(i);
            return;
        }
    }
}

}  // namespace

// Robots are paid for in metals alone. A role named in none of the branches gets the last price,
// which is harmless to training because training_reason refuses unknown roles before payment.
Dict colony_model::train_cost(std::string_view role) {
    if (role == "robot") return Dict{{"iron", 80.0}, {"uranium", 15.0}, {"gold", 25.0}};
    if (role == "native") return Dict{{"food", 9.0}, {"water", 4.0}, {"oxygen", 4.0}};
    if (role == "elite") {
        return Dict{{"food", 30.0}, {"water", 8.0}, {"oxygen", 8.0}, {"iron", 15.0}};
    }
    if (role == "pilot" || role == "soldier" || role == "technician") {
        return Dict{{"food", 18.0}, {"water", 8.0}, {"oxygen", 8.0}, {"iron", 20.0}};
    }
    return Dict{{"food", 18.0}, {"water", 8.0}, {"oxygen", 8.0}};
}

// Picks the list an order belongs to: a village's own list first, then that of the named centre,
// then that of the first standing centre, and the default queue when there is none. It can write
// while choosing: missing lists are created, and the first centre that gets here is bound to the
// default queue through training_center. Code that may not change the model uses find_queue.
Array colony_model::queue_for(std::int64_t village_id, std::int64_t center_id) {
    if (village_id >= 0) return queue_in(native_training, std::to_string(village_id));

    Dict center = center_id >= 0 ? get_building(center_id) : Dict{};
    if (center.empty()) center = first_training_center(buildings);
    if (center.empty()) return training;

    const std::string key = colony_accounts::identity(*this, center);
    // The binding is made once and later calls keep it, so orders placed before any centre existed
    // stay with the first centre asked for.
    if (training_center.empty()) training_center = key;
    if (key == training_center) {
        // The bound centre's queue is the default queue itself; a bound key whose queue went
        // missing adopts the default queue again rather than splitting from it.
        const Key k = Key::runtime(key);
        if (const Value* stored = center_training.find(k); !stored || !stored->is_array()) {
            center_training.set(k, training);
        }
        // Makes training the very list stored for the bound centre, so training_percent and the
        // queue step look at the same orders.
        training = center_training.get(k).as_array();
        return training;
    }
    return queue_in(center_training, key);
}

// Makes the same choice as queue_for without creating or binding anything, which lets the const
// training_reason measure a queue. A list that does not exist yet reads as an empty one. The two
// must agree on the choice, or an order would be checked against one queue and put into another.
Array colony_model::find_queue(std::int64_t village_id, std::int64_t center_id) const {
    const auto stored = [](const Dict& map, const std::string& key) -> const Value* {
        const Value* found = map.find(Key::runtime(key));
        return found && found->is_array() ? found : nullptr;
    };
    if (village_id >= 0) {
        const Value* found = stored(native_training, std::to_string(village_id));
        return found ? found->as_array() : Array{};
    }
    Dict center = center_id >= 0 ? get_building(center_id) : Dict{};
    if (center.empty()) center = first_training_center(buildings);
    if (center.empty()) return training;

    const std::string key = colony_accounts::identity_of(*this, center);
    const Value* found = stored(center_training, key);
    // The first centre asked for would adopt the default queue.
    if (training_center.empty() || key == training_center)
        return found ? found->as_array() : training;
    return found ? found->as_array() : Array{};
}

// From level 2 a queue takes 10 orders, below that 5. Without a named or found centre, the highest
// habitat level decides.
std::int64_t colony_model::training_limit(std::int64_t center_id) const {
    const Dict center = center_id >= 0 ? get_building(center_id) : Dict{};
    const std::int64_t level = center.empty() ? max_level("habitat") : get_int(center, "level", 1);
    return level >= 2 ? 10 : 5;
}

// The first order's home colony sets the pace for the whole queue. Only the best working tech
// centre of that home counts, and levels do not add up: levels 1 and 3 together give 1.0 + 0.2 * 3
// = 1.6, none gives 1.0. An empty queue or an order without a home uses production_speed instead.
double colony_model::queue_speed(const Array& queue) const {
    const Dict* first = queue.empty() ? nullptr : queue[0].dict_ptr();
    const std::string_view home = first ? get_string_view(*first, "home_colony", "") : "";
    if (home.empty()) return production_speed();
    std::int64_t best = 0;
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || get_string_view(*b, "kind", "") != "tech_center" || !completed(*b) ||
            !living(*b) || !owned_by_player(*b) || has(*b, "net_key") ||
            get_string_view(*b, "home_colony", "") != home) {
            continue;
        }
        best = std::max(best, get_int(*b, "level", 1));
    }
    return 1.0 + 0.2 * static_cast<double>(best);
}

// Counts the people who will need housing once their orders finish, so that training_reason can
// reserve the places. Robots in the colony's queues take no place.
std::int64_t colony_model::queued_population() const {
    const auto housed_orders = [](const Array& queue, bool robots_too) {
        std::int64_t n = 0;
        for (const Value& v : queue) {
            const Dict* order = v.dict_ptr();
            if (!order) continue;
            if (robots_too || get_string_view(*order, "role", "") != "robot") ++n;
        }
        return n;
    };
    std::int64_t n = 0;
    // Once a centre is bound, the default queue is also one of the lists in center_training.
    // Counting both would count its orders twice.
    if (training_center.empty()) {
        n += housed_orders(training, false);
    } else {
        for (const Array& queue : queues_of(center_training))
            n += housed_orders(queue, false);
    }
    for (const Array& queue : queues_of(native_training))
        n += housed_orders(queue, true);
    return n;
}

// Returns the first refusal that applies, or an empty string when the order may go ahead. It
// changes nothing, so it can be asked at any time. The order of the checks decides which message
// the player sees: tech level and enemy control first, then role or village, centre, queue length,
// housing and finally the price.
std::string colony_model::training_reason(const ColonyContext& context, std::string_view role,
                                          std::int64_t village_id, std::int64_t center_id) const {
    const bool native = is_native_role(role);
    if (role == "robot" && max_level("tech_center") < 4) {
        return tr("Robot Asker için Teknoloji Merkezi seviye 4 gerekiyor.");
    }
    if (enemy_controlled) {
        return tr("Bu koloni düşmanın elinde; burada üretim ve inşaat yapılamaz.");
    }
    if (native) {
        const Dict village = village_id >= 0 ? natives.get_village(village_id) : Dict{};
        if (village.empty() || !allied(village)) {
            return tr("Yerli yetiştirmek için önce bu köyle uzlaşın veya köyü ele geçirin.");
        }
    } else if (!is_known_role(role)) {
        return tr("Geçersiz personel türü.");
    }
    // With no usable habitat level, a completed centre without hit points means it was lost rather
    // than not built yet, and that picks the message.
    if (!native && max_level("habitat") == 0) {
        for (const Value& v : buildings) {
            const Dict* b = v.dict_ptr();
            if (b && is_center(*b) && completed(*b) && !living(*b)) {
                return tr(
                    "Bu Koloni Merkezi kaybedildi. Üretim için başka bir sağlam Koloni Merkezi "
                    "gerekiyor.");
            }
        }
        return tr("Personel yetiştirmek için tamamlanmış Koloni Merkezi gerekiyor.");
    }
    const Array queue = native ? find_queue(village_id) : find_queue(-1, center_id);
    const std::int64_t limit = training_limit(center_id);
    const auto length = static_cast<std::int64_t>(queue.size());
    if (length >= limit) {
        return trf("Personel kuyruğu dolu: %d/%d. Koloni Merkezi'ni yükseltin.", length, limit);
    }
    // Waiting orders hold their places already: with capacity 10, 8 housed and 2 queued, the next
    // order is refused. Robots pass without housing.
    if (role != "robot" && housed_population() + queued_population() >= capacity()) {
        return tr("Konut dolu. Yeni Koloni Merkezi kurun veya mevcut merkezi yükseltin.");
    }
    const Dict price = train_cost(role);
    if (!context.can_pay(price)) return resource_costs::missing(context, price);
    return {};
}

// Checks, pays and queues, in that order. A refusal leaves its reason in note and the price in the
// context's cost preview, and returns before anything is paid or queued.
bool colony_model::train(ColonyContext& context, std::string_view role, std::int64_t village_id,
                         std::int64_t center_id) {
    const Dict price = train_cost(role);
    if (std::string reason = training_reason(context, role, village_id, center_id);
        !reason.empty()) {
        context.cost_preview() = price;
        note = std::move(reason);
        return false;
    }
    if (!context.pay(price)) return false;

    const bool native = is_native_role(role);
    Dict village = native ? natives.get_village(village_id) : Dict{};
    // The village's housing stays at the size it had before training made it grow.
    if (native && !has(village, "housing_capacity")) {
        village.set("housing_capacity", get_int(village, "population", 0));
    }

    Dict producer = center_id >= 0 ? get_building(center_id) : Dict{};
    // A named centre that cannot be found is replaced by the first standing one, the same fallback
    // queue_for uses. Natives get no replacement, so their order may carry centre -1, which makes
    // step_queue skip its check of the centre.
    if (producer.empty() && !native) producer = first_training_center(buildings);
    const std::int64_t producer_id = producer.empty() ? -1 : get_int(producer, "id", -1);
    const std::string home = native ? colony_accounts::village_home(*this, village)
                                    : get_string(producer, "colony_id", account_focus);

    const double duration = duration_of(role);
    // The home colony is fixed when the order is placed. Both queue_speed and step_queue read it
    // from the order later, so the pair of clock values and the home must be written here.
    Dict order{{"role", role},          {"remaining", duration}, {"duration", duration},
               {"village", village_id}, {"center", producer_id}, {"home_colony", home}};
    queue_for(native ? village_id : -1, producer_id).push_back(order);
    note = trf("%s yetiştiriliyor.", role_name(role));
    return true;
}

// Progress of one order in the default queue, from 0 to 100: a duration of 20 with 5 remaining
// gives 75.
double colony_model::training_percent(std::size_t index) const {
    const Dict* order = training.at(index).dict_ptr();
    if (!order) return 0.0;
    const double duration =
        get_float(*order, "duration", duration_of(get_string_view(*order, "role", "")));
    const double remaining = get_float(*order, "remaining", duration);
    // Avoids dividing by zero, and the negated test also catches a duration that is not a number.
    // Such an order counts as done unless time remains.
    if (!(duration > 0.0)) return remaining > 0.0 ? 0.0 : 100.0;
    return std::clamp(100.0 * (1.0 - remaining / duration), 0.0, 100.0);
}

// Accepts a rally point only if it can be walked on and reached, and gives the refusal in note
// otherwise. The target is tested before the path search, which is the costlier step.
bool colony_model::set_rally(Dict producer, Cell cell) {
    if (producer.empty()) return false;
    if (!occupancy_grid::on_map(cell) || !walking->walkable(to_point(cell))) {
        note = tr("Toplanma noktası yürünebilir ve harita sınırları içinde olmalı.");
        return false;
    }
    const Cell at = cell_of(producer);
    // The search starts two rows below the producer because step_queue puts new people there, so
    // the tested path resembles the one they will walk.
    const Cell start = free_cell({at.x, at.y + 2});
    if (walking->path(to_point(start), to_point(cell)).empty()) {
        note = tr("Toplanma noktasına ulaşılabilir yol yok.");
        return false;
    }
    // Stored on the producer itself as an x, y pair. When an order is finished, step_queue reads
    // it from the same record.
    producer.set("rally_point", Array{cell.x, cell.y});
    note = tr("Toplanma noktası belirlendi. Yeni personel üretildikten sonra buraya yürüyecek.");
    return true;
}

// Spends the time step on the first order and hands what is left to the next, so a long step can
// finish several. With dt 10 and speed 1.2 the budget is 12: an order with 4 remaining is finished
// and the next one gets 8. The speed is read once, so later orders in the same step run at the
// first one's pace.
void colony_model::step_queue(Array queue, double dt) {
    // Nothing to train, nothing to read: the speed is a whole pass over the buildings.
    if (queue.empty()) return;
    double budget = dt * queue_speed(queue);
    while (!queue.empty() && budget > 0.0) {
        if (!queue[0].is_dict()) {
            // A row that is no order would hold the queue for ever.
            queue.erase(0);
            continue;
        }
        Dict order = queue[0].as_dict();
        const std::string role = get_string(order, "role", "");
        const bool native = is_native_role(role);
        const std::int64_t center = get_int(order, "center", -1);

        // Returning here pauses the queue: the order keeps its remaining time, and those behind it
        // wait until a habitat counts again.
        if (!native && max_level("habitat") == 0) return;
        if (center >= 0) {
            const Dict c = get_building(center);
            // The same pause holds while the order's centre is gone, lost or owned by another.
            if (c.empty() || !owned_by_player(c) || !living(c)) return;
        }

        // An order without its clock starts from its full time rather than coming out free.
        const double full = get_float(order, "duration", duration_of(role));
        // A negative remaining time counts as zero, so it cannot add to the budget when subtracted
        // below.
        const double remaining = std::max(0.0, get_float(order, "remaining", full));
        const double used = std::min(budget, remaining);
        budget -= used;
        order.set("remaining", remaining - used);
        if (remaining - used > 0.0) return;

        const std::string home = get_string(order, "home_colony", "");
        // The birthplace is refined in steps, later ones winning: a fixed point, the first working
        // centre, the order's own centre, and for natives their village. The fixed point matters
        // only when no centre is found.
        Vec2 place{8.0, 9.0};
        for (const Value& v : buildings) {
            const Dict* b = v.dict_ptr();
            if (b && is_center(*b) && completed(*b) && living(*b) && owned_by_player(*b)) {
                place = point_of(*b) + Vec2{0.0, 1.0};
                break;
            }
        }
        Dict producer;
        for (const Value& v : buildings) {
            const Dict* b = v.dict_ptr();
            if (!b || !is_center(*b)) continue;
            // An order that names a centre is matched by id. One with -1 takes the first centre
            // whose colony is the order's home.
            const bool match = center >= 0 ? get_int(*b, "id", -1) == center
                                           : get_string_view(*b, "colony_id", "") == home;
            if (match) {
                producer = *b;
                place = point_of(*b) + Vec2{0.0, 2.0};
                break;
            }
        }
        const std::int64_t village_id = get_int(order, "village", -1);
        if (native && village_id >= 0) {
            if (Dict village = natives.get_village(village_id); !village.empty()) {
                producer = village;
                place = point_of(village) + Vec2{0.0, 2.0};
                // The new native also counts towards the village's population, which is why train
                // records the housing size beforehand.
                village.set("population", get_int(village, "population", 0) + 1);
            }
        }

        Dict person = add_person(role, place);
        if (!home.empty()) person.set("home_colony", home);
        if (native) person.set("origin_village", village_id);
        // The loop relies on this removal. A finished order left in front would use up no budget
        // and be completed again without end.
        remove_order(queue, order);
        const std::string name = role_name(role);
        note = trf("%s hazır; haritada seçip görev verin.", name);

        if (const Value rally = producer.get("rally_point"); rally.is_array()) {
            const Cell target = round_to_cell(point_of_pair(rally, point_of(person)));
            if (move_person(get_int(person, "id", -1), target)) {
                note = trf("%s hazır; toplanma noktasına ilerliyor.", name);
            } else {
                note = tr("Personel hazır fakat toplanma noktasına ulaşamıyor: ") + note;
            }
        }
    }
}

// Advances every queue once per step. The lists are gathered first, so a step that changes the
// maps does not disturb the loop.
void colony_model::step_training(double dt) {
    // Called for its side effect: it binds the default queue to the first standing centre, so
    // orders placed before there was a centre are among the lists gathered next.
    queue_for();
    const std::vector<Array> center_queues = queues_of(center_training);
    // The default queue is stepped directly only while no centre has a list. Afterwards it is one
    // of those lists, and stepping it here too would train at double speed.
    if (center_queues.empty()) {
        step_queue(training, dt);
    } else {
        for (const Array& queue : center_queues)
            step_queue(queue, dt);
    }
    for (const Array& queue : queues_of(native_training))
        step_queue(queue, dt);
}

}  // namespace vortana
