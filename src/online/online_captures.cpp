/*
 * Takes a colony from one team and gives it to another once its centre is shot down to the capture
 * share, moving rows between the two teams' world records of the same planet. `tick` looks for
 * such centres and hands them to `capture`, which selects buildings, ships and people by their old
 * ids, draws new ids from the captor's counters and rewrites the references between rows through
 * old-to-new maps. Those maps must be complete before the first row moves. When the loser has no
 * living centre left, `transfer_remaining` moves what is still there. `check_winner` then only has
 * to look at the `defeated` flags.
 */
#include "online/online_captures.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "campaign/colony_worlds.hpp"
#include "campaign/faction_transfer.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/format.hpp"
#include "core/translation.hpp"
#include "online/online_match.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

using IdMap = std::unordered_map<std::int64_t, std::int64_t>;
using faction_transfer::id_of;
using faction_transfer::mapped;

constexpr const char* CAPTURED_NOTE =
    N_("Bu koloni ele geçirildi: bağlı binalar, stoklar ve personel kontrolünüzde. Diğer "
       "koloniler bağımsız kaldı.");
// Air missions in these phases still head for a target and turn back once it is resolved.
constexpr std::array<std::string_view, 4> OUTGOING_PHASES = {"boarding", "takeoff", "outbound",
                                                              "attack"};

// A row without `hp` counts as dead.
bool living(const Dict& r) {
    return get_float(r, "hp", 0.0) > 0.0;
}

bool own_center(const Dict& b) {
    return colony_accounts::is_own_center(b);
}

// Without a stored maximum the current `hp` stands in, and without either the model's default. In
// the first case a share taken of the result follows the current value.
double max_hp(const Dict& b) {
    return get_float(b, "max_hp", get_float(b, "hp", colony_model::BUILDING_HP));
}

// The loser's and the captor's campaigns with their worlds in view committed, so every world's
// stock is in its record while records change hands; `done` binds the views back.
class TwoCampaigns {
  public:
    // The views are kept in the order loser, captor, and `done` reads them back by index. There is
    // no destructor to do it, so a user of this class has to call `done` itself.
    TwoCampaigns(campaign& loser, campaign& captor) : loser_(loser), captor_(captor) {
        for (campaign* c : {&loser_, &captor_}) {
            c->worlds->commit(*c);
            views_.push_back(c->worlds->current);
        }
    }
    void done() {
        loser_.worlds->bind(loser_, views_[0]);
        captor_.worlds->bind(captor_, views_[1]);
    }

  private:
    campaign& loser_;
    campaign& captor_;
    std::vector<std::int64_t> views_;
};

// Adds the listed resources only, and a missing entry on either side counts as 0: 30 plus nothing
// stays 30.
void add_stock(Dict& into, const Dict& from) {
    for (std::string_view r : RESOURCES)
        into.set(Key(r), get_float(into, Key(r), 0.0) + get_float(from, Key(r), 0.0));
}

// Ship ids, pads, pilots and passengers of ships that change hands; the people on board
// follow their ship.
void move_ship(Dict ship, const IdMap& buildings, const IdMap& people, campaign& captor,
               WorldRecord& into, bool clear_sortie) {
    // Ship ids come from a counter of the campaign, not of the model, so the ship gets a fresh one
    // from its new owner. `move_ship_jobs` draws from the same counter, which keeps ships and ship
    // builds from sharing a number.
    const std::int64_t id = captor.worlds->next_ship_id++;
    ship.set("id", id);
    ship.set("pad_id", mapped(buildings, get_int(ship, "pad_id", -1)));
    const std::int64_t pilot = mapped(people, get_int(ship, "pilot", -1));
    ship.set("pilot", pilot);
    Array passengers;
    for (const Value& p : get_array(ship, "passengers")) {
        const std::int64_t moved = mapped(people, p.as_int(-1));
        // A negative result means the passenger did not come along. They are dropped from the
        // list, so the ship does not name someone left behind in the loser's model.
        if (moved >= 0) passengers.push_back(moved);
    }
    ship.set("passengers", passengers);
    // `transfer_remaining` asks for this because it also empties the loser's air missions, and a
    // ship must not stay marked as out on a sortie that no longer exists.
    if (clear_sortie) ship.set("local_sortie", false);
    colony_model& m = *into.model;
    // The link between ship and crew is kept on both sides, so the person's row needs the new ship
    // id too. This works only when the people are already in the captor's model; a pilot not found
    // there is skipped.
    if (Dict p = m.get_person(pilot); !p.empty()) {
        p.set("assigned_ship", id);
        p.set("job", "pilot");
    }
    for (const Value& v : passengers) {
        if (Dict p = m.get_person(v.as_int(-1)); !p.empty()) {
            p.set("board_ship", id);
            p.set("job", "passenger");
        }
    }
    into.ships.push_back(ship);
}

