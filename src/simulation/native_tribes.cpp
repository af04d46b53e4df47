/*
 * Runs the native villages of a colony world: raids on a clock, one peace envoy at a time, ground
 * assaults and the flight of an air strike. tick drives all of it: it steps the villages first,
 * then the envoy, then the sortie, and an envoy's death ends the step early. send_envoy and attack
 * only record an order in diplomacy or in the village's map; later steps carry it out. join_people
 * settles a village, after which raids, offers and assaults on it stop. Its goods move separately,
 * when claim_stores is called. An empty diplomacy or sortie means that nothing of the kind is
 * under way.
 */
#include "simulation/native_tribes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/translation.hpp"
#include "simulation/colony_context.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// Starting values of a village. grace and raid are seconds, and raid runs down only once grace is
// used up: with no envoy out, village 1 sends its first raid after about 180 + 60 = 240 seconds,
// and village 2 about 270 seconds after it is discovered.
struct VillageStart {
    int id, x, y, population;
    double hp, grace, raid;
    bool discovered;
};
constexpr VillageStart VILLAGE_STARTS[] = {
    {1, 22, 8, 8, 120.0, 180.0, 60.0, true},
    {2, 46, 29, 10, 160.0, 180.0, 90.0, false},
};

constexpr double CLOCK_EPSILON = 1e-9;

// normalize_stores and claim_stores both walk this list, so a good added here is filled and
// claimed as well, at 10 per head unless normalize_stores makes an exception for it.
constexpr std::string_view STORE_KEYS[] = {"water", "oxygen", "stone", "food"};

// The three raiders of a raid: their offsets from the anchor and their weapons.
struct RaiderStart {
    double dx;
    const char* weapon;
};
constexpr RaiderStart RAIDERS[] = {{0.0, "club"}, {0.5, "club"}, {1.0, "sling"}};

// A missing status reads as neutral, so such a village is still open to raids, offers and
// assaults.
bool settled(const Dict& v) {
    const std::string_view status = get_string_view(v, "status", "neutral");
    return status == "joined" || status == "conquered";
}

// Troop lists and diplomacy may still hold the id afterwards, which is why their readers test for
// an empty person.
void erase_person(colony_model& m, std::int64_t id) {
    std::erase_if(m.people.items(), [id](const Value& v) {
        const Dict* p = v.dict_ptr();
        return p && get_int(*p, "id", -1) == id;
    });
}

}  // namespace

void native_tribes::setup(std::int64_t seed_value) {
    // The same seed value gives the same run of envoy outcomes; envoy_step is where the numbers
    // are drawn.
    rng.seed(static_cast<std::uint64_t>(seed_value ^ SEED_MASK));
    villages = Array{};
    for (const VillageStart& s : VILLAGE_STARTS) {
        Dict v{{"id", s.id},
               {"x", s.x},
               {"y", s.y},
               {"status", "neutral"},
               {"population", s.population},
               {"hp", s.hp},
               {"grace", s.grace},
               {"raid", s.raid},
               {"offer_used", false},
               {"assault", false},
               {"troops", Array{}},
               {"defended", false},
               {"discovered", s.discovered},
               {"loot", Dict{}}};
        // Fills the empty loot from the population: 8 people give 48 water, 48 oxygen, 80 stone
        // and 80 food.
        normalize_stores(v);
        villages.push_back(v);
    }
}

Dict native_tribes::get_village(std::int64_t id) const {
    for (const Value& v : villages) {
        const Dict* d = v.dict_ptr();
        if (d && get_int(*d, "id", -1) == id) return *d;
    }
    // Callers test for the empty map to learn that the id is unknown.
    return Dict{};
}

std::string native_tribes::status_name(std::string_view status) {
    if (status == "neutral") return tr("Tarafsız");
    if (status == "hostile") return tr("Düşman");
    if (status == "joined") return tr("Barışla katıldı");
    if (status == "conquered") return tr("Ele geçirildi");
    return tr(status);
}

