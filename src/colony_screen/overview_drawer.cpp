/*
 * Builds the texts of the colony screen's overview drawer, its widgets and the handlers behind
 * them. The free functions turn a campaign or its colony model into finished strings, and each
 * list row carries the id it stands for. build_overview creates the widgets and ends with
 * refresh_overview, which refills them from the current state. A chosen row hands its id back
 * through the item's metadata, and the handler uses it to move the selection and the camera. The
 * fleet rows read the stored record of the current world, so the live state has to be committed
 * before they are made.
 */
#include "colony_screen/overview_drawer.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/cargo_ops.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/counts_in_order.hpp"
#include "colony_screen/screen_colors.hpp"
#include "core/translation.hpp"
#include "engine/input_event.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

constexpr float WIDTH = 260.0F;
constexpr float TOP_GAP = 164.0F;  // room for the minimap above the drawer
// Both the column's minimum width and the limit that fit_caption shrinks a caption to.
constexpr float COLUMN_WIDTH = 228.0F;
constexpr float PADDING = 6.0F;
constexpr float LIST_WIDTH = 215.0F;
constexpr float QUEUE_HEIGHT = 65.0F;
constexpr float BUILDING_HEIGHT = 130.0F;
constexpr float FLEET_HEIGHT = 85.0F;
constexpr float LIST_FONT = 12.0F;
constexpr Color TITLE{1.0F, 0.83F, 0.44F, 1.0F};
constexpr Color PANEL{0.05F, 0.07F, 0.1F, 0.92F};

struct ShipBuild {
    const char* caption;
    std::string_view kind;
};
constexpr ShipBuild SHIP_BUILDS[] = {{N_("KARGO GEMİSİ ÜRET"), "cargo"},
                                     {N_("SAVAŞ GEMİSİ ÜRET"), "warship"},
                                     {N_("BOŞ KALKIŞ İNİŞ PLATFORMU ÜRET"), "platform"}};

// World indices run from -1 to 3, which gives five rows. Here -1 is a real world, unlike the -1 of
// a list row's id, which means none.
constexpr std::int64_t FIRST_WORLD = -1;
constexpr std::int64_t LAST_WORLD = 3;

// Drops the fraction, so 99.9 gives 99 and a building at 0.999 does not yet read 100%. NaN and
// infinity become 0, because converting them to an integer is undefined.
std::int64_t whole(double v) {
    return std::isfinite(v) ? static_cast<std::int64_t>(std::trunc(v)) : 0;
}

// Cargo ships by name; every other type, warships included, is a small ship here.
std::string hull_name(std::string_view type) {
    return type == "cargo" ? tr("Kargo Gemisi") : tr("Küçük Gemi");
}

// A building without an owner entry counts as the player's; only an entry that names someone else
// excludes it.
bool players(const Dict& b) {
    const Value* owner = b.find("owner");
    return !owner || owner->as_string("") == "player";
}

// A list that remembers the modifiers of the click that chose a row, for additive choices.
class PickList : public ItemList {
  public:
    using ItemList::ItemList;
    // Read by the fleet list's item_selected handler, whose signal passes only the row index.
    KeyModifiers modifiers;

  protected:
    // Stores the keys before the base class sees the event, so a handler that runs inside that
    // call already reads this click's modifiers. Events other than mouse buttons leave the last
    // ones in place.
    bool gui_input(const InputEvent& event) override {
        if (const MouseButtonEvent* e = event.as<MouseButtonEvent>()) modifiers = e->modifiers;
        return ItemList::gui_input(event);
    }
};

// The drawer's scroll box scrolls only down: its column takes the box's width less a margin,
// and what is wider is clipped at the right edge.
class ColumnScroll : public ScrollBox {
  public:
    using ScrollBox::ScrollBox;
    // The base layout runs first because its result supplies the column's top and height; only
    // left and width are replaced here. With a box 260 wide the column gets 260 - 2 × 6 = 248. The
    // column is then laid out again, since its children were placed for the earlier width.
    void layout() override {
        set_offset({0.0F, offset().y});
        ScrollBox::layout();
        if (children().empty()) return;
        if (auto* column = dynamic_cast<Control*>(children().front())) {
            const Rect r = column->rect();
            column->set_rect({{rect().left() + PADDING, r.top()},
                              {std::max(0.0F, rect().size.x - 2.0F * PADDING), r.size.y}});
            column->layout();
        }
    }
};

