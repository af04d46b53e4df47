/*
 * Runs the player's side of an online match on the colony screen: it builds the controls under the
 * client, turns presses into messages to the room and applies the answers. Orders go through
 * issue, which numbers them, and settle_command matches a reply by that number to a waiting flight
 * or landing. An arrival goes from a flight in the choose_landing phase through
 * request_arrival_landing and landing_preview to the picker, whose confirmation is sent as another
 * order. Between these steps pending_flight, pending_landing and landing_request hold what is
 * awaited. The controls live in the node tree and are reached through handles that may yield null,
 * so build_game must come first.
 */
#include "online/online_game_screen.hpp"

#include <algorithm>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/capture_notice.hpp"
#include "colony_screen/colony_attack_alert.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/colony_views.hpp"
#include "colony_screen/landing_picker.hpp"
#include "colony_screen/planet_planner.hpp"
#include "core/format.hpp"
#include "core/json.hpp"
#include "engine/audio.hpp"
#include "engine/containers.hpp"
#include "engine/widgets.hpp"
#include "online/apply_state.hpp"
#include "online/online_campaign.hpp"
#include "online/online_client.hpp"
#include "online/online_flight_plan.hpp"
#include "online/warp_travel.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/world_record.hpp"

namespace vortana {
namespace {

constexpr std::size_t ALERT_LINE = 1;  // the attack banner's place in the main column
constexpr std::size_t FLIGHT_LINE = 3;  // the flight row's
constexpr Color FLIGHT_FILL{0.35F, 0.75F, 1.0F, 1.0F};
constexpr Color LEAVE_TINT{1.0F, 0.72F, 0.68F, 1.0F};

// The room's arrival landing waits in this phase.
constexpr std::string_view CHOOSE_LANDING = "choose_landing";

// A missing or null group falls back to the flight's id, so a lone ship forms a group of its own:
// id 7 with a null group gives 7. With neither key the result is -1.
std::int64_t group_of(const Dict& flight) {
    const Value* group = flight.find("group");
    if (!group || group->is_null()) group = flight.find("id");
    return group ? group->as_int(-1) : -1;
}

// The preview campaign of an arrival landing, owned by the picker it feeds so that both go
// together; it never steps.
class PreviewHolder final : public Node {
  public:
    explicit PreviewHolder(std::unique_ptr<online_campaign> c)
        : Node("PreviewCampaign"), held(std::move(c)) {
        set_processing(false);
    }
    // The picker is initialized with a reference to this campaign, so it must stay here for as
    // long as the picker exists.
    std::unique_ptr<online_campaign> held;
};

}  // namespace

online_game_screen::online_game_screen(online_client& client, Options options)
    : client_(client), options_(std::move(options)) {}

online_game_screen::~online_game_screen() {
    alive_.reset();
    Control* game = game_.get();
    if (!game) return;
    // Deleted now when nothing of it runs, so no control outlives what it points at.
    if (Node* parent = game->parent()) {
        // When the parent hands the control over, `owned` destroys it on return. An empty result
        // means it is still in the tree, and the deletion is queued below instead.
        if (std::unique_ptr<Node> owned = parent->remove_child(*game)) return;
    }
    game->queue_free();
}

// Null before build_game and once the control is no longer usable, so callers test the result on
// every use instead of keeping the pointer.
colony_ui* online_game_screen::ui() const {
    return ui_.usable();
}
Label* online_game_screen::status() const {
    return ui() ? ui()->header_extra : nullptr;
}
planet_planner* online_game_screen::planner() const {
    return planner_.usable();
}
landing_picker* online_game_screen::picker() const {
    return picker_.usable();
}
warp_travel* online_game_screen::warp() const {
    return warp_.usable();
}
colony_attack_alert* online_game_screen::attack_alert() const {
    return alert_.usable();
}

// ---- Building ----

Button& online_game_screen::tool(const std::string& caption, std::function<void()> press) {
    // Dereferenced without a test: build_game sets ui_ before it adds the first tool.
    colony_ui& screen = *ui();
    auto& b = screen.toolbar->emplace_child<Button>("", caption);
    b.set_custom_minimum_size({0.0F, TOOLBAR_HEIGHT});
    b.set_font_size(TOOLBAR_CAPTION);
    b.pressed.connect(b.lifetime(), guarded(std::move(press)));
    return b;
}

// The order matters: ui_ is set before tool() and build_planner() use it, and lines are inserted
// in the main column from the top down so that their fixed indexes hold.
void online_game_screen::build_game() {
    client_.clear_for_game();
    auto& game = client_.emplace_child<Control>("Game");
    game.set_mouse_filter(MouseFilter::ignore);
    // Below the loading and reconnect overlays.
    client_.move_child(game, 0);
    game_ = handle_of(game);

    auto& screen = game.emplace_child<colony_ui>(options_.art, client_.clock());
    ui_ = handle_of(screen);
    screen.compact_layout = true;
    screen.network_action = guarded([this](const Dict& command) { issue(command); });
    // A shared_ptr made from an empty one owns nothing and never deletes the campaign. It only
    // satisfies interfaces that want a shared_ptr; the campaign remains a member of client_ and
    // must outlive its users.
    std::shared_ptr<campaign> shared(std::shared_ptr<campaign>{}, &client_.campaign);
    planner_campaign_ = shared;
    screen.views = colony_views(shared);
    if (options_.audio) {
        AudioBackend* audio = options_.audio;
        std::string root = options_.asset_root;
        const Clock* clock = &client_.clock();
        // Captures the backend, the clock and a copy of the path rather than this screen, so the
        // callback depends only on the backend and clock staying alive.
        screen.views.map = [audio, root, clock](colony_map& map) {
            map.links().attach_audio(*audio, *clock, root);
        };
    }
    screen.set_rect(client_.rect());
    screen.initialize(client_.campaign);
    // Orders given on the map take the same path as those of the screen, so they too get a number,
    // the selection and the connection test of issue.
    screen.map_view->network_action = screen.network_action;
    if (options_.textures && options_.art) screen.map_view->build_atlas(*options_.textures);

    auto& banner = screen.layout_column->emplace_child<Label>("AttackBanner");
    banner.set_font_size(STATUS_SIZE);
    banner.set_wrap(true);
    screen.layout_column->move_child(banner, ALERT_LINE);
    if (!options_.audio) silent_ = std::make_unique<NullAudioBackend>();
    auto& alert = game.emplace_child<colony_attack_alert>(
        options_.audio ? *options_.audio : *silent_, options_.asset_root);
    alert.initialize(banner);
    alert_ = handle_of(alert);

    screen.header_extra->set_visible(true);

    // Centred on the buttons' height.
    auto& label_box = screen.toolbar->emplace_child<CenterContainer>("ViewLabel");
    label_box.set_custom_minimum_size({0.0F, TOOLBAR_HEIGHT});
    label_box.emplace_child<Label>("Text", tr("GÖRÜNÜM:")).set_font_size(TOOLBAR_CAPTION);
    planet_choice_ = &screen.toolbar->emplace_child<OptionButton>("PlanetChoice");
    planet_choice_->set_custom_minimum_size({0.0F, TOOLBAR_HEIGHT});
    planet_choice_->set_font_size(TOOLBAR_CAPTION);
    planet_choice_->set_tooltip(tr("Yalnız görüntüyü değiştirir; gemileri hareket ettirmez."));
    // The item's metadata is the planet id stored by update_view_choice; the index is only a
    // position in the sorted list. A negative index, meaning no item, is ignored.
    planet_choice_->item_selected.connect(
        planet_choice_->lifetime(), guarded([this](int index) {
            if (planet_choice_ && index >= 0)
                request_view(planet_choice_->item_metadata(index).as_int(-1));
        }));
    // The home planet is read from the snapshot at the press, not when the button is built, so a
    // later snapshot is respected.
    tool(tr("ANA KOLONİ"), [this] { request_view(get_int(client_.state.snapshot, "home", -1)); });
    tool(tr("GEMİ GÖNDER"), [this] { send_selected_ships(); });
    orbit_refuel_ = &tool(tr("YÖRÜNGEDEN YAKIT AL"), [this] { issue(Dict{{"op", "orbit_refuel"}}); });
    orbit_refuel_->set_visible(false);
    tool(tr("ÖĞRETİCİ"), [this] {
        if (options_.open_tutorial) options_.open_tutorial();
    });
    tool(tr("ODADAN AYRIL"), [this] { client_.leave(); }).set_modulate(LEAVE_TINT);
    // Moved after the tools have been added, so that the colony status ends up last in the
    // toolbar.
    if (Node* colonies = screen.toolbar->find_child("ColonyStatus"))
        screen.toolbar->move_child(*colonies, screen.toolbar->child_count() - 1);

    flight_row_ = &screen.layout_column->emplace_child<HBox>("OnlineFlightRow");
    flight_row_->set_separation(8.0F);
    flight_label_ = &flight_row_->emplace_child<Label>("FlightText");
    flight_label_->set_font_size(FLIGHT_TEXT_SIZE);
    flight_bar_ = &flight_row_->emplace_child<ProgressBar>("FlightProgress");
    flight_bar_->set_custom_minimum_size({FLIGHT_BAR_WIDTH, FLIGHT_BAR_HEIGHT});
    flight_bar_->set_range(0.0, 100.0);
    flight_bar_->set_fill_color(FLIGHT_FILL);
    flight_button_ = &flight_row_->emplace_child<Button>("ChooseLanding", tr("İNİŞ YERİ SEÇ"));
    flight_button_->set_custom_minimum_size({0.0F, TOOLBAR_HEIGHT});
    flight_button_->set_font_size(TOOLBAR_CAPTION);
    // Opens the first flight that waits for a landing place. It does not consult offered_groups,
    // so a landing the player cancelled can be opened again from here.
    flight_button_->pressed.connect(flight_button_->lifetime(), guarded([this] {
        for (const Value& v : get_array(client_.state.snapshot, "flights")) {
            const Dict* f = v.dict_ptr();
            if (f && get_string_view(*f, "phase", "") == CHOOSE_LANDING) {
                request_arrival_landing(group_of(*f));
                return;
            }
        }
    }));
    flight_button_->set_visible(false);
    flight_row_->set_visible(false);
    // Index 3 already counts the attack banner, which was put at index 1 above; moving the row
    // before the banner is in place would shift it.
    screen.layout_column->move_child(*flight_row_, FLIGHT_LINE);

    build_planner();

    screen.order_requested.connect(
        screen.lifetime(), guarded([this](std::int64_t index, const std::string& mode, const Dict&) {
            if (mode == "refuel") issue(Dict{{"op", "orbit_refuel"}});
            else choose_landing(index);
        }));
    screen.exit_requested.connect(screen.lifetime(), guarded([this] { client_.leave(); }));
    client_.queue_layout();
}

// Expects ui_ and planner_campaign_ to be set already, as build_game does before calling it.
void online_game_screen::build_planner() {
    colony_ui& screen = *ui();
    auto& planner = screen.planner->emplace_child<planet_planner>();
    planner_ = handle_of(planner);
    planner.online_mode = true;
    // The same quote function that choose_landing checks before sending, so the planner and the
    // order follow one set of rules.
    planner.online_plan = &online_flight_plan::quote;
    planner.initialize(planner_campaign_);
    planner.place_on(client_.rect().size);
    planner.order_requested.connect(planner.lifetime(), guarded([this](const FlightOrder& order) {
        if (order.mode == "refuel") issue(Dict{{"op", "orbit_refuel"}});
        else choose_landing(order.index);
    }));
    planner.closed.connect(planner.lifetime(), guarded([this] {
        if (colony_ui* s = ui()) s->planner->set_visible(false);
    }));
    planner.refresh();
}

// ---- Commands ----

std::int64_t online_game_screen::issue(Dict command) {
    // Returns 0 when nothing was sent, and callers take a positive number as a sent order. No
    // sequence number is used up in that case.
    colony_ui* screen = ui();
    if (!screen || !client_.peer || !client_.connection_ready ||
        client_.peer->state() != WebSocketState::open)
        return 0;
    screen->local_notice.clear();
    colony_map& map = *screen->map_view;
    command.set("planet", client_.state.selected_planet);
    command.set("lang", locale());
    // The selection travels with every command, taken from the map at the moment of sending. This
    // is why the flight order in choose_landing names no ships itself.
    Array people, ships;
    for (const std::int64_t id : map.selection_ids())
        people.push_back(id);
    for (const std::int64_t id : map.selected_ships())
        ships.push_back(id);
    command.set("selection", Dict{{"people", people},
                                  {"ships", ships},
                                  {"building", map.selected_building},
                                  {"village", map.selected_village},
                                  {"deposit", Array{std::int64_t{map.selected_deposit.x},
                                                    std::int64_t{map.selected_deposit.y}}}});
    const std::int64_t number = ++client_.sequence;
    // Map orders are remembered under their number before sending, so that settle_command can
    // finish the right placement even if several are under way.
    if (get_string_view(command, "op", "") == "map") {
        map.pending_orders[number] = Dict{{"point", command.get("point")},
                                          {"placement", get_string(command, "placement", "")},
                                          {"revision", map.placement_revision()}};
    }
    client_.send(Dict{{"type", "command"}, {"sequence", number}, {"command", command}});
    info(tr("Emir gönderiliyor…"));
    return number;
}

// Applies one reply: the placement on the map, the voice, the notice, and then the flight or
// landing that waited for this number.
void online_game_screen::settle_command(const Dict& result) {
    const std::int64_t number = get_int(result, "sequence", 0);
    // Replies count only in rising order. After reply 5, another 5 or a late 4 is dropped and 6 is
    // handled, so a repeated reply cannot sound or show its notice twice.
    if (number <= last_reply_sequence) return;
    last_reply_sequence = number;
    colony_ui* screen = ui();
    if (!screen) return;
    const bool ok = get_bool(result, "ok", false);
    const Dict reply = get_dict(result, "reply");
    const std::string event = get_string(reply, "event", "");
    colony_map& map = *screen->map_view;
    // A command can be carried out and still answer with a "reject" event; the placement counts as
    // accepted only when neither says no.
    map.finish_placement_order(number, ok && event != "reject");
    if ((event == "accept" || event == "reject") && map.voice)
        map.voice(get_string(reply, "role", ""), event);
    // Kept apart from `note`, which gets a general refusal text below. The picker needs to know
    // whether the room gave a reason, because it has its own fallback text.
    const std::string room_note = room_text(get_string_view(result, "note", ""));
    std::string note = room_note;
    if (note.empty() && !ok) note = tr(REFUSED_NOTE);
    if (!note.empty()) {
        if (colony_model* m = screen->model()) m->note = note;
        screen->show_notice(note, !ok);
    }
    // The planner closes only when the room accepts the flight. A refusal brings it back with the
    // reason, even if the player has hidden it meanwhile.
    if (number == pending_flight) {
        pending_flight = 0;
        if (planet_planner* p = planner()) {
            if (ok) {
                p->server_error.clear();
                screen->planner->set_visible(false);
            } else {
                p->server_error = note;
                screen->planner->set_visible(true);
                p->refresh();
            }
        }
    }
    // Success ends the whole arrival. A refusal keeps both landing_request and the picker, so that
    // the player can confirm another cell for the same group.
    if (number == pending_landing) {
        pending_landing = 0;
        if (ok) {
            landing_request.reset();
            close_picker();
        } else if (landing_picker* open = picker()) {
            open->set_submitting(false);
            if (open->label) open->label->set_text(room_note.empty() ? tr(LANDING_REFUSED) : room_note);
        }
    }
}

void online_game_screen::forget_pending_orders() {
    if (colony_ui* screen = ui()) screen->map_view->pending_orders.clear();
    // The lost connection takes the answers still awaited with it: a landing being confirmed
    // can be confirmed again, and a preview that will never come no longer holds the overlay.
    if (landing_picker* open = picker()) {
        if (pending_landing > 0) open->set_submitting(false);
    } else {
        // offer_arrival_landing does nothing while a request is set, so one left here without an
        // answer would block the groups that arrive later.
        landing_request.reset();
        // An overlay still running is left alone; its finished signal calls offer_arrival_landing
        // later.
        if (const warp_travel* w = warp(); w && w->completed) close_warp();
    }
    pending_landing = 0;
}

// ---- Planets ----

std::string online_game_screen::planet_name(std::int64_t planet) const {
    return colony_ui::world_name(planet);
}

void online_game_screen::request_view(std::int64_t planet) {
    if (!ui()) return;
    // Dropping the request makes landing_preview ignore an answer that is still on its way, so no
    // picker opens over the newly requested view.
    landing_request.reset();
    ui()->planner->set_visible(false);
    close_picker();
    client_.send(Dict{{"type", "view"}, {"planet", planet}});
    info(trf("Görünüm açılıyor: %s", planet_name(planet)));
}

// Fills the planet list from a view message and selects the planet shown. An empty view leaves the
// control as it is.
void online_game_screen::update_view_choice(const Dict& view) {
    if (!planet_choice_ || view.empty()) return;
    const std::int64_t viewed = get_int(view, "planet", client_.state.selected_planet);
    Array listed = get_array(view, "viewable_planets");
    if (listed.empty()) listed = get_array(view, "planets");
    std::vector<std::int64_t> planets;
    for (const Value& v : listed)
        planets.push_back(v.as_int(-99));
    // The planet on view is added even if the room did not list it, since select_viewed can only
    // choose an existing item.
    if (std::find(planets.begin(), planets.end(), viewed) == planets.end()) planets.push_back(viewed);
    std::sort(planets.begin(), planets.end());
    Array sorted;
    for (const std::int64_t p : planets)
        sorted.push_back(p);
    // Built from the sorted ids, so the same planets in another order, such as 3, 1 and 1, 3, give
    // the same signature and the items are not rebuilt.
    const std::string signature = to_json(Value(sorted));
    // The count is tested as well because the signature is kept here and not in the control: a
    // newly built, empty list needs filling even when the planets are unchanged.
    if (signature != planets_signature || planet_choice_->item_count() == 0) {
        planets_signature = signature;
        planet_choice_->clear_items();
        for (const std::int64_t p : planets)
            planet_choice_->add_item(planet_name(p), p);
    }
    select_viewed(viewed);
}

// Searches by planet id. If no item matches, the current choice stays.
void online_game_screen::select_viewed(std::int64_t planet) {
    if (!planet_choice_) return;
    for (int i = 0; i < planet_choice_->item_count(); ++i) {
        if (planet_choice_->item_metadata(i).as_int(-99) == planet) {
            planet_choice_->select(i);
            return;
        }
    }
}

void online_game_screen::reset_view_choice(std::int64_t planet) {
    select_viewed(planet);
    info(tr("Bu gezegende nüfusunuz veya geminiz yok."));
}

void online_game_screen::center_view(Vec2 cell) {
    if (colony_ui* screen = ui()) screen->map_view->center_on(cell);
}

// ---- Sending ships ----

void online_game_screen::send_selected_ships() {
    colony_ui* screen = ui();
    if (!screen) return;
    if (!screen->map_view->ships_selected()) {
        const std::string text = tr("Önce gönderilecek gemileri seçin.");
        info(text);
        set_status(text);
        return;
    }
    screen->open_planner();
    if (planet_planner* p = planner()) {
        p->selected_ship_ids = screen->map_view->selected_ships();
        p->refresh();
    }
}

// Sends the selected ships to a world without a landing cell; with choose_on_arrival set, the cell
// comes later through the picker and the land_fleet order. Does nothing while a picker is open.
void online_game_screen::choose_landing(std::int64_t target) {
    colony_ui* screen = ui();
    if (!screen || picker()) return;
    const std::vector<std::int64_t> ships = screen->map_view->selected_ships();
    if (ships.empty()) {
        set_status(tr("Önce gönderilecek gemileri seçin."));
        return;
    }
    // Checked against the local campaign first, so a flight that cannot go shows its reason at
    // once and no command is sent.
    const Dict quote = online_flight_plan::quote(client_.campaign, target, ships);
    if (!get_bool(quote, "valid", false)) {
        const std::string reason = get_string(quote, "reason", "");
        screen->show_notice(reason, true);
        if (planet_planner* p = planner()) {
            p->server_error = reason;
            screen->planner->set_visible(true);
            p->refresh();
        }
        return;
    }
    const std::int64_t number =
        issue(Dict{{"op", "flight"}, {"target", target}, {"choose_on_arrival", true}});
    if (number > 0) pending_flight = number;
}

// ---- Arrival landing ----

void online_game_screen::offer_arrival_landing() {
    // One arrival at a time: while a picker is open or a preview is awaited, the other groups wait
    // for a later call.
    if (picker() || landing_request) return;
    const warp_travel* overlay = warp();
    for (const Value& v : get_array(client_.state.snapshot, "flights")) {
        const Dict* f = v.dict_ptr();
        if (!f || get_string_view(*f, "phase", "") != CHOOSE_LANDING) continue;
        const std::int64_t group = group_of(*f);
        if (offered_groups.count(group)) continue;
        // An open overlay holds every group back until it completes, then all but its own.
        if (overlay && (!overlay->completed || group != client_.state.warp_group)) continue;
        // Marked before the request, so a group is offered by itself only once. After a cancel,
        // repeated calls do not reopen the picker.
        offered_groups.insert(group);
        request_arrival_landing(group);
        return;
    }
}

// Gathers the waiting ships of one group and asks for the state of their target world. The picker
// opens only when the answer reaches landing_preview.
void online_game_screen::request_arrival_landing(std::int64_t group) {
    if (picker()) return;
    std::optional<LandingRequest> request;
    for (const Value& v : get_array(client_.state.snapshot, "flights")) {
        const Dict* f = v.dict_ptr();
        if (!f || get_string_view(*f, "phase", "") != CHOOSE_LANDING || group_of(*f) != group)
            continue;
        // The first matching flight sets the target for the group, and its ship becomes the active
        // one in the preview. Flights 4 and 5 of group 4 give one request with two ships.
        if (!request) request = LandingRequest{group, get_int(*f, "target", -1), {}};
        request->ships.push_back(get_int(*f, "ship_id", -1));
    }
    // No flight of the group waits any longer, so there is nothing to land and no message goes
    // out.
    if (!request) return;
    landing_request = request;
    client_.send(Dict{{"type", "landing_preview"}, {"target", request->target}});
    info(tr("İniş platformları güncelleniyor…"));
}

void online_game_screen::landing_preview(const Dict& message) {
    // The answer must name the world last asked for. The fallback -99 differs from the -1 a
    // request gets without a target, so two missing targets do not match.
    if (picker() || !landing_request || get_int(message, "target", -99) != landing_request->target)
        return;
    show_landing_preview(get_dict(message, "record"));
}

void online_game_screen::show_landing_preview(const Dict& record) {
    Control* game = game_.usable();
    if (!game || !landing_request) return;
    const LandingRequest request = *landing_request;
    // The picker works on a campaign of its own, filled from the record, so that trying out
    // landing places leaves the client's campaign alone.
    auto preview = std::make_unique<online_campaign>(client_.clock());
    preview->engine = client_.campaign.engine;
    WorldRecord& world = preview->worlds->ensure_world(*preview, request.target);
    // Deep copies keep the preview from sharing nested rows with the received message.
    world.model->restore(get_dict(record, "model").duplicate_deep());
    world.ships = get_array(record, "ships").duplicate_deep();
    world.stock = get_dict(record, "stock").duplicate_deep();
    world.colonized = get_bool(record, "colonized", false);
    Array convoy;
    // The first ship leads and the rest form the convoy: ships 11, 12 and 13 give active ship 11
    // and convoy rows for 12 and 13. The room's flights are not changed by this.
    for (std::size_t i = 0; i < request.ships.size(); ++i) {
        if (i == 0) preview->active_ship_id = request.ships[i];
        else convoy.push_back(Dict{{"id", request.ships[i]}, {"hp", 100}});
    }
    preview->convoy_flights = convoy;

    auto& open = game->emplace_child<landing_picker>(options_.art);
    // Ownership moves into a child of the picker and `preview` is null from here on, so the code
    // below uses `held`.
    online_campaign& held = *open.emplace_child<PreviewHolder>(std::move(preview)).held;
    open.set_rect(game->rect());
    open.initialize(held, request.target);
    if (options_.textures && options_.art && open.map) open.map->build_atlas(*options_.textures);
    picker_ = handle_of(open);
    open.confirmed.connect(open.lifetime(), guarded([this](Cell cell) {
        landing_picker* p = picker();
        // While a confirmation is on its way a second press is ignored; settle_command or
        // forget_pending_orders clears the flag again.
        if (!p || p->submitting || !landing_request) return;
        const std::int64_t number = issue(Dict{{"op", "land_fleet"},
                                               {"group", landing_request->group},
                                               {"x", std::int64_t{cell.x}},
                                               {"y", std::int64_t{cell.y}}});
        // Nothing was sent, so the picker stays usable and the player can confirm again.
        if (number <= 0) return;
        pending_landing = number;
        p->set_submitting(true);
    }));
    open.manage_platforms.connect(open.lifetime(), guarded([this] {
        // Read before request_view, which clears landing_request.
        const std::int64_t target = landing_request ? landing_request->target : -1;
        close_picker();
        request_view(target);
    }));
    open.cancelled.connect(open.lifetime(), guarded([this] {
        close_picker();
        // The flight still waits in space. Its group stays in offered_groups, so the player
        // returns to it with the flight row's button.
        landing_request.reset();
    }));
    // Closed only after the picker has been built, so the overlay stays up until there is
    // something to show beneath it.
    close_warp();
    client_.queue_layout();
}

void online_game_screen::close_picker() {
    // The deletion is queued because this also runs inside the picker's own signals. Clearing the
    // handle makes picker() null at once, so another picker may open without waiting for the
    // deletion.
    if (landing_picker* p = picker()) p->queue_free();
    picker_ = {};
}

// ---- Warp overlay ----

bool online_game_screen::warp_overlay_open() const {
    return warp() != nullptr;
}

// Shows at most one overlay; a call while one is open changes neither its title nor its time.
void online_game_screen::open_warp_overlay(const std::string& title, double seconds) {
    Control* game = game_.usable();
    if (!game || warp()) return;
    auto& overlay = game->emplace_child<warp_travel>();
    overlay.initialize(title, seconds);
    overlay.hold_until_ready = true;
    overlay.set_rect(game->rect());
    warp_ = handle_of(overlay);
    // offer_arrival_landing holds groups back until the overlay completes, so the end of the trip
    // is the moment to try again.
    overlay.finished.connect(overlay.lifetime(), guarded([this] { offer_arrival_landing(); }));
    client_.queue_layout();
}

void online_game_screen::close_warp() {
    if (warp_travel* w = warp()) w->queue_free();
    warp_ = {};
    // The group belongs to the overlay's trip; -1 leaves no group tied to it.
    client_.state.warp_group = -1;
}

// ---- What the state application sets ----

void online_game_screen::reset_captures(const Array& conquests) {
    if (colony_ui* screen = ui(); screen && screen->capture_notice)
        screen->capture_notice->reset_to(conquests);
}

// Tells whether the list held a capture not seen before, by comparing sizes: 2 seen before and 3
// after gives true. Without a notice control the answer is false.
bool online_game_screen::observe_captures(const Array& conquests) {
    colony_ui* screen = ui();
    if (!screen || !screen->capture_notice) return false;
    const std::size_t before = screen->capture_notice->seen.size();
    screen->capture_notice->observe(conquests);
    return screen->capture_notice->seen.size() > before;
}

void online_game_screen::rebuild_actions() {
    if (colony_ui* screen = ui()) screen->rebuild_actions();
}

void online_game_screen::redraw_map() {
    if (colony_ui* screen = ui()) screen->map_view->prepare_redraw();
}

// Points the screen, the map and the planner at the client's campaign again. The planner gets the
// non-owning pointer made in build_game.
void online_game_screen::hand_campaign() {
    colony_ui* screen = ui();
    if (!screen) return;
    screen->campaign = &client_.campaign;
    screen->map_view->campaign = &client_.campaign;
    if (planet_planner* p = planner()) p->replace_campaign(planner_campaign_);
}

// Together with set_selection this lets a caller save the selected ships and people and put them
// back later. Building, village and deposit are not included.
MapSelection online_game_screen::selection() const {
    colony_ui* screen = ui();
    if (!screen) return {};
    const colony_map& map = *screen->map_view;
    return {map.selected_ship_ids, map.selected_ship_id, map.selected_people, map.selected_person};
}

void online_game_screen::set_selection(const MapSelection& s) {
    colony_ui* screen = ui();
    if (!screen) return;
    colony_map& map = *screen->map_view;
    map.selected_ship_ids = s.ships;
    map.selected_ship_id = s.ship;
    map.selected_people = s.people;
    map.selected_person = s.person;
}

void online_game_screen::clear_selection() {
    if (colony_ui* screen = ui()) screen->clear_selection();
}

void online_game_screen::hide_context_drawer() {
    if (colony_ui* screen = ui(); screen && screen->context_drawer)
        screen->context_drawer->set_visible(false);
}

void online_game_screen::set_attack_locations(const std::vector<std::string>& planet_names) {
    if (colony_attack_alert* alert = attack_alert()) alert->set_locations(planet_names);
}

void online_game_screen::set_orbit_refuel(bool shown, const std::string& caption) {
    if (!orbit_refuel_) return;
    orbit_refuel_->set_visible(shown);
    orbit_refuel_->set_caption(caption);
}

void online_game_screen::set_status(const std::string& text) {
    if (colony_ui* screen = ui(); screen && screen->header_extra) screen->header_extra->set_text(text);
}

// The row's label, bar and button are created together with it, so testing the row covers all
// four. Progress is on the bar's scale of 0 to 100.
void online_game_screen::set_flight_row(bool shown, double progress, const std::string& text,
                                        bool choose) {
    if (!flight_row_) return;
    flight_row_->set_visible(shown);
    flight_bar_->set_value(progress);
    flight_label_->set_text(text);
    // Both flags are needed, so a hidden row never leaves its button marked visible.
    flight_button_->set_visible(shown && choose);
}

void online_game_screen::set_departures(const Array& departures) {
    if (colony_ui* screen = ui()) screen->map_view->online_departures = departures;
}

void online_game_screen::show_match_summary(bool victory, const Dict& ranking, double elapsed,
                                            bool ranked) {
    // The overlay goes even if its trip is unfinished, so that it does not stay over the summary.
    close_warp();
    if (options_.show_summary) options_.show_summary(victory, ranking, elapsed, ranked);
}

void online_game_screen::show_notice(const std::string& text) {
    // The flag is the one settle_command sets for refused orders, so these notices look like
    // refusals.
    if (colony_ui* screen = ui()) screen->show_notice(text, true);
}

void online_game_screen::info(const std::string& text) {
    if (colony_ui* screen = ui(); screen && screen->info) screen->info->set_text(text);
}

}  // namespace vortana
