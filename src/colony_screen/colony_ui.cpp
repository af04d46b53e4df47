// The colony screen's frame: construction, toolbar, button factory with the network rule, the
// per-frame refresh with its two clocks, notices, selection helpers, drawers and the language
// switch.
#include "colony_screen/colony_ui.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/sector.hpp"
#include "colony_screen/capture_notice.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/planet_planner.hpp"
#include "colony_screen/ship_action_buttons.hpp"
#include "colony_screen/screen_colors.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resource_costs.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

// Colours the info line for error notices and for the refusal to attack one's own building; the
// labor and support lines use WARNING_RED instead.
constexpr Color NOTICE_RED{1.0F, 0.35F, 0.3F, 1.0F};
using screen_colors::INFO_AMBER;
using screen_colors::NOTICE_CYAN;
constexpr Color WARNING_RED{1.0F, 0.4F, 0.35F, 1.0F};
constexpr Color EXIT_TINT{1.0F, 0.9F, 0.35F, 1.0F};
constexpr double SLIDE_SECONDS = 0.16;

// The words of a price, in resource order of the cost map.
constexpr std::pair<std::string_view, const char*> PRICE_WORDS[] = {
    {"iron", N_("demir")}, {"uranium", N_("uranyum")}, {"stone", N_("taş")},
    {"water", N_("su")},   {"oxygen", N_("oksijen")},  {"food", N_("besin")},
    {"fuel", N_("yakıt")}, {"gold", N_("altın")}};

// Runs parallel to FLEET_KINDS: the row picked here is the index read there, so the two must keep
// the same length and order. Row 0 is the caption of the closed list; picking row 2 passes "cargo"
// to the map.
constexpr const char* FLEET_CHOICES[] = {N_("GEMİ SEÇ"), N_("Tüm Savaş Gemilerini Seç"),
                                         N_("Tüm Kargo Gemilerini Seç"), N_("Tüm Gemileri Seç")};
constexpr std::string_view FLEET_KINDS[] = {"", "warship", "cargo", "all"};

// Cuts towards zero, so a stock of 12.9 reads 12 and a shortage is not hidden by rounding up.
std::int64_t whole(double v) {
    return static_cast<std::int64_t>(std::trunc(v));
}

// The content area places its layers by hand: the map fills it, the bars and drawers lie on it.
class ContentArea : public Control {
  public:
    ContentArea() : Control("Content") {}
    // Places the layers inside the given content rectangle. It runs before Control::layout, so the
    // children already have their hand-set rectangles when the normal pass goes on into them.
    std::function<void(Rect)> arrange;
    void layout() override {
        if (arrange) arrange(rect());
        Control::layout();
    }
};

// A drawer clips what slides past its edge.
class Drawer : public Panel {
  public:
    Drawer(std::string name, Color color) : Panel(std::move(name), color) {}
    bool clips_contents() const override { return true; }
};

// Research rows over the map: a dark backing behind the rows that are shown keeps them legible
// over the map's own captions, and nothing is drawn while no research runs.
class ResearchBackdrop : public Control {
  public:
    ResearchBackdrop() : Control("ResearchOverlay") {}
    // Joins the rectangles of the visible rows, which are looked for exactly two levels down: this
    // control's children are the views and their children the rows. Rows at (10, 10) sized 100 x
    // 20 and at (10, 34) sized 140 x 20 join to 140 x 44, and the backing is drawn from (5, 5) at
    // 150 x 54.
    void draw(Canvas& canvas) const override {
        constexpr float PAD = 5.0F;
        constexpr Color BACKING{0.02F, 0.03F, 0.05F, 0.72F};
        // Stays unset until a row is found. Starting from an empty rectangle would stretch the
        // backing to the origin.
        std::optional<Rect> area;
        for (const Node* view : children()) {
            if (!view->is_shown()) continue;
            for (const Node* row : view->children()) {
                const auto* c = dynamic_cast<const Control*>(row);
                if (!c || !c->is_shown() || c->rect().empty()) continue;
                const Rect r = c->rect();
                if (!area) {
                    area = r;
                    continue;
                }
                const float left = std::min(area->left(), r.left());
                const float top = std::min(area->top(), r.top());
                // The size is taken from the outer right and bottom edges less the new left and
                // top, because the old position may just have moved.
                area = Rect{{left, top},
                            {std::max(area->right(), r.right()) - left,
                             std::max(area->bottom(), r.bottom()) - top}};
            }
        }
        if (!area) return;
        canvas.draw_rect({{area->left() - PAD, area->top() - PAD},
                          {area->size.x + 2.0F * PAD, area->size.y + 2.0F * PAD}},
                         BACKING * effective_modulate());
    }
};

// Gives each direct Control child the same rectangle, so several children lie on top of each
// other. The margin narrows the sides only: a parent 300 wide with margin 8 leaves 284. The width
// stops at zero for a parent narrower than both margins.
void fill_children(Control& parent, float margin = 0.0F) {
    Rect inner = parent.rect();
    inner.position.x += margin;
    inner.size.x = std::max(0.0F, inner.size.x - 2.0F * margin);
    for (Node* n : parent.children())
        if (auto* c = dynamic_cast<Control*>(n)) c->set_rect(inner);
}

// Text in a drawer keeps clear of its edge, where the map begins.
constexpr float DRAWER_MARGIN = 8.0F;

}  // namespace

