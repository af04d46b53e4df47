// Cross-team proxies: every team's own buildings, people on foot and surface ships mirrored
// into the other teams' models of the same planet, and the damage those models did to the
// mirrors passed back to the real entities at the end of the step.
#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "campaign/colony_worlds.hpp"
#include "online/online_match.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

using KeySet = std::unordered_set<std::string>;

bool own(const Dict& b) {
    return get_string_view(b, "owner", "player") == "player";
}
bool fighter(std::string_view role) {
    return role == "soldier" || role == "robot";
}

// Rows of a list that carry a net_key, by key; the first row wins.
std::unordered_map<std::string, Dict> rows_by_key(const Array& rows) {
    std::unordered_map<std::string, Dict> out;
    for (const Value& v : rows) {
        const Dict* row = v.dict_ptr();
        if (!row) continue;
        if (has(*row, "net_key")) out.try_emplace(get_string(*row, "net_key", ""), *row);
    }
    return out;
}

// The proxy row of `key`, made with a fresh id of the model when there is none yet.
Dict proxy_row(std::unordered_map<std::string, Dict>& rows, Array& list, const std::string& key,
               colony_model& m, Key id_key, bool& made) {
    if (const auto it = rows.find(key); it != rows.end()) return it->second;
    Dict row{{id_key, m.next_id++}};
    list.push_back(row);
    rows.emplace(key, row);
    made = true;
    return row;
}

// Removes the rows whose net_key is not among `keys`; returns how many went.
std::size_t drop_stale(Array& rows, const KeySet& keys) {
    const std::size_t before = rows.size();
    std::erase_if(rows.items(), [&keys](const Value& v) {
        const Dict* row = v.dict_ptr();
        if (!row || !has(*row, "net_key")) return false;
        return !keys.contains(get_string(*row, "net_key", ""));
    });
    return before - rows.size();
}

struct KeyParts {
    std::int64_t team = 0;
    std::int64_t planet = 0;
    std::string kind;
    std::int64_t id = 0;
};

bool parse_int(std::string_view text, std::int64_t& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

bool split_key(std::string_view key, KeyParts& parts) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = key.find(':', start);
        pieces.push_back(key.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (pieces.size() != 4) return false;
    parts.kind = std::string(pieces[2]);
    return parse_int(pieces[0], parts.team) && parse_int(pieces[1], parts.planet) &&
           parse_int(pieces[3], parts.id);
}

}  // namespace

std::string online_match::identity_key(std::int64_t team, std::int64_t planet, std::int64_t id,
                                       std::string_view kind) {
    std::string key = std::to_string(team);
    key += ':';
    key += std::to_string(planet);
    key += ':';
    key += kind;
    key += ':';
    key += std::to_string(id);
    return key;
}

Dict online_match::enemy_copy(const colony_model& m, std::string_view key) {
    for (const Value& v : m.attackers) {
        const Dict* row = v.dict_ptr();
        if (row && has(*row, "net_key") && get_string_view(*row, "net_key", "") == key)
            return *row;
    }
    return Dict{};
}

void online_match::sync_proxies() {
    for (auto& [team, player] : players) {
        for (auto& [planet, record] : player.campaign->worlds->records) {
            if (record.model) sync_world(team, planet, *record.model);
        }
    }
}