void native_tribes::normalize_stores(Dict& village) {
    Dict loot;
    if (const Dict* existing = village.get("loot").dict_ptr()) {
        loot = *existing;
    } else {
        village.set("loot", loot);
    }
    // Goods outside the list are dropped, whatever a loaded village brought along.
    for (const std::string& key : loot.keys()) {
        bool keep = false;
        for (std::string_view k : STORE_KEYS)
            keep = keep || k == key;
        if (!keep) loot.erase(Key(key));
    }
    // Once the stores were claimed, a missing good comes back as 0. Filling it from the population
    // again would give the village goods it has already handed over.
    const bool claimed = get_bool(village, "stores_claimed", false);
    const double population = static_cast<double>(get_int(village, "population", 8));
    for (std::string_view k : STORE_KEYS) {
        // A good that is present keeps its amount, even 0, so a second run changes nothing.
        if (loot.has(Key(k))) continue;
        const double per = (k == "water" || k == "oxygen") ? 6.0 : 10.0;
        loot.set(Key(k), claimed ? 0.0 : population * per);
    }
}

// The generator state goes out as decimal text: the upper half of its 64-bit range does not fit a
// signed integer, and a real would round it.
Dict native_tribes::data() const {
    return Dict{{"villages", villages},
                {"diplomacy", diplomacy},
                {"sortie", sortie},
                {"rng_state", std::to_string(rng.state())}};
}

// A value that is not a map changes nothing. In a map, a missing village list leaves the present
// villages in place, while a missing diplomacy or sortie clears that mission.
void native_tribes::restore(const Value& value) {
    const Dict* d = value.dict_ptr();
    if (!d) return;
    if (const Array* list = d->get("villages").array_ptr()) villages = *list;
    for (Value& v : villages) {
        if (Dict* village = v.dict_ptr()) normalize_stores(*village);
    }
    diplomacy = d->get("diplomacy").is_dict() ? d->get("diplomacy").as_dict() : Dict{};
    sortie = d->get("sortie").is_dict() ? d->get("sortie").as_dict() : Dict{};
    const Value& state = d->get("rng_state");
    if (state.is_string()) {
        const std::string_view text = state.as_string_view("");
        std::uint64_t parsed = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // The whole text must be a number: 12x stops short of the end and, like an overflow,
        // leaves the generator as it was.
        if (ec == std::errc() && end == text.data() + text.size()) rng.set_state(parsed);
    } else if (state.is_int()) {
        // A real would have lost the low bits of the state on the way.
        rng.set_state(static_cast<std::uint64_t>(state.as_int(0)));
    }
}


// ---------------------------------------------------------------------------------------------
// Envoys and assaults

bool native_tribes::send_envoy(ColonyContext& c, std::int64_t id, std::int64_t person_id) {
    colony_model& m = c.colony();
    Dict v = get_village(id);
    Dict p = m.get_person(person_id);
    // The tests that can refuse, the route included, come before the offer is used up and
    // diplomacy is filled, so a refused envoy costs the village nothing.
    if (v.empty() || p.empty() || get_string_view(p, "role", "") != "elite" ||
        get_bool(p, "aboard", false) || get_bool(p, "diplomatic", false) || !diplomacy.empty() ||
        get_bool(v, "offer_used", false)) {
        return false;
    }
    const std::string_view status = get_string_view(v, "status", "neutral");
    if (status != "neutral" && status != "hostile") return false;
    if (m.elite_required(p)) {
        m.note =
            tr("Teknoloji Merkezinde en az bir elit çalışmalı. Önce başka bir elit görevlendirin.");
        return false;
    }
    if (!m.stand_near(p, point_of(v), ENVOY_REACH)) return false;
    m.reply({person_id}, "accept");
    p.set("diplomatic", true);
    p.set("job", "envoy");
    // The offer counts as used from departure. Only a shut way in envoy_step gives it back; an
    // envoy who is killed, sent home or lost on the way does not.
    v.set("offer_used", true);
    diplomacy = Dict{{"village", id}, {"person", person_id}, {"phase", "outbound"}};
    // No arguments: the two "%50" stand as written.
    m.note = tr("Elçi yola çıktı. Barış %50; ret halinde elçinin hayatta kalma şansı %50.");
    c.save_progress();
    return true;
}

