// The map's command stage: context orders under the pointer, placements, the "map" commands of
// online play with their pending-placement bookkeeping, and the room's replay of those commands.
#include <cmath>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_commands.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/ship_commands.hpp"
#include "colony_screen/colony_map.hpp"
#include "core/translation.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// Prefix of a placement that builds a ship rather than a building: "shipyard:cargo" stands for the
// ship kind "cargo".
constexpr std::string_view SHIPYARD = "shipyard:";
// N_ only marks the text for translation, so each use must still pass it through tr().
constexpr std::string_view NOT_YOURS = N_("BU BİNA SİZE AİT SALDIRAMAZSINIZ");
// How far around the target civilians look for a free cell to walk to.
constexpr int CIVILIAN_RADIUS = 11;
// Points of a replayed command outside this range are refused.
constexpr double COMMAND_POINT_LIMIT = 160.0;

// An id of -1 means that no record is named, as in the ground targets below.
Dict make_target(std::string_view kind, std::int64_t id) {
    Dict t;
    t.set("kind", std::string(kind));
    t.set("id", id);
    return t;
}

// The key identifies the record by its net_key, and apply_context_order prefers it to the id. A
// record without one gives an empty key, and then the id is used as it stands.
Dict keyed_target(std::string_view kind, std::int64_t id, const Dict& record) {
    Dict t = make_target(kind, id);
    t.set("key", get_string(record, "net_key", ""));
    return t;
}

// A record with no owner field counts as the player's, so an empty Dict is not enemy owned.
bool enemy_owned(const Dict& b) { return get_string_view(b, "owner", "player") == "enemy"; }
bool aboard(const Dict& p) { return get_bool(p, "aboard", false); }

// A carer fits a patient: a technician for a robot, a nurse for anyone else, never oneself,
// nobody aboard a ship.
bool fits_carer(const Dict& carer, const Dict& patient) {
    if (carer.empty() || patient.empty() || aboard(carer) || aboard(patient)) return false;
    // The two defaults differ on purpose: with the same default, two records lacking an id would
    // pass for one person and be refused.
    if (get_int(carer, "id", -1) == get_int(patient, "id", -2)) return false;
    const std::string_view wanted =
        get_string_view(patient, "role", "") == "robot" ? "technician" : "nurse";
    return get_string_view(carer, "role", "") == wanted;
}

// The result is a view into the text passed in, so it holds only while that text is unchanged.
// Both a building placement and the bare prefix give an empty view.
std::string_view shipyard_kind(std::string_view placement) {
    return placement.starts_with(SHIPYARD) ? placement.substr(SHIPYARD.size()) : std::string_view{};
}

// An empty placement is valid because a plain click or order carries none. Otherwise the text must
// be a known building kind or the prefix followed by one of the four ship kinds.
bool valid_command_placement(std::string_view placement) {
    if (placement.empty() || colony_model::is_building_kind(placement)) return true;
    const std::string_view kind = shipyard_kind(placement);
    return kind == "cargo" || kind == "warship" || kind == "scout" || kind == "platform";
}

// Lets one key lookup serve lists whose records carry either "id" or "uid"; "id" wins if both are
// there, and -1 means neither.
std::int64_t record_id(const Dict& r) {
    if (has(r, "id")) return get_int(r, "id", -1);
    return get_int(r, "uid", -1);
}

// Returns a copy of the record, or an empty Dict if the aircraft is gone or has no hit points
// left. The -2 default keeps a record without a uid from matching -1, the id left by a failed key
// lookup.
Dict living_aircraft(const colony_model& m, std::int64_t uid) {
    for (const Value& v : m.defense.transports) {
        const Dict* a = v.dict_ptr();
        if (a && get_int(*a, "uid", -2) == uid && get_float(*a, "hp", 0.0) > 0.0) return *a;
    }
    return {};
}

ship_commands::Target air_target(ContextRules::ShipTarget kind) {
    switch (kind) {
        case ContextRules::ShipTarget::aircraft: return ship_commands::Target::aircraft;
        case ContextRules::ShipTarget::structure: return ship_commands::Target::structure;
        case ContextRules::ShipTarget::village: return ship_commands::Target::village;
        case ContextRules::ShipTarget::unit: break;
    }
    return ship_commands::Target::unit;
}

}  // namespace

