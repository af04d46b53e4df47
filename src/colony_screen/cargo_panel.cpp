/*
 * Lets the player move resources between the colony's stock and a ship's hold, load a founding
 * package, or unload several selected ships. The rows are built on the first tick that finds the
 * panel shown with a campaign; from then on refresh derives the texts and button states from the
 * campaign, on a timer and after input. A press either leaves as a command through network_action
 * or runs at once through ship_commands. apply turns such a command into the same ship_commands
 * calls.
 */
#include "colony_screen/cargo_panel.hpp"

#include <algorithm>
#include <cmath>

#include "campaign/campaign.hpp"
#include "campaign/cargo_ops.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/ship_action_state.hpp"
#include "campaign/ship_commands.hpp"
#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resource_costs.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

using Rules = ship_action_state;

// A snapshot of one ship's hold, taken anew for each refresh. An empty ship means the id was not
// found, and the numbers then stay at zero.
struct Hold {
    Dict ship;
    Dict contents;
    double capacity = 0.0;
    double weight = 0.0;
    // An overloaded hold has no room rather than negative room: 50 in a hold of 40 gives 0.
    double free() const { return std::max(0.0, capacity - weight); }
};

Hold hold_of(const campaign& c, std::int64_t id) {
    Hold h;
    h.ship = Rules::vessel(c, id);
    if (h.ship.empty()) return h;
    h.contents = Rules::hold(c, h.ship);
    h.capacity = cargo_ops::capacity(get_string_view(h.ship, "type", ""));
    h.weight = cargo_ops::weight(h.contents);
    return h;
}

bool is_cargo_ship(const Dict& ship) {
    return get_string_view(ship, "type", "") == "cargo";
}

Label& text_row(Control& parent, const char* name, float size) {
    auto& label = parent.emplace_child<Label>(name);
    label.set_wrap(true);
    label.set_font_size(size);
    return label;
}

}  // namespace

cargo_panel::cargo_panel() : MarginContainer("CargoPanel") {
    set_margins(SIDE_MARGIN, 2.0F, RIGHT_MARGIN, 10.0F);
}

// Tells whether the rows exist, building them if possible. It waits for the campaign because build
// reads the starter package and the ship type from it.
bool cargo_panel::ensure_built() {
    if (built()) return true;
    if (!campaign || !is_shown_in_tree()) return false;
    build();
    return true;
}

void cargo_panel::tick(double dt) {
    if (!ensure_built()) return;
    // The clock goes back to zero instead of keeping the excess, so one long frame leads to one
    // refresh and not to several.
    clock += dt;
    if (clock < REFRESH_INTERVAL) return;
    clock = 0.0;
    refresh();
}

// The member pointer names the method a press runs, so one lambda serves all the buttons.
Button& cargo_panel::make_button(Control& parent, std::string caption,
                                 void (cargo_panel::*press)()) {
    auto& b = parent.emplace_child<Button>("", std::move(caption));
    b.set_custom_minimum_size({0.0F, 32.0F});
    b.set_font_size(13.0F);
    b.pressed.connect(lifetime(), [this, press] { (this->*press)(); });
    return b;
}

void cargo_panel::build() {
    column_ = &emplace_child<VBox>("Rows");
    column_->set_separation(4.0F);
    VBox& rows = *column_;
    // The fleet rows depend on the selection at the moment of building. With a single ship they
    // are not made, which refresh checks through fleet_line_.
    if (selected_ship_ids.size() > 1) {
        fleet_line_ = &text_row(rows, "FleetLine", 13.0F);
        fleet_button_ =
            &make_button(rows, tr("SEÇİLİ GEMİLERİN YÜKÜNÜ İNDİR"), &cargo_panel::unload_fleet);
    }
    summary_ = &text_row(rows, "Summary", 14.0F);
    gauge_ = &rows.emplace_child<ProgressBar>("Gauge");
    gauge_->set_custom_minimum_size({0.0F, 14.0F});
    gauge_->set_range(0.0, DEFAULT_MAX);
    manifest_ = &text_row(rows, "Manifest", 12.0F);

    auto& row = rows.emplace_child<HBox>("Choice");
    choice_ = &row.emplace_child<OptionButton>("Resource");
    // The items follow the order of RESOURCE_KEYS and carry the key as metadata. choose relies on
    // that order to turn a key into an index, and chosen_key reads the metadata back.
    for (const std::string_view key : RESOURCE_KEYS)
        choice_->add_item(resource_costs::display_name(key), std::string(key));
    choice_->select(0);
    choice_->set_expand(true);
    choice_->set_font_size(13.0F);
    choice_->set_custom_minimum_size({0.0F, 30.0F});
    amount_ = &row.emplace_child<SpinBox>("Amount", 1.0, DEFAULT_MAX, 1.0);
    amount_->set_value(START_AMOUNT);
    amount_->set_custom_minimum_size({84.0F, 30.0F});
    amount_->set_font_size(13.0F);

    availability_ = &text_row(rows, "Availability", 12.0F);
    auto& buttons = rows.emplace_child<HBox>("LoadRow");
    load_ = &make_button(buttons, tr("YÜKLE"), &cargo_panel::load_selected);
    unload_ = &make_button(buttons, tr("İNDİR"), &cargo_panel::unload_selected);
    load_->set_expand(true);
    unload_->set_expand(true);
    package_ = &make_button(rows, tr("KOLONİ KURULUM MALZEMESİ YÜKLE"), &cargo_panel::load_package);
    hint_ = &text_row(rows, "Hint", 12.0F);
    hint_->set_text(trf("İlk paket: %s. Köy ganimetiyle merkez + su + oksijen tesisi kurulur.",
                        cargo_ops::contents(cargo_ops::starter_package(*campaign))));
    hint_->set_visible(campaign->ship_type == "cargo");

    // Connected only after the starting choice and amount are set and all rows exist, so setting
    // up the controls does not call refresh on a half-built panel.
    choice_->item_selected.connect(lifetime(), [this](int) { refresh(); });
    amount_->value_changed.connect(lifetime(), [this](double) { refresh(); });
    refresh();
}