// Long captions shrink to the column instead of running past the drawer's edge.
void fit_caption(Button& b) {
    // Shrinks one point at a time and stops at 9 even when the caption is still too wide. Without
    // a font the loop is skipped and the size stays as it was.
    constexpr float MIN_FONT = 9.0F;
    while (b.font() && b.minimum_size().x > COLUMN_WIDTH && b.font_size() > MIN_FONT)
        b.set_font_size(b.font_size() - 1.0F);
}

}  // namespace

// A score that is not finite shows as 0, since llround has no defined result for it.
std::string overview_score_text(const ScorePreview& s) {
    const std::int64_t score =
        std::isfinite(s.score_preview) ? std::llround(s.score_preview) : std::int64_t{0};
    return trf(
        "BAŞARIMLAR • Yerel puan önizlemesi\nKoloni %d • Gezegen %d\nYerli %d • Bot %d • "
        "İnsan %d\nToplam bina seviyesi %d\nKoloni puanı: %d",
        s.colonies_built, s.distinct_planets, s.native_villages, s.bot_colonies, s.human_colonies,
        s.building_level_total, score);
}

// Scans the whole building list once per kind. With two finished buildings and a third at 0.25,
// the row reads "✓", ×2 and 25%. A kind the player has not built still gets a row, with "—", ×0
// and the id -1, so the list keeps one row per kind.
std::vector<OverviewRow> overview_building_rows(const colony_model& m) {
    std::vector<OverviewRow> rows;
    rows.reserve(colony_model::NAMES().size());
    for (const colony_model::NamedKind& kind : colony_model::NAMES()) {
        std::int64_t first = -1;
        std::int64_t finished = 0;
        const Dict* last_unfinished = nullptr;
        for (const Value& v : m.buildings) {
            const Dict* b = v.dict_ptr();
            if (!b || get_string_view(*b, "kind", "") != kind.kind || !players(*b)) continue;
            // Taken from the first match whether it is finished or not, so a kind with only a
            // construction site can still be chosen in the list.
            if (first < 0) first = get_int(*b, "id", -1);
            // A building without a progress entry counts as finished.
            if (get_float(*b, "progress", 1.0) >= 1.0) {
                ++finished;
            } else {
                // Overwritten by each later site, so with several under construction the row shows
                // the percentage of the last one in the list.
                last_unfinished = b;
            }
        }
        std::string text = finished > 0 ? "✓ " : "— ";
        text += tr(kind.name) + " ×" + std::to_string(finished);
        if (last_unfinished) {
            text += " " + tr("İnşaat") + " " +
                    std::to_string(whole(get_float(*last_unfinished, "progress", 0.0) * 100.0)) +
                    "%";
        }
        rows.push_back({std::move(text), first});
    }
    return rows;
}

// The front entry is reported with its training percentage and the rest are grouped by role. For a
// queue of roles a, b, a, b the first line is a's progress, and the later lines count two of b and
// one of a.
std::vector<std::string> overview_queue_lines(const colony_model& m) {
    std::vector<std::string> lines;
    const std::vector<Value>& queue = m.training.items();
    if (queue.empty()) return lines;
    const auto role_of = [](const Value& v) {
        const Dict* d = v.dict_ptr();
        return d ? get_string(*d, "role", "") : std::string{};
    };
    lines.push_back(trf("Yetiştiriliyor: %s  %d%%", colony_model::role_name(role_of(queue[0])),
                        whole(m.training_percent(0))));
    std::vector<std::string> waiting;
    // Starts at 1 so that the entry in training is not counted as waiting too.
    for (std::size_t i = 1; i < queue.size(); ++i)
        waiting.push_back(role_of(queue[i]));
    for (const auto& [role, count] : counts_in_order(waiting))
        lines.push_back(trf("%d %s sırada", count, colony_model::role_name(role, count)));
    return lines;
}

// Reads the stored record, not the live ship, so a caller must commit the campaign first, as
// refresh_overview does. Without worlds, or without a record for the current one, the list is
// empty.
std::vector<OverviewRow> overview_fleet_rows(const campaign& c) {
    std::vector<OverviewRow> rows;
    if (!c.worlds) return rows;
    const auto record = c.worlds->records.find(c.worlds->current);
    if (record == c.worlds->records.end()) return rows;
    for (const Value& v : record->second.ships) {
        const Dict* s = v.dict_ptr();
        if (!s) continue;
        const std::int64_t id = get_int(*s, "id", -1);
        const std::string_view type = get_string_view(*s, "type", "");
        // A ship without a hold entry is listed with a cargo weight of 0.
        const Dict* hold = s->find("hold") ? s->find("hold")->dict_ptr() : nullptr;
        std::string text = id == c.active_ship_id ? "▶ " : "";
        text += hull_name(type) + " #" + std::to_string(id) + " • " +
                trf("Kargo %.1f / %.0f", hold ? cargo_ops::weight(*hold) : 0.0,
                    cargo_ops::capacity(type));
        rows.push_back({std::move(text), id});
    }
    return rows;
}