ContextRules command_rules(const colony_map& map) {
    // The lambdas keep this address and read the campaign when called, so a campaign set or
    // replaced later is picked up. In return, the map must outlive the rules and stay at the same
    // address.
    const colony_map* at = &map;
    // Without a campaign every rule refuses, as an unset one does.
    const auto bound = [at] { return at->campaign; };
    using C = colony_commands;
    using S = ship_commands;
    ContextRules r;
    r.cancel_service = [bound](std::int64_t person) {
        if (campaign* c = bound()) C::cancel_service(*c, person);
    };
    r.care = [bound](const Ids& people, std::int64_t patient) {
        campaign* c = bound();
        return c && C::care(*c, people, patient).ok;
    };
    // The result is 1 or 0 rather than a number of ships; callers just test it for being above
    // zero.
    r.ships_attack = [bound](const Ids& ships, std::int64_t id, ContextRules::ShipTarget kind) {
        campaign* c = bound();
        return std::int64_t{c && S::attack(*c, ships, id, air_target(kind)).ok};
    };
    r.ships_move = [bound](const Ids& ships, Cell cell) {
        campaign* c = bound();
        return std::int64_t{c && S::move(*c, ships, cell).ok};
    };
    r.ships_transfer = [bound](const Ids& ships, std::int64_t pad) {
        campaign* c = bound();
        return c && S::transfer(*c, ships, pad).ok;
    };
    r.fire_at_aircraft = [bound](const Ids& fighters, std::int64_t uid) {
        campaign* c = bound();
        return c && C::fire_at_aircraft(*c, fighters, uid).ok;
    };
    r.attack_village = [bound](std::int64_t village, const Ids& people) {
        campaign* c = bound();
        return c && C::order_village_attack(*c, village, people).ok;
    };
    r.send_envoy = [bound](std::int64_t village, std::int64_t envoy) {
        campaign* c = bound();
        return c && C::send_envoy(*c, village, envoy).ok;
    };
    r.start_loot = [bound](std::int64_t village) {
        campaign* c = bound();
        return c && C::loot_village(*c, village).ok;
    };
    r.enable_service = [bound](const Ids& people, std::string_view role) {
        if (campaign* c = bound()) C::enable_service(*c, people, role);
    };
    return r;
}

// The list wins over the single id, which matters only when the list is empty; a negative single
// id means no ship is selected.
Ids colony_map::selected_ships() const {
    if (!selected_ship_ids.empty()) return selected_ship_ids;
    if (selected_ship_id >= 0) return {selected_ship_id};
    return {};
}

