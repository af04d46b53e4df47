/*
 * Lets the player choose where to land on one world of a campaign. It draws a separate preview
 * campaign, filled with copies of that world's record, while questions about free cells and
 * landing plans go to the real campaign. Map clicks and the rows of the destination list both set
 * a chosen cell and its validity, which drive the marker ring and the confirm button. A cell
 * leaves through the confirmed signal only after the real campaign has accepted a plan for it.
 * initialize must run once the object exists, since it builds the preview, the map and the
 * controls that the other methods use.
 */
#include "colony_screen/landing_picker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/landing_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/mobile_colony_controls.hpp"
#include "core/translation.hpp"
#include "engine/canvas.hpp"
#include "engine/containers.hpp"
#include "simulation/air_defense.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/world_record.hpp"

namespace vortana {
namespace {

constexpr Color RANGE_FILL{1.0F, 0.1F, 0.05F, 0.12F};
constexpr Color RANGE_EDGE{1.0F, 0.3F, 0.15F, 1.0F};
constexpr float RANGE_EDGE_WIDTH = 2.0F;
constexpr Color CHOSEN_VALID{0.3F, 1.0F, 1.0F, 1.0F};
constexpr Color CHOSEN_INVALID{1.0F, 0.2F, 0.1F, 1.0F};
constexpr float CHOSEN_WIDTH = 3.0F;

// The screen's furniture: margins, the status panel and the list below it.
constexpr float MARGIN = 12.0F;
constexpr float GAP = 12.0F;
constexpr float STATUS_PAD = 10.0F;
// The panel takes the screen width less both margins up to this limit: 1000 wide gives 976, cut to
// 780, while 400 wide gives 376.
constexpr float STATUS_MAX_WIDTH = 780.0F;
constexpr float STATUS_FONT = 17.0F;
constexpr Color STATUS_BACK{0.04F, 0.06F, 0.1F, 0.82F};
constexpr Color LIST_BACK{0.04F, 0.06F, 0.1F, 0.72F};
constexpr Color STATUS_TEXT{0.92F, 0.96F, 1.0F, 1.0F};
constexpr Color CONFIRM_TINT{0.55F, 1.0F, 0.75F, 1.0F};
constexpr Color CANCEL_TINT{1.0F, 0.7F, 0.6F, 1.0F};
constexpr float WHEEL_ZOOM_STEP = 0.15F;

// A building without a kind reads as an empty string and so is no pad.
bool is_pad(const Dict& b) {
    return get_string_view(b, "kind", "") == "launch_pad";
}

// Draws the picker's zones over the preview map.
class ZoneOverlay final : public Control {
  public:
    // The overlay covers the whole picker, so it must ignore the mouse or it would stand between
    // the pointer and the picker's own input handling.
    explicit ZoneOverlay(const landing_picker& owner) : Control("zones"), owner_(owner) {
        set_mouse_filter(MouseFilter::ignore);
    }
    void draw(Canvas& canvas) const override { owner_.draw_zones(canvas); }