// Needs a campaign with a colony model; refresh_overview has checked for one before it calls this.
// Only the "cargo" type gets a passenger limit, every other type shows 0. Weight and capacity lose
// their fractions here, while the fleet rows keep one decimal of the weight.
std::string overview_ship_info(const campaign& c) {
    std::vector<std::int64_t> passengers;
    for (const Value& v : c.planned_passengers.items())
        passengers.push_back(v.as_int(-1));
    const colony_model& m = *c.colony_model_ptr;
    return trf("%s • Yolcu %d/%d • Kargo %d/%d\nÜretim kuyruğu %d/%d", hull_name(c.ship_type),
               fleet_ops::passenger_slots(c, passengers),
               c.ship_type == "cargo" ? fleet_ops::CAPACITY : std::int64_t{0},
               whole(cargo_ops::weight(c.cargo)), whole(cargo_ops::capacity(c.ship_type)),
               static_cast<std::int64_t>(m.training.size()), m.training_limit());
}

// ---- The drawer ----

Rect colony_ui::overview_rect(Rect area) {
    // The gap never exceeds the area's height, so the drawer's height cannot fall below zero: an
    // area 720 high leaves 556, one 100 high leaves 0.
    const float top = std::min(area.size.y, TOP_GAP);
    return {{area.left() + area.size.x - WIDTH, area.top() + top}, {WIDTH, area.size.y - top}};
}