// Ship builds on pads that changed hands go with them.
void move_ship_jobs(WorldRecord& from, WorldRecord& into, const IdMap& buildings,
                    campaign& captor) {
    // The predicate does the move as well as the test: it copies the job into the captor's record
    // and returns true to have the original removed. Jobs on other pads stay.
    std::erase_if(from.ship_jobs.items(), [&](const Value& v) {
        const Dict* j = v.dict_ptr();
        if (!j || !buildings.contains(get_int(*j, "pad_id", -1))) return false;
        Dict job = *j;
        job.set("pad_id", mapped(buildings, get_int(*j, "pad_id", -1)));
        job.set("id", captor.worlds->next_ship_id++);
        into.ship_jobs.push_back(job);
        return true;
    });
}

// A person who came along without the ship they were bound to drops that ship.
void drop_stale_ship(Dict& p, const std::unordered_set<std::int64_t>& crew) {
    if (crew.contains(id_of(p))) return;
    if (get_int(p, "assigned_ship", -1) >= 0) {
        p.set("assigned_ship", -1);
        // Only the pilot's job depends on the ship; other jobs are left as they are.
        if (get_string_view(p, "job", "") == "pilot") p.set("job", "idle");
    }
    p.erase("board_ship");
}

void map_queue(Array queue, const IdMap& buildings, std::int64_t fallback) {
    for (Value& v : queue) {
        Dict* order = v.dict_ptr();
        if (!order) continue;
        const std::int64_t centre = mapped(buildings, get_int(*order, "center", -1));
        // An order whose centre did not change hands gets the fallback: the captured centre when
        // called from `capture`, -1 from `transfer_remaining`.
        order->set("center", centre >= 0 ? centre : fallback);
    }
}

// What the captor's model does once enemy buildings there became its own.
void settle_captor(colony_model& m) {
    for (Value& v : m.air.missions) {
        Dict* mission = v.dict_ptr();
        // Only missions marked as resolved are turned back, and only in an outgoing phase. One
        // that is already returning keeps its elapsed time instead of starting the way home again.
        if (!mission || !get_bool(*mission, "order_resolved", false)) continue;
        const std::string_view phase = get_string_view(*mission, "phase", "");
        if (std::find(OUTGOING_PHASES.begin(), OUTGOING_PHASES.end(), phase) ==
            OUTGOING_PHASES.end()) {
            continue;
        }
        mission->set("phase", "returning");
        mission->set("elapsed", 0.0);
    }
    for (Value& v : m.people) {
        Dict* p = v.dict_ptr();
        if (!p || get_string_view(*p, "job", "") != "attack_structure") continue;
        const Dict target = m.get_building(get_int(*p, "structure_target", -1));
        // Attackers keep their order only while the target is still in the model and still an
        // enemy's. A building without an `owner` reads as the player's, so its attackers fall idle
        // as well.
        if (!target.empty() && get_string_view(target, "owner", "player") == "enemy") continue;
        p->set("job", "idle");
        p->set("path", Array{});
        p->erase("structure_target");
    }
    m.update_vision();
}

// `capture` sorts these pilots by where they stand, not by their home colony. A survivor who is
// aboard again is treated like everyone else.
bool pilot_survivor_on_foot(const Dict& p) {
    return get_bool(p, "crash_survivor", false) && get_string_view(p, "role", "") == "pilot" &&
           !get_bool(p, "aboard", false);
}

}  // namespace

// Counts over all worlds of the team, since one centre on another planet is enough to stay in the
// match. An unknown team or one without a campaign gives 0.
std::int64_t online_captures::owned_centres(const online_match& match, std::int64_t team) {
    const auto it = match.players.find(team);
    if (it == match.players.end() || !it->second.campaign) return 0;
    std::int64_t count = 0;
    for (const auto& [index, record] : it->second.campaign->worlds->records) {
        if (!record.model) continue;
        for (const Value& v : record.model->buildings) {
            const Dict* b = v.dict_ptr();
            if (b && own_center(*b) && living(*b)) ++count;
        }
    }
    return count;
}