// Decides what a right click at q means. The checks run in priority order and the first match
// wins, so moving one changes which of several overlapping things gets the order.
Dict colony_map::order_target(Point q) {
    colony_model* m = model();
    if (!m) return make_target("ground", -1);
    const bool ships = ships_selected();
    const Dict b = building_under_mouse(q);
    const std::int64_t bid = get_int(b, "id", -1);
    // This comes before the visibility check, so selected ships can name an enemy building
    // although the cell under the pointer is not known. apply_context_order still tests the
    // building's own cell before it attacks.
    if (ships && !b.empty() && enemy_owned(b)) return keyed_target("building", bid, b);
    if (!m->known(cell_at(q))) return make_target("ground", -1);
    if (const Dict a = enemy_aircraft_under_mouse(q); !a.empty())
        return keyed_target("aircraft", get_int(a, "uid", -1), a);
    const Ids ids = selection_ids();
    std::vector<Dict> carers;
    // Ids that no longer resolve to a person are dropped here, so a stale selection cannot offer a
    // carer.
    for (const std::int64_t id : ids)
        if (Dict p = m->get_person(id); !p.empty()) carers.push_back(std::move(p));
    if (!carers.empty()) {
        for (const Value& v : m->people) {
            const Dict* p = v.dict_ptr();
            if (!p) continue;
            bool fits = false;
            // One suitable carer in the selection is enough. With a nurse and a technician
            // selected, both a robot and a human patient can match.
            for (const Dict& carer : carers) fits = fits || fits_carer(carer, *p);
            if (fits && person_box_contains(*p, q)) return make_target("person", get_int(*p, "id", -1));
        }
    }
    const bool pad = get_string_view(b, "kind", "") == "launch_pad";
    // Ships with a pad under the pointer mean a transfer to it, so this must precede the ship
    // check, which would otherwise pick a ship standing there.
    if (ships && pad) return keyed_target("building", bid, b);
    if (!b.empty() && enemy_owned(b)) return keyed_target("building", bid, b);
    if (Dict e = enemy_under_mouse(q); !e.empty())
        return keyed_target("enemy", m->enemy_uid(e), e);
    if (const Dict s = ship_under_mouse(q); !s.empty()) return make_target("ship", get_int(s, "id", -1));
    if (!b.empty()) {
        if (pad) {
            bool crew = false;
            for (const Dict& p : carers) {
                const std::string_view role = get_string_view(p, "role", "");
                crew = crew || role == "worker" || role == "technician";
            }
            // With a worker or technician selected the pad itself stays the target; for other
            // selections a parked ship takes its place. Selected ships have already returned
            // above.
            const Dict parked = fleet_ops::ship_on_pad(*campaign, bid);
            if (!parked.empty() && !crew) return make_target("ship", get_int(parked, "id", -1));
        }
        // Sent without a key, so apply_context_order uses this id directly.
        return make_target("building", bid);
    }
    if (const Dict v = village_under_mouse(q); !v.empty())
        return make_target("village", get_int(v, "id", -1));
    return make_target("ground", -1);
}

// Splits the selection: troops get the attack callback, everyone else walks to a free cell near
// the target. It succeeds if either half did, and leaves one note and one reply for both.
bool colony_map::order_mixed(const Ids& ids, Cell cell,
                             const std::function<bool(const Ids&)>& attack) {
    colony_model* m = model();
    if (!m) return false;
    Ids fighters;
    Ids civilians;
    for (const std::int64_t id : ids) {
        const Dict p = m->get_person(id);
        // People who are missing, aboard a ship or dead join neither group, so neither the attack
        // nor the walk receives them.
        if (p.empty() || aboard(p) || get_float(p, "hp", 0.0) <= 0.0) continue;
        (is_troop(p) ? fighters : civilians).push_back(id);
    }
    // Both partial orders run with replies suppressed, and a single reply follows at the end. The
    // old value is put back rather than false, so a caller that had already suppressed replies
    // keeps its setting.
    const bool quiet = m->suppress_replies;
    m->suppress_replies = true;
    bool fought = false;
    std::string attack_note;
    if (!fighters.empty()) {
        fought = attack && attack(fighters);
        // Taken before the civilians are ordered, since that order works on the same model and its
        // note.
        attack_note = m->note;
    }
    std::int64_t moved = 0;
    if (!civilians.empty()) {
        std::optional<Cell> destination;
        // Searches growing squares around the target: r = 0 tests the cell itself, r = 1 the 3 by
        // 3 block, up to 23 by 23 at r = 11. If (10, 10) is blocked and its neighbours are free,
        // the first hit is (9, 9). The break leaves just the innermost loop; the destination tests
        // in the outer two end the search.
        for (int r = 0; r <= CIVILIAN_RADIUS && !destination; ++r) {
            for (int y = cell.y - r; y <= cell.y + r && !destination; ++y) {
                for (int x = cell.x - r; x <= cell.x + r; ++x) {
                    const Cell at{x, y};
                    // Without a navigation grid no cell counts as blocked, so the target cell
                    // itself is taken if it is on the map.
                    if (occupancy_grid::on_map(at) && !(m->nav && m->nav->blocked(at))) {
                        destination = at;
                        break;
                    }
                }
            }
        }
        // With no free cell in range moved stays 0, and the civilians are not ordered at all.
        if (destination) moved = m->order_group(civilians, *destination);
    }
    m->suppress_replies = quiet;
    const std::string walking = trn("%d sivil hedefe doğru ilerliyor.", moved, moved);
    // The note leads with what succeeded: the attack text first if the troops fought, otherwise
    // the walking text followed by whatever the failed attack left. The general "no path" message
    // appears only when there is nothing else to say.
    if (fought) {
        m->note = moved > 0 ? attack_note + "\n" + walking : attack_note;
    } else if (moved > 0) {
        m->note = attack_note.empty() ? walking : walking + "\n" + attack_note;
    } else {
        m->note = attack_note.empty() ? tr("Hedefe ulaşılabilir yol bulunamadı.") : attack_note;
    }
    // The reply comes after the old suppress setting is restored. Fighters answer for a fight,
    // civilians for a walk alone, and the whole selection for a refusal.
    if (fought)
        m->reply(fighters, "accept");
    else if (moved > 0)
        m->reply(civilians, "accept");
    else
        m->reply(ids, "reject");
    return fought || moved > 0;
}

