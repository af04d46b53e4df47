/*
 * Runs the player's colony actions against the campaign's current colony. A command opens a
 * CommandRecord before it touches anything, looks up the ids it was given, hands the work to the
 * colony model or a helper such as fleet_ops, automatic_care or the natives, and returns through
 * record.done(). Refusals travel as a false result, often with a text in the model's note. Price
 * previews are written before the attempt, so they show even when the action is refused. Staffing,
 * training, automatic service and standing down save progress here; the other commands make no
 * save call of their own.
 */
#include "campaign/colony_commands.hpp"

#include "campaign/campaign.hpp"
#include "campaign/campaign_air.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"
#include "simulation/air_support.hpp"
#include "simulation/automatic_care.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/native_tribes.hpp"
#include "simulation/person_care.hpp"

namespace vortana {

// ---- Buildings ----

CommandResult colony_commands::assign_idle(campaign& c, std::int64_t building_id) {
    CommandRecord record(c);
    colony_model& m = c.colony();
    const Dict target = m.get_building(building_id);
    if (target.empty()) return record.done(false);
    // Only a launch pad is asked for a parked ship. Any other kind, or a pad without a ship,
    // leaves this empty and falls through to ordinary staffing of the building.
    const Dict parked = get_string_view(target, "kind", "") == "launch_pad"
                            ? fleet_ops::ship_on_pad(c, building_id)
                            : Dict{};
    // Only the pilot branch can turn this false; after m.assign_idle the command answers true.
    bool ok = true;
    if (!parked.empty())
        ok = fleet_ops::assign_idle_pilot(c, get_int(parked, "id", -1));
    else
        m.assign_idle(target);
    c.save_progress();
    return record.done(ok);
}

CommandResult colony_commands::upgrade_building(campaign& c, std::int64_t building_id) {
    CommandRecord record(c);
    colony_model& m = c.colony();
    const Dict target = m.get_building(building_id);
    if (target.empty()) return record.done(false);
    // Priced before the upgrade is ordered, so the preview reflects the building as it stood when
    // the player asked.
    c.cost_preview() = m.upgrade_cost(target);
    return record.done(m.upgrade_building(c, target));
}

CommandResult colony_commands::attack_building(campaign& c, const Ids& people,
                                               std::int64_t building_id) {
    CommandRecord record(c);
    colony_model& m = c.colony();
    const Dict target = m.get_building(building_id);
    if (target.empty()) return record.done(false);
    // order_group answers with a number; zero means the order reached nobody and the command is
    // refused.
    return record.done(m.order_group(people, cell_of(target), building_id) > 0);
}

CommandResult colony_commands::distribute_stocks(campaign& c) {
    CommandRecord record(c);
    return record.done(c.distribute_stocks());
}

CommandResult colony_commands::research(campaign& c, std::string_view key,
                                        std::int64_t center_id) {
    CommandRecord record(c);
    c.cost_preview() = c.cost(key).duplicate();
    const bool started = c.upgrade(key, center_id);
    // The note is replaced only on success, so whatever note stands after a refusal is left for
    // the player to read.
    if (started) c.colony().note = tr("Araştırma başladı; kalan süre üst panelde.");
    return record.done(started);
}

CommandResult colony_commands::train(campaign& c, std::string_view role, std::int64_t village_id,
                                     std::int64_t center_id) {
    CommandRecord record(c);
    const bool queued = c.colony().train(c, role, village_id, center_id);
    // Saved whether queued or not: a refusal's note stands with the model.
    c.save_progress();
    return record.done(queued);
}

// ---- Construction ----

CommandResult colony_commands::choose_build(campaign& c, std::string_view kind,
                                            const Ids& people) {
    CommandRecord record(c);
    colony_model& m = c.colony();
    c.cost_preview() = colony_model::build_cost(kind).duplicate();
    // An empty reason means the people may build this kind; otherwise the reason itself becomes
    // the note. Nothing is placed here: the cell comes later through place().
    if (const std::string reason = m.construction_reason(kind, people); !reason.empty()) {
        m.note = reason;
        m.reply(people, "reject");
        return record.done(false);
    }
    m.note = trf("%s: haritayı kaydırın, uygun yere dokunun. Vazgeçmek için İnşaatı İptal Et.",
                 colony_model::name_of(kind));
    return record.done(true);
}

CommandResult colony_commands::choose_shipyard(campaign& c, std::string_view kind) {
    CommandRecord record(c);
    c.cost_preview() = fleet_ops::price(kind).duplicate();
    c.colony().note = ship_preview_message(c, kind);
    // These are the same two tests that ship_preview_message makes, so change them together or the
    // note and the result will disagree. If a kind needs level 2, a best centre of level 2 passes,
    // while level 1 gives false and a note naming 2.
    return record.done(c.can_pay(fleet_ops::price(kind)) &&
                       c.colony().max_level("tech_center") >= fleet_ops::required_technology(kind));
}

std::string colony_commands::ship_preview_message(const campaign& c, std::string_view kind) {
    // The campaign is const here, so the model is read through its pointer, which must not be
    // null.
    const colony_model& m = *c.colony_model_ptr;
    const std::int64_t needed = fleet_ops::required_technology(kind);
    // Technology is tested before price: a colony lacking both is told only about the technology.
    if (m.max_level("tech_center") < needed)
        return trf("Gemi üretimi için Teknoloji Merkezi seviye %d gerekiyor.", needed);
    if (!c.can_pay(fleet_ops::price(kind))) return tr("Gemi üretimi için kaynaklar yetersiz.");
    return tr("Boş alana sol tıklayın veya boş mevcut platforma sağ tıklayın. Dolu platform "
              "kullanılamaz.");
}

CommandResult colony_commands::construct_deposit(campaign& c, Cell deposit, const Ids& people) {
    CommandRecord record(c);
    colony_model& m = c.colony();
    if (people.empty()) {
        m.note = tr("İnşaat için bir işçi seçin.");
        return record.done(false);
    }
    const Dict d = m.deposit_at(deposit);
    // The kind is taken from the deposit, not from the caller. A cell without a deposit stops at
    // the first test, so place() is never called with an empty kind.
    return record.done(!d.empty() && m.place(c, get_string_view(d, "kind", ""), deposit, people));
}

CommandResult colony_commands::place(campaign& c, std::string_view kind, Cell cell,
                                     const Ids& people) {
    CommandRecord record(c);
    return record.done(c.colony().place(c, kind, cell, people));
}

// ---- People ----

CommandResult colony_commands::enable_service(campaign& c, const Ids& people,
                                              std::string_view role) {
    CommandRecord record(c);
    const bool ok = automatic_care::enable(c.colony(), people, role);
    // Saved whether or not the service was enabled.
    c.save_progress();
    return record.done(ok);
}

CommandResult colony_commands::cancel_service(campaign& c, std::int64_t person_id) {
    CommandRecord record(c);
    Dict person = c.colony().get_person(person_id);
    if (person.empty()) return record.done(false);
    // The answer is true for any person found, whether or not a service was running.
    automatic_care::cancel(person);
    return record.done(true);
}

CommandResult colony_commands::stand_down(campaign& c, const Ids& people) {
    CommandRecord record(c);
    colony_model& m = c.colony();
    // One person standing down is enough for success: with ids 4 and 9, where 9 is diplomatic, 4
    // stops, 9 carries on and the result is true. An empty list gives false.
    bool any = false;
    for (const std::int64_t id : people) {
        Dict person = m.get_person(id);
        // Unknown ids and people on diplomatic duty are passed over without a note, and the rest
        // of the group is still handled.
        if (person.empty() || get_bool(person, "diplomatic", false)) continue;
        // This person keeps the current task. The note stays even if others in the group stand
        // down and the command succeeds.
        if (m.elite_required(person)) {
            m.note = tr("Önce eksik elit insanları tamamlayınız.");
            continue;
        }
        automatic_care::cancel(person);
        become_idle(person);
        // The repair type is removed separately, so an idle person carries no leftover repair job.
        person.erase("repair_type");
        any = true;
    }
    c.save_progress();
    return record.done(any);
}

CommandResult colony_commands::care(campaign& c, const Ids& people, std::int64_t patient_id) {
    CommandRecord record(c);
    return record.done(person_care::order(c.colony(), people, patient_id));
}

CommandResult colony_commands::fire_at_aircraft(campaign& c, const Ids& fighters,
                                                std::int64_t uid) {
    CommandRecord record(c);
    return record.done(air_support::order_ground(c.colony(), fighters, uid));
}

// ---- Villages ----

CommandResult colony_commands::loot_village(campaign& c, std::int64_t village_id) {
    CommandRecord record(c);
    // Without worlds the command answers false before start_loot is reached.
    return record.done(c.worlds && c.worlds->start_loot(c, village_id));
}

CommandResult colony_commands::send_envoy(campaign& c, std::int64_t village_id,
                                          std::int64_t envoy) {
    CommandRecord record(c);
    colony_model& m = c.colony();
    // -1 stands for no envoy chosen and is refused here, so the natives' code is not asked to look
    // up that id.
    if (envoy == -1) {
        m.note = tr("Önce bir Elit İnsan seçin, ardından yerli köyüne tıklayın.");
        return record.done(false);
    }
    return record.done(m.natives.send_envoy(c, village_id, envoy));
}

CommandResult colony_commands::order_village_attack(campaign& c, std::int64_t village_id,
                                                    const Ids& people) {
    CommandRecord record(c);
    return record.done(c.colony().natives.attack(c, village_id, people));
}

CommandResult colony_commands::attack_village(campaign& c, std::int64_t village_id,
                                              const Ids& people) {
    CommandRecord record(c);
    const bool ok = c.colony().natives.attack(c, village_id, people);
    // Replaces any note the attack left with one fixed text; order_village_attack makes the same
    // call but leaves the note alone.
    if (!ok) c.colony().note = tr("Asker seçin; görevde elçi varsa dönüşünü bekleyin.");
    return record.done(ok);
}

CommandResult colony_commands::village_air_support(campaign& c, std::int64_t village_id) {
    CommandRecord record(c);
    CampaignAir orders(c);
    // The group holds just the active ship. A result of zero counts as refusal and brings the note
    // below; on success the note is not touched here.
    const bool ok = orders.air().start_village_group(orders, {c.active_ship_id}, village_id) > 0;
    if (!ok)
        c.colony().note =
            tr("Üste gemi, pilot ve 2 yakıt gerekli; görevdeki elçinin dönüşünü bekleyin.");
    return record.done(ok);
}

}  // namespace vortana
