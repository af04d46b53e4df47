/*
 * Builds the space map as one column of rows inside a scroll box, from the campaign's state at
 * that moment. refresh() replaces the column instead of updating it: heading and close button,
 * chart, a row for each world with its ships below, the flight, then the stranded ships. Presses
 * and chart clicks end in signals carrying a world, a ship id or a stranded-ship index, and the
 * receiver does the switching. The rows do not follow the campaign on their own, so a change shows
 * after the next refresh().
 */
#include "colony_screen/space_navigation.hpp"

#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/sector_chart.hpp"
#include "core/translation.hpp"

namespace vortana {

namespace {


// The player's people on the world's surface who are alive.
std::int64_t population(const WorldRecord& record) {
    if (!record.model) return 0;
    std::int64_t n = 0;
    for (const Value& v : record.model->people) {
        const Dict* p = v.dict_ptr();
        // A person with no "hp" entry counts as alive at 100, and one with no "aboard" entry
        // counts as on the ground.
        if (p && !get_bool(*p, "aboard", false) && get_float(*p, "hp", 100.0) > 0.0) ++n;
    }
    return n;
}

}  // namespace

space_navigation::space_navigation() : Panel("space_navigation") {
    scroll_ = &emplace_child<ScrollBox>("scroll");
}

void space_navigation::initialize(std::shared_ptr<campaign> c) {
    campaign_ref = std::move(c);
    refresh();
}

void space_navigation::place_on(Point screen_size) {
    // A 1000 by 800 screen gives position (550, 64) and size (440, 680). The scroll box gets the
    // same rect as the panel.
    const Rect r{{SCREEN_SHARE.position.x * screen_size.x, SCREEN_SHARE.position.y * screen_size.y},
                 {SCREEN_SHARE.size.x * screen_size.x, SCREEN_SHARE.size.y * screen_size.y}};
    set_rect(r);
    scroll_->set_rect(r);
    queue_layout();
}

std::string space_navigation::name_for(std::int64_t index) {
    return colony_ui::world_name(index);
}

Button& space_navigation::action(const std::string& text, std::function<void()> callback,
                                 bool disabled) {
    auto& b = column_->emplace_child<Button>("action", text);
    b.set_custom_minimum_size({0.0F, ROW_HEIGHT});
    b.set_disabled(disabled);
    b.pressed.connect(b.lifetime(), std::move(callback));
    return b;
}

Label& space_navigation::label(const std::string& text) {
    auto& l = column_->emplace_child<Label>("line", text);
    l.set_wrap(true);
    return l;
}

void space_navigation::refresh() {
    // The old list may hold the button whose press led here: it goes at the next sweep.
    if (column_) column_->detach_and_free();
    column_ = &scroll_->emplace_child<VBox>("column");
    // The chart was a child of the old column, so its pointer is dropped here and stays null when
    // there is no campaign to draw.
    chart_ = nullptr;
    if (!campaign_ref) return;
    campaign& c = *campaign_ref;

    label(tr("UZAY HARİTASI • KOLONİLER VE GEMİLER"));
    action(
        tr("HARİTAYI KAPAT"),
        [this] {
            set_visible(false);
            closed.emit();
        },
        false);

    chart_ = &column_->emplace_child<sector_chart>();
    chart_->set_custom_minimum_size({0.0F, CHART_HEIGHT});
    chart_->setup(campaign_ref, art, textures);
    const std::int64_t in_view = c.worlds ? c.worlds->current : -1;
    // During a mission the mark goes to the mission's current location, otherwise to the world in
    // view.
    chart_->selected = static_cast<int>(c.mission_active ? c.current_location : in_view);
    chart_->planet_selected.connect(lifetime(), [this](int index) { world_requested.emit(index); });

    label(
        tr("Nüfusunuz veya geminiz bulunan yere anında geçebilirsiniz. Bu işlem gemiyi "
           "taşımaz ve yakıt harcamaz."));
    if (c.in_transit) label(tr("Uçuş sürüyor; kolonilerinizi yönetebilirsiniz."));

    // The loop uses the chart's numbering, with -1 for Mars, so rows and chart clicks can share
    // world_requested.
    for (int world = -1; world <= 3; ++world) {
        const WorldRecord* record = c.worlds ? c.worlds->find(world) : nullptr;
        const std::int64_t people = record ? population(*record) : 0;
        const Array ships = record ? record->ships : Array{};
        const std::string name = name_for(world);
        // The row for Mars stays enabled even with nobody there. Another world needs at least one
        // person or one ship, so no people and one ship is enough.
        Button& row = action(
            trf("%s • Nüfus %d • Gemi %d • GÖRÜNTÜYE GEÇ", name, people,
                static_cast<std::int64_t>(ships.size())),
            [this, world] { world_requested.emit(world); },
            people == 0 && ships.size() == 0 && world >= 0);
        if (people == 0) {
            row.set_tooltip(
                tr("Bu gezegenin görüntüsüne geçmek için orada nüfusunuz veya geminiz olmalı."));
        }
        for (const Value& v : ships) {
            const Dict* ship = v.dict_ptr();
            if (!ship) continue;
            const std::int64_t id = get_int(*ship, "id", -1);
            action(
                trf("%s • %s • GEMİYİ GÖSTER", name,
                    colony_ui::ship_name(get_string_view(*ship, "type", ""))),
                [this, world, id] { ship_requested.emit(world, id); }, false);
        }
    }

    if (c.mission_active) {
        action(
            tr("UÇUŞTAKİ GEMİYİ GÖSTER"), [this] { flight_requested.emit(); }, false);
    }

    for (std::size_t i = 0; i < c.stranded_ships.size(); ++i) {
        const Dict* entry = c.stranded_ships.at(i).dict_ptr();
        if (!entry || get_bool(*entry, "recovered", false)) continue;
        // A captured or returning ship keeps its row but cannot be opened, and a flight in transit
        // disables all of these rows.
        const bool disabled = get_bool(*entry, "captured", false) ||
                              get_float(*entry, "returning", 0.0) > 0.0 || c.in_transit;
        // The index counts skipped entries too, because it is a position in stranded_ships: with
        // entry 0 recovered, the row for entry 1 still emits 1.
        const int index = static_cast<int>(i);
        action(
            trf("%s • UZAYDAKİ GEMİYİ GÖSTER", name_for(get_int(*entry, "location", -1))),
            [this, index] { remote_requested.emit(index); }, disabled);
    }
    queue_layout();
}

}  // namespace vortana