// Carries out a target made by order_target, either directly or from a replayed command. Time may
// have passed since the click, so records are looked up again here. The result tells whether an
// order was started, and a refusal may leave its reason in the note.
bool colony_map::apply_context_order(const Dict& target, Cell cell) {
    colony_model* m = model();
    if (!campaign || !m) return false;
    const std::string kind = get_string(target, "kind", "ground");
    std::int64_t id = get_int(target, "id", -1);
    const std::string key = get_string(target, "key", "");
    if (!key.empty()) {
        // The sent id is discarded once there is a key. If no record carries the key, id stays -1
        // instead of pointing at whatever now has the old number.
        id = -1;
        const Array& list = kind == "building" ? m->buildings
                            : kind == "enemy"  ? m->attackers
                                               : m->defense.transports;
        for (const Value& v : list) {
            const Dict* r = v.dict_ptr();
            if (!r) continue;
            // Catches a building that was the enemy's when targeted and is now the player's: its
            // former key still matches, so the attack is refused with a message. This returns
            // before services are cancelled.
            if (kind == "building" && owned_by_player(*r) &&
                get_string_view(*r, "previous_enemy_key", "") == key) {
                m->note = tr(NOT_YOURS);
                return false;
            }
            if (get_string_view(*r, "net_key", "") == key) {
                id = record_id(*r);
                break;
            }
        }
    }
    const Ids ships = selected_ships();
    const Ids people = selection_ids();
    // Runs before the order is tried, so selected people lose their service even if the order is
    // then refused.
    if (rules.cancel_service)
        for (const std::int64_t pid : people) rules.cancel_service(pid);

    // With nobody selected, the click sets a rally point for the selected living habitat of the
    // player, or else for a joined or conquered village. The kind of target plays no part here. If
    // neither applies, control goes on to the normal cases.
    if (ships.empty() && people.empty()) {
        const Dict center = m->get_building(selected_building);
        if (!center.empty() && get_string_view(center, "kind", "") == "habitat" &&
            owned_by_player(center) && get_float(center, "hp", 0.0) > 0.0)
            return m->set_rally(center, cell);
        const Dict village = m->natives.get_village(selected_village);
        const std::string_view status = get_string_view(village, "status", "");
        if (!village.empty() && (status == "joined" || status == "conquered"))
            return m->set_rally(village, cell);
    }
    const bool with_ships = !ships.empty();
    // An unset rule counts as a refusal. The lambda reads id by reference, so it uses the value
    // resolved from the key above.
    const auto started = [&](ContextRules::ShipTarget what) {
        return rules.ships_attack && rules.ships_attack(ships, id, what) > 0;
    };
    if (kind == "person") return rules.care && rules.care(people, id);
    if (kind == "aircraft") {
        // The aircraft may have been shot down or have left since the click, in which case the
        // order fails without touching the selection's movement.
        const Dict a = living_aircraft(*m, id);
        if (a.empty()) return false;
        const Cell at = round_to_cell(point_of(a));
        // Selected ships take the whole order here; people selected with them are not sent. The
        // aircraft's present cell must be known, which can differ from the cell that was clicked.
        if (with_ships) return m->known(at) && started(ContextRules::ShipTarget::aircraft);
        return order_mixed(people, at, [&](const Ids& f) {
            return rules.fire_at_aircraft && rules.fire_at_aircraft(f, id);
        });
    }
    if (kind == "enemy") {
        const Dict e = m->enemy_by_uid(id);
        if (e.empty()) return false;
        const Cell at = round_to_cell(point_of(e));
        if (with_ships) return m->known(at) && started(ContextRules::ShipTarget::unit);
        return order_mixed(people, at, [&](const Ids& f) { return m->order_attack(f, id); });
    }
    if (kind == "building") {
        const Dict b = m->get_building(id);
        if (b.empty()) return false;
        const Cell at = cell_of(b);
        if (with_ships) {
            if (!m->known(at)) return false;
            if (get_string_view(b, "kind", "") == "launch_pad")
                return rules.ships_transfer && rules.ships_transfer(ships, id);
            if (enemy_owned(b)) return started(ContextRules::ShipTarget::structure);
            // Ships have nothing to do at a building that is neither a pad nor the enemy's. If
            // people are selected too, the order continues below for them.
            if (people.empty()) {
                m->note = tr(NOT_YOURS);
                return false;
            }
        }
        if (enemy_owned(b))
            return order_mixed(people, at,
                               [&](const Ids& f) { return m->order_group(f, at, id) > 0; });
        // Starts false for an empty selection, so the message is kept for a selection made up of
        // troops. Two soldiers are refused, while a soldier and a worker together are both passed
        // to order_group.
        bool all_fighters = !people.empty();
        for (const std::int64_t pid : people) {
            const Dict p = m->get_person(pid);
            all_fighters = all_fighters && !p.empty() && is_troop(p);
        }
        if (all_fighters) {
            m->note = tr(NOT_YOURS);
            return false;
        }
        return m->order_group(people, at, id) > 0;
    }
    if (kind == "ship") {
        return ship_commands::crew(*campaign, id, people).ok;
    }
    if (kind == "village") {
        const Dict v = m->natives.get_village(id);
        if (v.empty()) return false;
        const Cell at = cell_of(v);
        if (with_ships) return m->known(at) && started(ContextRules::ShipTarget::village);
        // One troop is enough to turn the order into an attack, with the civilians walking along
        // through order_mixed. The envoy branch below is thus reached only by a selection without
        // troops.
        bool fighters = false;
        for (const std::int64_t pid : people) {
            const Dict p = m->get_person(pid);
            fighters = fighters || (!p.empty() && is_troop(p));
        }
        if (fighters)
            return order_mixed(people, at, [&](const Ids& f) {
                return rules.attack_village && rules.attack_village(id, f);
            });
        const std::int64_t envoy = selected_envoy();
        // An envoy goes only while the village's offer is unused; afterwards, or with no envoy
        // selected, the people go to the attack rule.
        if (envoy >= 0 && !get_bool(v, "offer_used", false))
            return rules.send_envoy && rules.send_envoy(id, envoy);
        return rules.attack_village && rules.attack_village(id, people);
    }
    if (kind == "ground") {
        if (!with_ships) {
            if (people.empty()) {
                m->note = tr("Önce hareket ettirilecek personeli veya gemiyi seçin.");
                return false;
            }
            return m->order_group(people, cell) > 0;
        }
        // Cleared first so that ship_note holds what the ship order wrote and not an older
        // message. The people's order then writes its own note, and the two are joined on separate
        // lines.
        m->note.clear();
        const std::int64_t flying = rules.ships_move ? rules.ships_move(ships, cell) : 0;
        const std::string ship_note = m->note;
        std::int64_t walking = 0;
        if (!people.empty()) {
            walking = m->order_group(people, cell);
            m->note = ship_note.empty() ? m->note : ship_note + "\n" + m->note;
        }
        // flying is a yes or no and walking a head count, so the sum serves only as a test that
        // something moved.
        return flying + walking > 0;
    }
    // Reached by a kind that none of the branches know, which a received command can contain.
    return false;
}

