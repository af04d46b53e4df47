// The account block at the top of the main menu: who is signed in and the sign-out button, or
// the sign-in form with the registration button, then the portal's status line. It keeps no
// state: the menu builds it again at every rebuild.
#pragma once

#include <cstddef>

namespace vortana {

class VBox;
class account_portal;

class login_controls {
  public:
    static constexpr std::size_t NAME_LIMIT = 254;
    static constexpr std::size_t PASSWORD_LIMIT = 72;
    static constexpr float FIELD_HEIGHT = 44.0F;
    static constexpr float FOCUS_BUTTON_WIDTH = 136.0F;

    static void add(VBox& parent, account_portal& portal);
};

}  // namespace vortana
