/*
 * Builds the menu's account block from the portal's current state and wires its buttons back to
 * the portal. A signed-in account gets one label and a sign-out button; otherwise two rows pair a
 * text field with a button that jumps to the other field, followed by the login and registration
 * buttons. The handlers hold the portal and the fields by reference, so the portal must outlive
 * the widgets.
 */
#include "services/login_controls.hpp"

#include <string>

#include "core/translation.hpp"
#include "engine/containers.hpp"
#include "engine/widgets.hpp"
#include "services/account_portal.hpp"

namespace vortana {
namespace {

constexpr Color STATUS_COLOR{1.0F, 0.8F, 0.35F, 1.0F};

Label& wrapped_label(VBox& parent, const std::string& text) {
    Label& l = parent.emplace_child<Label>("", text);
    l.set_wrap(true);
    return l;
}

TextField& field(HBox& row, const char* name, const std::string& placeholder, std::size_t limit) {
    TextField& f = row.emplace_child<TextField>(name);
    f.set_placeholder(placeholder);
    f.set_max_length(limit);
    // A minimum width of 0 with expand lets the field take what the fixed-width focus button
    // leaves of the row.
    f.set_custom_minimum_size({0.0F, login_controls::FIELD_HEIGHT});
    f.set_expand(true);
    return f;
}

// Moves the focus between the fields and leaves the on-screen keyboard up.
Button& focus_button(HBox& row, const char* name, const std::string& caption) {
    Button& b = row.emplace_child<Button>(name, caption);
    b.set_focus_mode(FocusMode::none);
    b.set_custom_minimum_size({login_controls::FOCUS_BUTTON_WIDTH, login_controls::FIELD_HEIGHT});
    return b;
}

}  // namespace

void login_controls::add(VBox& parent, account_portal& portal) {
    if (portal.authenticated) {
        // A username that is not text shows as an empty name.
        wrapped_label(parent, trf("HESAP: %s • Bu hesaba ait yerel koloni kaydı",
                                  portal.user.get("username").as_string("")));
        Button& out = parent.emplace_child<Button>("", tr("HESAPTAN ÇIKIŞ YAP / HESAP DEĞİŞTİR"));
        out.set_custom_minimum_size({0.0F, FIELD_HEIGHT});
        out.pressed.connect(out.lifetime(), [&portal] { portal.logout(); });
    } else {
        wrapped_label(parent, tr("Velmor Game hesabınızla giriş yapın."));
        auto& name_row = parent.emplace_child<HBox>("UsernameRow");
        TextField& name =
            field(name_row, "AccountUsername", tr("Kullanıcı adı veya e-posta"), NAME_LIMIT);
        Button& to_password = focus_button(name_row, "FocusPassword", tr("ŞİFREYE GEÇ"));
        auto& password_row = parent.emplace_child<HBox>("PasswordRow");
        TextField& password = field(password_row, "AccountPassword", tr("Şifre"), PASSWORD_LIMIT);
        password.set_secret(true);
        Button& to_name = focus_button(password_row, "FocusUsername", tr("KULLANICI ADI"));
        Button& login =
            parent.emplace_child<Button>("AccountLogin", tr("VELMOR GAME HESABIYLA GİRİŞ YAP"));
        login.set_custom_minimum_size({0.0F, FIELD_HEIGHT});
        // Read once here: a later change of busy reaches the button only when the block is built
        // again.
        login.set_disabled(portal.busy);
        Button& reg = parent.emplace_child<Button>("AccountRegister", tr("ÜYE OL"));
        reg.set_custom_minimum_size({0.0F, FIELD_HEIGHT});

        // The password leaves the field before the request starts; the rebuild that follows
        // throws the field away.
        const auto submit = [&portal, &name, &password] {
            const std::string typed_name = name.text();
            // Copied before wipe(), which would otherwise leave nothing to send, then moved into
            // login() so that no second copy is made here.
            std::string typed = password.text();
            password.wipe();
            portal.login(typed_name, std::move(typed));
        };
        // Submitting the name field only moves on to the password; submitting the password does
        // the same as the login button.
        name.submitted.connect(name.lifetime(), [&portal, &password](const std::string&) {
            portal.focus_login_field(password);
        });
        password.submitted.connect(password.lifetime(), [submit](const std::string&) { submit(); });
        login.pressed.connect(login.lifetime(), submit);
        to_password.pressed.connect(to_password.lifetime(),
                                    [&portal, &password] { portal.focus_login_field(password); });
        to_name.pressed.connect(to_name.lifetime(),
                                [&portal, &name] { portal.focus_login_field(name); });
        reg.pressed.connect(reg.lifetime(), [&portal] { portal.open_registration(); });
    }
    // Shown in both states; an empty status adds no label.
    if (!portal.status.empty()) wrapped_label(parent, portal.status).set_color(STATUS_COLOR);
}

}  // namespace vortana
