/*
 * Settles what is left of a downed ship: who lives, where they land and who gets the goods. The
 * two resolve methods mark the wreck first, so a second call changes nothing, then read height,
 * place and crew before clearing them, and finish with the loot and a crash effect. Goods do not
 * reach a stock at once; they wait as receipts, which can be saved and restored, until collect
 * pays them out. Effects are separate from this and simply age in tick until they expire.
 */
#include "simulation/air_wrecks.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/translation.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

bool fighter_role(std::string_view role) {
    return role == "soldier" || role == "robot";
}

double default_hp(std::string_view role) {
    return role == "robot" ? 200.0 : 100.0;
}

// The offset is only a wish: callers pass the result through free_cell, which picks the cell
// actually used.
Cell landing_cell_near(Vec2 at, int dx, int dy) {
    return {whole_part(at.x) + dx, whole_part(at.y) + dy};
}

}  // namespace

double air_wrecks::height_m(const Dict& row) {
    double h = 0.0;
    if (const Value* v = row.find("height_m")) {
        h = v->as_float(0.0);
    } else if (const Value* height = row.find("height")) {
        h = height->as_float(0.0);
    } else {
        // Lift is a fraction of 180 m, so a lift of 0.5 gives 90 m. It counts only when neither
        // height key is present.
        h = get_float(row, "lift", 0.0) * 180.0;
    }
    // Written so that NaN counts as the ground.
    return h > 0.0 ? h : 0.0;
}

// A ship with a "hold" key is read from that alone, even if the hold is empty; "cargo" is the
// fallback.
void air_wrecks::loot(Dict& ship, std::string_view winner, std::int64_t origin) {
    const Dict goods = has(ship, "hold") ? get_dict(ship, "hold") : get_dict(ship, "cargo");
    Dict taken;
    for (std::string_view k : KEYS) {
        const double amount = get_float(goods, Key(k), 0.0);
        // Negative, infinite and NaN amounts stay out of the receipt, so they can't spoil a stock
        // later.
        if (std::isfinite(amount) && amount > 0.0) taken.set(Key(k), amount);
    }
    if (!taken.empty())
        receipts.push_back(Dict{{"team", winner}, {"origin", origin}, {"goods", taken}});
    // Emptying both after the copy keeps the same goods from being looted twice.
    ship.set("hold", Dict{});
    ship.set("cargo", Dict{});
}

bool air_wrecks::enemy_survivor(colony_model& m, const Dict& member, Vec2 at, double height,
                                std::int64_t origin, std::int64_t owner_id) {
    const std::string role = get_string(member, "role", "soldier");
    // Height is tested with >=, so at exactly 100 m a human dies while a robot goes on to the
    // health test.
    if (role != "robot" && height >= HUMAN_SURVIVAL_HEIGHT) return false;
    const double max_hp = get_float(member, "max_hp", default_hp(role));
    // Survivors keep half their health: a robot with no saved values lands with 100 of 200. The
    // negated test below also rejects NaN.
    const double hp = get_float(member, "hp", max_hp) * 0.5;
    if (!(hp > 0.0)) return false;
    const auto n = static_cast<int>(m.attackers.size());
    // The attacker count spreads a crew over a 3 by 3 block, 2 to 4 cells further along y. With 4
    // attackers present the offset is (1, 3); at 9 the pattern starts again.
    const Cell cell = m.free_cell(landing_cell_near(at, n % 3, 2 + (n / 3) % 3));
    const bool fighter = fighter_role(role);
    m.attackers.push_back(Dict{{"x", static_cast<double>(cell.x)},
                               {"y", static_cast<double>(cell.y)},
                               {"hp", hp},
                               {"max_hp", max_hp},
                               {"role", role},
                               {"kind", "colonial"},
                               {"origin", origin},
                               {"owner_id", owner_id >= 0 ? owner_id : origin + 1},
                               {"weapon", fighter ? "laser" : "none"},
                               {"civilian", !fighter},
                               {"crash_survivor", true}});
    return true;
}

void air_wrecks::add_effect(Vec2 at, double height) {
    effects.push_back(Dict{{"x", at.x}, {"y", at.y}, {"height", height}, {"time", 0.0}});
}

bool air_wrecks::resolve_enemy(colony_model& m, Dict& ship, std::string_view winner,
                               std::int64_t winner_origin) {
    if (get_bool(ship, "wreck_resolved", false)) return false;
    // Set before any crew or loot is handled, since this flag is what makes a repeated call return
    // false.
    ship.set("wreck_resolved", true);
    ship.set("hp", 0.0);
    const Vec2 at = point_of(ship);
    const double height = height_m(ship);
    const std::int64_t origin = get_int(ship, "origin", -1);
    const std::int64_t owner = get_int(ship, "owner_id", origin + 1);
    std::int64_t survivors = 0;
    for (const Value& v : get_array(ship, "crew")) {
        const Dict* member = v.dict_ptr();
        if (member && enemy_survivor(m, *member, at, height, origin, owner)) ++survivors;
    }
    ship.set("crew", Array{});
    loot(ship, winner, winner_origin);
    add_effect(at, height);
    m.note =
        trf("Hava aracı %.0f m yüksekte düştü • Sağ kalan %d • Taşınan ganimet kazanan "
            "tarafa aktarıldı.",
            height, survivors);
    return true;
}