bool native_tribes::attack(ColonyContext& c, std::int64_t id, const std::vector<std::int64_t>& ids) {
    colony_model& m = c.colony();
    Dict v = get_village(id);
    // An envoy out to any village blocks the assault, also on the way home, because diplomacy is
    // cleared only when the mission ends.
    if (v.empty() || settled(v) || !diplomacy.empty()) return false;
    std::vector<std::int64_t> troops;
    Array troop_list;
    // People who are unknown, not troops or aboard are dropped without a word; the rest still
    // march.
    for (std::int64_t person_id : ids) {
        const Dict p = m.get_person(person_id);
        if (p.empty() || !is_troop(p) || get_bool(p, "aboard", false)) continue;
        troops.push_back(person_id);
        troop_list.push_back(person_id);
    }
    if (troops.empty()) return false;
    const Cell anchor = cell_of(v);
    // Two cells from the anchor lies well inside ASSAULT_RANGE, so troops that get there do
    // damage. If nobody could be ordered, the village keeps its status and its former troop list.
    if (m.order_group(troops, {anchor.x - 2, anchor.y}) <= 0) return false;
    // A second attack replaces the list, so troops named only in the earlier order no longer add
    // damage.
    v.set("troops", troop_list);
    v.set("assault", true);
    v.set("status", "hostile");
    m.note = tr("Askerler yerli köyüne ilerliyor. Merkez düşünce köy ele geçirilecek.");
    c.save_progress();
    return true;
}

// The raiders start in a row at y + 1, at x + 0, x + 0.5 and x + 1 from the anchor. The village id
// on their rows is what lets join_people remove them later.
void native_tribes::spawn_raid(colony_model& m, const Dict& v, bool defending) {
    const Vec2 anchor = point_of(v);
    for (const RaiderStart& r : RAIDERS) {
        m.attackers.push_back(Dict{{"x", anchor.x + r.dx},
                                   {"y", anchor.y + 1.0},
                                   {"hp", RAIDER_HP},
                                   {"kind", "native"},
                                   {"village", get_int(v, "id", -1)},
                                   {"weapon", r.weapon},
                                   {"defending", defending}});
    }
    if (!defending) m.note = tr("Yerli akıncılar sopa, taş ve sapanlarla koloniye yaklaşıyor!");
}

void native_tribes::join_people(colony_model& m, Dict v, bool peaceful) {
    // Without this guard a second call would add the village's people to the colony again.
    if (settled(v)) return;
    v.set("status", peaceful ? "joined" : "conquered");
    v.set("assault", false);
    const std::int64_t id = get_int(v, "id", -1);
    // The field is tested first because an attacker without a village would read as -1 and match a
    // village that has no id.
    std::erase_if(m.attackers.items(), [id](const Value& row) {
        const Dict* a = row.dict_ptr();
        return a && has(*a, "village") && get_int(*a, "village", -1) == id;
    });
    const Cell anchor = cell_of(v);
    const std::int64_t population = std::max<std::int64_t>(0, get_int(v, "population", 8));
    // Newcomers are placed in rows of three, from two cells before the anchor in x and one past it
    // in y. For the village at 22, 8, i = 7 gives x = 22 - 2 + 1 = 21 and y = 8 + 1 + 2 = 11.
    for (std::int64_t i = 0; i < population; ++i) {
        const Vec2 at{static_cast<double>(anchor.x - 2 + i % 3),
                      static_cast<double>(anchor.y + 1 + i / 3)};
        Dict p = m.add_person("native", at);
        p.set("origin_village", id);
        p.set("gender", i % 2 == 0 ? "male" : "female");
    }
    m.note = trn("%d yerli koloniye katıldı. Maden, tarla ve hayvan çiftliklerinde çalışabilirler.",
                 population, population);
}

// ---------------------------------------------------------------------------------------------
// The step