  private:
    // The overlay is a child of the picker it refers to, so the reference holds for as long as it
    // is drawn.
    const landing_picker& owner_;
};

}  // namespace

// Only keeps the art for the preview map. The children come with initialize, which is why the
// other methods test their pointers first.
landing_picker::landing_picker(std::shared_ptr<const colony_art> art)
    : Control("landing_picker"), art_(std::move(art)) {}

// Defined here, where the campaign type is complete, because the unique_ptr that owns the preview
// campaign needs that to delete it.
landing_picker::~landing_picker() = default;

// The model of the real world, not the preview's copy. Null when there is no campaign, no worlds,
// no record for the target or a record without a model, so each caller tests it.
const colony_model* landing_picker::target_model() const {
    if (!campaign || !campaign->worlds) return nullptr;
    const WorldRecord* record = campaign->worlds->find(target);
    return record ? record->model.get() : nullptr;
}

bool landing_picker::needs_platform() const {
    return campaign && campaign->worlds->landing->needs_platform(*campaign, target);
}

bool landing_picker::available(Cell cell) const {
    return campaign && campaign->worlds->landing->available(*campaign, target, cell);
}

// Asks the real campaign to plan a landing at the cell. A false result is what confirm answers
// with the note of the target's model.
bool landing_picker::plan(Cell cell) {
    return campaign && campaign->worlds->landing->plan(*campaign, target, cell);
}

// The order matters: the preview campaign must exist before the map is pointed at it, and the
// label and the column before the destination rows are added, since that step may replace the
// label's text.
void landing_picker::initialize(vortana::campaign& c, std::int64_t index) {
    campaign = &c;
    target = index;
    set_mouse_filter(MouseFilter::stop);
    const WorldRecord& record = c.worlds->ensure_world(c, index);
    build_preview(record);

    auto& preview = emplace_child<colony_map>(art_);
    map = &preview;
    preview.campaign = preview_proxy.get();
    // The map takes no mouse input itself; gui_input receives the events and passes on clicks,
    // panning, hover and zoom in the map's coordinates.
    preview.set_mouse_filter(MouseFilter::ignore);
    // No frame work: no keyboard panning, no centring of its own, nothing that moves.
    preview.set_processing(false);
    preview.home_key_enabled = false;
    preview.show_help = false;
    // Hides the controls the map brings along, as the picker supplies its own. They also ignore
    // the mouse, so they can't catch a click meant for a cell.
    for (Node* child : preview.children()) {
        if (auto* control = dynamic_cast<Control*>(child)) {
            control->set_visible(false);
            control->set_mouse_filter(MouseFilter::ignore);
        }
    }
    // Taps reported by the map take the same path as left clicks, so both follow the same rules
    // for choosing a cell.
    preview.preview_tap = [this](Point q) { click_at(q); };
    // Attached after the loop above, which would otherwise hide the touch controls together with
    // the rest.
    if (touch_build) {
        // The gestures without their add-to-selection toggle: nothing is selected here.
        mobile_colony_controls& touch = preview.links().attach_touch();
        if (touch.toggle()) touch.toggle()->set_visible(false);
    }

    zones = &emplace_child<ZoneOverlay>(*this);

    status_panel_ = &emplace_child<Panel>("status", STATUS_BACK);
    label = &status_panel_->emplace_child<Label>("label");
    label->set_wrap(true);
    label->set_font_size(STATUS_FONT);
    label->set_color(STATUS_TEXT);
    label->set_text(needs_platform()
                        ? tr("KOLONİYE İNİŞ • Boş bir platform seçin.")
                        : tr("İNİŞ YERİ SEÇİN • Kırmızı alanlar düşman gemisavar menzilidir."));

    list_back_ = &emplace_child<Panel>("destinations_back", LIST_BACK);
    list_back_->set_mouse_filter(MouseFilter::ignore);
    list_ = &emplace_child<ScrollBox>("destinations");
    column_ = &list_->emplace_child<VBox>("column");
    add_destination_choices(record);

    confirm_button = &emplace_child<Button>("confirm", tr("SEÇİLEN ALANA İN"));
    confirm_button->set_custom_minimum_size(BUTTON_SIZE);
    confirm_button->set_tint(CONFIRM_TINT);
    // Nothing is chosen yet; refresh_confirm enables the button once a valid cell is.
    confirm_button->set_disabled(true);
    confirm_button->pressed.connect(lifetime(), [this] { confirm(); });
    cancel_button = &emplace_child<Button>("cancel", tr("İPTAL • YÖRÜNGEDE KAL"));
    cancel_button->set_custom_minimum_size(BUTTON_SIZE);
    cancel_button->set_tint(CANCEL_TINT);
    cancel_button->pressed.connect(lifetime(), [this] { cancelled.emit(); });
    queue_layout();
}

// Builds a throwaway campaign without storage that holds copies of the target's data, so the map
// can show the world while the real record stays untouched.
void landing_picker::build_preview(const WorldRecord& record) {
    campaign::Options options;
    options.seed = 1;
    options.storage = false;
    preview_proxy = std::make_unique<vortana::campaign>(options);
    vortana::campaign& proxy = *preview_proxy;
    // No rival factions are made on the preview.
    proxy.bots.initialized = true;
    // The proxy's own home keeps its generated world, so no record ever shares the preview.
    proxy.worlds->ensure_home(proxy);

    // Starts as an empty model and takes over a deep copy of the real one's data. A record without
    // a model leaves it as constructed.
    auto model = std::make_shared<colony_model>();
    if (record.model) {
        const Dict snapshot = record.model->data().duplicate_deep();
        model->restore(snapshot);
    }
    // Uncovers the whole map in the preview only. The cells are written directly, so the revision
    // is raised by hand to mark the change.
    std::fill(model->explored.begin(), model->explored.end(), std::uint8_t{1});
    ++model->exploration_revision;
    // The view opens on the first launch pad in the building list, or on the home position when
    // there is none.
    opening_cell_ = round_to_cell(model->home_position());
    for (const Value& v : model->buildings) {
        const Dict* b = v.dict_ptr();
        if (b && is_pad(*b)) {
            opening_cell_ = cell_of(*b);
            break;
        }
    }

    WorldRecord view;
    view.model = model;
    view.stock = record.stock.duplicate();
    view.ships = record.ships.duplicate_deep();
    view.ship_jobs = record.ship_jobs.duplicate_deep();
    view.colonized = record.colonized;
    // The record and the proxy's current model share one object, and both location fields name the
    // target, so every way the proxy reaches its current world leads to the same copy.
    proxy.worlds->records[target] = std::move(view);
    proxy.worlds->current = target;
    proxy.current_location = target;
    proxy.colony_model_ptr = model;
    proxy.ship_available_flag = false;
}

Button& landing_picker::destination(std::string text, bool disabled) {
    auto& b = column_->emplace_child<Button>("destination", std::move(text));
    b.set_custom_minimum_size({0.0F, DESTINATION_HEIGHT});
    b.set_disabled(disabled);
    return b;
}

// Fills the list once, from the state at that moment. A pad row's free or taken state isn't
// renewed here later, which is why choose_pad asks for availability again.
void landing_picker::add_destination_choices(const WorldRecord& record) {
    if (!record.model || !column_) return;
    const colony_model& m = *record.model;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !is_pad(*b)) continue;
        const Cell cell = cell_of(*b);
        const bool free = available(cell);
        Button& row = destination(trf("Platform (%d, %d) • %s", cell.x, cell.y,
                                      free ? tr("BOŞ") : tr("DOLU / AYRILMIŞ / HASARLI")),
                                  !free);
        row.pressed.connect(lifetime(), [this, cell] { choose_pad(cell); });
    }
    // Where a platform is required, open ground is no option: the list ends after the pads and the
    // manage row, without rows for colonies or villages.
    if (needs_platform()) {
        Button& manage = destination(tr("PLATFORMLARI YÖNET / GEMİ KALDIR"), false);
        manage.pressed.connect(lifetime(), [this] { manage_platforms.emit(); });
        const bool any_free =
            std::any_of(m.buildings.begin(), m.buildings.end(), [this](const Value& v) {
                const Dict* b = v.dict_ptr();
                return b && is_pad(*b) && available(cell_of(*b));
            });
        if (!any_free && label) {
            label->set_text(
                tr("Boş platform yok. Bir gemiyi havalandırın veya yeni platform kurun; filonuz "
                   "yörüngede bekler."));
        }
        return;
    }
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || get_string_view(*b, "kind", "") != "habitat") continue;
        // A habitat without a stored hp counts as standing, because the default is the full base
        // value; one at 0 or below gets no row.
        if (!(get_float(*b, "hp", colony_model::CENTER_BASE_HP) > 0.0)) continue;
        const bool enemy = get_string_view(*b, "owner", "player") == "enemy";
        const Cell cell = cell_of(*b);
        Button& row = destination(
            enemy ? tr("BOT KOLONİSİ YAKININA İN") : tr("KENDİ KOLONİM YAKININA İN"), false);
        row.pressed.connect(lifetime(), [this, cell] { focus_destination(cell); });
    }
    for (const Value& v : m.natives.villages) {
        const Dict* village = v.dict_ptr();
        if (!village) continue;
        const Cell cell = cell_of(*village);
        Button& row =
            destination(trf("YERLİ KÖYÜ %d YAKININA İN", get_int(*village, "id", -1)), false);
        row.pressed.connect(lifetime(), [this, cell] { focus_destination(cell); });
    }
}