std::string cargo_panel::chosen_key() const {
    // Before the rows exist the first resource stands in, as START_AMOUNT does in amount.
    if (!choice_) return std::string(RESOURCE_KEYS[0]);
    return choice_->item_metadata(choice_->selected()).as_string(std::string(RESOURCE_KEYS[0]));
}

double cargo_panel::amount() const {
    return amount_ ? amount_->value() : START_AMOUNT;
}

// False before the rows exist or for an unknown key. A key that is already selected counts as
// success without being chosen again.
bool cargo_panel::choose(std::string_view key) {
    if (!choice_) return false;
    const auto at = std::find(RESOURCE_KEYS.begin(), RESOURCE_KEYS.end(), key);
    if (at == RESOURCE_KEYS.end()) return false;
    const int index = static_cast<int>(at - RESOURCE_KEYS.begin());
    if (index != choice_->selected()) choice_->choose(index);
    return true;
}

void cargo_panel::set_amount(double value) {
    if (amount_) amount_->set_value(value);
}

void cargo_panel::set_enabled(Button* b, bool enabled) {
    // The fleet button is missing when a single ship was selected, and the loop in refresh passes
    // it here all the same.
    if (!b) return;
    b->set_disabled(!enabled);
    b->set_tint(enabled ? Color::white() : DISABLED_TINT);
}

void cargo_panel::refresh() {
    if (!built() || !campaign || refreshing_) return;
    // Setting the amount's range emits its change, which would come back here.
    refreshing_ = true;
    vortana::campaign& c = *campaign;
    const Hold shown = hold_of(c, ship_id);
    if (shown.ship.empty()) {
        // Without the ship there is nothing to act on, so the buttons go off and the texts keep
        // their last content.
        for (Button* b : {fleet_button_, load_, unload_, package_})
            set_enabled(b, false);
        // The flag has to come down on this early way out too, or each later refresh would return
        // at its first line.
        refreshing_ = false;
        return;
    }

    if (fleet_line_) {
        std::int64_t present = 0;
        double weight = 0.0;
        double capacity = 0.0;
        bool all_ground = true;
        bool any_cargo = false;
        // Sums up the ships that are found: one at 10 of 40 and one at 40 of 40 read as 50 / 80
        // with 30 free.
        for (const std::int64_t id : selected_ship_ids) {
            const Hold h = hold_of(c, id);
            all_ground = all_ground && Rules::ground_reason(c, h.ship).empty();
            if (h.ship.empty()) continue;
            ++present;
            weight += h.weight;
            capacity += h.capacity;
            any_cargo = any_cargo || Rules::has_cargo(c, h.ship);
        }
        fleet_line_->set_text(trn("FİLO %d gemi • Kargo %.1f / %.0f • Boş %.1f", present, present, weight,
                                  capacity, std::max(0.0, capacity - weight)));
        // One ship that may not act on the ground blocks the button for the whole selection, while
        // a single ship with cargo is enough to allow it.
        set_enabled(fleet_button_, all_ground && any_cargo);
    }

    summary_->set_text(
        trf("KARGO %.1f / %.0f • BOŞ %.1f", shown.weight, shown.capacity, shown.free()));
    gauge_->set_range(0.0, shown.capacity);
    gauge_->set_value(shown.weight);
    manifest_->set_text(cargo_ops::contents(shown.contents) + "\n" +
                        tr("Kaynaklar ortak alan kullanır. Yolcular ve uçuş yakıtı ayrıdır."));
    // Done before amount() is read below, since a new range can change the value. The upper end
    // stays at 1 or more so that it does not fall under the lower end.
    if (amount_->max() != shown.capacity) amount_->set_range(1.0, std::max(1.0, shown.capacity));

    const std::string key = chosen_key();
    const double stock = c.resource(key);
    const double aboard = get_float(shown.contents, Key::runtime(key), 0.0);
    const double asked = amount();
    // With 30 in stock and 20 free, asking for 25 is over the room but not over the stock, and the
    // line shows 20 as loadable.
    const bool over_room = asked > shown.free();
    const bool over_stock = asked > stock;
    availability_->set_text(trf("Kolonide %.1f • Gemide %.1f • Yüklenebilir %.1f", stock, aboard,
                                std::min(stock, shown.free())));
    availability_->set_color(over_room || over_stock ? WARNING_ORANGE : NEUTRAL);

    const bool usable = Rules::ground_reason(c, shown.ship).empty() && c.ship_available();
    set_enabled(load_, usable && !over_room && !over_stock);
    // Asking for exactly what is aboard is allowed, so a resource can be unloaded down to zero.
    set_enabled(unload_, usable && !(asked > aboard));

    const bool cargo_ship = is_cargo_ship(shown.ship);
    package_->set_visible(cargo_ship);
    // The package is judged by what the hold still lacks: a ship with part of it needs room and
    // stock only for the rest, and a complete package leaves the button off. TOLERANCE lets a rest
    // pass that exceeds the room by no more than that.
    const Dict missing = cargo_ops::starter_missing(c, shown.contents);
    const double missing_weight = cargo_ops::weight(missing);
    set_enabled(package_, cargo_ship && usable && !missing.empty() &&
                              !(missing_weight > shown.free() + cargo_ops::TOLERANCE) &&
                              c.can_pay(missing));

    // When both room and stock fall short, the tooltip names the room.
    load_->set_tooltip(over_room ? cargo_ops::capacity_reason(c, asked)
                       : over_stock
                           ? trf("Kolonide %.1f var; yüklemek için %.1f gerekiyor.", stock, asked)
                           : tr("Koloni stoğundan seçilen miktarı yükle."));
    unload_->set_tooltip(tr("Seçilen miktarı bu koloninin envanterine indir."));
    package_->set_tooltip(
        trf("Paket: %s. Gemide bulunan miktarlar tekrar yüklenmez. Taze köy ganimetiyle Koloni "
            "Merkezi + Su + Oksijen kurulur. En az 1 Elit İnsan ve işçi götürün.",
            cargo_ops::contents(cargo_ops::starter_package(c))));
    refreshing_ = false;
}