// Creates the widgets in the order they appear in the column and keeps pointers to those that
// refresh_overview fills. planet_buttons is emptied first, or a second build would leave entries
// for the earlier buttons in it.
void colony_ui::build_overview(Control& parent) {
    planet_buttons.clear();
    overview_drawer = &parent.emplace_child<Panel>("OverviewDrawer", PANEL);
    auto& scroll = overview_drawer->emplace_child<ColumnScroll>("OverviewScroll");
    scroll.set_custom_minimum_size({COLUMN_WIDTH, 0.0F});
    auto& column = scroll.emplace_child<VBox>("OverviewColumn");
    column.set_separation(4.0F);
    column.set_custom_minimum_size({COLUMN_WIDTH, 0.0F});
    const auto title = [&](const char* text) {
        auto& label = column.emplace_child<Label>("", tr(text));
        label.set_font_size(13.0F);
        label.set_color(TITLE);
    };
    const auto list = [&](const char* name, float height) -> PickList& {
        auto& l = column.emplace_child<PickList>(name);
        l.set_custom_minimum_size({LIST_WIDTH, height});
        l.set_font_size(LIST_FONT);
        return l;
    };

    // Only hides the drawer; its widgets and their contents stay.
    button(column, tr("MENÜYÜ KAPAT"), [this] { overview_drawer->set_visible(false); });
    achievement_info = &column.emplace_child<Label>("AchievementInfo");
    achievement_info->set_color(screen_colors::NOTICE_CYAN);
    achievement_info->set_wrap(true);
    achievement_info->set_font_size(13.0F);

    title(N_("GEZEGENLER / KOLONİLER"));
    for (std::int64_t index = FIRST_WORLD; index <= LAST_WORLD; ++index) {
        auto& row = column.emplace_child<HBox>("WorldRow");
        row.set_separation(4.0F);
        Button* world = button(row, world_name(index), [this, index] { switch_world(index); });
        world->set_expand(true);
        // Asks for a flight through the signal, with no cargo, where the name button beside it
        // only changes the view.
        Button* fly = button(row, tr("UÇ"), [this, index] {
            order_requested.emit(index, std::string("travel"), Dict{});
        });
        fly->set_custom_minimum_size({48.0F, fly->custom_minimum_size().y});
        // Only the name button is kept for refresh_overview to disable. The flight button stays
        // usable, since flying is the way to a world that cannot be viewed directly.
        planet_buttons.emplace_back(index, world);
    }

    title(N_("PERSONEL ÜRETİM KUYRUĞU"));
    queue_list = &list("QueueList", QUEUE_HEIGHT);

    title(N_("BİNALAR • TAMAM / EKSİK"));
    PickList& buildings = list("BuildingList", BUILDING_HEIGHT);
    building_list = &buildings;
    // Plain names with the id -1 hold the places until the first refresh that finds a campaign and
    // a model.
    for (const colony_model::NamedKind& kind : colony_model::NAMES())
        buildings.add_item(tr(kind.name), Value(std::int64_t{-1}));
    // An id below 0 belongs to a kind without a building, and choosing it changes nothing. The old
    // selection is cleared before the new id is set. If the model no longer finds the building,
    // the camera stays where it is.
    buildings.item_selected.connect(lifetime(), [this, &buildings](int index) {
        const std::int64_t id = buildings.item_metadata(index).as_int(-1);
        if (id < 0 || !map_view) return;
        clear_selection();
        map_view->selected_building = id;
        const Dict b = model() ? model()->get_building(id) : Dict{};
        if (!b.empty()) map_view->center_on(point_of(b));
        rebuild_actions();
    });

    title(N_("YÜZEYDEKİ GEMİLER"));
    PickList& fleet = list("FleetList", FLEET_HEIGHT);
    fleet_list = &fleet;
    // The campaign must accept the ship before the map follows, so a refused choice leaves the
    // map's selection and the save alone. Ctrl or Shift is passed on as an additive choice. The
    // camera moves only when the ship's pad is found.
    fleet.item_selected.connect(lifetime(), [this, &fleet](int index) {
        const std::int64_t id = fleet.item_metadata(index).as_int(-1);
        if (!campaign || !map_view || !campaign->worlds->select_ship(*campaign, id)) return;
        map_view->select_ship(id, fleet.modifiers.ctrl || fleet.modifiers.shift);
        const Dict ship = fleet_ops::get_ship(*campaign, id);
        const Dict pad = model() ? model()->get_building(get_int(ship, "pad_id", -1)) : Dict{};
        if (!pad.empty()) map_view->center_on(point_of(pad));
        campaign->save_progress();
        rebuild_actions();
    });

    ship_info = &column.emplace_child<Label>("ShipInfo");
    ship_info->set_wrap(true);
    ship_info->set_font_size(13.0F);
    for (const ShipBuild& b : SHIP_BUILDS) {
        // The handler copies the kind's view, which stays valid because it points at a literal in
        // the constant table.
        fit_caption(*button(
            column, tr(b.caption), [this, kind = b.kind] { choose_shipyard(kind); },
            ActionKind::ship_build));
    }

    refresh_overview();
}

void colony_ui::refresh_overview() {
    // Does nothing before the drawer is built or while there is no campaign or model, so it may be
    // called at any time in between.
    if (!building_list || !campaign || !model()) return;
    const colony_model& m = *model();
    // A score_summary callback, when set, takes precedence over the campaign's own ledger for team
    // 0.
    achievement_info->set_text(overview_score_text(score_summary ? score_summary(*campaign)
                                                                 : campaign->ownership.summary(0)));

    building_list->clear();
    for (OverviewRow& row : overview_building_rows(m))
        building_list->add_item(std::move(row.text), Value(row.id));

    queue_list->clear();
    for (std::string& line : overview_queue_lines(m))
        queue_list->add_item(std::move(line));

    const std::string hint =
        tr("Doğrudan görünüm için gemi ve en az 1 nüfus gerekir; aksi halde "
           "UÇ ile yolculuk yapın.");
    for (const auto& [index, world] : planet_buttons) {
        // Asked anew at each refresh, since whether a world can be viewed depends on the
        // campaign's present state. The tooltip is set on enabled buttons too.
        world->set_disabled(!campaign->worlds->can_switch(*campaign, index));
        world->set_tooltip(hint);
    }

    // The fleet list reads the record of the world in view, so the live state goes in first:
    // the one write of the refresh, which every save makes the same way.
    campaign->worlds->commit(*campaign);

    fleet_list->clear();
    for (OverviewRow& row : overview_fleet_rows(*campaign))
        fleet_list->add_item(std::move(row.text), Value(row.id));
    ship_info->set_text(overview_ship_info(*campaign));
}

void colony_ui::switch_world(std::int64_t index) {
    if (!campaign || !campaign->worlds) return;
    // Announced only after a successful switch; a refused one leaves the screen as it is.
    if (campaign->worlds->switch_view(*campaign, index)) world_changed.emit();
}

}  // namespace vortana