// The one rule for the confirm button: it is usable only with a valid choice and while no order is
// being sent. Call it after changing either of them.
void landing_picker::refresh_confirm() {
    if (confirm_button) confirm_button->set_disabled(submitting || !chosen_valid);
}

// The reason is read from the real target model, because the plan was made against that world and
// not the preview.
void landing_picker::show_refusal() {
    const colony_model* m = target_model();
    if (label && m) label->set_text(m->note);
}

// Takes a point in the map's own coordinates. A free pad that is hit and can be planned is
// confirmed at once; other valid cells are only marked and wait for the button.
void landing_picker::click_at(Point q) {
    if (submitting || !map || !campaign) return;
    chosen = map->cell_at(q);
    const Dict under = map->building_under_mouse(q);
    const bool pad_hit = !under.empty() && is_pad(under);
    // A pad can be hit through its picture, so the choice moves from the cell under the pointer to
    // the pad's own cell.
    if (pad_hit) chosen = cell_of(under);
    bool valid = available(chosen);
    if (!valid && !needs_platform()) {
        const colony_model* m = target_model();
        // A near miss on desert moves to a free cell close by. Other terrain and worlds that need
        // a platform keep the clicked cell, shown as invalid.
        if (m && m->terrain(chosen) == "desert") {
            const Cell clicked = chosen;
            // The square grows by one cell each round. Inner cells are tried again but have
            // already failed, so a hit lies on the newest ring. From (10, 10), radius 1 starts
            // with (9, 9), then (9, 10), and the first free cell wins, not the nearest by straight
            // distance.
            for (int r = 1; r <= CLICK_SEARCH_RADIUS && !valid; ++r) {
                for (int dx = -r; dx <= r && !valid; ++dx) {
                    for (int dy = -r; dy <= r && !valid; ++dy) {
                        const Cell at{clicked.x + dx, clicked.y + dy};
                        if (available(at)) {
                            chosen = at;
                            valid = true;
                        }
                    }
                }
            }
        }
    }
    chosen_valid = valid;
    if (valid && pad_hit && plan(chosen)) {
        confirmed.emit(chosen);
        return;
    }
    if (label) {
        if (valid) {
            const colony_model* m = target_model();
            const std::int64_t towers = m ? air_defense::threat(*m, to_point(chosen), "enemy") : 0;
            // The tower count goes in twice: first as the number trn works with, last as the value
            // for the third placeholder.
            label->set_text(trn("İniş (%d, %d) • Düşman menzilinde %d kule", towers, chosen.x,
                                chosen.y, towers));
        } else if (needs_platform()) {
            label->set_text(tr("İniş için boş bir kalkış iniş platformu seçin."));
        } else {
            label->set_text(tr("Bu alan inişe uygun değil; boş zemin seçin."));
        }
    }
    refresh_confirm();
}

