// The colony screen's context actions and detail panel: the action column of the selection
// (villages, buildings, people, deposits, the lists shown with nothing selected), the build
// and ship-build choices, research, and the summary and detail texts. Every caption is part of
// the room protocol: the room rebuilds this column and presses buttons by caption.
#include <algorithm>
#include <cmath>

#include "campaign/campaign.hpp"
#include "campaign/colony_commands.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/sector.hpp"
#include "colony_screen/cargo_panel.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/counts_in_order.hpp"
#include "colony_screen/ship_action_buttons.hpp"
#include "colony_screen/screen_colors.hpp"
#include "core/translation.hpp"
#include "engine/font_utf8.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/colony_economy.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/native_tribes.hpp"

namespace vortana {
namespace {

using Commands = colony_commands;

// Marks a build choice that has a reason against it; the tint alone does not stop a press.
constexpr Color REASON_TINT{0.78F, 0.72F, 0.65F, 1.0F};

// The kinds offered to builders, in offer order.
constexpr std::string_view BUILD_CHOICES[] = {
    "water_plant", "oxygen_plant", "quarry",   "house",      "iron_mine",
    "farm",        "ranch",        "tech_center", "uranium_mine", "gold_mine",
    "fuel_depot",  "aa_tower",     "habitat",  "launch_pad"};

// Cuts toward zero, so 99.9 gives 99: a percentage passed through here does not read 100 before
// the value gets there.
std::int64_t whole(double v) { return static_cast<std::int64_t>(std::trunc(v)); }

// A record without an owner counts as the player's, and so does an empty record; callers therefore
// check that a building was found before they rely on the answer.
bool own_building(const Dict& b) { return get_string_view(b, "owner", "player") != "enemy"; }

// The records of the map's selection: building, person, deposit, village and ship (empty when
// nothing matches).
struct Selected {
    // The order is fixed: selected() fills the fields by position, and the users unpack them by
    // position as b, p, d, v, s. All five share one type, so a swap would still compile.
    Dict building, person, deposit, village, ship;
};

Selected selected(campaign& c, const colony_model& m, const colony_map& map) {
    return {m.get_building(map.selected_building), m.get_person(map.selected_person),
            map.selected_deposit == colony_map::NO_CELL ? Dict{} : m.deposit_at(map.selected_deposit),
            m.natives.get_village(map.selected_village),
            map.selected_ship_id >= 0 ? fleet_ops::get_ship(c, map.selected_ship_id) : Dict{}};
}

}  // namespace

// Upper case by the plain Unicode mapping, without language rules ("i" gives "I", never the
// dotted capital): ASCII, Latin-1 and Latin Extended-A, where the game's names live.
std::string plain_upper(std::string_view text) {
    // Decodes one character at a time, maps it and encodes it again. For example "ş" is the bytes
    // C5 9F, which decode to 0x15F; that becomes 0x15E, the capital "Ş".
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        char32_t c = b0;
        std::size_t n = 1;
        if (b0 >= 0xC0 && b0 < 0xE0 && i + 1 < text.size()) {
            c = ((b0 & 0x1FU) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3FU);
            n = 2;
        } else if (b0 >= 0xE0) {
            // Characters of three or four bytes lie beyond the mapped ranges and are copied as
            // they are. The length is capped at what is left, so a sequence cut off at the end
            // copies only its remaining bytes; i may then pass the end, which stops the loop.
            out += text.substr(i, std::min<std::size_t>(b0 >= 0xF0 ? 4 : 3, text.size() - i));
            i += b0 >= 0xF0 ? 4 : 3;
            continue;
        }
        // In ASCII and Latin-1 a small letter lies 0x20 above its capital. 0xF7 is the division
        // sign and has no case, and the dotless small i (0x131) becomes a plain I. The three code
        // points left out of the last range do not belong to a neighbouring pair, so subtracting 1
        // would turn them into unrelated letters.
        if (c >= U'a' && c <= U'z')
            c -= 0x20;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            c -= 0x20;
        else if (c == 0x131)
            c = U'I';
        else if (c >= 0x100 && c <= 0x17F && c != 0x138 && c != 0x149 && c != 0x17F) {
            // Pairs: upper even, lower odd, except 0x139..0x148 and 0x179..0x17E (upper odd).
            const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
            // "ğ" is 0x11F, odd in an even-upper range, and becomes 0x11E; "ž" is 0x17E, even in
            // an odd-upper range, and becomes 0x17D. Capitals fail the test and stay.
            if (odd_upper ? (c % 2 == 0) : (c % 2 == 1)) c -= 1;
        }
        if (n == 1 && c < 0x80) {
            out += static_cast<char>(c);
        } else {
            append_utf8(out, c);
        }
        i += n;
    }
    return out;
}

// ---- The rebuild ----