void native_tribes::tick(double dt, ColonyContext& c) {
    // Written as a negation so that NaN is refused along with negative steps; it would otherwise
    // stay in the clocks and go into the save.
    if (!(dt >= 0.0) || !std::isfinite(dt)) return;
    for (std::size_t i = 0; i < villages.size(); ++i) {
        if (Dict* v = villages[i].dict_ptr()) village_step(*v, dt, c);
    }
    // When the envoy is killed, the sortie is skipped too, so its clock does not move in this
    // step.
    if (!diplomacy.empty() && !envoy_step(c)) return;
    if (!sortie.empty()) sortie_step(dt, c);
}

void native_tribes::village_step(Dict& v, double dt, ColonyContext& c) {
    colony_model& m = c.colony();
    const Cell anchor = cell_of(v);
    // Discovery sticks, as nothing here takes the mark back. Until it is set, the clocks below
    // stand still.
    if (m.seen(anchor)) v.set("discovered", true);
    if (!get_bool(v, "discovered", false) || settled(v)) return;
    const std::int64_t id = get_int(v, "id", -1);

    // Steps such as 0.05 s are not exact in binary: what is left of a clock below a nanosecond
    // counts as run out, so a raid comes on its step and not one step late.
    double grace = get_float(v, "grace", 0.0) - dt;
    if (grace < CLOCK_EPSILON) grace = 0.0;
    v.set("grace", grace);
    // Holds on the envoy's way home as well, since diplomacy stays filled until the release. The
    // raid clock pauses at its value meanwhile, but grace keeps running down.
    const bool protected_by_envoy = !diplomacy.empty() && get_int(diplomacy, "village", -1) == id;
    if (!protected_by_envoy && grace <= 0.0) {
        // The step that uses up grace already takes its dt from the raid clock. After a raid the
        // clock restarts at the full interval: a long step's overshoot is dropped, and one step
        // brings at most one raid.
        const double raid = get_float(v, "raid", 0.0) - dt;
        if (raid < CLOCK_EPSILON) {
            v.set("status", "hostile");
            v.set("raid", RAID_INTERVAL);
            spawn_raid(m, v);
        } else {
            v.set("raid", raid);
        }
    }

    if (!get_bool(v, "assault", false)) return;
    const Vec2 center = point_of(v);
    double damage = 0.0;
    // Troops count by where they stand now, whatever their present orders are; an id whose person
    // is gone is skipped. Two soldiers and a robot in range do 12 + 12 + 24 = 48 a second, so a
    // village of 120 hit points falls in 2.5 seconds.
    for (const Value& t : get_array(v, "troops")) {
        const Dict p = m.get_person(t.as_int(-1));
        if (p.empty() || get_bool(p, "aboard", false) ||
            !(distance(point_of(p), center) < ASSAULT_RANGE)) {
            continue;
        }
        const std::string_view role = get_string_view(p, "role", "");
        if (role == "soldier") damage += SOLDIER_DAMAGE * dt;
        if (role == "robot") damage += ROBOT_DAMAGE * dt;
    }
    // tick steps the villages before the sortie, so the ship's damage starts one step after it
    // enters the attack phase.
    if (get_string_view(sortie, "phase", "") == "attack" && get_int(sortie, "village", -1) == id)
        damage += SORTIE_DAMAGE * dt;
    if (!(damage > 0.0)) return;
    // The defenders come out once, at the first damage; the mark keeps later steps from calling
    // more.
    if (!get_bool(v, "defended", false)) {
        v.set("defended", true);
        spawn_raid(m, v, true);
    }
    const double hp = std::max(0.0, get_float(v, "hp", 0.0) - damage);
    v.set("hp", hp);
    // Conquest also removes the village's raiders and defenders, even those spawned earlier in
    // this step.
    if (hp <= 0.0) {
        join_people(m, v, false);
        c.save_progress();
    }
}