void online_match::sync_world(std::int64_t team, std::int64_t planet, colony_model& m) {
    KeySet building_keys, person_keys, ship_keys;
    bool changed = false;
    auto buildings = rows_by_key(m.buildings);
    auto people = rows_by_key(m.attackers);
    auto ships = rows_by_key(m.defense.transports);

    for (auto& [other, owner] : players) {
        if (other == team) continue;
        WorldRecord* source_record = owner.campaign->worlds->find(planet);
        if (!source_record || !source_record->model) continue;
        const colony_model& s = *source_record->model;

        for (const Value& v : s.buildings) {
            const Dict* b = v.dict_ptr();
            if (!b || has(*b, "net_key") || !own(*b)) continue;
            const std::int64_t source_id = get_int(*b, "id", -1);
            const std::string key = identity_key(other, planet, source_id, "b");
            Dict row = proxy_row(buildings, m.buildings, key, m, "id", changed);
            const Value id = row.get("id");
            for (const auto& [field, value] : *b)
                row.set(Key::runtime(field), value.duplicate_deep());
            row.set("id", id);
            row.set("owner", "enemy");
            row.set("owner_id", other);
            row.set("net_owner_name", owner.name);
            row.set("net_key", key);
            row.set("net_source", source_id);
            row.set("net_team", other);
            building_keys.insert(key);
        }

        for (const Value& v : s.people) {
            const Dict* p = v.dict_ptr();
            if (!p || get_bool(*p, "aboard", false) || !(get_float(*p, "hp", 100.0) > 0.0))
                continue;
            const std::int64_t source_id = get_int(*p, "id", -1);
            const std::string key = identity_key(other, planet, source_id, "p");
            bool made = false;
            Dict row = proxy_row(people, m.attackers, key, m, "uid", made);
            const std::string_view role = get_string_view(*p, "role", "");
            const double hp = get_float(*p, "hp", 100.0);
            row.set("x", get_float(*p, "x", 0.0));
            row.set("y", get_float(*p, "y", 0.0));
            row.set("hp", hp);
            row.set("max_hp", get_float(*p, "max_hp", std::max(hp, role == "robot" ? 200.0 : 100.0)));
            row.set("role", role);
            row.set("owner_id", other);
            row.set("origin", owner.home);
            row.set("kind", "colonial");
            row.set("weapon", fighter(role) ? "laser" : "none");
            row.set("civilian", !fighter(role));
            row.set("net_passive", true);
            row.set("working", get_string_view(*p, "job", "") == "work");
            row.set("walk", p->get("walk").duplicate_deep());
            row.set("net_key", key);
            row.set("net_source", source_id);
            row.set("net_team", other);
            person_keys.insert(key);
        }

        for (const Value& v : source_record->ships) {
            const Dict* ship = v.dict_ptr();
            if (!ship || !(get_float(*ship, "hp", 0.0) > 0.0)) continue;
            const std::int64_t source_id = get_int(*ship, "id", -1);
            const std::string key = identity_key(other, planet, source_id, "s");
            bool made = false;
            Dict row = proxy_row(ships, m.defense.transports, key, m, "uid", made);
            Vec2 at{8.0, 8.0};
            const Dict pad = s.get_building(get_int(*ship, "pad_id", -1));
            if (!pad.empty()) at = point_of(pad);
            double height = 0.0;
            for (const Value& mv : s.air.missions) {
                const Dict* mission = mv.dict_ptr();
                if (!mission || get_int(*mission, "ship", -2) != source_id) continue;
                at = point_of(*mission);
                height = get_float(*mission, "height", 0.0);
            }
            const Dict pilot = s.get_person(get_int(*ship, "pilot", -1));
            row.set("x", at.x);
            row.set("y", at.y);
            row.set("hp", get_float(*ship, "hp", 0.0));
            row.set("max_hp", get_float(*ship, "max_hp", get_float(*ship, "hp", 0.0)));
            row.set("type", get_string_view(*ship, "type", "scout"));
            row.set("aggression_left", get_float(*ship, "aggression_left", 0.0));
            row.set("fired_at_ship", get_int(*ship, "fired_at_ship", -1));
            row.set("fired_at_team", get_int(*ship, "fired_at_team", -1));
            row.set("height_m", height);
            row.set("lift", height / 180.0);
            row.set("elapsed", 0.0);
            row.set("phase", "parked");
            row.set("net_passive", true);
            row.set("armed", !pilot.empty() && get_bool(pilot, "aboard", false));
            row.set("origin", owner.home);
            row.set("owner_id", other);
            row.set("hold", Dict{});
            row.set("crew", Array{});
            row.set("net_key", key);
            row.set("net_source", source_id);
            row.set("net_team", other);
            ship_keys.insert(key);
        }
    }

    if (drop_stale(m.buildings, building_keys) > 0) changed = true;
    drop_stale(m.attackers, person_keys);
    drop_stale(m.defense.transports, ship_keys);

    // A sortie whose building target is gone stops waiting for it; one whose key names no
    // known building keeps waiting.
    for (const Value& v : m.air.missions) {
        const Dict* found = v.dict_ptr();
        if (!found) continue;
        Dict mission = *found;
        if (get_string_view(mission, "target_kind", "") != "structure") continue;
        const std::string key = get_string(mission, "target_key", "");
        if (key.empty() || building_keys.contains(key)) continue;
        KeyParts parts;
        if (!split_key(key, parts)) continue;
        const WorldRecord* owner_record = record_of(parts.team, planet);
        if (!owner_record || !owner_record->model) continue;
        const Dict target = owner_record->model->get_building(parts.id);
        if (target.empty() || !(get_float(target, "hp", 0.0) > 0.0) || !own(target))
            mission.set("order_resolved", true);
    }

    if (changed) {
        m.rebuild_lakes();
        m.rebuild_paths();
    }
}