void landing_picker::confirm() {
    if (submitting) return;
    // The plan is made at the press, not at the earlier click, so a cell that has been taken in
    // the meantime is refused here.
    if (!(chosen == NO_CELL) && plan(chosen)) {
        confirmed.emit(chosen);
        return;
    }
    show_refusal();
}

// Centres on a colony or village and marks a landing cell around it. It gives no order: the player
// can still pick another cell or confirm this one.
void landing_picker::focus_destination(Cell center) {
    if (submitting || !map) return;
    map->center_on(to_point(center));
    centered_ = true;
    // Dropping the old choice first means a failed search leaves no marker on the map.
    chosen = NO_CELL;
    bool found = false;
    for (int r = FOCUS_MIN_RADIUS; r <= FOCUS_MAX_RADIUS && !found; ++r) {
        for (int dx = -r; dx <= r && !found; ++dx) {
            for (int dy = -r; dy <= r && !found; ++dy) {
                // Only the edge of the square is tested, which also keeps cells nearer than the
                // minimum radius out. At radius 6 the offset (2, -6) counts, since its larger part
                // is 6, while (2, 3) is skipped.
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                const Cell at{center.x + dx, center.y + dy};
                if (available(at)) {
                    chosen = at;
                    found = true;
                }
            }
        }
    }
    chosen_valid = found;
    refresh_confirm();
    if (label) {
        label->set_text(found ? tr("Seçilen bölgeye yakın iniş noktası işaretlendi. Haritadan "
                                   "başka bir yer de seçebilirsiniz.")
                              : tr("Bu bölgede uygun boş iniş yeri yok."));
    }
}