void colony_ui::rebuild_actions() {
    // Remakes the whole column from the map's current selection. The steps depend on their order:
    // pointers into the old column are dropped, its nodes are retired, the new labels and buttons
    // are made, refresh_detail fills the texts, and the drawers are shown or hidden last. Without
    // a column, a map or a model nothing is touched.
    colony_model* m = model();
    if (!actions || !map_view || !m) return;
    if (press_depth_ > 0) {
        // A button's own press: its column stays until the press is over.
        rebuild_pending_ = true;
        return;
    }
    // A rebuild for the same selection, such as after an upgrade or a refused command, skips this
    // block and so keeps the scroll position, the note and the previewed price.
    const Shown now = shown_now();
    if (!(now == shown_)) {
        shown_ = now;
        if (action_scroll_) action_scroll_->set_offset({});
        if (auto* box = training_header_ ? dynamic_cast<ScrollBox*>(training_header_->parent())
                                         : nullptr)
            box->set_offset({});
        // While a placement is under way the preview shows the price of what is being placed, so a
        // changed selection must not wipe it.
        if (map_view->placement().empty()) campaign->cost_preview() = Dict{};
        const bool any = now.building >= 0 || now.person >= 0 || now.village >= 0 ||
                         now.ship >= 0 || now.deposit != colony_map::NO_CELL ||
                         !now.people.empty() || !now.ships.empty();
        // Only a new selection clears the note. When the selection has just become empty the
        // message stays readable.
        if (any) m->note.clear();
    }
    vortana::campaign& c = *campaign;
    colony_map& map = *map_view;
    ship_preview_kind.clear();
    // The helper belongs to the current column and the queue view is a bare pointer into the
    // training header, so both are reset before the nodes they refer to are retired.
    ship_actions->clear();
    training_queue_view = nullptr;
    if (training_header_) {
        retire_children(*training_header_);
        // The header's box stays hidden until add_training_queue has a view to put in it.
        if (auto* box = dynamic_cast<Control*>(training_header_->parent())) box->set_visible(false);
    }
    retire_children(*actions);
    // Allowed here because the early return above guarantees that no button is being pressed, so
    // no running callback can lose its button.
    release_retired();

    // These two labels are made first in every column, and refresh_detail writes through the two
    // pointers. They always go together: a non-null detail means that the summary exists as well.
    selection_summary = &actions->emplace_child<Label>("SelectionSummary");
    selection_summary->set_font_size(19.0F);
    selection_summary->set_color(screen_colors::HEADING_CYAN);
    selection_summary->set_wrap(true);
    detail = &actions->emplace_child<Label>("Detail");
    detail->set_font_size(15.0F);
    detail->set_wrap(true);

    const auto [b, p, d, v, s] = selected(c, *m, map);
    // The old bar went with the old column. Only the branch for the player's own building sets
    // this again, and refresh_detail checks it for null.
    construction_progress = nullptr;
    // A selected ship is represented by the building of its pad; otherwise the selected building
    // counts, then the person. With only a village or a deposit selected the focus is an empty
    // record.
    const Dict focus = !s.empty() ? m->get_building(get_int(s, "pad_id", -1)) : !b.empty() ? b : p;
    // The account that pays follows the selection: the rebuild's one write.
    colony_accounts::focus(*m, focus);

    // The button callbacks capture these ids, not the records, so a later press acts on the state
    // of that moment. -1 stands for no record.
    const std::int64_t village_id = get_int(v, "id", -1);
    const std::int64_t building_id = get_int(b, "id", -1);
    const auto add_text = [&](std::string text, float size = 14.0F,
                              std::optional<Color> color = std::nullopt) {
        auto& label = actions->emplace_child<Label>("", std::move(text));
        label.set_wrap(true);
        label.set_font_size(size);
        if (color) label.set_color(*color);
    };

    // Only the first match of ship, village, building, person and deposit gets its actions. With a
    // ship and a person both selected, the column shows the ship's.
    if (!s.empty()) {
        ship_actions->build_ship_actions(s);
    } else if (!v.empty()) {
        const std::string_view status = get_string_view(v, "status", "");
        // A village that has joined or been conquered trains units; any other status gets the
        // envoy, attack and air support offers instead.
        if (status == "joined" || status == "conquered") {
            add_training_queue(village_id, -1);
            ship_actions->add_training_button("native", village_id);
        } else {
            // Looting is offered only on a sector world; on Mars the current index is -1, and
            // without a worlds object there is no index to ask.
            if (c.worlds && c.worlds->current >= 0) {
                button(*actions, tr("KÖYDEN GANİMET TOPLA"), [this, village_id] {
                    Commands::loot_village(*campaign, village_id);
                });
            }
            if (!get_bool(v, "offer_used", false)) {
                button(*actions, tr("SEÇİLİ ELİTİ ELÇİ GÖNDER"), [this, village_id] {
                    Commands::send_envoy(*campaign, village_id, map_view->selected_envoy());
                    // This runs inside the button's own press, so it only marks a rebuild as
                    // pending. The new column comes after the press and leaves this button out
                    // once offer_used is set.
                    rebuild_actions();
                });
            }
            button(*actions, tr("SEÇİLİ ASKERLERLE KÖYE SALDIR"), [this, village_id] {
                Commands::attack_village(*campaign, village_id, map_view->selection_ids());
                rebuild_actions();
            });
            button(*actions, tr("GEMİYLE HAVA DESTEĞİ • 2 YAKIT"), [this, village_id] {
                Commands::village_air_support(*campaign, village_id);
                rebuild_actions();
            });
        }
    } else if (!b.empty()) {
        // An enemy building gets the attack button alone. The early return keeps staffing,
        // upgrades, training and build choices out of the column, which is why the closing calls
        // of the normal path are repeated before it.
        if (!own_building(b)) {
            button(*actions, tr("SEÇİLİ BİRLİKLERLE BİNAYA SALDIR"), [this, building_id] {
                Commands::attack_building(*campaign, map_view->selection_ids(), building_id);
            });
            refresh_detail();
            fit_actions();
            show_context();
            return;
        }
        auto& bar = actions->emplace_child<ProgressBar>("ConstructionProgress");
        bar.set_range(0.0, 100.0);
        // Progress is stored as 0 to 1 and the bar runs from 0 to 100. refresh_detail writes the
        // bar again below, and shows a running upgrade there instead.
        bar.set_value(get_float(b, "progress", 0.0) * 100.0);
        bar.set_custom_minimum_size({0.0F, 25.0F});
        construction_progress = &bar;
        const std::string_view kind = get_string_view(b, "kind", "");
        const bool finished = get_float(b, "progress", 0.0) >= 1.0;
        // A finished launch pad has no staffing or upgrade button, only the landing and repair
        // hint. One still under construction is treated like any other building, so workers can be
        // assigned to it.
        if (!(kind == "launch_pad" && finished)) {
            button(*actions, tr("BOŞTAKİ UYGUN PERSONELİ ATA"), [this, building_id] {
                Commands::assign_idle(*campaign, building_id);
                refresh_detail();
            });
            button(*actions, tr("BİNAYI GELİŞTİR"), [this, building_id] {
                Commands::upgrade_building(*campaign, building_id);
                refresh_detail();
            });
        } else {
            add_text(tr("Boş platform: gemi seçip sağ tıklayarak iniş yapın. Tamir için işçi veya "
                        "teknisyen seçip sağ tıklayın."));
        }
        // Training and ship building need a finished habitat; during construction it offers only
        // staffing and the upgrade.
        if (kind == "habitat" && finished) {
            add_training_queue(-1, building_id);
            ship_actions->add_training_status();
            for (const colony_model::NamedKind& role : colony_model::ROLES())
                ship_actions->add_training_button(role.kind, -1, building_id);
            // These three only choose what to place, so their kind keeps them local in online play
            // instead of sending a command.
            button(*actions, tr("KARGO GEMİSİ ÜRET"), [this] { choose_shipyard("cargo"); },
                   ActionKind::ship_build);
            button(*actions, tr("SAVAŞ GEMİSİ ÜRET"), [this] { choose_shipyard("warship"); },
                   ActionKind::ship_build);
            button(*actions, tr("BOŞ KALKIŞ İNİŞ PLATFORMU ÜRET"),
                   [this] { choose_shipyard("platform"); }, ActionKind::ship_build);
        }
        if (kind == "tech_center") {
            if (views.research) {
                // Index 1 puts the progress view between the summary and the detail text. An unset
                // factory and one that returns null both leave the column without it.
                if (auto view = views.research(c, building_id)) actions->insert_child(1, std::move(view));
            }
            Button* share = button(*actions, tr("ENVANTERDEKİ MALZEMELERİ KOLONİLERE DAĞIT"), [this] {
                Commands::distribute_stocks(*campaign);
                refresh_detail();
            });
            // Disabled below the first teleportation level. find_action passes over disabled
            // buttons, so a press by caption cannot reach it either.
            share->set_disabled(c.teleportation < 1);
            add_text(tr("Araştırma etkileri • Silah: seviye başına +%10 hasar • Zırh: +%15 "
                        "dayanıklılık • Reaktör: +%5 yakıt üretim hızı"),
                     12.0F, screen_colors::HEADING_CYAN);
            // Each caption carries the current level and price, so it changes when a level is
            // gained or the cost moves; a press by caption has to use the new text. The level is
            // cut to a whole number, and a field that does not exist reads as 0.
            for (const std::string_view key : vortana::campaign::TECH) {
                const std::string caption =
                    vortana::campaign::tech_name(key) + " Sv." +
                    std::to_string(whole(c.field(key).value_or(0.0))) + "\n" + price(c.cost(key));
                button(*actions, caption, [this, key] { research(key); });
            }
        }
        if (kind == "fuel_depot") ship_actions->add_depot_refuel();
    } else if (!p.empty()) {
        // The whole selection is searched, not just the person in focus: one nurse and one
        // technician in a group bring up both service buttons.
        const Ids ids = map.selection_ids();
        bool nurse = false;
        bool technician = false;
        for (const std::int64_t id : ids) {
            const std::string_view role = get_string_view(m->get_person(id), "role", "");
            nurse = nurse || role == "nurse";
            technician = technician || role == "technician";
        }
        // The service lambda is copied into the callbacks because it is a local that ends with
        // this rebuild. It reads the selection when pressed, so people selected since the rebuild
        // are included.
        const auto service = [this](std::string_view role) {
            Commands::enable_service(*campaign, map_view->selection_ids(), role);
        };
        if (nurse) button(*actions, tr("Tüm hastaları dolaş"), [service] { service("nurse"); });
        if (technician)
            button(*actions, tr("Tüm tamiratları yap"), [service] { service("technician"); });
        button(*actions, tr("GÖREVİ BIRAK / BEKLE"),
               [this] { Commands::stand_down(*campaign, map_view->selection_ids()); });
    } else if (!d.empty()) {
        const Cell at = cell_of(d);
        // Captions are compared byte for byte, so the upper case must not depend on the language
        // settings of the machine.
        const std::string name = plain_upper(colony_model::name_of(get_string_view(d, "kind", "")));
        button(*actions, trf("BURAYA %s KUR", name), [this, at] { construct_deposit(at); });
    }

    // Build choices follow every kind of selection except a ship. add_build_choices itself adds
    // nothing when nobody selected can build.
    if (s.empty()) add_build_choices();

    // Judged by the records found, not by the ids, so a selection whose building or person no
    // longer exists also brings up the general lists.
    const bool nothing = s.empty() && v.empty() && b.empty() && p.empty() && d.empty();
    if (nothing) {
        for (const Value& entry : m->natives.villages) {
            const Dict* village = entry.dict_ptr();
            // Villages not yet discovered are left out, so the list does not give away that they
            // exist.
            if (!village || !get_bool(*village, "discovered", false)) continue;
            const std::int64_t id = get_int(*village, "id", -1);
            const Vec2 at = point_of(*village);
            button(*actions,
                   trf("Yerli köyü #%d • %s", id,
                       native_tribes::status_name(get_string_view(*village, "status", ""))),
                   [this, id, at] {
                       // The selection has to change before the rebuild, which reads it from the
                       // map and then builds the village's own column.
                       map_view->selected_village = id;
                       map_view->center_on(at);
                       rebuild_actions();
                   });
        }
        for (std::size_t i = 0; i < c.stranded_ships.size(); ++i) {
            const Dict* ship = c.stranded_ships[i].dict_ptr();
            if (!ship || get_bool(*ship, "recovered", false)) continue;
            // The position in the full list is both the number shown and the value sent, so
            // skipped ships do not shift the others: with ship 0 recovered, the next one still
            // reads #2 and emits 1.
            const auto index = static_cast<std::int64_t>(i);
            const std::string caption = trf(
                "UZAK GEMİ #%d • %s\nYakıt %.1f • %s\nEle geçirilme: %d sn", index + 1,
                sector::short_name(get_int(*ship, "location", 0)), get_float(*ship, "fuel", 0.0),
                get_bool(*ship, "captured", false) ? tr("Ele geçirildi")
                                                   : tr("Yönet / Kurtarma planla"),
                std::max<std::int64_t>(0, whole(get_float(*ship, "capture_left", 0.0))));
            button(*actions, caption, [this, index] { remote_requested.emit(index); });
        }
    }

    refresh_detail();
    fit_actions();
    // A placement needs the map free, so it hides both drawers even when something is selected.
    // Otherwise the context drawer opens for a selection and closes without one.
    if (!map.placement().empty()) {
        context_drawer->set_visible(false);
        overview_drawer->set_visible(false);
    } else if (!nothing) {
        show_context();
    } else {
        context_drawer->set_visible(false);
    }
}

