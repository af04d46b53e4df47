/*
 * Shows the flight plan for a chosen world on the right half of the screen and turns button
 * presses into flight orders. initialize() builds the widgets and then refreshes them; while the
 * panel is shown, process() refreshes it again each frame. The chart writes the selected target,
 * which the quotes, texts and rows all read. A press on an order button goes to request_order,
 * which takes a fresh quote and then emits the order, asks for confirmation or reports the reason
 * for refusal. In online mode a callback can supply the travel quote, and most rows are hidden.
 */
#include "colony_screen/planet_planner.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/travel_rules.hpp"
#include "colony_screen/screen_colors.hpp"
#include "colony_screen/sector_chart.hpp"
#include "engine/node.hpp"

namespace vortana {

namespace {

constexpr Color STATS_CALM{0.9F, 0.94F, 1.0F, 1.0F};
constexpr Color STATS_WARNING{1.0F, 0.35F, 0.3F, 1.0F};
constexpr Color NOTE_GREY{0.68F, 0.74F, 0.84F, 1.0F};
constexpr Color PANEL_COLOR{0.035F, 0.05F, 0.09F, 1.0F};
constexpr Color SHADE_COLOR{0.0F, 0.0F, 0.0F, 0.6F};
constexpr Color DIALOG_COLOR{0.16F, 0.07F, 0.07F, 1.0F};
constexpr float MARGIN = 14.0F;
constexpr float SEPARATION = 6.0F;

// A quote without the entry counts as not valid, so an empty Dict leaves its row disabled.
bool valid(const Dict& quote) {
    return get_bool(quote, "valid", false);
}
// A quote that can be forced keeps its button enabled, because request_order then asks the player
// to confirm.
bool valid_or_forceable(const Dict& quote) {
    return valid(quote) || get_bool(quote, "can_force", false);
}

// A stranded ship at that world that the enemy has not taken.
bool stranded_at(const campaign& c, std::int64_t index) {
    // The default is -2 because -1 is itself a world index; a ship without a location therefore
    // matches no world from -1 up.
    return std::any_of(c.stranded_ships.begin(), c.stranded_ships.end(), [index](const Value& v) {
        const Dict* s = v.dict_ptr();
        return s && get_int(*s, "location", -2) == index && !get_bool(*s, "captured", false);
    });
}

}  // namespace

// Creates no widgets; initialize() does that once the campaign is known.
planet_planner::planet_planner() : Panel("planet_planner", PANEL_COLOR) {}

planet_planner::~planet_planner() = default;

// Rounds up, so time left never reads as zero: 61.2 seconds become 62 and show as 1 minute 02.
// Negative values and NaN give 0; for NaN this depends on 0.0 being the first argument of max.
std::string planet_planner::time_text(double seconds) {
    const auto whole = static_cast<std::int64_t>(std::ceil(std::max(0.0, seconds)));
    return trf("%d dk %02d sn", whole / 60, whole % 60);
}

// The campaign is stored first because build() hands it to the chart and refresh() reads it.
void planet_planner::initialize(std::shared_ptr<campaign> c) {
    campaign_ref = std::move(c);
    build();
    refresh();
}

// Swaps the campaign without a rebuild. The chart holds its own reference and must be given the
// new one; the button handlers read campaign_ref when pressed and need no change. The texts follow
// at the next refresh.
void planet_planner::replace_campaign(std::shared_ptr<campaign> c) {
    campaign_ref = std::move(c);
    if (chart_) chart_->campaign_ref = campaign_ref;
}

// Connects once only, since a second connection would rebuild the panel twice for each language
// change.
void planet_planner::listen_language(Signal<std::string>& language_changed) {
    if (listening_) return;
    listening_ = true;
    language_changed.connect(lifetime(),
                             [this](const std::string& locale) { _language_changed(locale); });
}

// On a screen 1280 wide the panel starts at 640 and is 640 wide.
void planet_planner::place_on(Point screen_size) {
    set_rect({{screen_size.x * 0.5F, 0.0F}, {screen_size.x * 0.5F, screen_size.y}});
    queue_layout();
}

// The scroll box and the shade both cover the whole panel. Either pointer is null until build()
// has run.
void planet_planner::layout() {
    if (scroll_) scroll_->set_rect(rect());
    if (shade_) shade_->set_rect(rect());
    Control::layout();
}

// Polling keeps fuel, times and row states current without change signals. It also means that text
// written straight into a label lasts only until the next refresh.
void planet_planner::process(double dt) {
    (void)dt;
    if (campaign_ref && is_shown_in_tree()) refresh();
}

// Where a flight would start: the ship's location during a mission, otherwise the world in view.
// The result -1 is a world index too, and is also returned when there is no campaign or no worlds.
std::int64_t planet_planner::origin() const {
    if (!campaign_ref) return -1;
    const campaign& c = *campaign_ref;
    if (c.mission_active) return c.current_location;
    return c.worlds ? c.worlds->current : -1;
}

// Needs a campaign, which callers check. Only online travel goes to the callback, with the
// selected ships or, when none are selected, the active ship if it is available. Every other case
// is quoted by the local sector state.
Dict planet_planner::quote_for(std::int64_t index, std::string_view mode) const {
    const campaign& c = *campaign_ref;
    if (online_mode && mode == "travel" && online_plan) {
        std::vector<std::int64_t> ids = selected_ship_ids;
        if (ids.empty() && c.ship_available()) ids.push_back(c.active_ship_id);
        return online_plan(c, index, ids);
    }
    return c.sector_state.quote(c, index, mode);
}

// The handler owns its copy of the mode text, so the view that request_order receives stays valid
// during the call.
Button& planet_planner::action(Control& parent, std::string title, std::string mode) {
    auto& b = parent.emplace_child<Button>("Order", std::move(title));
    b.set_custom_minimum_size({0.0F, BUTTON_HEIGHT});
    b.pressed.connect(b.lifetime(), [this, mode = std::move(mode)] { request_order(mode); });
    return b;
}

// Registers the button under its row so that refresh() can show, hide or disable it later. Its
// place in the column follows the order of the calls.
Button& planet_planner::row_button(Row which, std::string caption, std::function<void()> press,
                                   float height) {
    auto& b = column_->emplace_child<Button>("Order", std::move(caption));
    b.set_custom_minimum_size({0.0F, height});
    b.pressed.connect(b.lifetime(), std::move(press));
    rows_[static_cast<std::size_t>(which)] = &b;
    return b;
}

// Frees all children and creates them again, so widget pointers from before the call are stale
// afterwards. The selected target is a member and survives. Every row is created whatever the
// situation; refresh() decides which are seen.
void planet_planner::build() {
    // Kept across the rebuild: the player's cargo choice and amount.
    const int cargo_choice = cargo_list_ ? cargo_list_->selected() : 0;
    const double amount_value = amount_ ? amount_->value() : DEFAULT_AMOUNT;
    for (Node* n : children())
        n->detach_and_free();
    // Forgets the rows along with the widgets they pointed at, before new ones are registered.
    rows_ = {};

    scroll_ = &emplace_child<ScrollBox>("Scroll");
    auto& margin = scroll_->emplace_child<MarginContainer>("Margin", MARGIN);
    column_ = &margin.emplace_child<VBox>("Column");
    column_->set_separation(SEPARATION);

    auto& title = column_->emplace_child<Label>("Title", tr("YAKIN SİSTEM • UÇUŞ PLANI"));
    title.set_font_size(20.0F);
    title.set_color(screen_colors::INFO_AMBER);
    auto& close = column_->emplace_child<Button>("Close", tr("HARİTAYI KAPAT"));
    close.set_custom_minimum_size({0.0F, BUTTON_HEIGHT});
    close.pressed.connect(close.lifetime(), [this] {
        set_visible(false);
        closed.emit();
    });

    chart_ = &column_->emplace_child<sector_chart>();
    chart_->set_custom_minimum_size({0.0F, CHART_HEIGHT});
    chart_->set_expand(true);
    // art and textures are handed over here, so they have to be set before initialize().
    chart_->setup(campaign_ref, art, textures);
    // A new target drops the last server error, which belonged to an order for the old one.
    chart_->planet_selected.connect(chart_->lifetime(), [this](int index) {
        selected = index;
        server_error.clear();
        refresh();
    });

    time_label_ = &column_->emplace_child<Label>("Time");
    time_label_->set_wrap(true);
    time_label_->set_font_size(16.0F);
    time_label_->set_color(screen_colors::HEADING_CYAN);
    stats_label_ = &column_->emplace_child<Label>("Statistics");
    stats_label_->set_wrap(true);
    stats_label_->set_font_size(14.0F);

    row_button(
        Row::station, tr("YÖRÜNGE İKMAL ÜSSÜ KUR • 80 Demir / 20 Uranyum / 20 Yakıt"), [this] {
            // refresh() shows this row only while the selected world is also the flight's origin,
            // so selected names the world the ship is at.
            if (!campaign_ref) return;
            campaign_ref->build_orbital_station(selected);
            refresh();
        });
    // The mode text is the key that request_order later passes to the quote and writes into the
    // order.
    const auto order_row = [this](Row which, std::string caption, const char* mode) {
        Button& b = action(*column_, std::move(caption), mode);
        rows_[static_cast<std::size_t>(which)] = &b;
    };
    order_row(Row::orbit, tr("YÖRÜNGEYE ÇIK"), "orbit");
    order_row(Row::refuel, tr("YAKIT İKMALİ YAP"), "refuel");
    order_row(Row::travel, tr("SEÇİLİ GEZEGENE UÇ"), "travel");
    order_row(Row::attack, tr("BURAYA SALDIR"), "attack");

    auto& cargo_row = column_->emplace_child<HBox>("CargoRow");
    cargo_row.set_separation(SEPARATION);
    // Stored like the button rows, but it is a box: set_row can show or hide it and has nothing to
    // disable.
    rows_[static_cast<std::size_t>(Row::cargo)] = &cargo_row;
    cargo_list_ = &cargo_row.emplace_child<OptionButton>("Cargo");
    cargo_list_->set_custom_minimum_size({0.0F, BUTTON_HEIGHT});
    cargo_list_->set_expand(true);
    // The item shows the translated name and carries the untranslated key, so orders do not depend
    // on the language.
    for (const CargoChoice& choice : CARGO)
        cargo_list_->add_item(tr(choice.name), Value(std::string(choice.key)));
    // The kept choice is limited to the items that exist now.
    cargo_list_->select(std::clamp(cargo_choice, 0, cargo_list_->item_count() - 1));
    // The upper limit of 20 is provisional; refresh() replaces it with the ship's capacity.
    amount_ = &cargo_row.emplace_child<SpinBox>("Amount", 1.0, 20.0, 1.0);
    amount_->set_custom_minimum_size({120.0F, BUTTON_HEIGHT});
    amount_->set_value(amount_value);

    // Starts without a caption because refresh() writes one that includes the capacity.
    order_row(Row::supply, {}, "supply");
    order_row(Row::rescue, tr("BURADAKİ GEMİYE YAKIT GÖTÜR"), "rescue");
    // selected must be set before request_order, which reads its target from there. The flight
    // home then passes the same quote and confirmation as any other travel order.
    row_button(Row::home, tr("ANA KOLONİYE DÖN • YOLA ÇIK"), [this] {
        if (!campaign_ref) return;
        selected = campaign_ref->home_planet;
        refresh();
        request_order("travel");
    });
    // This row and the landing row only emit a signal; the receiver carries out the change.
    row_button(Row::park, tr("KOLONİYİ YÖNET • GEMİ VE PİLOT BURADA KALIR"),
               [this] { park_requested.emit(); });
    row_button(
        Row::land, tr("GEZEGENİN YÜZEYİNE İN"), [this] { land_requested.emit(); },
        LANDING_HEIGHT);

    auto& note = column_->emplace_child<Label>(
        "Note", tr("Küçük gemi: yalnız pilot. Kargo Gemisi: pilot + en fazla 10 kişi. Rota "
                   "seçince uçuş süresi ve yakıt gereksinimi yukarıda görünür."));
    note.set_wrap(true);
    note.set_font_size(12.0F);
    note.set_color(NOTE_GREY);

    // While the confirmation is open the panel behind it is dimmed and takes no clicks.
    shade_ = &emplace_child<Panel>("Shade", SHADE_COLOR);
    shade_->set_visible(false);
    dialog_ = &emplace_child<Dialog>("ShortFuel");
    dialog_->set_title(tr("YAKIT YETERSİZ"));
    dialog_->title_label().set_color(STATS_WARNING);
    dialog_->title_label().set_font_size(18.0F);
    dialog_->set_text(
        tr("Yakıt yetersiz ve burada yörünge ikmal istasyonu yok. Yine de uçuşu başlatmak "
           "istiyor musunuz? Yakıt biterse hedefe ulaşamadan uzayda kalabilirsiniz."));
    dialog_->text_label().set_wrap(true);
    dialog_->text_label().set_custom_minimum_size({420.0F, 0.0F});
    dialog_->set_color(DIALOG_COLOR);
    for (Button* b : {&dialog_->ok_button(), &dialog_->cancel_button()})
        b->set_custom_minimum_size({140.0F, BUTTON_HEIGHT});
    // Moving out of an optional does not empty it, so reset() is needed. It comes before the
    // signal so that an order a handler leaves pending is not wiped afterwards. The separate
    // signal tells the receiver that the player accepted the fuel shortage.
    dialog_->confirmed.connect(dialog_->lifetime(), [this] {
        shade_->set_visible(false);
        if (!pending_order) return;
        const FlightOrder order = std::move(*pending_order);
        pending_order.reset();
        unsafe_order_requested.emit(order);
    });
    // Cancelling drops the order, so a later confirmation cannot send it.
    dialog_->cancelled.connect(dialog_->lifetime(), [this] {
        shade_->set_visible(false);
        pending_order.reset();
    });
    queue_layout();
}

// Ignores a row that has not been built. Rows that are not buttons take only the visibility.
void planet_planner::set_row(Row which, bool shown, bool enabled) {
    Control* r = row(which);
    if (!r) return;
    r->set_visible(shown);
    if (auto* b = dynamic_cast<Button*>(r)) b->set_disabled(!enabled);
}

// Unlike set_row, this needs the row to exist. A forceable quote gives an enabled button that
// still shows the reason as its tooltip; an empty quote gives a disabled one with no tooltip.
void planet_planner::set_order_row(Row which, const Dict& quote, bool shown) {
    set_row(which, shown, valid_or_forceable(quote));
    row(which)->set_tooltip(valid(quote) ? tr("Kalkış emri ver. Gemiyi platformdan yükselirken izle.")
                                         : get_string(quote, "reason", ""));
}

// Rebuilds the whole text from the travel quote, the campaign and the selected ships, and changes
// none of them. Entries missing from the quote read as zero or as not possible.
std::string planet_planner::statistics(const Dict& plan) const {
    const campaign& c = *campaign_ref;
    const std::int64_t from = origin();
    std::string text = trf(
        "Uzaklık %d • Gidiş %.1f / geri uçuş %.1f yakıt\nGemide %.1f / %.0f • Menzil: %s\n%s",
        get_int(plan, "hops", 0), get_float(plan, "out_fuel", 0.0),
        get_float(plan, "return_fuel", 0.0), c.ship_fuel, c.ship_capacity(),
        get_bool(plan, "in_range", false) ? tr("Menzil uygun") : tr("Menzil yetersiz"),
        valid(plan) ? tr("KALKIŞA HAZIR") : get_string(plan, "reason", ""));
    // The direct hop from where the flight would start, the ship's place on a mission.
    const Dict needs = travel_rules::requirements(from, selected);
    text += "\n" + trf("Doğrudan rota: Motor %d • Uranyum reaktörü %d", get_int(needs, "engine", 1),
                       get_int(needs, "reactor", 0));
    // One line per ship, only when several are selected and no mission is running. Each ship's own
    // fuel stands beside the same outward need from the shared plan.
    if (selected_ship_ids.size() > 1 && !c.mission_active) {
        for (const std::int64_t id : selected_ship_ids) {
            // Read as the rows stand: a frame's refresh must not settle the fleet.
            const Dict ship = fleet_ops::find_ship(c, id);
            text += "\n" + trf("Gemi %d • Yakıt %.1f / Gidiş %.1f", id, get_float(ship, "fuel", 0.0),
                               get_float(plan, "out_fuel", 0.0));
        }
    }
    if (selected >= 0) {
        if (c.has_orbit_station(selected)) {
            text += "\n" + trf("Yörünge yakıtı %.1f / %.0f • Dolum için yüzeyde çalışan Yakıt "
                               "İstasyonu gerekir.",
                               get_float(c.sector_state.planet(selected), "fuel", 0.0),
                               sector::ORBIT_FUEL_CAPACITY);
        } else {
            text += "\n" + tr("Yerleşim yok • Uranyum yatağı var • Reaktör gerekir");
        }
    }
    text += "\n" + (get_bool(plan, "can_return", false)
                        ? tr("Gidiş-dönüş yakıtı yeterli.")
                        : tr("Dönüş yakıtı yetmeyebilir; hedefte ikmal veya ara durak gerekir."));
    if (selected >= 0) {
        const Dict build = get_dict(c.sector_state.planet(selected), "station_build");
        if (!build.empty()) {
            // Held at zero so that a finished build cannot pass 100%. With a total of 120 and 30
            // remaining the text shows 75%; a missing or zero total shows 0% instead of dividing
            // by it. The seconds left are rounded up.
            const double remaining = std::max(0.0, get_float(build, "remaining", 0.0));
            const double total = get_float(build, "total", 0.0);
            const auto percent =
                static_cast<std::int64_t>(total > 0.0 ? (1.0 - remaining / total) * 100.0 : 0.0);
            text += "\n" + trf("Yörünge üssü kurulumu %d%% • %d sn kaldı", percent,
                               static_cast<std::int64_t>(std::ceil(remaining)));
        }
    }
    // The error is kept in a member and added at each refresh, since the text is rebuilt every
    // time.
    if (online_mode && !server_error.empty()) text += "\n" + server_error;
    return text;
}

// Derives every label and row from the current state, so it can be called at any moment and does
// nothing before build(). The offline rules are applied first and the online block at the end
// overrides them.
void planet_planner::refresh() {
    if (!campaign_ref || !column_) return;
    const campaign& c = *campaign_ref;
    // Brings the target into the range from -1 to the last planet before anything uses it as an
    // index.
    selected = std::clamp<std::int64_t>(selected, -1, sector::PLANET_COUNT - 1);
    chart_->selected = static_cast<int>(selected);

    // One quote serves the times, the statistics and the travel row, so they agree within a
    // refresh.
    const Dict plan = quote_for(selected, "travel");
    const double seconds = get_float(plan, "seconds", 0.0);
    // Added to the second time only. The allowance differs for a ship already on a mission and one
    // starting from the surface.
    const double manoeuvre =
        c.mission_active ? ORBIT_MANOEUVRE_SECONDS : SURFACE_MANOEUVRE_SECONDS;
    std::string time = trf("HEDEF: %s\nUÇUŞ: %s • KALKIŞ + İNİŞ: %s", sector::planet_name(selected),
                           time_text(seconds), time_text(seconds + manoeuvre));
    if (selected_ship_ids.size() > 1) {
        time += "\n" + trf("Seçili %d gemi • Her gemi için uçuş: %s",
                           static_cast<std::int64_t>(selected_ship_ids.size()), time_text(seconds));
    }
    time_label_->set_text(std::move(time));
    stats_label_->set_text(statistics(plan));
    // A plan that can only be forced is not valid, so it shows in the warning colour although its
    // button is enabled.
    stats_label_->set_color(!valid(plan) || !server_error.empty() ? STATS_WARNING : STATS_CALM);

    const std::int64_t from = origin();
    const bool sector_target = selected >= 0;
    // True only for a ship on the ground. On a mission at world 2 with world 2 selected, at_origin
    // and elsewhere are both true, so the refuel and travel rows can appear together.
    const bool same_surface = !c.mission_active && selected == from;
    const bool elsewhere = sector_target && !same_surface;
    const bool at_origin = selected == from;
    const bool origin_station = c.has_orbit_station(from);

    // Taken at each refresh because the capacity depends on the ship type, which limits both the
    // amount and the caption.
    const double capacity = cargo_ops::capacity(c.ship_type);
    amount_->set_range(1.0, capacity);
    // The cast holds because action() created this row as a Button.
    Button& supply = *static_cast<Button*>(row(Row::supply));
    supply.set_caption(trf("BURAYA MALZEME GÖTÜR • EN ÇOK %.0f BİRİM", capacity));

    // Seen from the surface too, but enabled only during a mission that is not in transit.
    set_row(Row::station, sector_target && at_origin && !c.has_orbit_station(selected),
            c.mission_active && !c.in_transit);
    set_row(Row::orbit, sector_target && at_origin && !c.mission_active, true);
    // In transit the quote is not taken at all, because the first condition already settles the
    // result.
    set_row(Row::refuel, at_origin && origin_station,
            !c.in_transit && valid(c.sector_state.quote(c, from, "refuel")));
    set_order_row(Row::travel, plan, elsewhere);
    // A Mars target hides these rows: their quotes are not taken.
    const Dict none;
    set_order_row(Row::attack, sector_target ? quote_for(selected, "attack") : none, elsewhere);
    set_row(Row::cargo, elsewhere, true);
    set_order_row(Row::supply, sector_target ? quote_for(selected, "supply") : none, elsewhere);
    // The rescue quote is taken only when a stranded ship waits at the target; otherwise the row
    // is hidden with an empty quote.
    const bool rescue_shown = sector_target && stranded_at(c, selected);
    set_order_row(Row::rescue, rescue_shown ? quote_for(selected, "rescue") : none, rescue_shown);
    set_row(Row::home, from != c.home_planet, !c.in_transit);
    set_row(Row::park, c.mission_active, !c.in_transit);
    // An empty reason means that landing is allowed; otherwise the text becomes the tooltip of the
    // disabled button.
    const std::string landing =
        c.worlds ? c.worlds->landing_reason(c, c.current_location) : std::string();
    set_row(Row::land, c.mission_active, landing.empty());
    row(Row::land)->set_tooltip(landing);

    // Must come last, because the calls above would make these rows visible again.
    if (online_mode) {
        for (const Row hidden : {Row::attack, Row::supply, Row::rescue, Row::station, Row::orbit,
                                 Row::park, Row::land, Row::cargo})
            row(hidden)->set_visible(false);
        // Here travel needs a valid quote, so a forceable one stays disabled. A target of -1 is
        // offered too, which the offline rule hides.
        set_row(Row::travel, !same_surface, valid(plan));
        // Keeps the visibility decided above, but the local refuel quote no longer disables the
        // button.
        set_row(Row::refuel, row(Row::refuel)->is_visible(), at_origin && origin_station);
    }
}

// Takes a new quote at the press instead of relying on the last refresh. The order is then kept
// for confirmation, refused with a reason or emitted; this method does not start the flight
// itself.
void planet_planner::request_order(std::string_view mode) {
    if (!campaign_ref || !column_) return;
    server_error.clear();
    FlightOrder order{selected, std::string(mode), Dict{}};
    if (mode == "supply" || mode == "rescue") {
        // A rescue always carries fuel, whatever cargo is chosen, and takes its amount from the
        // same box as a supply order.
        const std::string key =
            mode == "rescue" ? std::string("fuel")
                             : cargo_list_->item_metadata(cargo_list_->selected()).as_string("");
        if (!key.empty()) order.cargo.set(Key::runtime(key), amount_->value());
    }
    const Dict quote = quote_for(selected, mode);
    // Tested before validity, so a quote that can be forced always passes through the dialog. The
    // order waits in pending_order until the player confirms or cancels.
    if (get_bool(quote, "can_force", false)) {
        pending_order = std::move(order);
        shade_->set_rect(rect());
        shade_->set_visible(true);
        dialog_->popup(rect());
        // The wrapped text settles its height at the dialog's width: lay it out once more.
        dialog_->popup(rect());
        return;
    }
    if (!valid(quote)) {
        const std::string reason = get_string(quote, "reason", "");
        // The reason also goes into the colony's note, since the line added to the statistics
        // disappears with the next refresh.
        campaign_ref->colony().note = reason;
        stats_label_->set_text(stats_label_->text() + "\n" + reason);
        return;
    }
    order_requested.emit(order);
}

// Captions are translated while the widgets are built, so a new language needs a full rebuild. A
// panel already waiting for deletion is left alone.
void planet_planner::_language_changed(std::string_view locale) {
    (void)locale;
    if (is_queued_for_deletion()) return;
    const bool shown = is_visible();
    initialize(campaign_ref);
    // Without a campaign refresh() returns early, and this line is then what gives the new chart
    // its target.
    chart_->selected = static_cast<int>(selected);
    set_visible(shown);
}

}  // namespace vortana