// Built once and shared by the toolbar's buttons or list and select_idle_role, which compares the
// role with each person's "role" entry. The captions are only marked for translation here; they
// are translated when the toolbar is built, so a language switch needs no new table.
const std::vector<colony_ui::IdleRole>& colony_ui::IDLE_ROLES() {
    static const std::vector<IdleRole> roles = {
        {"worker", N_("Boş İşçiler")},          {"villager", N_("Boş Köylüler")},
        {"elite", N_("Boş Elitler")},           {"native", N_("Boş Yerliler")},
        {"technician", N_("Boş Teknisyenler")}, {"pilot", N_("Boş Pilotlar")},
        {"soldier", N_("Boş Askerler")},        {"robot", N_("Boş Robotlar")},
        {"nurse", N_("Boş Hemşireler")}};
    return roles;
}

// No control exists yet after construction; initialize builds them. That is why many methods test
// map_view or another part for null first. The clock is kept by address, so it must outlive the
// screen.
colony_ui::colony_ui(std::shared_ptr<const colony_art> art, const Clock& clock)
    : Control("ColonyUI"),
      ship_actions(std::make_unique<ship_action_buttons>(*this)),
      art_(std::move(art)),
      clock_(&clock) {}

colony_ui::~colony_ui() = default;

// Null before initialize and while the campaign holds no model. The campaign keeps ownership, and
// callers ask again on each use instead of storing the pointer.
colony_model* colony_ui::model() const {
    return campaign && campaign->colony_model_ptr ? campaign->colony_model_ptr.get() : nullptr;
}

// ---- Construction ----

void colony_ui::initialize(vortana::campaign& c) {
    // Must be set before build, which hands the campaign to the map and dereferences it for the
    // planner and research views. The layout flag below is likewise read by build for sizes.
    campaign = &c;
    mobile_layout = touch_build;
    // Starts the planner on a destination other than the world in view: with sector world 2
    // current it is -1, with the home world current, or no worlds, it is 0.
    planner_selected = c.worlds && c.worlds->current >= 0 ? -1 : 0;
    build();
    // Made after the screen's own parts, so it is drawn above them all.
    capture_notice = &emplace_child<vortana::capture_notice>();
    // The notice is left out of own_parts_, so a language switch treats it as a foreign child and
    // carries this same object into the new screen.
    capture_notice->reset_to(c.ownership.events);
}

// Runs from initialize and again from _language_changed once the old children are detached.
// Captions are translated as the controls are made, so building anew is what changes their
// language. Each pointer to a part is assigned afresh here, as the old ones name retired controls.
void colony_ui::build() {
    own_parts_.clear();
    const bool small = compact_layout || mobile_layout;
    auto& margin = emplace_child<MarginContainer>("Margin", compact_layout ? 6.0F : 12.0F);
    own_parts_.emplace_back(&margin);
    layout_column = &margin.emplace_child<VBox>("LayoutColumn");
    layout_column->set_separation(compact_layout ? 2.0F : 6.0F);
    // Records a part as made by this build. Only direct children of the screen, the layout column
    // and the toolbar need it, since those are the three parents _language_changed searches; an
    // unrecorded child there is kept and put back beside its rebuilt twin.
    const auto own = [this](Control& part) -> Control& {
        own_parts_.emplace_back(&part);
        return part;
    };

    auto& headline = layout_column->emplace_child<HBox>("Headline");
    own(headline);
    year_label_ = &headline.emplace_child<Label>("Year");
    year_label_->set_font_size(small ? 18.0F : 24.0F);
    year_label_->set_wrap(!compact_layout);
    year_label_->set_expand(true);
    header_extra = &headline.emplace_child<Label>("HeaderExtra");
    header_extra->set_font_size(12.0F);
    header_extra->set_visible(false);

    resource_line_ = &layout_column->emplace_child<Label>("Resources");
    own(*resource_line_);
    resource_line_->set_font_size(small ? 13.0F : 16.0F);
    resource_line_->set_wrap(true);

    toolbar = &layout_column->emplace_child<FlowContainer>("Toolbar");
    own(*toolbar);
    toolbar->set_separation(4.0F, 4.0F);

    auto& area = layout_column->emplace_child<ContentArea>();
    own(area);
    area.set_expand(true);
    content_ = &area;

    support_warning_ = &layout_column->emplace_child<Label>("SupportWarning");
    own(*support_warning_);
    support_warning_->set_font_size(compact_layout ? 13.0F : 17.0F);
    support_warning_->set_wrap(true);
    support_warning_->set_color(WARNING_RED);
    support_warning_->set_visible(false);

    cost_preview_ = &layout_column->emplace_child<RichText>("CostPreview");
    own(*cost_preview_);
    cost_preview_->set_font_size(15.0F);
    cost_preview_->set_visible(false);

    info = &layout_column->emplace_child<Label>("Info");
    own(*info);
    // The fixed minimum keeps a short or empty text from collapsing the row and giving its height
    // to the map above.
    info->set_custom_minimum_size({0.0F, compact_layout ? 20.0F : 38.0F});
    info->set_font_size(compact_layout ? 12.0F : 14.0F);
    info->set_wrap(true);
    info->set_color(INFO_AMBER);

    auto& flight_row = layout_column->emplace_child<HBox>("FlightRow");
    own(flight_row);
    button(
        flight_row, tr("GEMİ / GEZEGEN HARİTASI"), [this] { open_planner(); },
        ActionKind::flight_planner);

    build_toolbar();
    build_content(area);

    slide_ = &emplace_child<Tween>("DrawerSlide");
    own_parts_.emplace_back(slide_);
    // A rebuild in the middle of a slide retires the tween that was moving the drawer. Without
    // this reset the drawer would keep its last negative offset and open partly outside the area.
    drawer_x_ = 0.0F;

    auto& layer = emplace_child<Control>("PlannerLayer");
    own_parts_.emplace_back(&layer);
    // The layer covers the whole screen, so it must not take clicks itself; only the planner
    // inside it does. It is made even without a planner view, and open_planner checks whether it
    // has children.
    layer.set_mouse_filter(MouseFilter::ignore);
    layer.set_visible(false);
    planner = &layer;
    // Drops the pointer to the former build's planner. It stays null when no view is registered or
    // the view returns nothing.
    flight_planner = nullptr;
    if (views.planner) {
        if (std::unique_ptr<planet_planner> made = views.planner(*campaign)) {
            flight_planner = layer.add_child(std::move(made));
            // Tied to the planner's own lifetime, so the connection ends with that planner and a
            // rebuilt screen does not answer twice. The order is passed on as three separate
            // values.
            flight_planner->order_requested.connect(
                flight_planner->lifetime(), [this](const FlightOrder& order) {
                    order_requested.emit(order.index, order.mode, order.cargo);
                });
            flight_planner->unsafe_order_requested.connect(
                flight_planner->lifetime(), [this](const FlightOrder& order) {
                    unsafe_order_requested.emit(order.index, order.mode, order.cargo);
                });
            // Hides the layer and leaves the planner's own flag alone; open_planner shows both
            // again.
            flight_planner->closed.connect(flight_planner->lifetime(),
                                           [this] { planner->set_visible(false); });
        }
    }

    rebuild_actions();
    // Comes after rebuild_actions, so both drawers start closed whatever that call did to them. A
    // language switch then sets its saved visibility on top.
    context_drawer->set_visible(false);
    overview_drawer->set_visible(false);
    queue_layout();
}