// The values are matched to the fields of Shown by position. The first four are plain integers, so
// two swapped ones would compile and go unnoticed. Without a map the result is the empty state.
colony_ui::Shown colony_ui::shown_now() const {
    if (!map_view) return {};
    return {map_view->selected_building, map_view->selected_person,  map_view->selected_village,
            map_view->selected_ship_id,  map_view->selected_deposit, map_view->selected_people,
            map_view->selected_ship_ids};
}

// Gathers the distinct roles of the selected people and offers each kind that one of those roles
// can build. Two workers and a nurse give the roles worker and nurse. People on a diplomatic
// mission or aboard a ship are not counted, since they cannot come to a site.
void colony_ui::add_build_choices() {
    colony_model* m = model();
    if (!m || !map_view) return;
    const Ids ids = map_view->selection_ids();
    std::vector<std::string> roles;
    for (const std::int64_t id : ids) {
        const Dict person = m->get_person(id);
        if (person.empty() || get_bool(person, "diplomatic", false) ||
            get_bool(person, "aboard", false))
            continue;
        std::string role = get_string(person, "role", "");
        if (std::find(roles.begin(), roles.end(), role) == roles.end()) roles.push_back(role);
    }
    const auto has_role = [&](std::string_view r) {
        return std::find(roles.begin(), roles.end(), r) != roles.end();
    };
    // Returns before the heading is made, so a selection of soldiers alone, for instance, gets no
    // empty section.
    if (!has_role("worker") && !has_role("villager") && !has_role("elite")) return;
    auto& heading = actions->emplace_child<Label>("", tr("SEÇİLİ KİŞİLERİN YAPABİLECEĞİ YAPILAR"));
    heading.set_wrap(true);
    heading.set_font_size(14.0F);
    const std::int64_t technology = m->max_level("tech_center");
    for (const std::string_view kind : BUILD_CHOICES) {
        // The technology centre is the exception: workers are offered it whatever its builder role
        // is.
        const bool offered = has_role(colony_model::builder_role(kind)) ||
                             (kind == "tech_center" && has_role("worker"));
        if (!offered) continue;
        const std::string caption =
            colony_model::name_of(kind) + "\n" + price(colony_model::build_cost(kind));
        Button* choice = button(*actions, caption, [this, kind] { choose_build(kind); },
                                ActionKind::building_choice);
        // A reason colours the button and fills its tooltip but leaves it enabled; a press then
        // runs the command, which decides for itself. The technology limit of the tower, level 3,
        // is the one case here that disables a choice.
        const std::string reason = m->construction_reason(kind, ids);
        choice->set_tooltip(reason);
        if (!reason.empty()) choice->set_tint(REASON_TINT);
        if (kind == "aa_tower") choice->set_disabled(technology < 3);
    }
}