// Choosing a pad row is itself the order: when the pad is still free and the plan succeeds, the
// cell is confirmed without the button.
void landing_picker::choose_pad(Cell point) {
    if (submitting || !map) return;
    chosen = point;
    chosen_valid = available(point);
    map->center_on(to_point(point));
    // Keeps layout from moving the view back to the opening cell.
    centered_ = true;
    refresh_confirm();
    if (chosen_valid && plan(point)) confirmed.emit(point);
}

std::vector<Button*> landing_picker::destination_buttons() const {
    std::vector<Button*> out;
    if (!column_) return out;
    for (Node* n : column_->children()) {
        if (auto* b = dynamic_cast<Button*>(n)) out.push_back(b);
    }
    return out;
}

std::vector<Button*> landing_picker::all_buttons() const {
    std::vector<Button*> out = destination_buttons();
    if (confirm_button) out.push_back(confirm_button);
    if (cancel_button) out.push_back(cancel_button);
    return out;
}

// Locks all buttons while a landing order is under way and gives them back their earlier states
// afterwards. The states are kept as raw button pointers, so the rows must not be removed in
// between.
void landing_picker::set_submitting(bool value) {
    if (value) {
        // A second call keeps the states from before the first.
        if (!submitting) {
            remembered_.clear();
            // Read before anything is disabled; otherwise the row of a taken pad could not be told
            // from one that was only locked, and both would come back enabled.
            for (Button* b : all_buttons())
                remembered_.emplace_back(b, b->is_disabled());
        }
        submitting = true;
        for (Button* b : all_buttons())
            b->set_disabled(true);
        if (label) label->set_text(tr("İniş emri sunucuya gönderiliyor…"));
        return;
    }
    submitting = false;
    for (const auto& [button, disabled] : remembered_)
        button->set_disabled(disabled);
    remembered_.clear();
    // Must follow the cleared flag. It replaces the remembered state of the confirm button with
    // one worked out from the present choice.
    refresh_confirm();
}

// Reads towers from the real world but places them with the preview map's projection, so the zones
// follow its panning and zoom.
void landing_picker::draw_zones(Canvas& canvas) const {
    const colony_model* m = target_model();
    if (!map || !m) return;
    const Point origin = map->position();
    const auto screen = [&](Vec2 cell_point) {
        const Point p = map->project(cell_point) + origin;
        return Vec2f{p.x, p.y};
    };
    // One point more than there are segments: the last angle is a full turn and closes the outline
    // on the first point.
    std::array<Vec2f, RANGE_SEGMENTS + 1> ring{};
    for (const Value& v : air_defense::towers(*m, "enemy")) {
        const Dict* tower = v.dict_ptr();
        if (!tower) continue;
        const Vec2 at = to_point(cell_of(*tower));
        for (int i = 0; i <= RANGE_SEGMENTS; ++i) {
            const double angle = i * 2.0 * std::numbers::pi / RANGE_SEGMENTS;
            // The circle is laid out in cell units and each point is projected on its own, so the
            // outline takes on whatever shape the map's projection gives it.
            ring[static_cast<std::size_t>(i)] =
                screen({at.x + air_defense::RANGE * std::cos(angle),
                        at.y + air_defense::RANGE * std::sin(angle)});
        }
        // The fill leaves out the closing point, which repeats the first.
        canvas.draw_colored_polygon(std::span<const Vec2f>(ring.data(), RANGE_SEGMENTS),
                                    RANGE_FILL);
        canvas.draw_polyline(ring, RANGE_EDGE, RANGE_EDGE_WIDTH);
    }
    if (!(chosen == NO_CELL)) {
        // The marker's radius is passed to the canvas directly and not through the projection, so
        // it keeps its size at every zoom.
        canvas.draw_arc(screen(to_point(chosen)), CHOSEN_RADIUS, 0.0F,
                        static_cast<float>(2.0 * std::numbers::pi), CHOSEN_SEGMENTS + 1,
                        chosen_valid ? CHOSEN_VALID : CHOSEN_INVALID, CHOSEN_WIDTH);
    }
}

