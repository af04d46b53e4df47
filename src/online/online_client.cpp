/*
 * Runs the player's side of an online match, from the room menu to the save on leaving, with
 * frame_step as its motor. A room service request brings back an address and a ticket;
 * connect_room checks the address, open_room_socket connects, and the first open frame sends the
 * hello. After that receive sorts the packets: lobby messages fill the panel, and state packets
 * pass through the delta decoder into apply_state, which can build the game screen. When the
 * socket drops, connection_lost raises `reconnecting` and frame_step asks for a new ticket until
 * one works or the refusal is final. That flag, `bot_launching` and `leaving` decide what the same
 * message or failure shows. Code that calls out must check `closed_` afterwards, since the client
 * may have ended meanwhile.
 */
#include "online/online_client.hpp"

#include <algorithm>
#include <utility>

#include "core/clock.hpp"
#include "core/format.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"
#include "engine/containers.hpp"
#include "engine/http.hpp"
#include "online/client_screen.hpp"
#include "online/page_host.hpp"
#include "services/account_portal.hpp"
#include "services/browser_session.hpp"

namespace vortana {
namespace {

constexpr float TOOLBAR_BUTTON_HEIGHT = 26.0F;
constexpr float TOOLBAR_CAPTION = 12.0F;
constexpr float BUTTON_HEIGHT = 42.0F;
constexpr float LOADING_WIDTH = 310.0F;
constexpr float MENU_WIDTH = 520.0F;
// A WebSocket close frame has room for 123 bytes of reason: 125 of payload less 2 for the code.
constexpr std::size_t LOGGED_REASON = 123;

// `text` is the untranslated message; error_text translates it on lookup, so it follows the
// language in use.
struct ErrorText {
    std::string_view code;
    const char* text;
};
// Codes from the room service, plus "busy", which request makes itself. A code without a row, such
// as "connection", gets OTHER_ERROR.
constexpr ErrorText ERROR_TEXTS[] = {
    {"sign_in", N_("Önce Velmor Game hesabınızla giriş yapın.")},
    {"room_full", N_("Odadaki tüm yerler dolu.")},
    {"server_full", N_("Oyun odaları dolu; biraz sonra yeniden deneyin.")},
    {"existing_room", N_("Zaten bir odanız var; listedeki oda koduyla yeniden katılın.")},
    {"already_started", N_("Maç başlamış; yalnız önceki katılımcılar geri dönebilir.")},
    {"room_finished", N_("Bu maç tamamlandı. Sıralamalı yeni bot maçı başlatın.")},
    {"room_archived",
     N_("Bu kaydın yerine yeni maç başlatılmış. Ana menüden güncel kaydı seçin.")},
    {"room_busy", N_("Önceki maç kapatılıyor; kısa süre sonra yeniden deneyin.")},
    {"update_required", N_("Oyunun güncel sürümünü açın.")},
    {"settings", N_("En fazla 5 rakip koloni olabilir; insan ve bot sayılarını azaltın.")},
    {"busy", N_("Bir önceki isteğin tamamlanmasını bekleyin.")},
};
constexpr const char* OTHER_ERROR = N_("Bağlantıyı ve oda kodunu kontrol edip yeniden deneyin.");

// Refusals after which a reconnect cannot succeed.
constexpr std::string_view FINAL_REFUSALS[] = {"sign_in",       "room_finished", "room_missing",
                                               "room_closed",   "room_archived", "already_started"};

constexpr std::int64_t HUMAN_CHOICES[] = {2, 3, 4};
constexpr std::int64_t BOT_CHOICES[] = {0, 1, 2, 3};

// Has the shape of a refusal from the service, so callers handle local and remote failures on one
// path.
Dict failure(std::string_view error) {
    return Dict{{"ok", false}, {"error", error}};
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    // A non-blank character is known to exist here, so the second search cannot fail. For " AB12 "
    // the first is at 1 and the last at 4, which gives 4 characters.
    return std::string(text.substr(first, text.find_last_not_of(SPACE) - first + 1));
}

// A peer's text made safe for one log line: no controls, bounded.
std::string loggable(std::string_view text) {
    std::string out;
    // The cast matters where char is signed: bytes of 0x80 and above would be negative, fall below
    // 0x20 and turn each non-ASCII letter into question marks.
    for (const char c : text.substr(0, LOGGED_REASON))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

// Returns the host, with a port if there is one, up to the first slash. It is empty when the
// address is not https, which callers take as a refusal.
std::string host_of(std::string_view service_host) {
    constexpr std::string_view HTTPS = "https://";
    if (!service_host.starts_with(HTTPS)) return {};
    service_host.remove_prefix(HTTPS.size());
    return std::string(service_host.substr(0, service_host.find('/')));
}

}  // namespace

online_client::online_client(Options options)
    : Control("OnlineClient"),
      campaign(options.clock ? *options.clock : SystemClock::instance()),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : &SystemClock::instance()) {
    // Only the empty frame is built here; what it shows is decided in open, once the client is in
    // the tree. `content_` is the column that clear_content empties and the screens refill.
    background_ = &emplace_child<Panel>("Background", Color{0.02F, 0.03F, 0.06F, 0.97F});
    auto& center = background_->emplace_child<CenterContainer>("Center");
    content_ = &center.emplace_child<VBox>("Content");
    content_->set_separation(12.0F);
    content_->set_custom_minimum_size({MENU_WIDTH, 0.0F});
}

online_client::~online_client() = default;

std::int64_t online_client::now() const {
    return clock_->ticks_msec();
}

void online_client::on_enter_tree() {
    open();
}

void online_client::open() {
    // Entering the tree a second time must not start another match or clear the ledger.
    if (opened_) return;
    opened_ = true;
    ledger = online_score_view{};
    // A saved match comes before a new bot match, and the menu is the choice when neither is asked
    // for.
    if (!resume_bot_code.empty()) {
        show_loading(tr("Kayıtlı maç açılıyor…"));
        // The request waits for the next frame_step, so it starts after the loading overlay has
        // been put up.
        pending_open_ = [this] { resume_bot_match(resume_bot_code); };
    } else if (bot_start_count > 0) {
        show_loading(tr("Oyun hazırlanıyor…"));
        pending_open_ = [this] { start_bot_match(bot_start_count); };
    } else {
        build_menu();
    }
}

void online_client::layout() {
    // The backdrop and the loading layer cover the panel, each with its centring box inside.
    for (Control* layer : shown_controls()) {
        // Only the layer and its direct children get the full rectangle.
        layer->set_rect(rect());
        for (Node* n : layer->children())
            if (auto* inner = dynamic_cast<Control*>(n)) inner->set_rect(rect());
    }
    Control::layout();
}

// ---- Screens of the panel ----

Button& online_client::button(Node& parent, const std::string& text, std::function<void()> action) {
    auto& b = parent.emplace_child<Button>("", text);
    // The parent's name picks the style: a container called "Toolbar" gets low buttons with a
    // small caption.
    const bool toolbar = parent.name() == "Toolbar";
    b.set_custom_minimum_size({0.0F, toolbar ? TOOLBAR_BUTTON_HEIGHT : BUTTON_HEIGHT});
    if (toolbar) b.set_font_size(TOOLBAR_CAPTION);
    b.pressed.connect(lifetime(), std::move(action));
    return b;
}

void online_client::clear_content() {
    for (Node* child : content_->children())
        child->detach_and_free();
    // These pointers refer to children just freed, so they are all cleared together. Other methods
    // also read them as signs of which screen is up, for instance a null `status_` means there is
    // no label to write to.
    status_ = nullptr;
    menu_ = nullptr;
    rooms_ = nullptr;
    humans_ = nullptr;
    bots_ = nullptr;
    code_field_ = nullptr;
    start_match_ = nullptr;
    bot_error_ = nullptr;
    queue_layout();
}

// Hides the backdrop so that the game shows; build_menu makes it visible again.
void online_client::clear_for_game() {
    clear_content();
    background_->set_visible(false);
}

// Builds the whole menu anew. The backdrop has to be shown again, since clear_for_game may have
// hidden it.
void online_client::build_menu() {
    clear_content();
    background_->set_visible(true);
    auto& title = content_->emplace_child<Label>("Title", tr("ÇEVRİM İÇİ KOMUTA MERKEZİ"));
    title.set_font_size(28.0F);
    title.set_align(HAlign::center);
    status_ = &content_->emplace_child<Label>(
        "Status", tr("Arkadaşınızla ortak koloni yönetin veya komşu gezegenlerde rakip olun."));
    status_->set_wrap(true);
    status_->set_align(HAlign::center);
    menu_ = &content_->emplace_child<VBox>("Menu");
    menu_->set_separation(10.0F);
    auto& choosers = menu_->emplace_child<HBox>("Choosers");
    choosers.set_separation(10.0F);
    humans_ = &choosers.emplace_child<OptionButton>("Humans");
    // The number itself is stored with each item, and create_room reads it from there, not from
    // the caption or position.
    for (const std::int64_t n : HUMAN_CHOICES)
        humans_->add_item(trf("%d İnsan", n), n);
    humans_->select(0);
    humans_->set_expand(true);
    humans_->set_custom_minimum_size({0.0F, BUTTON_HEIGHT});
    bots_ = &choosers.emplace_child<OptionButton>("Bots");
    for (const std::int64_t n : BOT_CHOICES)
        bots_->add_item(trn("%d Bot", n, n), n);
    bots_->select(0);
    bots_->set_expand(true);
    bots_->set_custom_minimum_size({0.0F, BUTTON_HEIGHT});
    button(*menu_, tr("RAKİP ODA KUR"), [this] { create_room(false); });
    button(*menu_, tr("İŞBİRLİĞİ ODASI KUR"), [this] { create_room(true); });
    code_field_ = &menu_->emplace_child<TextField>("RoomCode");
    code_field_->set_placeholder(tr("Oda kodu"));
    code_field_->set_max_length(ROOM_CODE_LENGTH);
    button(*menu_, tr("KODLA KATIL / YENİDEN BAĞLAN"),
           [this] { join_room(code_field_ ? code_field_->text() : std::string()); });
    button(*menu_, tr("ANA MENÜYE DÖN"), [this] { leave(); });
    rooms_ = &menu_->emplace_child<VBox>("Rooms");
    rooms_->set_separation(6.0F);
    // Comes last because the reply handler fills `rooms_`, and with `request_override` set the
    // reply arrives inside this call.
    refresh_rooms();
}

void online_client::refresh_rooms() {
    request("rooms", {}, [this](Dict reply) {
        // The menu may be gone or the match running by the time the reply comes; the list is then
        // dropped.
        if (!rooms_ || state.started) return;
        if (!get_bool(reply, "ok", false)) {
            set_status(tr("Oda servisine ulaşılamadı. Biraz sonra yeniden deneyin."));
            return;
        }
        for (const Value& v : get_array(reply, "rooms")) {
            const Dict* row = v.dict_ptr();
            if (!row) continue;
            const std::string code = get_string(*row, "code", "");
            const std::string caption = get_string(*row, "name", "") + " • " +
                                        format("%d", get_int(*row, "players", 0)) + " / " +
                                        format("%d", get_int(*row, "slots", 0)) + " • " + code;
            // The code is captured by value, as the reply row does not outlive this handler.
            button(*rooms_, caption, [this, code] { join_room(code); });
        }
    });
}

void online_client::set_status(const std::string& text) {
    // During a reconnect the game screen is still up, so the text goes there and the menu is not
    // built over it.
    if (reconnecting && screen) {
        screen->set_status(text);
        return;
    }
    // Without a status label the current content is replaced by the menu. build_menu sets
    // `status_` before it requests the rooms, so a reply that calls back here finds the label and
    // does not build again.
    if (!status_) build_menu();
    status_->set_text(text);
}

std::string online_client::status_text() const {
    return status_ ? status_->text() : std::string();
}

bool online_client::menu_shown() const {
    return menu_ && menu_->is_visible();
}

bool online_client::bot_error_shown() const {
    return bot_error_ != nullptr;
}

void online_client::show_loading(const std::string& text) {
    // The overlay is built once; further calls only change its text, so one wait can follow
    // another without a flicker of new controls.
    if (!loading_) {
        loading_ = &emplace_child<Panel>("Loading", Color{0.01F, 0.02F, 0.04F, 0.93F});
        auto& center = loading_->emplace_child<CenterContainer>("Center");
        auto& column = center.emplace_child<VBox>("Column");
        column.set_custom_minimum_size({LOADING_WIDTH, 0.0F});
        column.set_separation(14.0F);
        loading_label_ = &column.emplace_child<Label>("Text");
        loading_label_->set_font_size(22.0F);
        loading_label_->set_wrap(true);
        loading_label_->set_align(HAlign::center);
        loading_bar_ = &column.emplace_child<ProgressBar>("Progress");
        loading_bar_->set_custom_minimum_size({LOADING_WIDTH, 14.0F});
        loading_bar_->set_range(0.0, 100.0);
        loading_bar_->set_fill_color({0.35F, 0.65F, 1.0F, 1.0F});
        sweep_loading_bar();
        queue_layout();
    }
    loading_label_->set_text(text);
}

void online_client::hide_loading() {
    // Does nothing without an overlay, so callers need not check for one.
    if (!loading_) return;
    loading_->detach_and_free();
    loading_ = nullptr;
    loading_label_ = nullptr;
    loading_bar_ = nullptr;
}

void online_client::sweep_loading_bar() {
    // An endless bar: it fills and starts again, with no percentage to read.
    constexpr std::int64_t SWEEP_MS = 1500;
    if (loading_bar_)
        loading_bar_->set_value(static_cast<double>(now() % SWEEP_MS) * 100.0 /
                                static_cast<double>(SWEEP_MS));
}

std::string online_client::loading_text() const {
    return loading_label_ ? loading_label_->text() : std::string();
}

// Replaces the panel with the reason, a retry and a way back, for matches that are launched
// straight from outside the menu.
void online_client::build_bot_error(const std::string& reason) {
    clear_content();
    auto& column = content_->emplace_child<VBox>("BotError");
    column.set_separation(12.0F);
    bot_error_ = &column;
    auto& text = column.emplace_child<Label>("Reason", reason);
    text.set_wrap(true);
    text.set_align(HAlign::center);
    button(column, tr("YENİDEN DENE"), [this] {
        // Makes the same choice as open. resume_bot_match does not put up the loading overlay
        // itself, so it is shown here; start_bot_match does.
        if (!resume_bot_code.empty()) {
            show_loading(tr("Kayıtlı maç açılıyor…"));
            resume_bot_match(resume_bot_code);
        } else {
            start_bot_match(bot_start_count);
        }
    });
    button(column, tr("ANA MENÜYE DÖN"), [this] { leave(); });
}

void online_client::show_lobby(const Dict& message) {
    std::string names;
    for (const Value& v : get_array(message, "members")) {
        const Dict* m = v.dict_ptr();
        if (!m) continue;
        if (!names.empty()) names += ", ";
        names += get_string(*m, "name", "");
    }
    if (!status_) build_menu();
    // The menu is hidden, not freed, and the status label and start button are kept, so repeated
    // lobby messages update the same controls.
    for (Node* child : content_->children())
        if (auto* c = dynamic_cast<Control*>(child); c && c != status_ && c != start_match_)
            c->set_visible(false);
    status_->set_text(trf("ODA KODU: %s\nKomutanlar: %s", room, names));
    if (!start_match_) {
        start_match_ = &button(*content_, tr("MAÇI BAŞLAT"), [this] { send(Dict{{"type", "start"}}); });
        start_match_->set_name("StartMatch");
    }
    // Set on each message, because `is_creator` is read anew from each welcome or lobby packet.
    start_match_->set_visible(is_creator);
}

void online_client::back_to_menu(const std::string& status) {
    // Must be cleared before build_menu, whose room list is thrown away while a match counts as
    // started.
    state.started = false;
    screen.reset();
    hide_loading();
    build_menu();
    status_->set_text(status);
}

// ---- Room service ----

void online_client::request(const std::string& action, const Dict& payload,
                            std::function<void(Dict)> done) {
    // An override answers within the call and skips the busy check, so callers must have their
    // flags set before they make a request.
    if (request_override) {
        done(request_override(action, payload));
        return;
    }
    // Only one request runs at a time. The refused caller is told at once, and the running request
    // keeps its `busy` mark.
    if (busy) {
        done(failure("busy"));
        return;
    }
    const std::string address = options_.service_host + std::string(SERVICE_PATH) + action;
    // "rooms" is the only action that is a GET; the others post their payload.
    const bool get = action == "rooms";
    // The reply can arrive after the client has been destroyed. The weak pointer is tested before
    // any member is touched.
    std::weak_ptr<int> alive = alive_;
    auto finish = [this, alive, done = std::move(done)](Dict reply) {
        if (alive.expired()) return;
        // Cleared before `done` runs, so that the handler can start a request of its own.
        busy = false;
        done(std::move(reply));
    };
    if (options_.web) {
        if (!options_.browser || !options_.browser_host) {
            finish(failure("connection"));
            return;
        }
        busy = true;
        browser_session::request(*options_.browser, *options_.browser_host, address,
                                 get ? BrowserMethod::get : BrowserMethod::post, payload,
                                 std::string(CLIENT_NAME), std::move(finish));
        return;
    }
    // An empty host means the service address is not https, and the request then ends as a
    // connection failure.
    if (!options_.http || host_of(options_.service_host).empty()) {
        finish(failure("connection"));
        return;
    }
    HttpRequest r;
    r.url = address;
    r.method = get ? HttpMethod::get : HttpMethod::post;
    r.headers = {{"Content-Type", "application/json"}, {"X-VG-Client", std::string(CLIENT_NAME)}};
    // The session header is sent only when the account portal holds a token.
    if (portal && !portal->token.empty()) r.headers.emplace_back("X-VG-Session", portal->token);
    if (!get) r.body = to_json(Value(payload));
    r.timeout_ms = SERVICE_TIMEOUT_MS;
    r.body_limit = SERVICE_BODY_LIMIT;
    // Set before the start, so a reply delivered inside the call is not followed by a `busy` that
    // stays true.
    busy = true;
    options_.http->start(std::move(r), [finish = std::move(finish)](HttpReply reply) mutable {
        std::optional<Value> object = json_object_reply(reply);
        // The reply may carry a ticket: nothing of it stays behind.
        wipe_secret(reply.body);
        finish(object ? object->as_dict() : failure("connection"));
    });
}

void online_client::create_room(bool cooperative) {
    // The choosers are read before set_status, which may rebuild the menu and with it the
    // choosers. Without a selection the room gets 2 human places and no bots.
    const std::int64_t slots =
        humans_ && humans_->selected() >= 0 ? humans_->item_metadata(humans_->selected()).as_int(2) : 2;
    std::int64_t bots =
        bots_ && bots_->selected() >= 0 ? bots_->item_metadata(bots_->selected()).as_int(0) : 0;
    // A cooperative room plays against at least one bot.
    if (cooperative) bots = std::max<std::int64_t>(bots, 1);
    set_status(tr("Oda hazırlanıyor…"));
    request("create",
            Dict{{"version", VERSION}, {"slots", slots}, {"bots", bots}, {"cooperative", cooperative}},
            [this](Dict reply) { connect_room(reply); });
}

void online_client::join_room(const std::string& code) {
    set_status(tr("Odaya bağlanılıyor…"));
    request("join", Dict{{"version", VERSION}, {"code", trimmed(code)}},
            [this](Dict reply) { connect_room(reply); });
}

void online_client::start_bot_match(std::int64_t count) {
    // The flags are set before the request, as the reply may come within it. `auto_start_bot` lets
    // receive send the start on the player's behalf, and `start_sent_` keeps that to one
    // successful send.
    bot_launching = true;
    auto_start_bot = true;
    start_sent_ = false;
    show_loading(tr("Oyun hazırlanıyor…"));
    request("solo",
            Dict{{"version", VERSION}, {"action", "new"}, {"bots", std::clamp<std::int64_t>(count, 1, MAX_BOTS)}},
            [this](Dict reply) {
                // After a refusal no later welcome may start a match by itself; connect_room then
                // shows the reason.
                if (!get_bool(reply, "ok", false)) auto_start_bot = false;
                connect_room(reply);
            });
}

void online_client::resume_bot_match(const std::string& code) {
    // Flags as for a new bot match. If the resumed match has already started, receive sees that in
    // the welcome and sends no start.
    bot_launching = true;
    auto_start_bot = true;
    start_sent_ = false;
    request("solo", Dict{{"version", VERSION}, {"action", "resume"}, {"code", code}},
            [this](Dict reply) {
                if (!get_bool(reply, "ok", false)) auto_start_bot = false;
                connect_room(reply);
            });
}

std::string online_client::error_text(std::string_view code) {
    for (const ErrorText& e : ERROR_TEXTS)
        if (e.code == code) return tr(e.text);
    return tr(OTHER_ERROR);
}

// ---- Connection ----

bool online_client::room_address_allowed(std::string_view ws, std::string_view service_host) {
    const std::string host = host_of(service_host);
    if (host.empty()) return false;
    // Scheme, host and path are compared in one piece, so the address must lead to the service's
    // own host over an encrypted socket.
    const std::string prefix = "wss://" + host + std::string(ROOM_PATH);
    if (!ws.starts_with(prefix)) return false;
    const std::string_view rest = ws.substr(prefix.size());
    // The room's own path below it: nothing that climbs out of it or leaves the request line.
    if (rest.empty() || rest.find("..") != std::string_view::npos) return false;
    for (const char c : rest) {
        // Spaces, control characters and non-ASCII bytes are refused. So are a hash, which begins
        // a fragment, an at sign, which can set off user details, and a backslash, which some
        // parsers read as a slash.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || c == '\\' || c == '#' || c == '@') return false;
    }
    return true;
}

void online_client::end_launch() {
    bot_launching = false;
    hide_loading();
}

void online_client::connect_failed(const std::string& text) {
    // A bot match that never got going has no menu behind it, so it gets the error page. During a
    // reconnect the text goes through set_status instead.
    if (bot_launching && !reconnecting) {
        end_launch();
        build_bot_error(text);
        return;
    }
    set_status(text);
}

void online_client::connect_room(const Dict& reply) {
    if (closed_) return;
    if (!get_bool(reply, "ok", false)) {
        // While reconnecting, refusals are judged by retry_connection, which knows the final ones.
        if (reconnecting) return;
        const std::string why = error_text(get_string(reply, "error", "connection"));
        const bool ranked = bot_start_count > 0 || !resume_bot_code.empty();
        end_launch();
        if (ranked) {
            build_bot_error(why);
        } else {
            // A refused player should see the full menu again, not only a status line.
            if (!menu_) build_menu();
            set_status(trf("Odaya girilemedi: %s", why));
        }
        return;
    }
    const std::string ws = get_string(reply, "ws", "");
    // Checked before connecting, because the ticket is sent to whatever answers at this address.
    if (!room_address_allowed(ws, options_.service_host)) {
        connect_failed(tr("Oda adresi doğrulanamadı."));
        return;
    }
    // Kept for later: retry_connection joins again with this code.
    room = get_string(reply, "code", "");
    WebSocketOptions socket;
    // The same limit that frame_step applies to each packet.
    socket.inbound_buffer = MAX_PACKET;
    if (!open_room_socket(ws, get_string(reply, "ticket", ""), socket))
        connect_failed(tr("Bağlantı kurulamadı."));
}

bool online_client::open_room_socket(const std::string& ws, const std::string& ticket,
                                     const WebSocketOptions& socket) {
    // Everything tied to the old socket is reset first. The decoder must be new because changes in
    // the new stream do not build on the old one, and `last_packet_at` starts now so that the
    // stuck timer measures this attempt.
    drop_peer();
    if (options_.sockets) peer = options_.sockets(socket);
    decoder = online_delta{};
    keyframe_asked_ = false;
    last_packet_at = now();
    last_ping_at = 0;
    ping_sent_ = false;
    connection_ready = false;
    if (!peer || !peer->connect(ws)) {
        // The peer must be empty after a failure, since frame_step retries only while there is
        // none.
        peer.reset();
        return false;
    }
    // Held until the socket opens and the hello is sent; drop_peer wipes it if that does not
    // happen.
    ticket_ = ticket;
    hello_sent_ = false;
    start_background();
    return true;
}

bool online_client::send(const Dict& message) {
    // Nothing is queued for later: a message for a socket that is not open is dropped, and false
    // tells the caller.
    if (!peer || peer->state() != WebSocketState::open) return false;
    return peer->send_text(to_json(Value(message)));
}

void online_client::drop_peer() {
    peer.reset();
    wipe_secret(ticket_);
}

void online_client::connection_lost() {
    drop_peer();
    connection_ready = false;
    // Results of orders in flight would have come over the lost socket, so the screen stops
    // waiting for them.
    if (screen) screen->forget_pending_orders();
    // Only the first loss resets the count. Failures during the same reconnect keep it, so the
    // waits go on growing.
    if (!reconnecting) reconnect_attempt = 0;
    reconnecting = true;
    reconnect_at = now() + FIRST_RETRY_MS;
    show_loading(tr("Bağlantı yenileniyor… Koloniniz korunuyor."));
    log_info(format("VORTANA NET reconnect code=%d reason=%s", last_close_code,
                    loggable(last_close_reason)));
}

std::int64_t online_client::retry_delay_s(std::int64_t attempt) {
    // Doubles from 1 s: attempts 0 to 4 give 1, 2, 4, 8 and 16 s, capped at LONGEST_RETRY_S. The
    // clamp also keeps the shift within range.
    const std::int64_t exponent = std::clamp<std::int64_t>(attempt, 0, 4);
    return std::min<std::int64_t>(LONGEST_RETRY_S, std::int64_t{1} << exponent);
}

void online_client::retry_connection() {
    // The count goes up first, so the wait after the first try is worked out with attempt 1, which
    // is 2 s before the cap. The next time is fixed before the request and so runs from its
    // sending.
    reconnect_attempt += 1;
    reconnect_at = now() + retry_delay_s(reconnect_attempt) * 1000;
    request("join", Dict{{"version", VERSION}, {"code", room}}, [this](Dict reply) {
        // The player may have left, or the reconnect may have ended, while the reply was on its
        // way.
        if (closed_ || !reconnecting) return;
        if (get_bool(reply, "ok", false)) {
            connect_room(reply);
            return;
        }
        const std::string error = get_string(reply, "error", "connection");
        const bool final = std::find(std::begin(FINAL_REFUSALS), std::end(FINAL_REFUSALS), error) !=
                           std::end(FINAL_REFUSALS);
        // Nothing to do for a passing refusal: `reconnect_at` is already set and frame_step will
        // try again.
        if (!final) return;
        // Giving up ends the match on screen. `started` has to be false before build_menu, or the
        // room list would be ignored.
        reconnecting = false;
        state.started = false;
        screen.reset();
        hide_loading();
        if (bot_start_count > 0 || !resume_bot_code.empty()) {
            bot_launching = false;
            build_bot_error(error_text(error));
        } else {
            build_menu();
            status_->set_text(error_text(error));
        }
    });
}

void online_client::frame_step() {
    if (closed_) return;
    if (pending_open_) {
        // Taken out before it runs, so it runs once and may set a new one.
        auto run = std::move(pending_open_);
        pending_open_ = nullptr;
        run();
        if (closed_) return;
    }
    step_centering(state, screen.get());
    sweep_loading_bar();
    // Waits for the running request too, so a slow reply does not lead to a second join.
    if (reconnecting && !peer && !busy && now() >= reconnect_at) retry_connection();
    // Asked again because the retry above may have opened a peer within the call.
    if (!peer || closed_) return;
    peer->poll();
    const WebSocketState ready = peer->state();
    // The room has not answered the save in time. The match goes on and the player is asked to try
    // leaving again.
    if (leaving && ready == WebSocketState::open && now() - leave_started > LEAVE_WAIT_MS) {
        leaving = false;
        hide_loading();
        if (screen) screen->show_notice(tr("Kayıt onayı alınamadı. Kaydet ve Çık işlemini yeniden deneyin."));
    }
    switch (ready) {
        case WebSocketState::open: {
            // The hello with the ticket goes out before any other message on a new socket. The
            // ticket is wiped straight after, so each connection needs a new one from the service.
            if (!hello_sent_) {
                send(Dict{{"type", "hello"}, {"version", VERSION}, {"ticket", ticket_}});
                wipe_secret(ticket_);
                hello_sent_ = true;
            }
            // `ping_sent_` makes the first ping go out at once, whatever the clock reads; later
            // ones keep the interval.
            if (!ping_sent_ || now() - last_ping_at >= PING_INTERVAL_MS) {
                send(Dict{{"type", "ping"}});
                ping_sent_ = true;
                last_ping_at = now();
            }
            for (WebSocketPacket& packet : peer->take_packets()) {
                // An oversized packet ends the session through leave, which asks for a save first
                // if a match is running.
                if (packet.too_large || packet.size > MAX_PACKET || packet.text.size() > MAX_PACKET) {
                    leave();
                    return;
                }
                JsonResult parsed = parse_json(packet.text);
                // Unreadable text is skipped without renewing `last_packet_at`, so a stream of
                // nothing else still counts as stale.
                if (!parsed.ok() || !parsed.value.is_dict()) continue;
                last_packet_at = now();
                receive(parsed.value.as_dict());
                // The message may have closed the client or dropped the peer, and the loop must
                // not go on with either.
                if (closed_ || !peer) return;
            }
            if (peer->state() == WebSocketState::open && now() - last_packet_at > STALE_MS) {
                peer->close(CLOSE_NORMAL, "stale connection");
                // Code and reason are filled in by hand, as connection_lost drops the peer before
                // its closed state could be read.
                last_close_code = CLOSE_NORMAL;
                last_close_reason = "stale connection";
                connection_lost();
            }
            break;
        }
        case WebSocketState::closed: {
            last_close_code = peer->close_code();
            last_close_reason = peer->close_reason();
            // The room gave the seat to another connection of the same player. A retry from here
            // would compete with that one, so the client returns to the menu.
            if (last_close_reason == "reconnected") {
                drop_peer();
                connection_ready = false;
                reconnecting = false;
                back_to_menu(tr("Bu maç başka bir sekmede veya cihazda açıldı."));
            } else {
                connection_lost();
            }
            break;
        }
        case WebSocketState::connecting:
        case WebSocketState::closing:
            // open_room_socket set `last_packet_at`, so for a connecting socket this is the time
            // since the attempt began.
            if (now() - last_packet_at > STUCK_MS) connection_lost();
            break;
    }
}

void online_client::process(double dt) {
    (void)dt;
    // The timers use the clock and not dt, which is why page_tick can call frame_step as well.
    frame_step();
}

// ---- Messages from the room ----

void online_client::receive(const Dict& packet) {
    const std::string_view type = get_string_view(packet, "type", "");
    if (type == "welcome" || type == "lobby") {
        // The connection was lost while saving, so the request is sent again on the new one and
        // its waiting time starts over.
        if (leaving) {
            leave_started = now();
            send(Dict{{"type", "save_leave"}});
            return;
        }
        is_creator = get_bool(packet, "owner", false);
        // The counter only moves up: with 12 here and 9 from the room it stays 12, so no number is
        // used twice.
        if (const Value* s = packet.find("sequence")) sequence = std::max(sequence, s->as_int(0));
        const bool launch_start = bot_launching && auto_start_bot && !start_sent_ && is_creator &&
                                  !get_bool(packet, "started", false);
        // Lost in the lobby: no state comes before the creator starts the match, so the
        // lobby is offered again rather than waiting behind the reconnect overlay.
        if (reconnecting && !state.started && !bot_launching && !get_bool(packet, "started", false)) {
            reconnecting = false;
            hide_loading();
            show_lobby(packet);
            return;
        }
        if (state.started || bot_launching || reconnecting) {
            // The new connection is told which world the player was looking at, so the view stays
            // the same.
            if (state.started && reconnecting && state.selected_planet != AppliedState::NO_PLANET)
                send(Dict{{"type", "view"}, {"planet", state.selected_planet}});
            // Holds the result of the send, so a start that did not go out can be tried on the
            // next welcome or lobby message.
            if (launch_start && !state.started) start_sent_ = send(Dict{{"type", "start"}});
            return;
        }
        show_lobby(packet);
        if (launch_start) start_sent_ = send(Dict{{"type", "start"}});
        return;
    }
    if (type == "state") {
        Dict view = decoder.decode(packet);
        // An empty result means there is nothing to show, either because the packet could not be
        // applied or because the chain is broken.
        if (view.empty()) {
            // A broken chain is mended by a new stream: ask once for the world in view again.
            if (decoder.needs_keyframe() && !keyframe_asked_ && state.started) {
                keyframe_asked_ = send(Dict{{"type", "view"}, {"planet", state.selected_planet}});
            }
            return;
        }
        keyframe_asked_ = false;
        // Confirms the packet by its own sequence number, and only once it has been decoded.
        send(Dict{{"type", "ack"}, {"sequence", get_int(packet, "sequence", 0)}});
        apply_state(view);
        if (closed_) return;
        // A decoded state is the proof that the connection works, so only now do the reconnect and
        // the launch end and the retry count return to 0.
        connection_ready = true;
        reconnecting = false;
        reconnect_attempt = 0;
        bot_launching = false;
        // The saving overlay stays until the room answers the save-and-leave.
        if (!leaving) hide_loading();
        return;
    }
    if (type == "command_result") {
        // A result without the field keeps the last measured value.
        last_server_ms = get_float(packet, "server_ms", last_server_ms);
        if (screen) screen->settle_command(packet);
        return;
    }
    if (type == "view_result") {
        // The room refused the change of world, so the chooser goes back to the one still in view.
        if (!get_bool(packet, "ok", false) && screen) screen->reset_view_choice(state.selected_planet);
        return;
    }
    if (type == "landing_preview") {
        if (screen) screen->landing_preview(packet);
        return;
    }
    if (type == "save_leave_result") {
        // An answer that comes after the wait was given up is ignored; the player is back in the
        // match.
        if (!leaving) return;
        if (get_bool(packet, "ok", false)) {
            finish_leave();
            return;
        }
        leaving = false;
        hide_loading();
        if (screen) screen->show_notice(tr("Kayıt yazılamadı. Kaydet ve Çık işlemini yeniden deneyin."));
    }
}

void online_client::apply_state(const Dict& view) {
    // The target lends apply_state the client's own campaign, ledger and screen; ownership stays
    // here. `screen` is null until a game has been built.
    StateTarget target;
    target.campaign = &campaign;
    target.ledger = &ledger;
    target.room_code = room;
    target.screen = screen.get();
    target.build_game = [this]() -> ClientScreen* {
        // The client keeps the new screen and hands out a plain pointer, which is null when no
        // factory was given.
        screen = options_.make_screen ? options_.make_screen(*this) : nullptr;
        return screen.get();
    };
    target.probe = state_probe;
    // The qualifier is needed, as the member of the same name would hide the free function.
    vortana::apply_state(state, target, view);
}

// ---- Leaving ----

void online_client::leave() {
    if (leaving || closed_) return;
    // A winner of -1 means the match is undecided, and only then is there something to save.
    const bool running = state.started && get_int(state.snapshot, "winner", -1) < 0;
    // `connection_ready` asks for a state received on this very connection. Without one the client
    // leaves at once and does not wait for a save.
    if (running && connection_ready && peer && peer->state() == WebSocketState::open) {
        leaving = true;
        leave_started = now();
        show_loading(tr("Oyun kaydediliyor…"));
        send(Dict{{"type", "save_leave"}});
        return;
    }
    finish_leave();
}

void online_client::finish_leave() {
    if (closed_) return;
    if (peer) peer->close(CLOSE_NORMAL, "leave");
    if (page_hook_ && options_.page) options_.page->stop();
    page_hook_ = false;
    // Set before the signal, so a handler that calls leave again returns straight away. queue_free
    // comes last, since the object is still in use by its callers.
    closed_ = true;
    leaving = false;
    wipe_secret(ticket_);
    closed.emit();
    queue_free();
}

// ---- Page hook of web builds ----

void online_client::start_background() {
    // Runs for each socket opened, and only in web builds that have a page host.
    if (!options_.web || !options_.page) return;
    page_hook_ = true;
    // The page may call after the client is gone, so the hook holds only a weak mark of its life.
    std::weak_ptr<int> alive = alive_;
    options_.page->start([this, alive](bool hidden) {
        if (alive.expired()) return;
        page_tick(hidden);
    });
}

void online_client::page_tick(bool hidden) {
    if (!peer || closed_) return;
    // Polling, pings and retries go on from the page's own ticks even when process is not called.
    // If this step closes the socket, the send below simply returns false.
    frame_step();
    send(Dict{{"type", "visibility"}, {"hidden", hidden}});
}

}  // namespace vortana