// The command decides first. When it refuses, the map's placement and the drawers stay as they
// were; when it accepts, the map gets the kind before the placement bar is refreshed.
void colony_ui::choose_build(std::string_view kind) {
    colony_model* m = model();
    if (!m || !map_view) return;
    if (!Commands::choose_build(*campaign, kind, map_view->selection_ids()).ok) return;
    map_view->set_placement(std::string(kind));
    context_drawer->set_visible(false);
    overview_drawer->set_visible(false);
    refresh_placement_bar();
}

// Unlike choose_build, this ends a running placement even when the command refuses, and it records
// the previewed kind either way. The prefix tells the map's placement apart from a building kind:
// "cargo" becomes "shipyard:cargo". The next full rebuild clears the previewed kind.
void colony_ui::choose_shipyard(std::string_view kind) {
    colony_model* m = model();
    if (!m || !map_view) return;
    ship_preview_kind = std::string(kind);
    const bool placeable = Commands::choose_shipyard(*campaign, kind).ok;
    map_view->set_placement({});
    if (!placeable) return;
    map_view->set_placement("shipyard:" + std::string(kind));
    context_drawer->set_visible(false);
    overview_drawer->set_visible(false);
    refresh_placement_bar();
}

std::string colony_ui::ship_preview_message(std::string_view kind) const {
    // As in the other methods here, the campaign is dereferenced only after model() has returned
    // something.
    if (!model()) return {};
    return Commands::ship_preview_message(*campaign, kind);
}