// Works from top to bottom: the height of the status text decides where the list begins. With 40
// units of text the panel ends at 12 + 40 + 20 = 72, and the list starts at 84.
void landing_picker::layout() {
    const Rect area = rect();
    if (map) map->set_rect(area);
    if (zones) zones->set_rect(area);
    const Point at = area.position;
    const float width = area.size.x;
    const float height = area.size.y;
    float status_bottom = MARGIN;
    if (status_panel_ && label) {
        // The panel grows with the lines of a long text at its width.
        const float w = std::clamp(width - 2.0F * MARGIN, 0.0F, STATUS_MAX_WIDTH);
        const Point text_at = at + Point{MARGIN + STATUS_PAD, MARGIN + STATUS_PAD};
        const float text_width = std::max(0.0F, w - 2.0F * STATUS_PAD);
        // The label gets its width first with no height, so that the minimum size read next is
        // that of the text wrapped at this width.
        label->set_rect({text_at, {text_width, 0.0F}});
        // At least one line high, so the panel doesn't collapse when the text is empty.
        const float lines = std::max(label->minimum_size().y, label->metrics().line_height());
        label->set_rect({text_at, {text_width, lines}});
        status_panel_->set_rect({at + Point{MARGIN, MARGIN}, {w, lines + 2.0F * STATUS_PAD}});
        status_bottom = MARGIN + lines + 2.0F * STATUS_PAD;
    }
    if (list_) {
        // A short list takes only the room it needs; a long one scrolls.
        const float tall = column_ ? column_->minimum_size().y : 0.0F;
        const Rect list{at + Point{MARGIN, status_bottom + GAP},
                        {LIST_SIZE.x, std::min(LIST_SIZE.y, tall)}};
        list_->set_rect(list);
        if (list_back_) list_back_->set_rect(list);
    }
    if (confirm_button && cancel_button) {
        const float y = at.y + height - BUTTON_SIZE.y - 2.0F * MARGIN;
        const float mid = at.x + width / 2.0F;
        // The two buttons stand on either side of the middle, each half a gap away from it.
        confirm_button->set_rect({{mid - GAP / 2.0F - BUTTON_SIZE.x, y}, BUTTON_SIZE});
        cancel_button->set_rect({{mid + GAP / 2.0F, y}, BUTTON_SIZE});
    }
    Control::layout();
    // The first centring waits for a layout with a real size, and happens once. Later layouts,
    // such as after a resize, leave the player's view where it is.
    if (map && !centered_ && width > 0.0F && height > 0.0F) {
        centered_ = true;
        map->center_on(to_point(opening_cell_));
    }
}

bool landing_picker::gui_input(const InputEvent& event) {
    if (!map) return false;
    if (const auto* button = event.as<MouseButtonEvent>()) {
        const Point q = button->position - map->position();
        if (button->button == MouseButton::left) {
            // The click acts on the press; the release is still consumed.
            if (button->pressed) click_at(q);
            return true;
        }
        if (button->button == MouseButton::right || button->button == MouseButton::middle) {
            panning_ = button->pressed;
            return true;
        }
        return true;
    }
    if (const auto* motion = event.as<MouseMotionEvent>()) {
        const bool held =
            motion->is_held(MouseButton::right) || motion->is_held(MouseButton::middle);
        // Panning needs both the press seen here and the button still held. If the release never
        // arrived, the next motion without a held button ends the pan.
        if (panning_ && held) map->pan += motion->relative;
        if (!held) panning_ = false;
        // Set by hand, because the map ignores the mouse.
        map->hover = map->cell_at(motion->position - map->position());
        return true;
    }
    if (const auto* wheel = event.as<MouseWheelEvent>()) {
        // A purely sideways wheel movement is consumed without zooming; it would otherwise count
        // as zooming out.
        if (wheel->delta.y == 0.0F) return true;
        const Point q = wheel->position - map->position();
        // From a zoom of 1.0 one step asks for 1.15 or 0.85, with the pointer's place on the map
        // handed over as the point to zoom at.
        map->zoom_at(q, map->zoom + (wheel->delta.y > 0.0F ? WHEEL_ZOOM_STEP : -WHEEL_ZOOM_STEP));
        return true;
    }
    return false;
}

}  // namespace vortana