void colony_ui::build_toolbar() {
    const bool small = compact_layout || mobile_layout;
    button(*toolbar, tr("İPTAL"), [this] { clear_selection(); });
    button(*toolbar, tr("FİLO"), [this] { toggle_overview(); });
    auto& fleet = toolbar->emplace_child<OptionButton>("FleetSelect");
    for (const char* entry : FLEET_CHOICES)
        fleet.add_item(tr(entry));
    fleet.select(0);
    fleet.set_custom_minimum_size({0.0F, compact_layout ? 26.0F : mobile_layout ? 50.0F : 32.0F});
    fleet.set_font_size(compact_layout ? 12.0F : 14.0F);
    // Row 0 is the caption and is ignored. Going back to it after a choice lets the same choice be
    // made again, and the guard makes a signal from that reset harmless.
    fleet.item_selected.connect(lifetime(), [this, &fleet](int index) {
        if (index <= 0) return;
        map_view->select_fleet(FLEET_KINDS[index]);
        fleet.select(0);
    });
    // Made here but moved behind the exit button at the end, so it closes the toolbar in both the
    // list and the button variant.
    Button* status = button(*toolbar, tr("KOLONİLER"), [this] { toggle_overview(); });
    status->set_name("ColonyStatus");
    // Small layouts fold the idle roles into one list, with the untranslated role stored as each
    // row's metadata; the wide layout gives each role its own button. Both end in
    // select_idle_role.
    if (small) {
        auto& idle = toolbar->emplace_child<OptionButton>("IdleSelect");
        idle.add_item(tr("BOŞ PERSONEL"));
        for (const IdleRole& r : IDLE_ROLES())
            idle.add_item(tr(r.caption), std::string(r.role));
        idle.select(0);
        idle.set_custom_minimum_size({0.0F, compact_layout ? 26.0F : 50.0F});
        if (compact_layout) idle.set_font_size(12.0F);
        idle.item_selected.connect(lifetime(), [this, &idle](int index) {
            if (index <= 0) return;
            const std::string role = idle.item_metadata(index).as_string("");
            idle.select(0);
            select_idle_role(role);
        });
    } else {
        for (const IdleRole& r : IDLE_ROLES())
            button(*toolbar, tr(r.caption), [this, role = r.role] { select_idle_role(role); });
    }
    Button* leave = button(*toolbar, tr("KAYDET VE ÇIK"), [this] { exit_requested.emit(); });
    leave->set_modulate(EXIT_TINT);
    toolbar->move_child(*status, toolbar->child_count() - 1);
    // Recorded only after the toolbar is complete. Whatever is added to it later counts as foreign
    // and survives a language switch.
    for (Node* n : toolbar->children())
        own_parts_.emplace_back(n);
}