// Runs the command for the people selected now. A refusal with people selected still rebuilds the
// column, with the deposit still selected.
void colony_ui::construct_deposit(Cell deposit) {
    colony_model* m = model();
    if (!m || !map_view) return;
    const Ids ids = map_view->selection_ids();
    const bool placed = Commands::construct_deposit(*campaign, deposit, ids).ok;
    // Nobody to build: the note says so, and the column stays.
    if (ids.empty()) return;
    if (placed) {
        // On success the selection moves from the deposit to the building that now stands on its
        // cell, so the rebuild below shows the construction. If no building is found there, the id
        // becomes -1.
        map_view->selected_building = get_int(m->building_at(deposit), "id", -1);
        map_view->selected_deposit = colony_map::NO_CELL;
    }
    rebuild_actions();
}

void colony_ui::research(std::string_view key) {
    colony_model* m = model();
    if (!m || !map_view) return;
    // The selected building is passed along as the place of research. The result's note is shown
    // either way, as an error only on refusal, and the rebuild then renews the levels and prices
    // in the captions.
    const CommandResult result = Commands::research(*campaign, key, map_view->selected_building);
    show_notice(result.note, !result.ok);
    rebuild_actions();
}

Dict colony_ui::upgrade_cost(const Dict& building) const {
    const colony_model* m = model();
    // Without a model the cost is an empty record.
    return m ? m->upgrade_cost(building) : Dict{};
}

// ---- The detail panel ----

std::string colony_ui::ship_name(std::string_view kind) {
    if (kind == "cargo") return tr("Kargo Gemisi");
    if (kind == "warship") return tr("Savaş Gemisi");
    return tr("Küçük Gemi");
}

std::string colony_ui::person_state(const Dict& p) {
    // The order of the tests decides the wording. An idle person on automatic service is reported
    // as waiting for a target, even while a path remains. Named jobs come before the path test, so
    // someone walking to a ship reads as boarding, while a worker on the way to a building reads
    // as walking. Plain idle comes after it, so an idle person on the move also reads as walking.
    const std::string_view job = get_string_view(p, "job", "");
    if (has(p, "auto_service") && job == "idle") return tr("Otomatik görevde; uygun hedef bekliyor");
    if (job == "care")
        return get_string_view(p, "role", "") == "technician" ? tr("Robot onarıyor")
                                                              : tr("Tedavi ediyor");
    if (job == "rest") return tr("Dinleniyor");
    if (job == "rest_trip") return tr("Köyüne dönüyor");
    if (job == "repair") return tr("Tamir ediyor");
    if (job == "boarding") return tr("Gemiye biniyor");
    if (job == "pilot") return tr("Gemi pilotu");
    if (!get_array(p, "path").empty()) return tr("Yürüyor");
    if (job == "idle") return tr("Boşta");
    return tr("Çalışıyor");
}