// Sends the world point, not the screen point, so the receiver can place it with its own view.
// Button 1 is left and 2 is right. network_action must be set before this is called.
void colony_map::send_map_command(Point q, int button) {
    const Vec2 w = world_at(q);
    Dict command;
    command.set("op", "map");
    command.set("point", pair(w.x, w.y));
    command.set("button", button);
    command.set("placement", placement_);
    // The target is resolved here, with the sender's own selection and view, just for a right
    // click without a placement. Other clicks send an empty target, and the replay runs them as
    // clicks.
    command.set("target", button == 2 && placement_.empty() ? order_target(q) : Dict{});
    network_action(command);
}

// Orders the selection to a cell without a pointer event. Online, the cell becomes the point of a
// right-button command with a ground target, so replay_command hands it straight to
// apply_context_order.
void colony_map::command_ground(Cell cell) {
    const Dict target = make_target("ground", -1);
    if (!network_action) {
        apply_context_order(target, cell);
        return;
    }
    Dict command;
    command.set("op", "map");
    Array point;
    point.push_back(std::int64_t{cell.x});
    point.push_back(std::int64_t{cell.y});
    command.set("point", point);
    command.set("button", 2);
    command.set("placement", "");
    command.set("target", target);
    network_action(command);
}

// Compares revisions so that an order sent for an earlier choice does not block the current one:
// one pending from revision 4 no longer counts when placement_revision_ is 5.
bool colony_map::placement_order_pending() const {
    for (const auto& [sequence, order] : pending_orders) {
        if (!get_string_view(order, "placement", "").empty() &&
            get_int(order, "revision", -1) == placement_revision_)
            return true;
    }
    return false;
}