// Children made later lie above earlier ones, so the map comes first and the bars, warning and
// drawers follow. The rectangles are not set here but in the arrange function, which runs on each
// layout of the area.
void colony_ui::build_content(Control& area) {
    auto& map = area.emplace_child<colony_map>(art_);
    map.campaign = campaign;
    map.rules = command_rules(map);
    map_view = &map;
    // Cuts connections made for an earlier map before the new one is joined. The map has a
    // lifetime apart from the screen's so that it can be disconnected alone.
    map_lifetime_.reset();
    map.changed.connect(map_lifetime_, [this] { rebuild_actions(); });
    if (touch_build) map.links().attach_touch();
    // Called once the map has its campaign and rules, so the hook finds them in place.
    if (views.map) views.map(map);

    placement_bar = &area.emplace_child<HBox>("PlacementBar");
    placement_bar->set_mouse_filter(MouseFilter::ignore);
    placement_bar->set_visible(false);
    Button* cancel = button(*placement_bar, tr("İNŞAATI İPTAL ET"), [this] { cancel_placement(); });
    cancel->set_name("CancelPlacement");
    cancel->set_custom_minimum_size({170.0F, 46.0F});
    // Other layouts show only the label. There the toolbar's cancel button ends the placement, but
    // through clear_selection, which drops the selection as well.
    cancel->set_visible(mobile_layout);
    placement_label = &placement_bar->emplace_child<Label>("PlacementLabel");
    placement_label->set_expand(true);
    placement_label->set_color(NOTICE_CYAN);
    placement_label->set_outline({2.0F, Color::black()});

    // The research progress of all tasks, when its view is available.
    research_overlay_ = &area.emplace_child<ResearchBackdrop>();
    research_overlay_->set_mouse_filter(MouseFilter::ignore);
    if (views.research) {
        if (auto view = views.research(*campaign, -1))
            research_overlay_->add_child(std::move(view));
    }

    labor_warning_ = &area.emplace_child<Label>("LaborWarning");
    labor_warning_->set_color(WARNING_RED);
    labor_warning_->set_outline({2.0F, Color::black()});
    labor_warning_->set_font_size(14.0F);
    labor_warning_->set_wrap(true);
    labor_warning_->set_mouse_filter(MouseFilter::ignore);
    labor_warning_->set_visible(false);

    context_drawer = &area.emplace_child<Drawer>("ContextDrawer", Color{0.05F, 0.07F, 0.1F, 0.92F});
    auto& column = context_drawer->emplace_child<VBox>("DrawerColumn");
    column.set_separation(4.0F);
    button(column, tr("MENÜYÜ KAPAT"), [this] {
        context_drawer->set_visible(false);
        // The price of the last choice goes with the drawer, unless it is being placed.
        if (map_view->placement().empty()) campaign->cost_preview() = Dict{};
    });
    // A sibling of the action scroll, not a child, so it stays in view while the actions below are
    // scrolled.
    auto& training = column.emplace_child<ScrollBox>("TrainingHeader");
    training.set_custom_minimum_size({0.0F, 128.0F});
    training.set_visible(false);
    training_header_ = &training.emplace_child<VBox>("TrainingContent");
    action_scroll_ = &column.emplace_child<ScrollBox>("ActionScroll");
    action_scroll_->set_custom_minimum_size({DRAWER_WIDTH - 2.0F * DRAWER_MARGIN, 0.0F});
    action_scroll_->set_expand(true);
    actions = &action_scroll_->emplace_child<VBox>("Actions");
    actions->set_separation(4.0F);

    build_overview(area);

    // The area has to be the ContentArea made by build, as the cast is not checked. The function
    // reads drawer_x_, banner_height and the drawer's visibility at layout time, so a change to
    // one of them shows only after a new layout.
    static_cast<ContentArea&>(area).arrange = [this](Rect r) {
        map_view->set_rect(r);
        const float bottom = r.top() + r.size.y;
        const float right = r.left() + r.size.x;
        // Leaves 12 pixels free on the left and 200 on the right: in an area 1000 wide the bar
        // runs from 12 to 800.
        placement_bar->set_rect(
            {{r.left() + 12.0F, bottom - 54.0F}, {std::max(0.0F, r.size.x - 212.0F), 46.0F}});
        research_overlay_->set_rect({{right - 290.0F, bottom - 95.0F}, {278.0F, 75.0F}});
        fill_children(*research_overlay_);
        // An offset of 0 is the resting place at the left edge; minus DRAWER_WIDTH puts the drawer
        // just outside. show_context moves it between the two.
        context_drawer->set_rect({{r.left() + drawer_x_, r.top()}, {DRAWER_WIDTH, r.size.y}});
        fill_children(*context_drawer, DRAWER_MARGIN);
        overview_drawer->set_rect(overview_rect(r));
        fill_children(*overview_drawer);
        const Rect slot = banner_slot();
        // Pushes the labor warning under the banner with a gap of 6: a banner 40 high moves it
        // down 46, no banner leaves it at the slot's top.
        const float below = banner_height > 0.0F ? banner_height + 6.0F : 0.0F;
        labor_warning_->set_rect({{slot.left(), slot.top() + below}, {slot.size.x, 40.0F}});
        // Last, because it reads the map's position and the warning's rectangle that were set
        // above.
        note_covered();
    };
}

// Tells the map which of its parts lie under the banner and the labor warning, in the map's own
// pixels. With the map at (12, 90), a warning at (26, 102) is reported at (14, 12). The list is
// made anew each time, on layout and each frame, because the warning can appear or vanish without
// a layout.
void colony_ui::note_covered() {
    if (!map_view) return;
    const Point origin = map_view->position();
    const auto local = [origin](Rect r) {
        r.position = r.position - origin;
        return r;
    };
    map_view->covered.clear();
    const Rect slot = banner_slot();
    if (banner_height > 0.0F) map_view->covered.push_back(local({slot.position, {slot.size.x, banner_height}}));
    if (labor_warning_ && labor_warning_->is_visible())
        map_view->covered.push_back(local(labor_warning_->rect()));
}

// The free strip along the top between an open drawer and the right-hand 205 pixels, where the
// minimap lies. In an area 1000 wide with the drawer closed it starts at 14 and is 781 wide. Its
// height is zero, so users add their own. During a slide it already keeps clear of the drawer's
// full width.
Rect colony_ui::banner_slot() const {
    if (!content_) return {};
    const Rect r = content_->rect();
    const float left = context_drawer && context_drawer->is_visible() ? DRAWER_WIDTH + 24.0F : 14.0F;
    return {{r.left() + left, r.top() + 12.0F}, {std::max(0.0F, r.size.x - left - 205.0F), 0.0F}};
}