namespace {

// "%d %s Seçili" parts per kind joined by " • ", in order of first appearance; noun(kind, n)
// names n of a kind.
template <class Noun>
std::string count_caption(const std::vector<std::string>& kinds, Noun noun) {
    // The kinds soldier, nurse, soldier give two parts, first 2 soldiers and then 1 nurse. The
    // noun gets the count as well, so it can choose the plural form. No kinds give an empty text.
    std::string out;
    for (const auto& [kind, count] : counts_in_order(kinds)) {
        if (!out.empty()) out += " • ";
        out += trf("%d %s Seçili", count, noun(kind, count));
    }
    return out;
}

}  // namespace

// Ids whose person no longer exists are skipped, so the counts cover only people still present.
// Soldiers get their own noun here instead of the general role name.
std::string colony_ui::selection_caption() const {
    const colony_model* m = model();
    if (!m || !map_view) return {};
    std::vector<std::string> roles;
    for (const std::int64_t id : map_view->selection_ids()) {
        const Dict p = m->get_person(id);
        if (p.empty()) continue;
        roles.emplace_back(get_string_view(p, "role", ""));
    }
    return count_caption(roles, [](std::string_view role, std::int64_t count) {
        return role == "soldier" ? trn("Lazerli Asker", count)
                                 : colony_model::role_name(role, count);
    });
}

// Counts the selected ships by type in the same way, skipping ids that no longer name a ship. A
// type other than cargo or warship is counted as a small ship.
std::string colony_ui::ship_selection_caption() const {
    if (!map_view || !campaign) return {};
    std::vector<std::string> kinds;
    for (const std::int64_t id : map_view->selected_ships()) {
        const Dict s = fleet_ops::get_ship(*campaign, id);
        if (!s.empty()) kinds.emplace_back(get_string_view(s, "type", ""));
    }
    return count_caption(kinds, [](std::string_view kind, std::int64_t count) {
        if (kind == "cargo") return trn("Kargo Gemisi", count);
        if (kind == "warship") return trn("Savaş Gemisi", count);
        return trn("Küçük Gemi", count);
    });
}

void colony_ui::add_training_queue(std::int64_t village_id, std::int64_t center_id) {
    // A missing header, an unset factory or a null view each end this early, and the box that the
    // rebuild hid stays hidden.
    if (!training_header_ || !views.training) return;
    auto view = views.training(*campaign, village_id, center_id);
    if (!view) return;
    if (auto* box = dynamic_cast<Control*>(training_header_->parent())) box->set_visible(true);
    // The pointer is taken before the view is moved into the header, which owns it from then on.
    // The next rebuild resets it.
    training_queue_view = view.get();
    training_header_->add_child(std::move(view));
}