// The callers check network_action before coming here. The command names no ship; apply takes the
// ship and the selection as arguments of their own.
void cargo_panel::send(std::string_view mode, std::string_view key, double value) {
    Dict command{{"op", "cargo"}, {"mode", mode}, {"key", key}, {"amount", value}};
    network_action(command);
}

void cargo_panel::load_selected() {
    // On this path the campaign is left as it is and neither refresh nor changed is called; the
    // timer in tick shows the outcome once the campaign has it.
    if (network_action) return send("load", chosen_key(), amount());
    if (!campaign) return;
    ship_commands::load(*campaign, ship_id, chosen_key(), amount());
    refresh();
    if (changed) changed();
}

void cargo_panel::unload_selected() {
    if (network_action) return send("unload", chosen_key(), amount());
    if (!campaign) return;
    ship_commands::unload_amount(*campaign, ship_id, chosen_key(), amount());
    // Refreshed whether or not the command succeeded, and before changed, so the panel is up to
    // date when the listener runs.
    refresh();
    if (changed) changed();
}

void cargo_panel::load_package() {
    // The key and the amount only fill the command's fields: apply reads neither for "package" or
    // "all".
    if (network_action) return send("package", "iron", 0.0);
    if (!campaign) return;
    ship_commands::load_package(*campaign, ship_id);
    refresh();
    if (changed) changed();
}

void cargo_panel::unload_fleet() {
    if (network_action) return send("all", "iron", 0.0);
    if (!campaign) return;
    ship_commands::unload_fleet(*campaign, selected_ship_ids);
    refresh();
    if (changed) changed();
}

// Runs one command against the campaign and returns whether it succeeded. An unknown mode, or a
// load or unload without a numeric amount, gives false before any ship command is called.
bool cargo_panel::apply(vortana::campaign& c, const Dict& command, std::int64_t ship_id,
                        const std::vector<std::int64_t>& ids) {
    if (!c.worlds) return false;
    const std::string_view mode = get_string_view(command, "mode", "");
    if (mode == "all") return ship_commands::unload_fleet(c, ids).ok;
    if (mode == "package") return ship_commands::load_package(c, ship_id).ok;
    if (mode != "load" && mode != "unload") return false;
    const std::string_view key = get_string_view(command, "key", "");
    const Value* amount = command.find(Key("amount"));
    if (!amount || !amount->is_number()) return false;
    const double value = amount->as_float(0.0);
    return mode == "load" ? ship_commands::load(c, ship_id, key, value).ok
                          : ship_commands::unload_amount(c, ship_id, key, value).ok;
}

}  // namespace vortana