// Gives each direct Control child the whole screen, notices and foreign ones included. The flight
// planner is placed by its own rule before the base pass goes on into the children.
void colony_ui::layout() {
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n)) c->set_rect(rect());
    if (flight_planner) flight_planner->place_on(size());
    Control::layout();
}

// ---- Button factory and the network rule ----

Button* colony_ui::button(Control& parent, std::string text, std::function<void()> callback,
                          ActionKind kind, std::string op) {
    auto& b = parent.emplace_child<Button>("", std::move(text));
    b.set_action_kind(kind);
    b.set_custom_minimum_size({0.0F, compact_layout ? 26.0F : mobile_layout ? 50.0F : 32.0F});
    b.set_font_size(compact_layout ? 12.0F : 14.0F);
    b.pressed.connect(lifetime(), [this, &b, callback = std::move(callback), op = std::move(op)] {
        // Counts presses in progress. A callback may remove the very button that is running, so
        // while the count is above zero release_retired frees nothing and flush_rebuild waits.
        ++press_depth_;
        // Cleared before the callback, so a notice the callback raises itself is kept.
        local_notice.clear();
        // A ship's price and message stay up only as long as ship building buttons are pressed;
        // any other kind ends the preview.
        if (b.action_kind() != ActionKind::ship_build) ship_preview_kind.clear();
        // Worked out before anything runs, as the callback may take the button out of the column.
        const bool in_actions = actions && actions->is_ancestor_of(b);
        // The network rule: with a handler set, a button in the action column whose kind is none
        // sends its op and caption and does not run its callback. Toolbar buttons also have kind
        // none, but lie outside the column and so act locally, as do column buttons with another
        // kind.
        if (network_action && in_actions && b.action_kind() == ActionKind::none) {
            Dict command;
            command.set("op", op);
            command.set("text", b.caption());
            network_action(command);
        } else if (callback) {
            callback();
        }
        // Only the outermost press starts the rebuild; a press nested in another leaves it to that
        // one.
        if (--press_depth_ == 0 && rebuild_pending_) {
            // The column is rebuilt once the press is over; under the tree's input the button
            // is still running, so the rebuild waits for the frame's deferred calls.
            if (b.running_callback() && tree()) {
                tree()->call_deferred(*this, [this] { flush_rebuild(); });
            } else {
                flush_rebuild();
            }
        }
    });
    return &b;
}

// Lists a cost as text, for instance "12 demir · 5 altın" for iron 12.8 and gold 5. An empty cost
// gives an empty string.
std::string colony_ui::price(const Dict& cost) {
    std::string out;
    for (const auto& [key, value] : cost) {
        // A lambda cannot capture a structured binding in C++20 (Clang 14 refuses it).
        const auto& resource = key;
        const auto word = std::find_if(std::begin(PRICE_WORDS), std::end(PRICE_WORDS),
                                       [&](const auto& w) { return w.first == resource; });
        // Resources without a word are left out together with their separator.
        if (word == std::end(PRICE_WORDS)) continue;
        if (!out.empty()) out += " · ";
        out += std::to_string(whole(value.as_float(0.0))) + " " + tr(word->second);
    }
    return out;
}

// ---- Notices, selection and drawers ----

void colony_ui::show_notice(std::string message, bool is_error) {
    local_notice_error = is_error;
    local_notice = std::move(message);
    local_notice_until = clock_->ticks_msec() + NOTICE_MS;
    if (info) {
        info->set_text(local_notice);
        info->set_color(is_error ? NOTICE_RED : NOTICE_CYAN);
    }
}

void colony_ui::refresh_placement_bar() {
    if (!placement_bar || !map_view) return;
    const std::string& p = map_view->placement();
    placement_bar->set_visible(!p.empty());
    std::string text;
    // Tested before the general prefix, which it also matches; otherwise "platform" would be
    // looked up as a ship. Other yard placements drop the 9 characters of "shipyard:", and the
    // rest names the ship. A placement without the prefix is a building's name.
    if (p == "shipyard:platform")
        text = colony_model::name_of("launch_pad");
    else if (p.starts_with("shipyard:"))
        text = ship_name(std::string_view(p).substr(9));
    else if (!p.empty())
        text = colony_model::name_of(p);
    placement_label->set_text(text);
}

// Ends the placement and its price but keeps the selected people, ships and buildings, unlike
// clear_selection.
void colony_ui::cancel_placement() {
    if (!map_view) return;
    map_view->set_placement({});
    if (campaign) campaign->cost_preview() = Dict{};
    ship_preview_kind.clear();
    refresh_placement_bar();
    map_view->notify_selection();
}

// Empties each kind of selection, with -1 and NO_CELL standing for none, and drops both price
// previews and the planned fleet. The fields are written directly and the action column is rebuilt
// once at the end.
void colony_ui::clear_selection() {
    if (!map_view || !campaign) return;
    ship_preview_kind.clear();
    campaign->planned_fleet = Array{};
    campaign->cost_preview() = Dict{};
    map_view->selected_ship_ids.clear();
    map_view->selected_ship_id = -1;
    map_view->selected_village = -1;
    map_view->selected_people.clear();
    map_view->set_placement({});
    map_view->selected_person = -1;
    map_view->selected_building = -1;
    map_view->selected_deposit = colony_map::NO_CELL;
    rebuild_actions();
}

