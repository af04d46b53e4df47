/*
 * Builds the main menu as one scrolling column and throws that column away and rebuilds it
 * whenever the language, the account state or the saved matches change. The buttons do no game
 * work themselves: they emit request signals or call the portal, the updater and the language
 * service. What must survive a rebuild, such as the chosen bot count, the error text and the saved
 * matches, therefore lives in the menu and not in its controls. On Android the frame step also
 * lifts the column above the screen keyboard, and changes of focus or size scroll the focused
 * control back into view.
 */
#include "shell/main_menu.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "shell/localization.hpp"

namespace vortana {
namespace {

constexpr Color BACKGROUND = {0.02F, 0.02F, 0.03F, 0.96F};
constexpr Color AMBER = {1.0F, 0.72F, 0.2F, 1.0F};
constexpr Color ERROR_RED = {1.0F, 0.42F, 0.25F, 1.0F};
// Language names stay in their own language.
constexpr std::string_view LANGUAGE_NAMES[] = {"Türkçe", "English"};
// Same order as LANGUAGE_NAMES, because the list's row index is used directly as the index here.
constexpr std::string_view LANGUAGES[] = {"tr", "en"};

// The ancestor itself counts as inside.
bool is_inside(const Node& ancestor, const Node& node) {
    return &ancestor == &node || ancestor.is_ancestor_of(node);
}

}  // namespace

// The margin container is made before the first `rebuild`, which hangs the scroll box under it and
// keeps it from then on.
main_menu::main_menu(Localization& localization, BuildTags tags)
    : Panel("MainMenu", BACKGROUND), localization_(localization), tags_(std::move(tags)) {
    menu_style_ = &emplace_child<MarginContainer>("MenuStyle", MARGIN);
    selected_bots = localization_.bots;
    localization_.language_changed.connect(lifetime(), [this](const std::string&) { rebuild(); });
    rebuild();
}

// Appends to the current `content_`, so the order of calls in `rebuild` is the order on screen.
// The returned reference is good only until the next rebuild replaces the column.
Button& main_menu::add_button(const std::string& caption, float height, const char* name) {
    Button& b = content_->emplace_child<Button>(name, caption);
    b.set_custom_minimum_size({0.0F, height});
    return b;
}

Label& main_menu::add_label(const std::string& text, bool centered, bool wrapped) {
    Label& l = content_->emplace_child<Label>("", text);
    if (centered) l.set_align(HAlign::center);
    l.set_wrap(wrapped);
    return l;
}

void main_menu::rebuild() {
    if (scroll_) {
        // A rebuild may come from one of the old controls' own signals: they must outlive it.
        if (is_inside_tree()) {
            scroll_->detach_and_free();
        } else {
            // Without a tree to free it later, the old column is held in `retired_`, which the
            // next such rebuild overwrites.
            retired_ = menu_style_->remove_child(*scroll_);
        }
    }
    scroll_ = &menu_style_->emplace_child<ScrollBox>("MenuScroll");
    // Forgetting the old size makes the next `layout` treat the new box as resized and check the
    // login field's position again.
    scroll_size_ = {};
    auto& row = scroll_->emplace_child<HBox>("MenuCenter");
    row.set_separation(0.0F);
    // This empty expanding control and its twin after the column share the spare width and so
    // centre the column.
    row.emplace_child<Control>("").set_expand(true);
    content_ = &row.emplace_child<VBox>("MenuColumn");
    content_->set_separation(SPACING);
    content_->set_custom_minimum_size({COLUMN_WIDTH, 0.0F});
    row.emplace_child<Control>("").set_expand(true);

    if (portal) portal->add_controls(*content_);

    Label& title = add_label("VORTANA", true, false);
    title.set_font_size(TITLE_SIZE);
    title.set_color(AMBER);
    add_label(tr("Kızıl gezegende yeni bir yaşam kurun."), true, false);

    auto& language = content_->emplace_child<OptionButton>("LanguageChoice");
    language.set_custom_minimum_size({0.0F, BUTTON_HEIGHT});
    for (std::string_view name : LANGUAGE_NAMES)
        language.add_item(std::string(name));
    language.select(localization_.language == LANGUAGES[1] ? 1 : 0);
    language.item_selected.connect(lifetime(), [this](int index) {
        // The bounds check keeps an index such as -1 out of LANGUAGES.
        if (index >= 0 && index < 2) localization_.set_language(LANGUAGES[index]);
    });

    add_label(trf("Sürüm %s", VORTANA_VERSION), true, false);

    if (updater) {
        add_button(tr("GÜNCELLEMELERİ DENETLE"), BUTTON_HEIGHT, "CheckUpdates")
            .pressed.connect(lifetime(), [this] {
                // Checked again on the press, since the pointer can change after the button was
                // built.
                if (updater) updater->check_updates(true);
            });
    }

    auto add_exit = [this] {
        add_button(tr("OYUNDAN ÇIK"), BUTTON_HEIGHT, "ExitGame")
            .pressed.connect(lifetime(), [this] { exit_requested.emit(); });
    };
    // Signed out, the column ends here with only the exit button added. With no portal at all the
    // full menu is built.
    if (portal && !portal->authenticated()) {
        add_exit();
        queue_layout();
        return;
    }

    add_button(tr("ÖĞRETİCİ • NASIL OYNANIR?"), BUTTON_HEIGHT, "Tutorial")
        .pressed.connect(lifetime(), [this] { tutorial_requested.emit(); });
    add_button(tr("İNSANLARLA / KARMA ÇEVRİM İÇİ OYUN"), TALL_BUTTON_HEIGHT, "HumanMixedGame")
        .pressed.connect(lifetime(), [this] { online_requested.emit(); });

    for (const SavedSoloMatch& saved : saved_ranked_games) {
        const std::string caption =
            tr("KAYITTAN SIRALAMALI BOT MAÇI") + " • " + trf("%d Bot", saved.bots);
        add_button(caption, TALL_BUTTON_HEIGHT, "ResumeRankedBots")
            .pressed.connect(lifetime(),
                             [this, code = saved.code] { ranked_resume_requested.emit(code); });
    }

    add_label(tr("KAÇ BOTA KARŞI OYNAYACAKSINIZ?"), false, false);
    auto& bots = content_->emplace_child<OptionButton>("BotCount");
    bots.set_custom_minimum_size({0.0F, BOT_LIST_HEIGHT});
    for (int n = 1; n <= MAX_BOTS; ++n)
        bots.add_item(trf("%d Bot", n));
    // The count comes from stored settings and may be out of range. A stored 0 becomes 1 and
    // selects row 0; choosing row 2 later stores 3 bots.
    selected_bots = std::clamp(selected_bots, 1, MAX_BOTS);
    bots.select(selected_bots - 1);
    bots.item_selected.connect(lifetime(), [this](int index) {
        selected_bots = index + 1;
        localization_.set_bots(selected_bots);
    });

    Button& ranked = add_button(tr("SIRALAMALI YENİ BOT MAÇI"), TALL_BUTTON_HEIGHT, "RankedBots");
    ranked.set_disabled(ranked_saves_loading);
    // Reads the count at the moment of the press, so changing the list needs no rebuild.
    ranked.pressed.connect(lifetime(), [this] { ranked_bots_requested.emit(selected_bots); });

    add_label(ranked_saves_loading
                  ? tr("Kayıtlar kontrol ediliyor…")
                  : tr("Bot maçı Kaydet ve Çık sonrası durur. Yeni maç seçilen bot sayısıyla "
                       "sıfırdan başlar; zafer sıralamaya kaydedilir."),
              false, true);
    add_exit();
    add_label(tr("Kolonide Esc: ana menü • Dil seçiminiz kaydedilir."), true, false);
    if (!error_text.empty()) add_label(error_text, false, true).set_color(ERROR_RED);
    queue_layout();
}

// Turns the keyboard's height in screen pixels into an extra bottom margin in menu units. A
// keyboard of 900 on a screen of 2400 with a window of 2200 covers 700 pixels of the window; at
// scale 2 that is an inset of 350.
void main_menu::update_keyboard_space(float height_pixels, float screen_height,
                                      float window_height) {
    if (!menu_style_) return;
    const float covered =
        std::max(0.0F, height_pixels - std::max(0.0F, screen_height - window_height));
    const float scale = std::max(0.01F, viewport_scale);
    // The cap leaves KEYBOARD_KEEP units of the menu's height uncovered; a menu shorter than that
    // gets no inset.
    const float inset = std::min(covered / scale, std::max(0.0F, rect().size.y - KEYBOARD_KEEP));
    // `process` calls this every frame, so without the early return each frame would set the
    // margins and queue another scroll.
    if (std::abs(inset - keyboard_inset) < 0.01F) return;
    keyboard_inset = inset;
    menu_style_->set_margins(MARGIN, MARGIN, MARGIN, MARGIN + inset);
    if (SceneTree* t = tree()) {
        // Deferred so that the scroll can work with the positions that follow from the new
        // margins.
        t->call_deferred(*this, [this] { ensure_login_focus(); });
    }
}

void main_menu::process(double dt) {
    (void)dt;
    if (tags_.has(BuildTags::ANDROID) && is_visible() && screen_keyboard) {
        const ScreenKeyboard k = screen_keyboard();
        update_keyboard_space(k.height, k.screen_height, k.window_height);
    }
}

void main_menu::layout() {
    // Set before the base layout, so the children are placed inside the menu's current rectangle.
    menu_style_->set_rect(rect());
    Control::layout();
    if (scroll_ && !(scroll_->size() == scroll_size_)) {
        // Stored before the call is queued, so one size change asks for one scroll.
        scroll_size_ = scroll_->size();
        if (SceneTree* t = tree()) t->call_deferred(*this, [this] { ensure_login_focus(); });
    }
}

void main_menu::on_enter_tree() {
    // The column follows the keyboard focus.
    focus_watch_ = tree()->focus_changed.connect(lifetime(), [this](Node* owner) {
        auto* control = dynamic_cast<Control*>(owner);
        // The cast gives null when the focus is lost or is not on a Control; focus outside the
        // column must not move it.
        if (control && scroll_ && is_inside(*scroll_, *control)) scroll_into_view(*control);
    });
}

// Runs deferred, so the tree and the focus may have changed since it was queued. Only a text field
// is followed here, as other controls are handled when they gain the focus.
void main_menu::ensure_login_focus() {
    SceneTree* t = tree();
    if (!scroll_ || !t) return;
    auto* field = dynamic_cast<TextField*>(t->focus_owner());
    if (field && is_inside(*this, *field)) scroll_into_view(*field);
}

// Moves the offset just far enough to show the control. For a box from 100 to 500, a control at
// 520 to 560 adds 60 and one at 80 to 120 takes off 20; one already inside changes nothing.
void main_menu::scroll_into_view(const Control& control) {
    const Rect box = scroll_->rect();
    const Rect r = control.rect();
    Point offset = scroll_->offset();
    if (r.bottom() > box.bottom()) offset.y += r.bottom() - box.bottom();
    if (r.top() < box.top()) offset.y -= box.top() - r.top();
    scroll_->set_offset(offset);
    scroll_->layout();
}

}  // namespace vortana
