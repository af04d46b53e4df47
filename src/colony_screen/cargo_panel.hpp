// The cargo panel of a selected ship: load gauge, manifest, a resource and an amount, load and
// unload, the colony starter package and, for several ships, the fleet unload. Acts on the
// campaign in local play and sends "cargo" commands online.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "engine/containers.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class campaign;

// Its rows keep a margin inside the drawer. Its controls are made when it is first shown (the
// room's hidden screen never shows it), and the room's caption search never enters it: a "cargo"
// command names the resource and the amount and goes through apply() instead.
class cargo_panel : public MarginContainer {
  public:
    static constexpr double REFRESH_INTERVAL = 0.15;
    static constexpr float SIDE_MARGIN = 6.0F;
    static constexpr float RIGHT_MARGIN = 12.0F;
    static constexpr double START_AMOUNT = 10.0;
    static constexpr double DEFAULT_MAX = 160.0;
    static constexpr Color WARNING_ORANGE{1.0F, 0.62F, 0.25F, 1.0F};
    static constexpr Color NEUTRAL{0.82F, 0.88F, 0.9F, 1.0F};
    static constexpr Color DISABLED_TINT{0.5F, 0.5F, 0.5F, 1.0F};
    static constexpr std::array<std::string_view, 8> RESOURCE_KEYS = {
        "iron", "stone", "uranium", "water", "oxygen", "food", "gold", "fuel"};

    cargo_panel();

    // Set before the panel is shown.
    vortana::campaign* campaign = nullptr;
    std::function<void(const Dict&)> network_action;
    std::int64_t ship_id = -1;
    std::vector<std::int64_t> selected_ship_ids;
    // Called after a local press changed the campaign (the screen shows the note).
    std::function<void()> changed;
    double clock = 0.0;

    bool built() const { return amount_ != nullptr; }
    // Makes the controls once, when the panel is shown in its tree; true when they exist.
    bool ensure_built();
    // The screen's frame: builds on first show, refreshes every 0.15 s.
    void tick(double dt);
    void refresh();
    void load_selected();
    void unload_selected();
    void load_package();
    void unload_fleet();

    // Chooses the resource (a key of RESOURCE_KEYS) and the amount as the player would.
    bool choose(std::string_view key);
    void set_amount(double amount);
    std::string chosen_key() const;
    double amount() const;

    // The room's "cargo" command ("mode" load, unload, package or all; "key" and "amount"),
    // carried out for the ship `ship_id` with the selection `ids`. Refused (false, nothing
    // changes) for an unknown mode, a key that is not a resource or an amount that is not a
    // finite positive number.
    static bool apply(vortana::campaign& c, const Dict& command, std::int64_t ship_id,
                      const std::vector<std::int64_t>& ids);

    // --- The controls, null before they are built ---
    Label* fleet_line() const { return fleet_line_; }
    Button* fleet_button() const { return fleet_button_; }
    Label* summary() const { return summary_; }
    ProgressBar* gauge() const { return gauge_; }
    Label* manifest() const { return manifest_; }
    OptionButton* resource_choice() const { return choice_; }
    SpinBox* amount_field() const { return amount_; }
    Label* availability() const { return availability_; }
    Button* load_button() const { return load_; }
    Button* unload_button() const { return unload_; }
    Button* package_button() const { return package_; }
    Label* hint() const { return hint_; }

  private:
    void build();
    void send(std::string_view mode, std::string_view key, double amount);
    Button& make_button(Control& parent, std::string caption, void (cargo_panel::*press)());
    void set_enabled(Button* b, bool enabled);

    VBox* column_ = nullptr;
    Label* fleet_line_ = nullptr;
    Button* fleet_button_ = nullptr;
    Label* summary_ = nullptr;
    ProgressBar* gauge_ = nullptr;
    Label* manifest_ = nullptr;
    OptionButton* choice_ = nullptr;
    SpinBox* amount_ = nullptr;
    Label* availability_ = nullptr;
    Button* load_ = nullptr;
    Button* unload_ = nullptr;
    Button* package_ = nullptr;
    Label* hint_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace vortana