// Acts only when the envoy's path is empty, which stands for the end of a walk. In the outbound
// phase that leads to the talk, in the returning phase to the release.
bool native_tribes::envoy_step(ColonyContext& c) {
    colony_model& m = c.colony();
    Dict envoy = m.get_person(get_int(diplomacy, "person", -1));
    // The envoy was lost on the way: the mission is dropped and the village's offer stays used.
    if (envoy.empty()) {
        diplomacy = Dict{};
        return true;
    }
    if (!get_array(envoy, "path").empty()) return true;
    const auto release = [&](std::string_view job) {
        envoy.set("diplomatic", false);
        envoy.set("job", job);
    };
    // An empty path ends the way back wherever the envoy stands. If go_home found no route and the
    // path stayed empty, the envoy is thus released on the spot in the next step and does not
    // block further missions.
    if (get_string_view(diplomacy, "phase", "") != "outbound") {
        release("idle");
        diplomacy = Dict{};
        c.save_progress();
        return true;
    }

    Dict v = get_village(get_int(diplomacy, "village", -1));
    const auto go_home = [&] {
        release("move");
        m.stand_near(envoy, m.home_position(), ENVOY_REACH);
        diplomacy.set("phase", "returning");
        c.save_progress();
    };
    // Nobody left to talk to: the envoy comes back without a word.
    if (v.empty() || settled(v)) {
        go_home();
        return true;
    }
    // Stand points lie anywhere within the reach, so the envoy talks from wherever its route
    // ended; only an envoy stopped short on the way is routed again.
    if (distance(point_of(envoy), point_of(v)) > ENVOY_REACH + 1e-9) {
        // The mark is off while the new route is asked for and goes back on only once there is
        // one, the same order as in send_envoy.
        envoy.set("diplomatic", false);
        const bool routed = m.stand_near(envoy, point_of(v), ENVOY_REACH);
        if (!routed) {
            // The way is shut: the envoy gives up and the village may be offered peace again.
            release("idle");
            v.set("offer_used", false);
            diplomacy = Dict{};
            c.save_progress();
            return true;
        }
        envoy.set("diplomatic", true);
        envoy.set("job", "envoy");
        return true;
    }

    // Half of the offers are accepted, and a refusal draws again for the envoy's life: 50% peace,
    // 25% killed, 25% sent home. Peace uses one number of the generator and a refusal two, which
    // shifts later outcomes.
    if (rng.randf() < 0.5) {
        v.set("offer_result", "accepted");
        join_people(m, v, true);
    } else {
        v.set("status", "hostile");
        if (rng.randf() < 0.5) {
            v.set("offer_result", "killed");
            erase_person(m, get_int(envoy, "id", -1));
            diplomacy = Dict{};
            m.note = tr("Barış reddedildi; elçi öldürüldü. Köye asker veya gemi gönderebilirsiniz.");
            c.save_progress();
            return false;
        }
        v.set("offer_result", "returned");
        m.note = tr("Barış reddedildi; elçi sağ olarak geri gönderiliyor.");
    }
    // Reached after peace as well, so diplomacy stays filled until the envoy's walk home is over.
    go_home();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The air strike of an old save

double native_tribes::tower_fire(colony_model& m, Vec2 at, double height, double dt) {
    // lift is the share of the full flight height: a height of 32.5 out of 65 gives 0.5.
    const Dict target{
        {"x", at.x}, {"y", at.y}, {"lift", height / SORTIE_HEIGHT}, {"height", height}};
    return air_defense::fire_at(m, target, "enemy", dt);
}

void native_tribes::sortie_step(double dt, ColonyContext& c) {
    colony_model& m = c.colony();
    std::string phase = get_string(sortie, "phase", "takeoff");
    double time = get_float(sortie, "time", 0.0);
    // A sortie that has no position yet is taken to be at its home.
    const Vec2 at{get_float(sortie, "x", get_float(sortie, "home_x", 10.0)),
                  get_float(sortie, "y", get_float(sortie, "home_y", 13.0))};
    const std::int64_t pilot_id = get_int(sortie, "pilot", -1);

    Dict ship = c.get_surface_ship(get_int(sortie, "ship_id", 1));
    // Tower fire is settled before the move, at the position of the last step, so a ship shot down
    // flies no further. Without a ship there is no fire, and the flight goes on.
    if (!ship.empty()) {
        // The climb is even: 3 of the 6 takeoff seconds give a lift of 0.5. In the later phases
        // the ship is at full height.
        const double lift = phase == "takeoff" ? std::clamp(time / SORTIE_TAKEOFF, 0.0, 1.0) : 1.0;
        const double hp = std::max(
            0.0, get_float(ship, "hp", 0.0) - tower_fire(m, at, lift * SORTIE_HEIGHT, dt));
        ship.set("hp", hp);
        if (hp <= 0.0) {
            erase_person(m, pilot_id);
            sortie = Dict{};
            // The sortie no longer holds the ship: the wreck is back on the world's list at 0 hit
            // points, as a ship that comes home is.
            c.set_ship_available(true);
            m.note = tr("Hava desteği gemisi düşman gemisavarı tarafından vuruldu.");
            return;
        }
    }

    time += dt;
    const Vec2 home{get_float(sortie, "home_x", 10.0), get_float(sortie, "home_y", 13.0)};
    const Dict v = get_village(get_int(sortie, "village", -1));
    const Vec2 target = v.empty() ? home : point_of(v);
    // Both legs use the same duration: 5 of 20 seconds put the ship a quarter of the way along.
    // Without a positive duration a leg is over in one step.
    const double duration = get_float(sortie, "duration", 0.0);
    const double t = duration > 0.0 ? std::clamp(time / duration, 0.0, 1.0) : 1.0;
    Vec2 position = home;
    if (phase == "outbound") position = home + (target - home) * t;
    // time serves as the angle in radians: a circle of radius 2 around the target, about 6.3
    // seconds a round, so some three rounds in an attack of 20 seconds.
    if (phase == "attack") position = target + Vec2{std::cos(time) * 2.0, std::sin(time) * 2.0};
    if (phase == "returning") position = target + (home - target) * t;
    sortie.set("x", position.x);
    sortie.set("y", position.y);

    // The tests read phase and not next, so a step changes the phase at most once. Time beyond a
    // limit is dropped, as the clock restarts at 0.
    std::string next = phase;
    if (phase == "takeoff" && time >= SORTIE_TAKEOFF) next = "outbound";
    if (phase == "outbound" && t >= 1.0) next = "attack";
    // A village that is gone or already settled, for example taken by ground troops, ends the
    // attack early.
    if (phase == "attack" && (v.empty() || settled(v) || time >= SORTIE_ATTACK)) next = "returning";
    if (phase == "returning" && t >= 1.0) {
        Dict pilot = m.get_person(pilot_id);
        if (!pilot.empty()) {
            // Chosen while still aboard, so the pilot does not crowd its own landing cell.
            const Cell cell = m.free_cell({whole_part(home.x), whole_part(home.y) + 2});
            pilot.set("aboard", false);
            pilot.set("job", get_int(pilot, "assigned_ship", -1) >= 0 ? "pilot" : "idle");
            pilot.set("x", static_cast<double>(cell.x));
            pilot.set("y", static_cast<double>(cell.y));
        }
        c.set_ship_available(true);
        sortie = Dict{};
        c.save_progress();
        return;
    }
    if (next != phase) {
        sortie.set("phase", next);
        time = 0.0;
    }
    sortie.set("time", time);
}

// ---------------------------------------------------------------------------------------------
// Stores

bool native_tribes::claim_stores(Dict& stock) {
    bool claimed = false;
    for (Value& row : villages) {
        Dict* v = row.dict_ptr();
        if (!v) continue;
        // Done before the transfer so that a missing good is filled from the population first;
        // once stores_claimed is set it would come back as 0.
        normalize_stores(*v);
        // Villages that joined in peace keep their stores, and the mark stops a conquered one from
        // paying again on the next call.
        if (get_string_view(*v, "status", "") != "conquered" ||
            get_bool(*v, "stores_claimed", false)) {
            continue;
        }
        Dict loot = get_dict(*v, "loot");
        for (std::string_view k : STORE_KEYS) {
            // A good missing from the stock counts as 0. With 100 water in stock and 48 in the
            // village, the stock ends at 148 and the village at 0.
            stock.set(Key(k), get_float(stock, Key(k), 0.0) + get_float(loot, Key(k), 0.0));
            loot.set(Key(k), 0.0);
        }
        v->set("stores_claimed", true);
        claimed = true;
    }
    return claimed;
}

}  // namespace vortana
