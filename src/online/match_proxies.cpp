// Cross-team proxies: every team's own buildings, people on foot and surface ships mirrored
// into the other teams' models of the same planet, and the damage those models did to the
// mirrors passed back to the real entities at the end of the step.
#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "campaign/colony_worlds.hpp"
#include "online/online_match.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

bool own(const Dict& b) {
    return get_string_view(b, "owner", "player") == "player";
}
bool fighter(std::string_view role) {
    return role == "soldier" || role == "robot";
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

// "team:planet:kind:id"; false unless it has exactly those four parts with whole numbers.
bool split_key(std::string_view key, KeyParts& parts) {
    std::array<std::string_view, 4> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t colon = key.find(':', start);
        if ((colon == std::string_view::npos) != (i == pieces.size() - 1)) return false;
        pieces[i] = key.substr(start, colon == std::string_view::npos ? colon : colon - start);
        start = colon + 1;
    }
    parts.kind = std::string(pieces[2]);
    return parse_int(pieces[0], parts.team) && parse_int(pieces[1], parts.planet) &&
           parse_int(pieces[3], parts.id);
}

// The identity a net_key names: owner team, world and id (the kind is the list's).
struct Identity {
    std::int64_t team = 0;
    std::int64_t planet = 0;
    std::int64_t id = 0;
    friend auto operator<=>(const Identity&, const Identity&) = default;
};

bool identity_of(std::string_view key, Identity& out) {
    KeyParts parts;
    if (!split_key(key, parts)) return false;
    out = {parts.team, parts.planet, parts.id};
    return true;
}