void online_captures::tick(online_match& match) {
    // Teams and planets are copied into lists first, and each record is looked up afresh, so no
    // loop holds an iterator into a map while `capture` changes worlds.
    std::vector<std::int64_t> teams;
    for (const auto& [team, player] : match.players)
        teams.push_back(team);
    for (const std::int64_t loser : teams) {
        MatchPlayer& player = match.players.at(loser);
        if (player.defeated) continue;
        std::vector<std::int64_t> planets;
        for (const auto& [index, record] : player.campaign->worlds->records)
            planets.push_back(index);
        for (const std::int64_t planet : planets) {
            WorldRecord* record = player.campaign->worlds->find(planet);
            if (!record || !record->model) continue;
            // Collected before any capture runs, because `capture` erases rows from the very array
            // this loop walks.
            std::vector<Dict> fallen;
            for (const Value& v : record->model->buildings) {
                const Dict* b = v.dict_ptr();
                if (!b || !own_center(*b)) continue;
                if (get_float(*b, "hp", 0.0) > CAPTURE_SHARE * max_hp(*b)) continue;
                const std::int64_t captor = get_int(*b, "last_attacker_team", -1);
                // The last attacker must be another team of this match. A centre without a
                // recorded attacker reads -1 and stays with its owner, however low its hit points
                // are.
                if (captor != loser && match.players.contains(captor)) fallen.push_back(*b);
            }
            for (const Dict& centre : fallen) {
                // An earlier capture in this list can end the loser. With two last centres both at
                // 0 hp, taking the first leaves no living centre, so `transfer_remaining` has
                // already moved the second and its old id is gone.
                if (player.defeated) break;
                capture(match, loser, get_int(centre, "last_attacker_team", -1), planet, centre);
            }
        }
    }
}