void colony_ui::refresh_detail() {
    // Rewrites the texts and the progress bar of the existing column without adding or removing
    // buttons, so callbacks can use it when the set of actions stays the same. Its branches have
    // their own order: a deposit comes before a person here, while the action column has them the
    // other way round.
    colony_model* m = model();
    if (!detail || !m || !map_view) return;
    vortana::campaign& c = *campaign;
    colony_map& map = *map_view;
    // An empty caption hides the label, so it takes no room in the column.
    const auto summary = [&](std::string text) {
        selection_summary->set_visible(!text.empty());
        selection_summary->set_text(std::move(text));
    };
    // The caption of the selected people is the default; the ship and building branches below
    // replace it.
    summary(selection_caption());
    const auto [b, p, d, v, s] = selected(c, *m, map);
    const std::int64_t technology = m->max_level("tech_center");
    std::string text;
    if (!s.empty()) {
        summary(ship_selection_caption());
        const std::string type = get_string(s, "type", "");
        const Array passengers = get_array(s, "passengers");
        Ids ids;
        for (const Value& id : passengers) ids.push_back(id.as_int(-1));
        // A record without a maximum uses its current health for it, so 80 reads as 80/80. Only
        // cargo ships show a passenger capacity; other types show 0.
        text = trf("%s • %d/%d\n%s • Yolcu %d/%d", ship_name(type), whole(get_float(s, "hp", 0.0)),
                   whole(get_float(s, "max_hp", get_float(s, "hp", 0.0))),
                   fleet_ops::pilot(c, s).empty() ? tr("Pilot atanmadı") : tr("Pilot atandı"),
                   fleet_ops::passenger_slots(c, ids), type == "cargo" ? fleet_ops::CAPACITY : std::int64_t{0}) +
               "\n" +
               trf("Yakıt: %.1f • Yüzey kalkışı: %.1f", get_float(s, "fuel", 0.0), 2.0);
    } else if (!v.empty()) {
        // Health and the time to the first raid are rounded up, so 0.4 health still shows 1. The
        // time is the grace period plus the raid timer: 12.3 and 30 seconds give 43.
        const std::int64_t id = get_int(v, "id", -1);
        text = trf("YERLİ KÖYÜ #%d\nDurum: %s\nHalk: %d • Merkez dayanımı: %d\nİlk akına kalan: %d "
                   "sn\n\nBarış kabulü %%50. Reddedilirse elçi %%50 öldürülür, %%50 geri "
                   "gönderilir. Her köye tek teklif.\n\nKatılan yerliler maden, tarla ve hayvan "
                   "çiftliklerinde çalışır.",
                   id, native_tribes::status_name(get_string_view(v, "status", "")),
                   get_int(v, "population", 0),
                   static_cast<std::int64_t>(std::ceil(get_float(v, "hp", 0.0))),
                   static_cast<std::int64_t>(
                       std::ceil(get_float(v, "grace", 0.0) + get_float(v, "raid", 0.0))));
        const Dict& mission = m->natives.diplomacy;
        // The fallback of -2 differs from the -1 used for a missing village id, so two missing
        // values cannot pass for a match.
        if (!mission.empty() && get_int(mission, "village", -2) == id)
            text += "\n" + tr("Elçi görevde; köye varması ve dönüşü zaman alır.");
        const std::string_view result = get_string_view(v, "offer_result", "");
        if (result == "killed") text += "\n" + tr("Barış reddedildi; elçi öldürüldü.");
        if (result == "returned") text += "\n" + tr("Barış reddedildi; elçi sağ geri gönderildi.");
    } else if (map.selection_ids().size() > 1 && b.empty() && d.empty()) {
        // Reached with more than one person selected and no building or deposit, so a group gets
        // the orders hint instead of the details of one member.
        text = tr("Sağ tık: birlikte yürü / tesiste çalış\nİşçiler seçiliyken inşaat türü ve yerini "
                  "seçin.");
    } else if (!b.empty()) {
        const std::string_view kind = get_string_view(b, "kind", "");
        summary(colony_model::name_of(kind));
        const std::int64_t level = get_int(b, "level", 1);
        const double hp = get_float(b, "hp", 200.0);
        const double max_hp = get_float(b, "max_hp", 200.0);
        const std::string upgrade = price(upgrade_cost(b));
        // The first staff count is everyone assigned, the second only those at work. Progress and
        // efficiency are stored as fractions, so 0.75 reads as 75%.
        text = trf("Seviye %d\nİnşaat %d%%\nAtanan %d / İşbaşında %d\nÇalışması için: %d %s\n"
                   "Geliştirme bedeli: %s",
                   level, whole(get_float(b, "progress", 0.0) * 100.0), m->staff(b),
                   m->staff(b, true), m->required_staff(b),
                   colony_model::role_name(m->required_role(b), m->required_staff(b)), upgrade) +
               "\n" +
               trf("Üretim verimi: %d%% • Dayanıklılık %d/%d",
                   whole(m->production_factor(b) * 100.0), whole(hp), whole(max_hp));
        if (kind == "water_plant")
            text += "\n" + trf("Su üretimi: %.1f / dk • İşbaşındaki her ek işçi üretimi artırır.",
                               m->production_factor(b) * colony_economy::WATER_RATE * c.energy() *
                                   60.0);
        // This replaces the general building text instead of adding to it, so it has to come
        // before the lines appended below, such as the mark of enemy control. A missing charge
        // reads as a full 60.
        if (kind == "aa_tower")
            text = trf("Seviye %d • Dayanıklılık %d/%d\nOtomatik hava savunması\nMenzil 12 • "
                       "Batarya %.1f / 60\nGeliştirme bedeli: %s",
                       level, whole(hp), whole(max_hp), get_float(b, "aa_charge", 60.0), upgrade);
        if (!own_building(b)) text += "\n" + tr("DÜŞMAN KONTROLÜ");
        const std::int64_t world = c.worlds ? c.worlds->current : -1;
        if (kind == "fuel_depot") {
            // Capacity grows with the local depot level and counts at least one level: level 3
            // gives three times the base, and level 0 still gives the base itself.
            text += "\n" + trf("Yüzey yakıt kapasitesi: %.0f",
                               sector::SURFACE_FUEL_CAPACITY *
                                   static_cast<double>(std::max<std::int64_t>(
                                       1, m->local_level("fuel_depot"))));
            if (c.has_orbit_station(world)) {
                const Dict planet = c.sector_state.planets.at(static_cast<std::size_t>(world)).as_dict();
                text += "\n" + trf("Yörünge yakıtı %.1f / %.0f • Üretilen yakıt yüzey ve yörünge "
                                   "arasında paylaşılır.",
                                   get_float(planet, "fuel", 0.0), sector::ORBIT_FUEL_CAPACITY);
            }
        }
        if (kind == "tech_center") {
            // The centre needs as many people at work as its level: at level 3 with one person
            // there, the line reads 1 / 3.
            const std::int64_t at_work = m->staff(b, true);
            if (at_work < level)
                text += "\n" + trf("Eksik elit insanları tamamlayınız: %d / %d.", at_work, level);
            text += "\n" + trf("Ortak teknoloji %d • Yerel üretim hızı ×%.1f", technology,
                               m->production_speed());
        }
        if (technology > 0)
            text += "\n" + tr("Geliştirme yalnız malzeme ister. Sonraki seviye için teknoloji "
                              "sınırı geçerlidir.");
        // An upgrade in progress takes over the bar: with 15 of 60 seconds left it stands at 75.
        // Otherwise it shows the construction progress. The duration test prevents a division by
        // zero, and the pointer is null for an enemy building, which has no bar.
        if (construction_progress) {
            const double remaining = get_float(b, "upgrade_remaining", 0.0);
            const double duration = get_float(b, "upgrade_duration", 0.0);
            construction_progress->set_value(remaining > 0.0 && duration > 0.0
                                                 ? (1.0 - remaining / duration) * 100.0
                                                 : get_float(b, "progress", 0.0) * 100.0);
        }
    } else if (!d.empty()) {
        // The kind of a deposit is also the kind of the facility built on it, so the same key
        // gives both the name and the cost.
        const std::string_view kind = get_string_view(d, "kind", "");
        text = trf("%s YATAĞI\n\nBu rastgele konumdaki kaynağa tesis kurulabilir.\n\nGerekli: "
                   "%s\n\nİnşaat: 20 saniye işçi çalışması\nTam kapasite: 2 işçi\n\nTesisin "
                   "yerini değiştirmek yerine bu yatağı kullanın.",
                   colony_model::name_of(kind), price(colony_model::build_cost(kind)));
    } else if (!p.empty()) {
        // The target is normally a building. A repair of a building names it by repair_id instead,
        // and care replaces the name with the role of the patient. If the patient no longer
        // exists, the name found before stays.
        Dict target = m->get_building(get_int(p, "target", -1));
        const std::string_view job = get_string_view(p, "job", "");
        if (job == "repair" && get_string_view(p, "repair_type", "") == "building")
            target = m->get_building(get_int(p, "repair_id", -1));
        std::string target_name =
            target.empty() ? tr("Yok") : colony_model::name_of(get_string_view(target, "kind", ""));
        if (job == "care") {
            const Dict patient = m->get_person(get_int(p, "care_target", -1));
            if (!patient.empty())
                target_name = colony_model::role_name(get_string_view(patient, "role", ""));
        }
        text = trf("%s\nGörev: %s\nHedef: %s\nSağ tık: görev ver / yürü.",
                   colony_model::role_name(get_string_view(p, "role", "")), person_state(p),
                   target_name);
    } else {
        text = tr("KIZIL GEZEGEN • YENİ YAŞAM\n\nBaşlangıçta yalnız Koloni Merkezi, nüfus ve gemi "
                  "üssü vardır.\n\n1 • Bir köşeye Su Üretim Tesisi kurun.\n2 • Oluşan göl kıyısına "
                  "Oksijen Üretim Tesisi kurun.\n3 • Sonra tarla ve çiftlik kurun.\n\nMaden "
                  "sembollerine tıklayıp ilgili tesisi kurun. İşçiler gelince yüzde çubuğu "
                  "ilerler.\n\nIşınlanma ileri dönem teknolojisi olarak planlıdır; bugün ücretsiz "
                  "tahliye yoktur.");
    }
    detail->set_text(text);
}