void colony_ui::select_person(std::int64_t id) {
    if (!map_view) return;
    map_view->select_unit(id);
    // Cleared after select_unit, so the action column is built for the person and not for a
    // building, deposit or placement chosen earlier.
    map_view->selected_building = -1;
    map_view->selected_deposit = colony_map::NO_CELL;
    map_view->set_placement({});
    rebuild_actions();
}

void colony_ui::select_idle_role(std::string_view role) {
    colony_model* m = model();
    if (!m || !map_view) return;
    // The old selection goes even when no idle person is found.
    clear_selection();
    for (const Value& v : m->people) {
        const Dict* p = v.dict_ptr();
        if (p && get_string_view(*p, "role", "") == role && colony_model::is_idle(*p))
            map_view->selected_people.push_back(get_int(*p, "id", -1));
    }
    // The first match in the people list becomes the main selection and the camera's target; the
    // others are selected with it.
    if (!map_view->selected_people.empty()) {
        map_view->selected_person = map_view->selected_people.front();
        map_view->center_on(point_of(m->get_person(map_view->selected_person)));
        if (map_view->voice) map_view->voice(std::string(role), "select");
    } else {
        // Left on the model's note, which info_text shows when no notice or ship preview comes
        // first.
        m->note = tr("Bu türde boşta personel yok.");
    }
    rebuild_actions();
}

// Copies the map's chosen ships to the campaign as the planned fleet, then opens the planner on
// them. The copy is made even when there is no planner to show.
void colony_ui::open_planner() {
    if (!map_view || !campaign) return;
    Array ships;
    for (const std::int64_t id : map_view->selected_ship_ids)
        ships.push_back(id);
    campaign->planned_fleet = ships;
    if (planner) planner->set_visible(true);
    if (flight_planner) {
        // The ships and destination are set before refresh, so the planner is not refreshed with
        // the choice of its last opening.
        flight_planner->selected_ship_ids = map_view->selected_ship_ids;
        flight_planner->selected = planner_selected;
        flight_planner->set_visible(true);
        flight_planner->refresh();
        flight_planner->place_on(size());
        return;
    }
    // Until a flight planner is put in its layer the press would show nothing: say so.
    if (!planner || planner->child_count() == 0)
        show_notice(tr("Uçuş haritası henüz yok: gemiler şimdilik yalnız bu dünyada yönetilir."),
                    false);
}

void colony_ui::show_context() {
    if (!context_drawer) return;
    // Only one of the two drawers is open at a time. The overview closes even if the context
    // drawer is already open, in which case the slide is not played again.
    overview_drawer->set_visible(false);
    if (context_drawer->is_visible()) return;
    context_drawer->set_visible(true);
    // Slides in from its own width to the left, easing out.
    slide_->start(
        [this](double t) {
            // Eases out with the square of the remaining time: at t = 0 the drawer is a full width
            // to the left, at 0.5 a quarter of it, at 1 in place. The offset takes effect in the
            // area's layout, hence the request on each step.
            drawer_x_ = static_cast<float>(-DRAWER_WIDTH * (1.0 - t) * (1.0 - t));
            queue_layout();
        },
        0.0, 1.0, SLIDE_SECONDS);
}

void colony_ui::toggle_overview() {
    if (!overview_drawer) return;
    if (overview_drawer->is_visible()) {
        overview_drawer->set_visible(false);
        return;
    }
    context_drawer->set_visible(false);
    overview_drawer->set_visible(true);
    // Filled at once; otherwise the drawer would show old contents until the next slow refresh in
    // process.
    refresh_overview();
    queue_layout();
}

std::string colony_ui::world_name(std::int64_t index) {
    return index < 0 ? tr("Mars") : sector::short_name(index);
}

// ---- Per-frame refresh ----

Dict colony_ui::cost_of_preview() const {
    if (!ship_preview_kind.empty()) return fleet_ops::price(ship_preview_kind);
    return campaign->cost_preview();
}

// Picks the text by rank: a notice still in time, then the ship preview's message, then the
// model's note, then the general hint.
std::string colony_ui::info_text() const {
    const colony_model* m = model();
    if (!m) return {};
    if (!local_notice.empty() && clock_->ticks_msec() < local_notice_until) return local_notice;
    std::string text = !m->note.empty()
                           ? m->note
                           : tr("İnsan veya binayı sol tıkla seçin. Seçili insana sağ tıkla görev "
                                "verin. Gidiş-dönüş yakıtı rotaya göre değişir; gemiye tıklayarak "
                                "kontrol edin.");
    if (!ship_preview_kind.empty()) text = ship_preview_message(ship_preview_kind);
    // Only the first line is kept while a price is shown: "A\nB" becomes "A", and a text without a
    // break stays whole. Notices have already returned above and are not cut.
    if (!campaign->cost_preview().empty()) text = text.substr(0, text.find('\n'));
    return text;
}