// Both teams must be in the match and the loser's record of `planet` must have a model; `tick`
// checks this. Only the id is read from `centre`, and the row itself is fetched again from the
// model.
void online_captures::capture(online_match& match, std::int64_t loser, std::int64_t captor,
                              std::int64_t planet, const Dict& centre) {
    MatchPlayer& lp = match.players.at(loser);
    campaign& lc = *lp.campaign;
    campaign& cc = *match.players.at(captor).campaign;
    TwoCampaigns views(lc, cc);
    WorldRecord& L = *lc.worlds->find(planet);
    WorldRecord& C = cc.worlds->ensure_world(cc, planet);
    colony_model& lm = *L.model;
    colony_model& cm = *C.model;
    fleet_ops::normalize(L);

    // 1. Accounts against the stocks, the queues bound to their centres, the colony's identity.
    colony_accounts::ensure(lm, L.stock);
    colony_accounts::ensure(cm, C.stock);
    const std::int64_t centre_id = id_of(centre);
    lm.queue_for(-1, centre_id);
    // Both names are read while the centre is still in the loser's model. After step 5 a lookup by
    // its old id would not find it there.
    const std::string colony = colony_accounts::identity(lm, lm.get_building(centre_id));
    const std::string origin = faction_transfer::colony_origin(lm.get_building(centre_id));

    // 2. The colony's buildings and the ships on its pads with their crews.
    std::unordered_set<std::int64_t> taken_buildings;
    for (const Value& v : lm.buildings) {
        const Dict* b = v.dict_ptr();
        // Rows with a `net_key` are mirrors and do not change hands. The centre is matched by id,
        // so it is taken even if its own `home_colony` does not name the colony.
        if (!b || has(*b, "net_key")) continue;
        if (id_of(*b) == centre_id || get_string_view(*b, "home_colony", "") == colony)
            taken_buildings.insert(id_of(*b));
    }
    std::unordered_set<std::int64_t> taken_ships;
    std::unordered_set<std::int64_t> crew;
    for (const Value& v : L.ships) {
        const Dict* s = v.dict_ptr();
        // Ships without a pad, or on a pad of another colony, stay with the loser.
        if (!s || !taken_buildings.contains(get_int(*s, "pad_id", -1))) continue;
        taken_ships.insert(id_of(*s));
        crew.insert(get_int(*s, "pilot", -1));
        for (const Value& p : get_array(*s, "passengers"))
            crew.insert(p.as_int(-1));
    }

    // 3. The colony's living people and the crews.
    std::unordered_set<std::int64_t> taken_people;
    for (const Value& v : lm.people) {
        const Dict* p = v.dict_ptr();
        if (!p || has(*p, "net_key") || !living(*p)) continue;
        bool taken = false;
        // For a survivor on foot the nearest colony decides, even against `home_colony`: one who
        // belongs here but stands closer to another colony stays with the loser. This has to be
        // asked before the buildings move.
        if (pilot_survivor_on_foot(*p)) {
            taken = colony_accounts::nearest(lm, point_of(*p)) == colony;
        } else {
            taken = get_string_view(*p, "home_colony", "") == colony || crew.contains(id_of(*p));
        }
        if (taken) taken_people.insert(id_of(*p));
    }

    // 4. New ids in the captor's model, buildings first.
    IdMap buildings;
    // Buildings and people share one counter. With `next_id` at 50, two buildings get 50 and 51
    // and three people 52 to 54.
    IdMap people;
    for (const Value& v : lm.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && taken_buildings.contains(id_of(*b))) buildings.emplace(id_of(*b), cm.next_id++);
    }
    for (const Value& v : lm.people) {
        const Dict* p = v.dict_ptr();
        if (p && taken_people.contains(id_of(*p))) people.emplace(id_of(*p), cm.next_id++);
    }

    // 5. The buildings change hands; the centre stands at a quarter of its hit points.
    std::int64_t new_center = -1;
    std::erase_if(lm.buildings.items(), [&](const Value& v) {
        const Dict* row = v.dict_ptr();
        if (!row || !taken_buildings.contains(id_of(*row))) return false;
        Dict b = *row;
        // Kept before `id` is overwritten, because the enemy key, the id map and the test for the
        // centre all work with the old number.
        const std::int64_t old = id_of(b);
        b.set("previous_enemy_key", online_match::identity_key(loser, planet, old, "b"));
        b.set("id", buildings.at(old));
        b.set("owner", "player");
        b.set("owner_id", captor);
        // Stored one higher than the team number, unlike `owner_id`: a loser 2 is written as 3.
        // The two fields cannot be compared directly.
        b.set("original_owner_id", loser + 1);
        if (old == centre_id) {
            new_center = buildings.at(old);
            // Measured from the maximum, not from what the attack left: a centre with a maximum of
            // 400 stands at 100, even if it fell at 0.
            b.set("hp", KEPT_SHARE * max_hp(b));
            b.erase("last_attacker_team");
        }
        cm.buildings.push_back(b);
        return true;
    });

    // 6. The people, their orders re-aimed at what came along.
    std::erase_if(lm.people.items(), [&](const Value& v) {
        const Dict* row = v.dict_ptr();
        if (!row || !taken_people.contains(id_of(*row))) return false;
        Dict p = *row;
        const bool aboard = get_bool(p, "aboard", false);
        const bool survivor = pilot_survivor_on_foot(p);
        p.set("id", people.at(id_of(*row)));
        // A target outside the colony has no new id and becomes negative, which the idle rule
        // further down relies on.
        p.set("target", mapped(buildings, get_int(p, "target", -1)));
        p.set("path", Array{});
        p.set("home_colony", colony);
        p.set("owner_id", captor);
        drop_stale_ship(p, crew);
        if (survivor) {
            p.set("assigned_ship", -1);
            p.set("job", "idle");
            p.set("target", -1);
            p.erase("board_ship");
        }
        // Troops always drop their orders. Others keep their job if its target came along, and
        // people aboard keep theirs without one, since their place is on the ship.
        if (is_troop(p) || (get_int(p, "target", -1) < 0 && !aboard)) p.set("job", "idle");
        p.erase("care_target");
        p.erase("repair_type");
        cm.people.push_back(p);
        return true;
    });

    // 7. The ships on the colony's pads.
    std::vector<Dict> ships;
    std::erase_if(L.ships.items(), [&](const Value& v) {
        const Dict* s = v.dict_ptr();
        if (!s || !taken_ships.contains(id_of(*s))) return false;
        // The selection would otherwise name a ship that has left this record.
        if (L.selected_ship == id_of(*s)) L.selected_ship = -1;
        ships.push_back(*s);
        return true;
    });
    // Runs after the people have moved, because `move_ship` looks up pilots and passengers in the
    // captor's model to write the new ship id and job into their rows.
    for (const Dict& ship : ships)
        move_ship(ship, buildings, people, cc, C, false);
    move_ship_jobs(L, C, buildings, cc);

    // 8. The colony's account; both stocks become their models' totals.
    const Key account = Key::runtime(colony);
    // `held` points into the loser's accounts, so the entry is erased only after it has been set
    // on the captor's side. A colony without an account arrives with an empty one.
    const Value* held = lm.colony_accounts.find(account);
    cm.colony_accounts.set(account, held && held->is_dict() ? held->as_dict()
                                                            : colony_accounts::empty_stock());
    lm.colony_accounts.erase(account);
    if (lm.account_focus == colony) lm.account_focus.clear();
    // Recomputed instead of moved by hand. If the loser holds accounts of 300 and 200 and the
    // captor 100, taking the 200 leaves stocks of 300 and 300.
    L.stock = colony_accounts::totals(lm);
    C.stock = colony_accounts::totals(cm);

    // 9. The colony's training queue.
    if (const Value* queue = lm.center_training.find(account); queue && queue->is_array()) {
        map_queue(queue->as_array(), buildings, new_center);
        cm.center_training.set(account, queue->as_array());
        lm.center_training.erase(account);
    }
    // The loser's active training list may belong to this colony. It is cleared along with the
    // queue, or the same orders would remain on the losing side.
    if (lm.training_center == colony) {
        lm.training = Array{};
        lm.training_center.clear();
    }

    // 10. The notice and the ledger.
    match.last_capture.set(Key::runtime(std::to_string(captor)),
                           Dict{{"key", format("notice:%s:%s:%s", planet, new_center, match.elapsed)},
                                {"kind", "center_captured"},
                                {"planet", planet}});
    // This key holds no time or new id: the same colony origin lost again by the same team on this
    // planet gives the same key.
    cc.ownership.record(format("capture:%s:%s:%s", loser, planet, origin),
                        lp.bot ? "bot_conquest" : "human_conquest", 0, planet, new_center,
                        match.elapsed, 1.0, loser);

    // 11. A sector planet without a living centre of the loser's is the captor's.
    if (planet >= 0 && planet <= 3) {
        const bool loser_stays = std::any_of(lm.buildings.begin(), lm.buildings.end(),
                                             [](const Value& v) {
                                                 const Dict* b = v.dict_ptr();
                                                 return b && own_center(*b) && living(*b);
                                             });
        // While the loser still has a living centre here, the captor's ownership mark is left
        // untouched. Planets outside 0 to 3 have no such mark to set.
        if (!loser_stays) cc.sector_state.planet(planet).set("owned", true);
    }

    // 12. Both models' grounds.
    cm.enemy_controlled = false;
    // Both models need this, since buildings vanished from one ground and appeared on the other.
    for (colony_model* m : {&lm, &cm}) {
        m->rebuild_lakes();
        m->rebuild_paths();
    }
    C.colonized = true;
    // The views are bound back before `transfer_remaining` runs, because that commits both
    // campaigns again. A commit folds the world in view into its record, so the view has to match
    // the changed records by then.
    views.done();

    // 13. Without a centre anywhere the loser is defeated and hands over the rest.
    if (owned_centres(match, loser) == 0) {
        lp.defeated = true;
        transfer_remaining(match, loser, captor);
    }

    // 14 to 16.
    match.sync_proxies();
    // Comes after the proxies are synced, as it judges attack targets by the rows then present in
    // the captor's model.
    settle_captor(cm);
    lc.ownership.scan_colonies(lc);
    cc.ownership.scan_colonies(cc);
    match.latest_note[captor] = tr(CAPTURED_NOTE);
}

