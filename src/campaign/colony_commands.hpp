// The player's colony actions on the world in view as typed commands: buildings, research,
// training, construction, people and villages. Each takes what the action names (ids, kinds,
// cells; never a screen's selection) and answers {ok, note, reply}. The colony screen's buttons
// and map orders, and the room replaying them, are callers of these functions. The ship,
// flight and cargo commands are in ship_commands.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/command_result.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;

class colony_commands {
  public:
    using Ids = std::vector<std::int64_t>;

    // --- Buildings ---
    // "BOŞTAKİ UYGUN PERSONELİ ATA": an idle pilot for the ship parked on a pad, else idle
    // staff for the building; saves.
    static CommandResult assign_idle(campaign& c, std::int64_t building_id);
    // "BİNAYI GELİŞTİR": shows the upgrade's price and starts the upgrade.
    static CommandResult upgrade_building(campaign& c, std::int64_t building_id);
    // "SEÇİLİ BİRLİKLERLE BİNAYA SALDIR": the people go for an enemy building.
    static CommandResult attack_building(campaign& c, const Ids& people, std::int64_t building_id);
    // "ENVANTERDEKİ MALZEMELERİ KOLONİLERE DAĞIT".
    static CommandResult distribute_stocks(campaign& c);
    // A technology button of a technology centre (-1: any centre).
    static CommandResult research(campaign& c, std::string_view key, std::int64_t center_id);
    // A training button of a colony centre or a village (the other one -1); saves, queued or
    // not.
    static CommandResult train(campaign& c, std::string_view role, std::int64_t village_id,
                               std::int64_t center_id);

    // --- Construction ---
    // A build choice: shows the price; ok when the people may build that kind, which the
    // screen then places.
    static CommandResult choose_build(campaign& c, std::string_view kind, const Ids& people);
    // A ship-build choice ("cargo", "warship", "platform"): shows the price and the message;
    // ok when the colony can pay and has the technology, which the screen then places.
    static CommandResult choose_shipyard(campaign& c, std::string_view kind);
    static std::string ship_preview_message(const campaign& c, std::string_view kind);
    // "BURAYA %s KUR": the people build the deposit's facility on its cell.
    static CommandResult construct_deposit(campaign& c, Cell deposit, const Ids& people);
    // A placement click: the people build that kind at the cell.
    static CommandResult place(campaign& c, std::string_view kind, Cell cell, const Ids& people);

    // --- People ---
    // "Tüm hastaları dolaş" (role "nurse") and "Tüm tamiratları yap" ("technician"); saves.
    static CommandResult enable_service(campaign& c, const Ids& people, std::string_view role);
    // Ends one person's automatic service (every context order does it first).
    static CommandResult cancel_service(campaign& c, std::int64_t person_id);
    // "GÖREVİ BIRAK / BEKLE": the people stop and wait; saves.
    static CommandResult stand_down(campaign& c, const Ids& people);
    // The fitting carers among the people go to the patient.
    static CommandResult care(campaign& c, const Ids& people, std::int64_t patient_id);
    // The fighters fire at a low enemy aircraft.
    static CommandResult fire_at_aircraft(campaign& c, const Ids& fighters, std::int64_t uid);

    // --- Villages ---
    // "KÖYDEN GANİMET TOPLA".
    static CommandResult loot_village(campaign& c, std::int64_t village_id);
    // "SEÇİLİ ELİTİ ELÇİ GÖNDER" and the map's envoy order; envoy -1: nobody to send.
    static CommandResult send_envoy(campaign& c, std::int64_t village_id, std::int64_t envoy);
    // The map's attack on a village; the natives' rule writes the note.
    static CommandResult order_village_attack(campaign& c, std::int64_t village_id,
                                              const Ids& people);
    // "SEÇİLİ ASKERLERLE KÖYE SALDIR": as the map's attack, with the button's own refusal.
    static CommandResult attack_village(campaign& c, std::int64_t village_id, const Ids& people);
    // "GEMİYLE HAVA DESTEĞİ • 2 YAKIT": the active ship's sortie against the village.
    static CommandResult village_air_support(campaign& c, std::int64_t village_id);
};

}  // namespace vortana