// Writes the header, warnings, price and info line anew from the campaign each frame, so nothing
// has to report a change to them. Detail and overview follow the slower clock in process.
void colony_ui::refresh_frame() {
    colony_model* m = model();
    if (!m || !map_view) return;
    vortana::campaign& c = *campaign;
    refresh_placement_bar();
    const std::int64_t world = c.worlds ? c.worlds->current : -1;
    year_label_->set_text(trf("YIL %d • %s", c.year(), m->next_step()) + " • " + world_name(world));

    const std::string labor = c.labor_alert_text();
    labor_warning_->set_text(labor);
    labor_warning_->set_visible(!labor.empty());
    // After the warning's visibility is set, because only a visible warning counts as covering the
    // map.
    note_covered();
    const std::string support = c.support_alert_text();
    support_warning_->set_text(support);
    support_warning_->set_visible(!support.empty());

    const Dict costs = cost_of_preview();
    cost_preview_->set_visible(!costs.empty());
    if (!costs.empty()) {
        std::string markup = resource_costs::markup(c, costs);
        const std::int64_t needed =
            ship_preview_kind.empty() ? 0 : fleet_ops::required_technology(ship_preview_kind);
        // Ships that need no technology, and plain building prices, get no technology line. With
        // level 2 of 3 needed the line takes the shortage colour; at 3 it takes the other.
        if (needed > 0) {
            const std::int64_t level = m->max_level("tech_center");
            markup += "\n[color=" +
                      std::string(level < needed ? resource_costs::SHORT_COLOUR
                                                 : resource_costs::ENOUGH_COLOUR) +
                      "]" +
                      trf("Teknoloji Merkezi seviyesi • Mevcut %d / Gerekli %d", level, needed) +
                      "[/color]";
        }
        cost_preview_->set_markup(markup);
    }

    std::string research = tr("Yok");
    // A single task shows its name and seconds left, rounded up so that 12.2 reads 13s and the
    // last fraction still reads 1s. Several tasks show only their number, which is passed twice:
    // once to choose the plural form and once to fill it in.
    if (c.research_queue.size() == 1) {
        const Dict task = c.research_queue.at(0).as_dict();
        research = vortana::campaign::tech_name(get_string_view(task, "key", "")) + ": " +
                   std::to_string(
                       static_cast<std::int64_t>(std::ceil(get_float(task, "remaining", 0.0)))) +
                   "s";
    } else if (c.research_queue.size() > 1) {
        const auto tasks = static_cast<std::int64_t>(c.research_queue.size());
        research = trn("%d araştırma", tasks, tasks);
    }
    std::int64_t conquests = 0;
    for (const Value& v : c.sector_state.planets) {
        const Dict* p = v.dict_ptr();
        if (!p || !get_bool(*p, "owned", false)) continue;
        // Of the owned planets, "bot" decides wherever the entry exists, and "settlement" only
        // where it is absent. A planet with bot false and settlement true is therefore not
        // counted.
        if (has(*p, "bot") ? get_bool(*p, "bot", false) : get_bool(*p, "settlement", false))
            ++conquests;
    }
    // The arguments follow the placeholders in order and type, so both must change together. Iron,
    // stone, water, oxygen and food are cut to whole numbers; uranium, fuel and gold keep one
    // decimal.
    std::string line = trf(
        "KOLONİ • DEMİR %d  URANYUM %.1f  TAŞ %d  SU %d  OKSİJEN %d  BESİN %d  YAKIT %.1f  "
        "ALTIN %.1f\nNüfus %d/%d • Depo %.1f/%.0f • Menzil %d • Yedek gemi %d • Araştırma: %s • "
        "Fetih %d/%d",
        whole(c.iron), c.uranium, whole(c.stone), whole(c.water), whole(c.oxygen), whole(c.food),
        c.fuel, c.gold, m->housed_population(), m->capacity(), c.ship_fuel, c.ship_capacity(),
        c.engine, c.reserve_ships, research, conquests, c.sector_state.bot_count);
    std::int64_t robots = 0;
    for (const Value& v : m->people) {
        const Dict* p = v.dict_ptr();
        if (p && get_string_view(*p, "role", "") == "robot") ++robots;
    }
    if (robots > 0) line += " • " + trf("Robot %d", robots);
    resource_line_->set_text(line);

    // The same test as in info_text, so a notice's colour ends together with its text.
    const bool live = !local_notice.empty() && clock_->ticks_msec() < local_notice_until;
    const std::string text = info_text();
    info->set_text(text);
    info->set_color(live ? (local_notice_error ? NOTICE_RED : NOTICE_CYAN)
                    : text == tr("BU BİNA SİZE AİT SALDIRAMAZSINIZ") ? NOTICE_RED
                                                                     : INFO_AMBER);
    // The map's help lines sit at its bottom left, under an open drawer.
    map_view->show_help = map_help && !context_drawer->is_visible();
    // The route's fuel marks come with the online flight planner.
    map_view->route_fuel_short_ids.clear();
}

void colony_ui::process(double dt) {
    // Stands before the early return, so retired controls are freed even while the screen is
    // hidden or has no model.
    release_retired();
    if (!campaign || !model() || !is_visible()) return;
    if (capture_notice) capture_notice->observe(campaign->ownership.events);
    ship_action_clock += dt;
    const bool ship_actions_due = ship_action_clock >= REFRESH_INTERVAL;
    // Set to zero instead of reduced by the interval, so one long frame leads to one refresh and
    // not to a run of them.
    if (ship_actions_due) ship_action_clock = 0.0;
    ship_actions->frame(dt, ship_actions_due);
    refresh_clock += dt;
    refresh_frame();
    if (refresh_clock > REFRESH_INTERVAL) {
        refresh_clock = 0.0;
        refresh_detail();
        refresh_overview();
    }
}

// ---- Language switch ----