// Works through every record of the loser that has a model and does not select by colony. The
// captor gets a world on each of these planets, even where it had none before.
void online_captures::transfer_remaining(online_match& match, std::int64_t loser,
                                         std::int64_t captor) {
    campaign& lc = *match.players.at(loser).campaign;
    campaign& cc = *match.players.at(captor).campaign;
    TwoCampaigns views(lc, cc);
    for (auto& [index, L] : lc.worlds->records) {
        if (!L.model) continue;
        WorldRecord& C = cc.worlds->ensure_world(cc, index);
        colony_model& lm = *L.model;
        colony_model& cm = *C.model;
        fleet_ops::normalize(L);

        // 1. The accounts, resource by resource.
        colony_accounts::ensure(lm, L.stock);
        colony_accounts::ensure(cm, C.stock);
        for (auto& [key, account] : lm.colony_accounts) {
            const Dict* from = account.dict_ptr();
            if (!from) continue;
            const Value* into = cm.colony_accounts.find(Key::runtime(key));
            Dict target = into && into->is_dict() ? into->as_dict() : colony_accounts::empty_stock();
            add_stock(target, *from);
            cm.colony_accounts.set(Key::runtime(key), target);
            // Emptied in place and not erased, as removing entries would disturb the loop over
            // them. An account of 40 that meets one of 100 under the same name gives 140 and
            // leaves 0.
            account = colony_accounts::empty_stock();
        }

        // 2 and 3. New ids, buildings first; mirrors and the dead stay behind.
        IdMap buildings;
        IdMap people;
        for (const Value& v : lm.buildings) {
            const Dict* b = v.dict_ptr();
            if (b && !has(*b, "net_key")) buildings.emplace(id_of(*b), cm.next_id++);
        }
        for (const Value& v : lm.people) {
            const Dict* p = v.dict_ptr();
            if (p && !has(*p, "net_key") && living(*p)) people.emplace(id_of(*p), cm.next_id++);
        }
        std::erase_if(lm.buildings.items(), [&](const Value& v) {
            const Dict* row = v.dict_ptr();
            if (!row || !buildings.contains(id_of(*row))) return false;
            Dict b = *row;
            b.set("id", buildings.at(id_of(*row)));
            b.set("owner", "player");
            b.set("owner_id", captor);
            b.set("original_owner_id", loser + 1);
            cm.buildings.push_back(b);
            return true;
        });
        std::unordered_set<std::int64_t> everyone;
        for (const auto& [old, id] : people)
            everyone.insert(old);
        std::erase_if(lm.people.items(), [&](const Value& v) {
            const Dict* row = v.dict_ptr();
            if (!row || !people.contains(id_of(*row))) return false;
            Dict p = *row;
            p.set("id", people.at(id_of(*row)));
            p.set("path", Array{});
            p.set("target", mapped(buildings, get_int(p, "target", -1)));
            // `home_colony` is not rewritten here, because the accounts keep their names and the
            // people still belong to them.
            p.set("owner_id", captor);
            if (is_troop(p)) p.set("job", "idle");
            cm.people.push_back(p);
            return true;
        });

        // 4. Every ship with its crew.
        std::vector<Dict> ships;
        // The ships are copied out before the list is emptied, and they move only now that their
        // crews are in the captor's model.
        for (const Value& v : L.ships)
            if (const Dict* s = v.dict_ptr()) ships.push_back(*s);
        L.ships = Array{};
        L.selected_ship = -1;
        for (const Dict& ship : ships)
            move_ship(ship, buildings, people, cc, C, true);
        move_ship_jobs(L, C, buildings, cc);

        // 5. The stock.
        add_stock(C.stock, L.stock);
        L.stock = colony_accounts::empty_stock();

        // 6. The queues; the loser's model keeps nothing to train or fly.
        for (const auto& [key, queue] : lm.center_training) {
            if (!queue.is_array()) continue;
            map_queue(queue.as_array(), buildings, -1);
            cm.center_training.set(Key::runtime(key), queue.as_array());
        }
        lm.center_training = Dict{};
        lm.training_center.clear();
        lm.training = Array{};
        lm.air.missions = Array{};
        // The flag is only ever switched on, so a world the captor had already settled stays
        // settled.
        if (L.colonized) C.colonized = true;
        cm.enemy_controlled = false;
        cm.rebuild_lakes();
        cm.rebuild_paths();
        cm.update_vision();
    }
    views.done();

    // Flights are kept by the match and not in the world records, so the loops above do not reach
    // them.
    match.hand_over_flights(loser, captor);
}

void online_captures::check_winner(online_match& match) {
    std::int64_t standing = -1;
    std::int64_t count = 0;
    for (const auto& [team, player] : match.players) {
        if (player.defeated) continue;
        standing = team;
        ++count;
    }
    // Set only when exactly one team stands. With two or more standing, or none at all, `winner`
    // keeps its value.
    if (count == 1) match.winner = standing;
}

}  // namespace vortana
