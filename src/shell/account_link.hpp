// The account portal as the main menu and the tutorial see it.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "services/account_portal.hpp"
#include "shell/main_menu.hpp"
#include "shell/tutorial.hpp"

namespace vortana {

// Adapts one portal to the two interfaces by forwarding each call. It holds a reference and no
// state of its own, so the portal must outlive it.
class AccountPortalLink final : public MenuPortal, public TutorialPortal {
  public:
    explicit AccountPortalLink(vortana::account_portal& portal) : portal_(portal) {}
    void add_controls(VBox& column) override { portal_.add_controls(column); }
    bool authenticated() const override { return portal_.authenticated; }
    std::int64_t user_id() const override { return portal_.user_id(); }
    void tutorial_preference(std::optional<bool> hidden,
                             std::function<void(const Dict&)> reply) override {
        // The reply moves into the callback, so it stays usable after this call has returned.
        portal_.tutorial_preference(hidden, [reply = std::move(reply)](Dict d) { reply(d); });
    }

  private:
    vortana::account_portal& portal_;
};

}  // namespace vortana