// ---- Presses by caption ----

namespace {

// A button is tested before its own children. A disabled match does not end the search, so a later
// enabled button with the same caption can still be found.
Button* first_button(const Node& node, std::string_view caption) {
    for (Node* child : node.children()) {
        // The cargo panel's presses need a resource and an amount: its own command carries
        // them, a caption alone would press with the panel's defaults.
        if (dynamic_cast<const cargo_panel*>(child)) continue;
        if (auto* b = dynamic_cast<Button*>(child);
            b && !b->is_disabled() && b->caption() == caption)
            return b;
        if (Button* found = first_button(*child, caption)) return found;
    }
    return nullptr;
}

}  // namespace

Button* colony_ui::find_action(std::string_view caption) const {
    return actions ? first_button(*actions, caption) : nullptr;
}

bool colony_ui::press_action(std::string_view caption) {
    colony_model* m = model();
    if (!m || !map_view) return false;
    // The ownership test comes before the rebuild, so a refused press leaves the column as it is.
    // With no building selected the press goes ahead.
    const Dict selected = m->get_building(map_view->selected_building);
    if (!selected.empty() && !own_building(selected)) return false;
    // Captions contain prices, levels and countdowns, so the column is renewed first and the text
    // is compared with what the present state gives.
    rebuild_actions();
    Button* found = find_action(caption);
    if (!found) return false;
    found->press();
    // Called only after the press has returned, because the callback may have caused the button's
    // own column to be retired. The found pointer must not be used from here on.
    release_retired();
    return true;
}

}  // namespace vortana
