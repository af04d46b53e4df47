/*
 * Fills the colony screen's action column with ship command and training buttons and keeps their
 * states in step with the rules. A build adds buttons through colony_ui and records a handle with
 * the action or role behind each. The refresh passes walk those records, ask the rules for a
 * refusal text, and set state, tint and tooltip from it. A press runs a campaign command and then
 * refreshes or rebuilds what is shown. The campaign and the map view must exist before a ship
 * build, while the refresh passes return early without a model or map view.
 */
#include "colony_screen/ship_action_buttons.hpp"

#include <algorithm>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_commands.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/ship_action_state.hpp"
#include "campaign/ship_commands.hpp"
#include "colony_screen/cargo_panel.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/planet_planner.hpp"
#include "colony_screen/training_queue.hpp"
#include "colony_screen/screen_colors.hpp"
#include "core/translation.hpp"
#include "engine/containers.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

using Rules = ship_action_state;
using Commands = ship_commands;


// Strips blanks and line breaks at both ends.
std::string trimmed(const std::string& text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r'; };
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    // This loop cannot pass `from`, so a text of blanks alone gives an empty string: "\n" ends
    // with from and to both at 1.
    while (to > from && blank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

// An empty reason is the rules' yes: it enables the button and restores white. The tooltip is left
// to the callers, which word it differently.
void show_state(Button& b, const std::string& reason) {
    b.set_disabled(!reason.empty());
    b.set_tint(reason.empty() ? Color::white() : ship_action_buttons::DISABLED_TINT);
}

}  // namespace

// Without this, the next build would append to the old records. last_ship_context is kept, so
// rebuilding for the same ship on the same world leaves the scroll position alone.
void ship_action_buttons::clear() {
    ship_buttons.clear();
    training_buttons.clear();
    training_status.reset();
    cargo.reset();
    route_line.reset();
}

std::string ship_action_buttons::time_text(double seconds) {
    return planet_planner::time_text(seconds);
}

Dict ship_action_buttons::home_quote() const {
    return Commands::home_quote(*screen_->campaign);
}

Dict ship_action_buttons::planner_quote() const {
    const campaign& c = *screen_->campaign;
    return c.sector_state.quote(c, screen_->planner_selected, "travel");
}

// ---- Ship actions ----

Button* ship_action_buttons::ship_action_button(std::string text, std::string action,
                                                std::int64_t ship_id,
                                                std::function<void()> callback) {
    colony_ui& ui = *screen_;
    // The hover action travels as its own op; the room applies it to the command's ships.
    const std::string op = action == "hover" ? "ship_hover" : "button";
    Button* b = ui.button(*ui.actions, std::move(text), std::move(callback), ActionKind::none, op);
    // The record holds a handle, not the raw pointer, so a refresh after the button has gone finds
    // null and skips it.
    ship_buttons.push_back({handle_of(*b), std::move(action), ship_id});
    // Its own state at once; the end of a build refreshes them all.
    if (ui.campaign && ui.map_view && ui.model())
        refresh_entry(ship_buttons.back(), ui.map_view->selection_ids());
    return b;
}

void ship_action_buttons::build_ship_actions(const Dict& ship) {
    colony_ui& ui = *screen_;
    campaign& c = *ui.campaign;
    colony_map& map = *ui.map_view;
    const std::int64_t id = get_int(ship, "id", -1);
    const std::int64_t world = c.worlds ? c.worlds->current : -1;
    // World 2 and ship 7 give "2:7", and Mars, which is -1, gives "-1:7". The column scrolls to
    // its top when either half changes.
    const std::string context = std::to_string(world) + ":" + std::to_string(id);
    if (context != last_ship_context) {
        last_ship_context = context;
        // Offsets are clamped at the next layout, so this lands once the column is laid out.
        if (ScrollBox* scroll = ui.action_scroll()) scroll->set_offset({0.0F, 0.0F});
    }

    ui.button(
        *ui.actions, tr("UÇUŞ HARİTASI"), [&ui] { ui.open_planner(); }, ActionKind::flight_planner);

    // Shared ending of the presses that leave the column standing. The button states follow the
    // detail because a command can change which actions are allowed.
    const auto detail = [&ui] {
        ui.refresh_detail();
        if (ui.ship_actions) ui.ship_actions->refresh_ship_action_buttons();
    };
    const bool cargo_ship = get_string_view(ship, "type", "") == "cargo";
    ship_action_button(tr("ANA KOLONİYE DÖN"), "return_home", id, [this] { return_home(); });
    ship_action_button(tr("KARGOYU / GANİMETİ ENVANTERE BOŞALT"), "unload", id, [&ui, detail] {
        Commands::unload(*ui.campaign);
        detail();
    });
    if (cargo_ship) {
        ship_action_button(tr("YOLCULARI İNDİR"), "unload_passengers", id, [&ui, id, detail] {
            Commands::unload_passengers(*ui.campaign, id);
            detail();
        });
    }
    ship_action_button(tr("BU GEMİYE PİLOT ATA"), "auto_pilot", id, [&ui, id, detail] {
        Commands::assign_pilot(*ui.campaign, id);
        detail();
    });
    ship_action_button(tr("TEKNİSYEN ATA"), "auto_technician", id, [&ui, id, detail] {
        Commands::assign_technician(*ui.campaign, id);
        detail();
    });
    // Ends in a rebuild instead of `detail`. The call stands last because the button lists are
    // cleared during it.
    ship_action_button(tr("PİLOTU GEMİDEN İNDİR"), "release_pilot", id, [&ui, id] {
        Commands::release_pilot(*ui.campaign, id);
        ui.rebuild_actions();
    });
    ship_action_button(tr("GEMİYE YAKIT İKMALİ"), "refuel", id, [&ui, detail] {
        Commands::refuel(*ui.campaign);
        detail();
    });
    ship_action_button(tr("HAVALAN / BEKLE • TEKRAR BAS: İN"), "hover", id, [&ui, id, detail] {
        // The whole map selection hovers together. This ship's id stands in when no ship is
        // selected there, so the command does not get an empty list.
        std::vector<std::int64_t> ids = ui.map_view->selected_ship_ids;
        if (ids.empty()) ids.push_back(id);
        Commands::hover(*ui.campaign, ids);
        detail();
    });
    if (cargo_ship) {
        ship_action_button(tr("SEÇİLENLERİ YOLCU YAP (10)"), "board", id, [&ui, detail] {
            Commands::board(*ui.campaign, ui.map_view->selection_ids());
            detail();
        });
    }
    colony_model& m = c.colony();
    // The offer appears while the colony's highest habitat level is 0. With -1 as the current
    // world it also needs online_found().
    if ((world >= 0 || (c.worlds && c.worlds->online_found())) && m.max_level("habitat") == 0) {
        ship_action_button(tr("BU GEZEGENDE KOLONİ KUR"), "found_colony", id, [&ui] {
            Commands::found_colony(*ui.campaign);
            ui.rebuild_actions();
        });
    }

    // Puts the detail node below the buttons added so far. The route line and the cargo panel are
    // appended afterwards and so end up under it.
    if (ui.detail) ui.actions->move_child(*ui.detail, ui.actions->child_count() - 1);

    // The caption raises this count to at least 1, so an empty map selection still reads as one
    // ship, the one the column is built for.
    const auto ships = static_cast<std::int64_t>(map.selected_ship_ids.size());
    // Text keeps the cargo panel's margin off the drawer's edges.
    auto& route_box = ui.actions->emplace_child<MarginContainer>("Route");
    route_box.set_margins(cargo_panel::SIDE_MARGIN, 0.0F, cargo_panel::RIGHT_MARGIN, 0.0F);
    auto& route = route_box.emplace_child<Label>(
        "RouteLine", trn("%d seçili gemi • %s uçuşu: %s", std::max<std::int64_t>(1, ships),
                         std::max<std::int64_t>(1, ships),
                         colony_ui::world_name(ui.planner_selected),
                         time_text(get_float(planner_quote(), "seconds", 0.0))));
    route.set_wrap(true);
    route.set_font_size(13.0F);
    route.set_color(screen_colors::HEADING_CYAN);
    route_line = handle_of(route);

    auto& panel = ui.actions->emplace_child<cargo_panel>();
    panel.campaign = &c;
    panel.network_action = ui.network_action;
    panel.ship_id = id;
    panel.selected_ship_ids = map.selected_ship_ids;
    panel.changed = [&ui] { ui.refresh_detail(); };
    cargo = handle_of(panel);

    refresh_ship_action_buttons();
}

// The button joins the same list as the full set, so the periodic refresh covers it too. Its state
// is judged for the ship that was active when it was made.
void ship_action_buttons::add_depot_refuel() {
    colony_ui& ui = *screen_;
    ship_action_button(tr("GEMİYE YAKIT İKMALİ"), "refuel", ui.campaign->active_ship_id, [&ui] {
        Commands::refuel(*ui.campaign);
        ui.refresh_detail();
        if (ui.ship_actions) ui.ship_actions->refresh_ship_action_buttons();
    });
}

// The planner is pointed at the home world and opened before the command runs, so a refusal leaves
// it open on that flight. The travel order goes out only when the command reports ok.
void ship_action_buttons::return_home() {
    colony_ui& ui = *screen_;
    ui.planner_selected = ui.campaign->home_planet;
    ui.open_planner();
    // The flight home as the planner orders it.
    if (Commands::return_home(*ui.campaign).ok)
        ui.order_requested.emit(ui.campaign->home_planet, "travel", Dict{});
}

void ship_action_buttons::refresh_ship_action_buttons() {
    colony_ui& ui = *screen_;
    if (!ui.campaign || !ui.map_view || !ui.model()) return;
    const std::vector<std::int64_t> people = ui.map_view->selection_ids();
    for (const ShipEntry& entry : ship_buttons)
        refresh_entry(entry, people);
}

// The rules' reason comes first, and two actions then adjust it: returning home can gain a refusal
// from the flight quote, and hovering can lose one when another selected ship may obey. An allowed
// action ends with an empty tooltip.
void ship_action_buttons::refresh_entry(const ShipEntry& entry,
                                        const std::vector<std::int64_t>& people) const {
    Button* b = entry.button.get();
    if (!b) return;
    const campaign& c = *screen_->campaign;
    const colony_map& map = *screen_->map_view;
    std::string reason = Rules::reason(entry.action, c, Rules::vessel(c, entry.ship_id), people);
    if (entry.action == "return_home" && reason.empty()) {
        const Dict quote = home_quote();
        // A missing "valid" counts as refused, a missing "can_go" as allowed. If the quote refuses
        // without a reason, the fuel text fills in, because an empty reason would enable the
        // button.
        if (!get_bool(quote, "valid", false) || !get_bool(quote, "can_go", true)) {
            reason = get_string(quote, "reason", "");
            if (reason.empty()) reason = tr("Yakıt yetersiz.");
        }
    }
    // With ships 4 and 9 selected, a refusal for 4 is dropped if 9 may hover, since the press
    // sends the command for the whole selection.
    if (entry.action == "hover" && map.selected_ship_ids.size() > 1) {
        const bool any = std::any_of(
            map.selected_ship_ids.begin(), map.selected_ship_ids.end(), [&](std::int64_t id) {
                return Rules::reason("hover", c, Rules::vessel(c, id)).empty();
            });
        if (any) reason.clear();
    }
    show_state(*b, reason);
    b->set_tooltip(reason);
}

// ---- Training ----

std::string ship_action_buttons::training_caption(std::string_view role) {
    return trf("%s YETİŞTİR", colony_model::role_name(role));
}

void ship_action_buttons::add_training_status() {
    VBox* header = screen_->training_content();
    if (!header) return;
    auto& label = header->emplace_child<Label>("TrainingStatus");
    label.set_wrap(true);
    label.set_font_size(13.0F);
    label.set_color(STATUS_ORANGE);
    training_status = handle_of(label);
}

void ship_action_buttons::add_training_button(std::string_view role, std::int64_t village_id,
                                              std::int64_t center_id) {
    colony_ui& ui = *screen_;
    // The role is copied into the callback as a string, because the view passed in need not
    // outlive this call.
    Button* b =
        ui.button(*ui.actions, training_caption(role),
                  [this, &ui, r = std::string(role), village_id, center_id] {
                      // An accepted order shows in the queue view at once, and the box around the
                      // training area scrolls to its top. The button refresh stands outside this
                      // branch and so also follows a refusal.
                      if (colony_commands::train(*ui.campaign, r, village_id, center_id).ok) {
                          if (auto* view = dynamic_cast<training_queue*>(ui.training_queue_view))
                              view->refresh();
                          if (VBox* header = ui.training_content())
                              if (auto* scroll = dynamic_cast<ScrollBox*>(header->parent()))
                                  scroll->set_offset({0.0F, 0.0F});
                      }
                      refresh_training_buttons();
                  });
    training_buttons.push_back({handle_of(*b), std::string(role), village_id, center_id});
    refresh_training_buttons();
}

void ship_action_buttons::refresh_training_buttons() {
    colony_ui& ui = *screen_;
    colony_model* m = ui.model();
    if (!m || !ui.map_view) return;
    campaign& c = *ui.campaign;
    if (Label* status = training_status.get()) {
        // The worker's refusal, asked for the building selected on the map and without a village,
        // opens the text. The iron and technology notes go below it.
        std::string text = m->training_reason(c, "worker", -1, ui.map_view->selected_building);
        // At 12.5 iron the note shows 12.5 / 20; at exactly 20 it is left out.
        if (c.iron < LASER_IRON)
            text += "\n" + trf("Lazerli asker / pilot / teknisyen: demir %.1f / 20.", c.iron);
        if (m->max_level("tech_center") < ROBOT_TECHNOLOGY)
            text += "\n" + tr("Robot Asker: Teknoloji Merkezi seviye 4 gerekir.");
        // Both notes begin with a line break, so an empty worker refusal would leave a blank first
        // line. Trimming removes it before the emptiness test decides whether the label shows.
        text = trimmed(text);
        status->set_text(text);
        status->set_visible(!text.empty());
    }
    for (const TrainingEntry& entry : training_buttons) {
        Button* b = entry.button.get();
        if (!b) continue;
        const std::string reason =
            m->training_reason(c, entry.role, entry.village_id, entry.center_id);
        show_state(*b, reason);
        // The price stays in the tooltip whether or not training is allowed; a refusal goes on the
        // line below it.
        std::string tip = colony_ui::price(colony_model::train_cost(entry.role));
        if (!reason.empty()) tip += "\n" + reason;
        b->set_tooltip(tip);
    }
}

void ship_action_buttons::frame(double dt, bool due) {
    if (due) {
        refresh_ship_action_buttons();
        refresh_training_buttons();
    }
    if (cargo_panel* panel = cargo.get()) panel->tick(dt);
}

}  // namespace vortana