void colony_map::finish_placement_order(std::int64_t sequence, bool accepted) {
    // An answer for a sequence that is not pending is ignored, so a repeated answer does nothing.
    const auto found = pending_orders.find(sequence);
    if (found == pending_orders.end()) return;
    // Copied before the erase, because the placement view below points into this record.
    const Dict order = found->second;
    pending_orders.erase(found);
    const std::string_view placement = get_string_view(order, "placement", "");
    // The placement is cleared only if it is still the one this order was sent for. If the player
    // has chosen anew in the meantime, the late answer leaves that choice alone, and a refusal
    // leaves the placement active.
    if (accepted && !placement.empty() && placement == placement_ &&
        get_int(order, "revision", -1) == placement_revision_) {
        set_placement({});
        notify_selection();
    }
}

// Returns true when the click is dealt with here, even if the order failed, and false when it is
// left to the caller. The outcome itself goes into placed_ and order_result_, which are reset
// first so that replay_command cannot read an older click's result.
bool colony_map::command_click(const MouseButtonEvent& e, Cell c) {
    placed_ = false;
    order_result_.reset();
    const Point q = e.position;
    const bool left = e.button == MouseButton::left;
    const bool right = e.button == MouseButton::right;
    const auto pad_under = [&](const Dict& b) {
        return get_string_view(b, "kind", "") == "launch_pad";
    };
    // Here a right click cancels the placement, and a left click on a village or building drops it
    // and passes the click on. The exception is a ship placement over a launch pad, where the
    // building underneath is the very thing wanted. Touch controls outside a Windows build skip
    // this block.
    if (!placement_.empty() && (!touch_controls || windows_build)) {
        const Dict b = building_under_mouse(q);
        const bool shipyard_on_pad = !shipyard_kind(placement_).empty() && pad_under(b);
        if (right && !shipyard_on_pad) {
            set_placement({});
            notify_selection();
            return true;
        }
        if (left && (!village_under_mouse(q).empty() || (!b.empty() && !shipyard_on_pad))) {
            set_placement({});
            return false;
        }
    }
    // Online, orders and placements are sent instead of applied. A left click without a placement
    // is not sent and falls through to the local return below.
    if (network_action && (right || (left && !placement_.empty()))) {
        if (!placement_.empty()) {
            if (right && shipyard_kind(placement_).empty()) return true;
            // Holds back a second click while the first placement is unanswered, so one choice
            // cannot be sent twice.
            if (placement_order_pending()) return true;
        }
        send_map_command(q, right ? 2 : 1);
        return true;
    }
    // A view into placement_, so it must be used before set_placement changes that text; the calls
    // below build first and clear afterwards.
    const std::string_view ship_kind = shipyard_kind(placement_);
    if (right) {
        if (!ship_kind.empty()) {
            const Dict pad = building_under_mouse(q);
            if (pad_under(pad)) {
                // Uses the pad's own cell rather than the clicked one, since the pointer may be
                // over another part of the pad's picture.
                placed_ = ship_commands::build_ship(*campaign, ship_kind, cell_of(pad)).ok;
                if (placed_) set_placement({});
                notify_selection();
                return true;
            }
        }
        // While a placement is active a right click gives no context order.
        if (!placement_.empty()) return true;
        order_result_ = apply_context_order(order_target(q), c);
        notify_selection();
        return true;
    }
    if (!left) return true;
    if (placement_.empty()) return false;
    // A refused placement stays active, so the player can try another cell. Building kinds also
    // pass the selected people on.
    placed_ = ship_kind.empty()
                  ? colony_commands::place(*campaign, placement_, c, selection_ids()).ok
                  : ship_commands::build_ship(*campaign, ship_kind, c).ok;
    if (placed_) {
        if (const Dict b = model()->building_at(c); !b.empty())
            selected_building = get_int(b, "id", -1);
        set_placement({});
    }
    notify_selection();
    return true;
}