bool air_wrecks::resolve_friendly(colony_model& target, colony_model& source, Dict& ship,
                                  std::string_view winner, std::int64_t winner_origin) {
    if (get_bool(ship, "wreck_resolved", false)) return false;
    ship.set("wreck_resolved", true);
    ship.set("hp", 0.0);
    const Vec2 at{get_float(ship, "x", 10.0), get_float(ship, "y", 13.0)};
    const double height = height_m(ship);

    std::vector<std::int64_t> crew;
    for (const Value& v : get_array(ship, "passengers"))
        crew.push_back(v.as_int(-1));
    // The pilot may also be listed as a passenger; the handled list below makes sure each id is
    // settled once.
    crew.push_back(get_int(ship, "pilot", -1));
    std::vector<std::int64_t> handled;
    std::int64_t survivors = 0;
    for (std::int64_t id : crew) {
        if (std::find(handled.begin(), handled.end(), id) != handled.end()) continue;
        handled.push_back(id);
        Dict person = source.get_person(id);
        if (person.empty()) continue;
        // Removal comes before the survival test, so the dead leave the source too, and a survivor
        // of the same world isn't listed twice when added back. Rows are matched by identity;
        // person keeps hold of the row after the erase.
        std::erase_if(source.people.items(), [&person](const Value& v) {
            const Dict* p = v.dict_ptr();
            return p && p->same(person);
        });
        const std::string role = get_string(person, "role", "");
        const double hp = get_float(person, "hp", 100.0);
        // At 99 m a person with 60 health lands with 30; at 100 m only a robot could.
        if ((height >= HUMAN_SURVIVAL_HEIGHT && role != "robot") || !(hp > 0.0)) continue;
        const Cell cell = target.free_cell(landing_cell_near(at, 0, 2));
        Dict survivor = person;
        if (&target != &source) {
            // Ids are per world: the survivor becomes a new person of the landing world.
            survivor = target.add_person(role, to_point(cell));
            // Only role, halved health and gender carry over to the new person; other values of
            // the old row are left behind.
            survivor.set("hp", hp * 0.5);
            if (has(person, "gender")) survivor.set("gender", person.get("gender"));
        } else {
            survivor.set("hp", hp * 0.5);
            target.people.push_back(survivor);
        }
        survivor.set("x", static_cast<double>(cell.x));
        survivor.set("y", static_cast<double>(cell.y));
        survivor.set("aboard", false);
        become_idle(survivor);
        survivor.set("assigned_ship", -1);
        // A survivor who stays in the same world keeps the old row, so orders tied to the lost
        // ship or an earlier task must be cleared by hand.
        for (Key k : {Key("board_ship"), Key("repair_type"), Key("looting"), Key("rest_target")})
            survivor.erase(k);
        survivor.set("crash_survivor", true);
        survivor.set("crash_crew_revision", 1);
        if (role == "native" || has(survivor, "origin_village")) survivor.set("origin_village", -1);
        ++survivors;
    }
    // Cleared only after the crew was read above, so the wreck no longer points at people removed
    // from the source.
    ship.set("pilot", -1);
    ship.set("passengers", Array{});
    ship.set("local_sortie", false);
    loot(ship, winner, winner_origin);
    add_effect(at, height);
    target.note = trf("Gemimiz %.0f m yüksekte düştü • Sağ kalan %d • Geminin yükü düşmana geçti.",
                      height, survivors);
    return true;
}

// Relies on copies of a Dict sharing their contents: into is never written back, yet its additions
// show up in the stock it was taken from.
void air_wrecks::collect(Dict& stock, const Array& planets) {
    for (const Value& v : receipts) {
        const Dict* receipt = v.dict_ptr();
        if (!receipt) continue;
        const Dict goods = get_dict(*receipt, "goods");
        Dict into;
        if (get_string_view(*receipt, "team", "") == "player") {
            into = stock;
        } else {
            const std::int64_t origin = get_int(*receipt, "origin", -1);
            if (origin < 0 || origin >= static_cast<std::int64_t>(planets.size())) continue;
            const Dict* planet = planets.at(static_cast<std::size_t>(origin)).dict_ptr();
            if (!planet) continue;
            Dict planet_row = *planet;
            if (const Dict* planet_stock = planet_row.get("stock").dict_ptr()) {
                into = *planet_stock;
            } else {
                // The new stock is attached before the goods are added, so the additions below
                // land in the planet's row.
                planet_row.set("stock", into);
            }
        }
        for (const auto& entry : goods) {
            const double amount = entry.value().as_float(0.0);
            if (!std::isfinite(amount)) continue;
            const Key key = Key::runtime(entry.key());
            // Goods add to what is there: 40 iron and a receipt of 15 make 55. A good the stock
            // lacks starts from 0.
            into.set(key, get_float(into, key, 0.0) + amount);
        }
    }
    // Skipped receipts go as well, so no receipt is carried over to a later call.
    receipts = Array{};
}

void air_wrecks::tick(double dt) {
    // The test also ages each effect as it runs. With steps of 0.5 s an effect reaches 0.5, 1.0
    // and then 1.5, and is removed on the third; one at exactly 1.2 stays. Rows that aren't maps
    // are dropped.
    std::erase_if(effects.items(), [dt](Value& v) {
        Dict* effect = v.dict_ptr();
        if (!effect) return true;
        const double time = get_float(*effect, "time", 0.0) + dt;
        effect->set("time", time);
        return time > EFFECT_SECONDS;
    });
}

// Replaces the current receipts instead of adding to them. Each row is copied deeply, so the
// caller's rows stay unchanged, and a row without a numeric origin keeps it as it was.
void air_wrecks::restore_receipts(const Array& rows) {
    receipts = Array{};
    for (const Value& v : rows) {
        const Dict* row = v.dict_ptr();
        if (!row) continue;
        // A reader may hand numbers back as reals; the origin is a world index.
        Dict receipt = row->duplicate_deep();
        if (row->get("origin").is_number()) receipt.set("origin", get_int(*row, "origin", -1));
        receipts.push_back(receipt);
    }
}

}  // namespace vortana