// The proxy rows of one list by identity, sorted once per synchronisation, and which of them
// the synchronisation refreshed; the first row of an identity is its proxy.
class ProxyIndex {
  public:
    explicit ProxyIndex(const Array& rows) {
        entries_.reserve(rows.size());
        for (const Value& v : rows) {
            const Dict* row = v.dict_ptr();
            Identity identity;
            if (row && has(*row, "net_key") &&
                identity_of(get_string_view(*row, "net_key", ""), identity)) {
                entries_.push_back({identity, *row, false});
            }
        }
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.identity < b.identity; });
    }

    // The proxy of the identity, made with a fresh id of the model when there is none yet.
    Dict take(const Identity& identity, Array& list, colony_model& m, Key id_key, bool& made) {
        if (Entry* found = find(identity)) {
            found->seen = true;
            return found->row;
        }
        Dict row{{id_key, m.next_id++}};
        list.push_back(row);
        made_.push_back(identity);
        made = true;
        return row;
    }

    bool seen(const Identity& identity) const {
        const Entry* found = find(identity);
        return (found && found->seen) ||
               std::find(made_.begin(), made_.end(), identity) != made_.end();
    }

    // Removes the rows whose net_key this synchronisation did not refresh; how many went.
    std::size_t drop_unseen(Array& rows) const {
        const std::size_t before = rows.size();
        std::erase_if(rows.items(), [this](const Value& v) {
            const Dict* row = v.dict_ptr();
            if (!row || !has(*row, "net_key")) return false;
            Identity identity;
            return !identity_of(get_string_view(*row, "net_key", ""), identity) || !seen(identity);
        });
        return before - rows.size();
    }

  private:
    struct Entry {
        Identity identity;
        Dict row;
        bool seen;
    };
    template <class Self>
    static auto* find_in(Self& self, const Identity& identity) {
        const auto it = std::lower_bound(
            self.entries_.begin(), self.entries_.end(), identity,
            [](const Entry& e, const Identity& wanted) { return e.identity < wanted; });
        return it != self.entries_.end() && it->identity == identity ? &*it : nullptr;
    }
    Entry* find(const Identity& identity) { return find_in(*this, identity); }
    const Entry* find(const Identity& identity) const { return find_in(*this, identity); }
    std::vector<Entry> entries_;
    std::vector<Identity> made_;
};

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
    bool changed = false;
    ProxyIndex buildings(m.buildings), people(m.attackers), ships(m.defense.transports);

    for (auto& [other, owner] : players) {
        if (other == team) continue;
        WorldRecord* source_record = owner.campaign->worlds->find(planet);
        if (!source_record || !source_record->model) continue;
        const colony_model& s = *source_record->model;

        for (const Value& v : s.buildings) {
            const Dict* b = v.dict_ptr();
            if (!b || has(*b, "net_key") || !own(*b)) continue;
            const std::int64_t source_id = get_int(*b, "id", -1);
            bool made = false;
            Dict row = buildings.take({other, planet, source_id}, m.buildings, m, "id", made);
            changed = changed || made;
            const Value id = row.get("id");
            for (const auto& [field, value] : *b)
                row.set(Key::runtime(field), value.duplicate_deep());
            row.set("id", id);
            row.set("owner", "enemy");
            row.set("owner_id", other);
            // The source's own buildings carry none of these, so they stay as first set.
            if (made) {
                row.set("net_owner_name", owner.name);
                row.set("net_key", identity_key(other, planet, source_id, "b"));
                row.set("net_source", source_id);
                row.set("net_team", other);
            }
        }

        for (const Value& v : s.people) {
            const Dict* p = v.dict_ptr();
            if (!p || get_bool(*p, "aboard", false) || !(get_float(*p, "hp", 100.0) > 0.0))
                continue;
            const std::int64_t source_id = get_int(*p, "id", -1);
            bool made = false;
            Dict row = people.take({other, planet, source_id}, m.attackers, m, "uid", made);
            const std::string_view role = get_string_view(*p, "role", "");
            const double hp = get_float(*p, "hp", 100.0);
            row.set("x", get_float(*p, "x", 0.0));
            row.set("y", get_float(*p, "y", 0.0));
            row.set("hp", hp);
            row.set("max_hp", get_float(*p, "max_hp", std::max(hp, role == "robot" ? 200.0 : 100.0)));
            row.set("role", role);
            row.set("weapon", fighter(role) ? "laser" : "none");
            row.set("civilian", !fighter(role));
            row.set("working", get_string_view(*p, "job", "") == "work");
            row.set("walk", p->get("walk").duplicate_deep());
            // Nothing else writes these on a proxy: they are set once, when it is made.
            if (made) {
                row.set("owner_id", other);
                row.set("origin", owner.home);
                row.set("kind", "colonial");
                row.set("net_passive", true);
                row.set("net_key", identity_key(other, planet, source_id, "p"));
                row.set("net_source", source_id);
                row.set("net_team", other);
            }
        }

        for (const Value& v : source_record->ships) {
            const Dict* ship = v.dict_ptr();
            if (!ship || !(get_float(*ship, "hp", 0.0) > 0.0)) continue;
            const std::int64_t source_id = get_int(*ship, "id", -1);
            const std::string key = identity_key(other, planet, source_id, "s");
            bool made = false;
            Dict row = ships.take({other, planet, source_id}, m.defense.transports, m, "uid", made);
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
        }
    }

    if (buildings.drop_unseen(m.buildings) > 0) changed = true;
    people.drop_unseen(m.attackers);
    ships.drop_unseen(m.defense.transports);

    // A sortie whose building target is gone stops waiting for it; one whose key names no
    // known building keeps waiting.
    for (const Value& v : m.air.missions) {
        const Dict* found = v.dict_ptr();
        if (!found) continue;
        Dict mission = *found;
        if (get_string_view(mission, "target_kind", "") != "structure") continue;
        const std::string key = get_string(mission, "target_key", "");
        KeyParts parts;
        if (key.empty() || !split_key(key, parts)) continue;
        if (parts.kind == "b" && buildings.seen({parts.team, parts.planet, parts.id})) continue;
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
        const double damage = std::max(0.0, ref.hp - get_float(row, "hp", 0.0));
        // Only a hit or a tower's spent charge has anything to pass back.
        if (!(damage > 0.0) && get_string_view(row, "kind", "") != "aa_tower") continue;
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