// Applies a received "map" command to this map. The fields are checked before anything changes,
// and false means refused or failed. network_action has to be unset here, or command_click would
// send the click on instead of applying it.
bool colony_map::replay_command(const Dict& command) {
    colony_model* m = model();
    if (!campaign || !m) return false;
    const Array point = get_array(command, "point");
    const auto coordinate = [&](std::size_t i) {
        // A missing or non-numeric coordinate becomes NAN, which the isfinite test below turns
        // into a refusal.
        return i < point.size() && point[i].is_number() ? point[i].as_float(NAN) : NAN;
    };
    const Vec2 w{coordinate(0), coordinate(1)};
    const std::int64_t button = get_int(command, "button", 0);
    const std::string placement = get_string(command, "placement", "");
    // The limit is inclusive and holds for both signs: 160.0 and -160.0 pass, 160.5 does not.
    const bool finite = std::isfinite(w.x) && std::isfinite(w.y) &&
                        std::abs(w.x) <= COMMAND_POINT_LIMIT && std::abs(w.y) <= COMMAND_POINT_LIMIT;
    if (point.size() != 2 || !finite || (button != 1 && button != 2) ||
        !valid_command_placement(placement))
        return false;
    const Dict target = get_dict(command, "target");
    // A resolved target skips the click path, so the sender's choice stands and is not worked out
    // again from what lies under the point in this view.
    if (button == 2 && placement.empty() && !target.empty())
        return apply_context_order(target, round_to_cell(w));
    // From here the command is replayed as a real click: the placement is set as the sender had
    // it, and the world point is turned back into a pointer position.
    set_placement(placement);
    const Point at = project(w) + position();
    const MouseButton which = button == 1 ? MouseButton::left : MouseButton::right;
    placed_ = false;
    order_result_.reset();
    handle_button(MouseButtonEvent{.button = which, .pressed = true, .position = at});
    // The press alone runs the right button's stage; keep its outcome for the answer.
    const bool placed = placed_;
    const std::optional<bool> ordered = order_result_;
    handle_button(MouseButtonEvent{.button = which, .pressed = false, .position = at});
    const bool any_placed = placed || placed_;
    // A placement cancelled on the way (a click on a building or a village) placed nothing.
    if (!placement.empty()) return any_placed;
    // The press's result comes first, then the release's. If neither recorded an order, the click
    // had nothing to refuse and counts as done.
    return ordered.value_or(order_result_.value_or(true));
}

}  // namespace vortana