void online_match::record_damage_refs() {
    for (auto& [team, player] : players) {
        for (auto& [planet, record] : player.campaign->worlds->records) {
            if (!record.model) continue;
            colony_model& m = *record.model;
            for (const Array* rows : {&m.buildings, &m.attackers, &m.defense.transports}) {
                for (const Value& v : *rows) {
                    const Dict* row = v.dict_ptr();
                    if (!row || !has(*row, "net_key")) continue;
                    damage_refs.push_back({team, planet, *row, get_float(*row, "hp", 0.0),
                                           get_float(*row, "aa_charge", FULL_CHARGE)});
                }
            }
        }
    }
}

void online_match::transfer_damage() {
    for (const DamageRef& ref : damage_refs) {
        const Dict& row = ref.row;
        if (!has(row, "net_key")) continue;
        const std::int64_t owner_team = get_int(row, "net_team", -1);
        WorldRecord* owner_record = record_of(owner_team, ref.planet);
        if (!owner_record || !owner_record->model) continue;
        colony_model& owner_model = *owner_record->model;
        const std::string_view key = get_string_view(row, "net_key", "");
        const std::int64_t source = get_int(row, "net_source", -1);
        const bool building = key.find(":b:") != std::string_view::npos;
        const bool person = key.find(":p:") != std::string_view::npos;
        Dict entity = building ? owner_model.get_building(source)
                      : person ? owner_model.get_person(source)
                               : find_ship(owner_record->ships, source);
        if (entity.empty()) continue;

        const double damage = std::max(0.0, ref.hp - get_float(row, "hp", 0.0));
        const double hp = get_float(entity, "hp", 0.0);
        if (damage > 0.0 && hp > 0.0) {
            entity.set("hp", std::max(0.0, hp - damage));
            entity.set("last_attacker_team", ref.team);
            owner_model.attack_warning = ATTACK_WARNING;
            if (!building && !person && !(get_float(entity, "hp", 0.0) > 0.0) &&
                !get_bool(entity, "wreck_resolved", false)) {
                // The hold of a downed ship falls to the team that shot it down.
                if (WorldRecord* viewer = record_of(ref.team, ref.planet)) {
                    for (const auto& [good, amount] : get_dict(entity, "hold")) {
                        viewer->stock.set(Key::runtime(good),
                                          get_float(viewer->stock, Key::runtime(good), 0.0) +
                                              amount.as_float(0.0));
                    }
                }
                entity.set("hold", Dict{});
                entity.set("height_m", get_float(row, "height_m", 0.0));
                entity.set("x", get_float(row, "x", 0.0));
                entity.set("y", get_float(row, "y", 0.0));
                const auto viewer_player = players.find(ref.team);
                const std::int64_t winner_origin =
                    viewer_player != players.end() ? viewer_player->second.home : -1;
                owner_model.wrecks.resolve_friendly(owner_model, owner_model, entity, "enemy",
                                                    winner_origin);
                std::erase_if(owner_record->ships.items(), [&entity](const Value& v) {
                    const Dict* s = v.dict_ptr();
                    return s && s->same(entity);
                });
            }
        }

        if (building && get_string_view(entity, "kind", "") == "aa_tower") {
            const double spent =
                std::max(0.0, ref.charge - get_float(row, "aa_charge", FULL_CHARGE));
            entity.set("aa_charge",
                       std::max(0.0, get_float(entity, "aa_charge", FULL_CHARGE) - spent));
            entity.set("aim_angle",
                       get_float(row, "aim_angle", get_float(entity, "aim_angle", 0.0)));
            entity.set("aim_pitch",
                       get_float(row, "aim_pitch", get_float(entity, "aim_pitch", 1.0)));
        }
    }
    damage_refs.clear();
}

}  // namespace vortana