void colony_ui::_language_changed(std::string_view /*locale*/) {
    // Nothing to translate before initialize, and no point in building a screen that is about to
    // go.
    if (!campaign || !map_view || is_queued_for_deletion()) return;
    // Whatever must outlast the old map is copied by value below, since the map may be destroyed
    // as soon as release_retired runs.
    colony_map& old = *map_view;
    const auto ship_id = old.selected_ship_id;
    const auto ship_ids = old.selected_ship_ids;
    const auto person = old.selected_person;
    const auto people = old.selected_people;
    const auto building = old.selected_building;
    const auto village = old.selected_village;
    const Cell deposit = old.selected_deposit;
    const Point pan = old.pan;
    const double zoom = old.zoom;
    const Point laid_at = old.laid_size();
    const std::string placement = old.placement();
    const std::int64_t revision = old.placement_revision();
    const auto pending = old.pending_orders;
    const bool planner_shown = planner && planner->is_visible();
    const bool context_shown = context_drawer->is_visible();
    const bool overview_shown = overview_drawer->is_visible();
    const auto network = old.network_action;

    // Controls other units inserted keep their place in the new screen.
    struct Foreign {
        int parent;
        std::size_t index;
        std::unique_ptr<Node> node;
    };
    std::vector<Foreign> foreign;
    const auto is_own = [&](const Node* n) {
        return std::any_of(own_parts_.begin(), own_parts_.end(),
                           [n](const NodeHandle<Node>& h) { return h.get() == n; });
    };
    Control* parents[] = {this, layout_column, toolbar};
    for (int which = 0; which < 3; ++which) {
        Control* parent = parents[which];
        // Works on a copy, as remove_child changes the parent's list. The index noted is the one
        // in the full list: from A, X, B, Y with X and Y foreign it notes 1 and 3, and inserting
        // them in that order into the new A, B restores A, X, B, Y.
        const std::vector<Node*> kids = parent->children();
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (is_own(kids[i])) continue;
            foreign.push_back(Foreign{which, i, parent->remove_child(*kids[i])});
        }
    }
    // Disconnected before the old map is taken apart, so a late change signal cannot rebuild the
    // actions of a half-removed screen.
    map_lifetime_.reset();
    for (Node* n : children()) {
        // Kept alive instead of destroyed, because the switch may come from a button whose press
        // is still running.
        if (auto child = remove_child(*n)) retired_.push_back(std::move(child));
    }
    // The old pointers are cleared at once, so code that runs before build assigns new ones meets
    // its null checks.
    map_view = nullptr;
    actions = nullptr;
    release_retired();
    // The old note is text in the former language, so it gives way to the next step in the new
    // one.
    model()->note = model()->next_step();
    build();
    // Must list the parents in the same order as above. The pointers are read again because build
    // has replaced the column and the toolbar.
    Control* fresh[] = {this, layout_column, toolbar};
    for (Foreign& f : foreign) {
        Control* parent = fresh[f.parent];
        // An index past the end of a shorter new list puts the control last.
        parent->insert_child(std::min(f.index, parent->child_count()), std::move(f.node));
    }
    // Fields are restored directly, and one rebuild_actions below then covers them all.
    map_view->selected_ship_id = ship_id;
    map_view->selected_ship_ids = ship_ids;
    map_view->selected_person = person;
    map_view->selected_people = people;
    map_view->selected_building = building;
    map_view->selected_village = village;
    map_view->selected_deposit = deposit;
    // The new map has not been laid out yet, so the camera is restored together with the size it
    // was saved at.
    map_view->restore_camera(pan, zoom, laid_at);
    map_view->restore_placement(placement, revision);
    map_view->pending_orders = pending;
    map_view->network_action = network;
    shown_ = shown_now();  // the same selection: no new one to open
    rebuild_actions();
    // Last, because build closes the drawers and the planner layer, and rebuild_actions should not
    // have the final word on them.
    planner->set_visible(planner_shown);
    context_drawer->set_visible(context_shown);
    overview_drawer->set_visible(overview_shown);
}

void colony_ui::fit_actions() {
    // Long captions shrink to the drawer's width instead of widening the whole column.
    constexpr float MIN_FONT = 9.0F;
    const float room = DRAWER_WIDTH - 16.0F;
    // A std::function, since the lambda calls itself by name to reach buttons at any depth.
    const std::function<void(Node&)> fit = [&](Node& node) {
        for (Node* child : node.children()) {
            if (auto* b = dynamic_cast<Button*>(child)) {
                // Shrinks one point at a time until the caption fits or the font reaches 9, so a
                // 14 point caption takes five steps at most. A button without a font is left
                // alone. Sizes do not grow back; new buttons start from the factory's size.
                while (b->font() && b->minimum_size().x > room && b->font_size() > MIN_FONT)
                    b->set_font_size(b->font_size() - 1.0F);
            }
            fit(*child);
        }
    };
    if (actions) fit(*actions);
}

void colony_ui::flush_rebuild() {
    // Checked again because a deferred call can arrive after another flush has done the work or
    // while a new press is running.
    if (!rebuild_pending_ || press_depth_ > 0) return;
    // Cleared before the rebuild; clearing it afterwards would lose a request raised meanwhile.
    rebuild_pending_ = false;
    rebuild_actions();
}

void colony_ui::release_retired() {
    if (press_depth_ == 0) retired_.clear();
}

// Takes the children out of the parent at once but hands their ownership to retired_, so a button
// in the midst of its press outlives its removal. release_retired destroys them once no press is
// running.
void colony_ui::retire_children(Control& parent) {
    for (Node* n : parent.children()) {
        if (auto child = parent.remove_child(*n)) retired_.push_back(std::move(child));
    }
}

}  // namespace vortana
