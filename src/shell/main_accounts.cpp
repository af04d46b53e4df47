// The main scene's answers to the account portal: which campaign an account gets, when it may
// be saved, the tutorial offer once per account and the menu's list of saved ranked matches.
#include <utility>

#include "colony_screen/colony_ui.hpp"
#include "core/files.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "services/account_portal.hpp"
#include "shell/account_link.hpp"
#include "shell/game_alarms.hpp"
#include "shell/landing_view.hpp"
#include "shell/main.hpp"
#include "shell/scene_browser_host.hpp"
#include "shell/tutorial.hpp"

namespace vortana {

namespace {

// An empty handle or one whose node is gone is skipped, so the account handlers can hide views
// that were not built yet.
template <class T>
void hide_control(const NodeHandle<T>& control) {
    if (Control* c = control.usable()) c->set_visible(false);
}

}  // namespace

// The id comparison matters between a sign-in and the moment `_account_ready` installs the new
// campaign. With user 7 signed in while the campaign still belongs to account 3, the answer is
// false, so one account's progress is not written on behalf of another.
bool main::_account_can_save() const {
    if (testing_session) return true;
    return accounts && accounts->authenticated && accounts->user_id() == campaign->account_id;
}

// Needs `main_menu` to exist already, because it sets the menu's portal and rebuilds it. One link
// object serves as the menu's portal, the tutorial's portal and `account_portal`, and it is built
// on `*accounts`, so the portal comes first.
void main::_make_account_portal() {
    vortana::account_portal::Options o;
    o.http = options_.http;
    if (!options_.service_host.empty()) o.host = options_.service_host;
    o.web = options_.tags.has(BuildTags::WEB);
    o.exported = options_.tags.exported();
    o.clock = options_.clock;
    o.open_url = options_.open_url;
    if (options_.browser) {
        o.browser = options_.browser;
        o.browser_host = &_browser_host();
    }
    accounts = std::make_unique<vortana::account_portal>(std::move(o));
    portal_link_ = std::make_unique<AccountPortalLink>(*accounts);
    account_portal = portal_link_.get();
    tutorial_portal = portal_link_.get();
    main_menu->portal = portal_link_.get();
    accounts->state_changed.connect(lifetime(), [this] { main_menu->rebuild(); });
    accounts->signed_in.connect(lifetime(), [this](const Dict& user) { _account_ready(user); });
    accounts->signing_out.connect(lifetime(), [this] { _account_signing_out(); });
    accounts->signed_out.connect(lifetime(), [this] { _account_signed_out(); });
    main_menu->rebuild();
    // The session is not resumed here, since that is deferred through the scene tree, which the
    // scene may not have joined yet; `on_enter_tree` picks the flag up.
    resume_pending_ = true;
}

void main::on_enter_tree() {
    if (!resume_pending_) return;
    // Cleared first, so entering a tree again does not resume a second time.
    resume_pending_ = false;
    tree()->call_deferred(*this, [this] {
        if (accounts) accounts->resume();
    });
}

// Swaps in the campaign of the account that just signed in and leaves the menu in front. The
// profile is prepared before anything is touched, so a failure leaves the current campaign and its
// screens as they are.
void main::_account_ready(const Dict& user) {
    const Dict prepared = accounts->profiles.prepare(user);
    if (!get_bool(prepared, "ok", false)) {
        // A reply without "ok" counts as a failure too. Dropping the flag makes
        // `_account_can_save` refuse and the rebuilt menu show its signed-out form.
        accounts->authenticated = false;
        accounts->status =
            tr("Hesap kaydı hazırlanamadı. Mevcut kaydınız korunuyor; yeniden deneyin.");
        main_menu->rebuild();
        return;
    }
    _clear_account_scene();
    vortana::campaign::Options made;
    made.clock = options_.clock;
    auto fresh = std::make_shared<vortana::campaign>(made);
    // The path and the account id are set before `load_progress`, which gets no arguments and
    // works from the campaign's own fields.
    fresh->save_path = std::string(get_string_view(prepared, "path", ""));
    fresh->account_id = get_int(user, "id", 0);
    fresh->load_progress();
    campaign = std::move(fresh);

    // The previous campaign's voyage must not leak into this one: `_restore_voyage` runs only for
    // an active mission with a snapshot, so in other cases nothing else here would end the old
    // phase.
    travel_phase.clear();
    playing = false;
    _clear_landing_view();
    _give_planner_campaign();
    if (campaign->mission_active && !campaign->transit_snapshot.empty()) _restore_voyage();
    _refresh_surface();
    // `_refresh_surface` has just shown the new colony screen; it is hidden again because the
    // player enters the game from the menu.
    hide_control(hangar);
    if (panel_) panel_->set_visible(false);
    hide_control(mission_banner);
    main_menu->set_visible(true);
    ranked_error_shown_ = false;
    // With `ranked_error_shown_` false, a good saved-match fetch later leaves this load error on
    // screen.
    main_menu->error_text = campaign->last_error;
    main_menu->rebuild();

    const std::int64_t uid = get_int(user, "id", 0);
    // The id is captured by value, because `user` is a reference that may no longer be valid when
    // the deferred call runs.
    const auto later = [this, uid] {
        _refresh_ranked_saves();
        _check_tutorial(uid);
    };
    if (SceneTree* t = tree()) {
        t->call_deferred(*this, later);
    } else {
        later();
    }
}

// Depends on the portal still being authenticated when it announces the sign-out; after that
// `_account_can_save` would refuse the save.
void main::_account_signing_out() {
    // A campaign that was never saved, or whose file it refused to load, is not written.
    if (_account_can_save() && !campaign->save_refused() && file_exists(campaign->save_path)) {
        campaign->save_progress();
    }
}

void main::_account_signed_out() {
    main_menu->saved_ranked_games.clear();
    main_menu->ranked_saves_loading = false;
    _clear_account_scene();
    playing = false;
    travel_phase.clear();
    _clear_landing_view();
    hide_control(hangar);
    hide_control(flight_planner);
    hide_control(space_navigation);
    hide_control(mission_banner);
    if (panel_) panel_->set_visible(false);
    if (alarms) alarms->silence_attack();
    if (Label* line = attack_label.usable()) {
        line->set_visible(false);
        // The line's parent is hidden along with it; the cast relies on that parent being a
        // Control.
        static_cast<Control*>(line->parent())->set_visible(false);
    }
    vortana::campaign::Options made;
    made.clock = options_.clock;
    // The stand-in until the next sign-in, which never writes.
    made.storage = false;
    // `campaign` is replaced rather than reset to null, since other methods here dereference it
    // without a check.
    campaign = std::make_shared<vortana::campaign>(made);
    campaign->save_path = placeholder_save_;
    ranked_error_shown_ = false;
    main_menu->error_text.clear();
    main_menu->set_visible(true);
    main_menu->rebuild();
}

void main::_clear_account_scene() {
    _clear_arena();
    hide_control(space_button);
}

// Only the last id is remembered, and it is stored before the reply arrives, so repeated calls for
// one account ask once. Accounts 7, 9 and 7 in turn ask three times.
void main::_check_tutorial(std::int64_t uid) {
    if (tutorial_account_checked == uid || !accounts) return;
    tutorial_account_checked = uid;
    accounts->tutorial_preference(std::nullopt, [this, uid](const Dict& reply) {
        if (!accounts->authenticated || accounts->user_id() != uid) return;
        // A reply that lacks "tutorial_hidden" counts as not hidden. The player may have left the
        // menu or opened the online panel while the request ran, so both are tested now rather
        // than when asking.
        if (menu_shown() && !online_panel.usable() && !get_bool(reply, "tutorial_hidden", false))
            _show_tutorial();
    });
}

void main::_refresh_ranked_saves() {
    if (!accounts || !accounts->authenticated) return;
    const std::int64_t uid = accounts->user_id();
    // Keeps the new ranked match button disabled until the reply clears it.
    main_menu->ranked_saves_loading = true;
    main_menu->rebuild();
    accounts->saved_bot_matches([this, uid](const Dict& reply) {
        // A reply for an account that has since signed out or changed is dropped before it can
        // touch the menu's list.
        if (!accounts->authenticated || accounts->user_id() != uid) return;
        main_menu->ranked_saves_loading = false;
        // Emptied on failure as well, so no resume buttons from an earlier fetch remain beside the
        // error.
        main_menu->saved_ranked_games.clear();
        if (get_bool(reply, "ok", false)) {
            if (const Array* rooms = reply.get("rooms").array_ptr()) {
                for (std::size_t i = 0; i < rooms->size(); ++i) {
                    const Dict* r = (*rooms)[i].dict_ptr();
                    // The code is what a resume button sends, so a row without one is useless; a
                    // missing bot count is shown as 1.
                    if (!r || get_string_view(*r, "code", "").empty()) continue;
                    main_menu->saved_ranked_games.push_back(
                        {std::string(get_string_view(*r, "code", "")), get_int(*r, "bots", 1)});
                }
            }
            // Only the list's own error goes: another (a refused save) stays until the player
            // acts on it.
            if (ranked_error_shown_) main_menu->error_text.clear();
            ranked_error_shown_ = false;
        } else {
            main_menu->error_text =
                tr("Kayıtlı maçlar kontrol edilemedi. Bağlantınızı kontrol edin.");
            ranked_error_shown_ = true;
        }
        main_menu->rebuild();
    });
}

}  // namespace vortana
