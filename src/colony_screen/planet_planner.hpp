// The flight-plan panel: a target world picked on the sector chart, the flight time, fuel and
// range of the active ship (online: of the selected ships) and the flight orders. It only
// checks and requests; the holder starts the voyage or sends the command.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/signal.hpp"
#include "core/translation.hpp"
#include "core/value.hpp"
#include "engine/containers.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class campaign;
class colony_art;
class sector_chart;
class TextureRegistry;

// A flight order as the planner hands it up.
struct FlightOrder {
    std::int64_t index = 0;  // target world, -1 Mars or 0 to 3
    std::string mode;        // "orbit", "refuel", "travel", "attack", "supply" or "rescue"
    // Empty but for "supply" (the chosen resource) and "rescue" ("fuel"); whole amounts.
    Dict cargo;
};

class planet_planner : public Panel {
  public:
    static constexpr float BUTTON_HEIGHT = 36.0F;
    static constexpr float LANDING_HEIGHT = 40.0F;
    static constexpr float CHART_HEIGHT = 180.0F;
    static constexpr double DEFAULT_AMOUNT = 10.0;
    // The seconds a take-off and a landing add to the flight: from orbit, else from the ground.
    static constexpr double ORBIT_MANOEUVRE_SECONDS = 6.0;
    static constexpr double SURFACE_MANOEUVRE_SECONDS = 12.0;

    // The supply cargo list, in its order.
    struct CargoChoice {
        std::string_view key;
        const char* name;  // source text
    };
    static constexpr std::array<CargoChoice, 8> CARGO{{{"iron", N_("Demir")},
                                                       {"stone", N_("Taş")},
                                                       {"food", N_("Besin")},
                                                       {"water", N_("Su")},
                                                       {"oxygen", N_("Oksijen")},
                                                       {"fuel", N_("Yakıt")},
                                                       {"gold", N_("Altın")},
                                                       {"uranium", N_("Uranyum")}}};

    // The panel's rows below the statistics, top to bottom.
    enum class Row {
        station,
        orbit,
        refuel,
        travel,
        attack,
        cargo,
        supply,
        rescue,
        home,
        park,
        land,
    };
    static constexpr std::size_t ROW_COUNT = 11;

    // The online plan of sending ships from the world in view (the online layer above sets
    // it; the colony screen cannot reach that plan itself). Unset, online mode quotes as the
    // local campaign does.
    using OnlinePlan = std::function<Dict(const campaign&, std::int64_t target,
                                          const std::vector<std::int64_t>& ship_ids)>;

    planet_planner();
    ~planet_planner() override;

    // --- Set by the holders ---
    std::shared_ptr<campaign> campaign_ref;
    // Handed to each new chart; either may be null (no sky, no planet images).
    colony_art* art = nullptr;
    TextureRegistry* textures = nullptr;
    std::int64_t selected = 0;  // -1 Mars, 0 to 3; clamped at every refresh
    std::vector<std::int64_t> selected_ship_ids;
    bool online_mode = false;
    OnlinePlan online_plan;
    // The room's (or the client's own) refusal of a flight, shown at the end of the statistics.
    std::string server_error;
    // The order waiting for the short-fuel confirmation.
    std::optional<FlightOrder> pending_order;

    Signal<const FlightOrder&> order_requested;
    Signal<const FlightOrder&> unsafe_order_requested;
    Signal<> park_requested;
    Signal<> land_requested;
    Signal<> closed;

    // Keeps the campaign, builds the panel and refreshes it.
    void initialize(std::shared_ptr<campaign> c);
    // Points the panel and its chart at another campaign without rebuilding (the room swaps
    // a team's campaign in before each command); the next refresh shows it.
    void replace_campaign(std::shared_ptr<campaign> c);
    // Answers the language switch from now on (connected once; later calls do nothing).
    void listen_language(Signal<std::string>& language_changed);
    // Every text, visibility and enabled state from the campaign; each frame while it shows
    // (its holder's layer shown too).
    void refresh();
    // The quote the panel shows and orders by: the online plan for online travel, else the
    // sector's. Changes nothing.
    Dict quote_for(std::int64_t index, std::string_view mode) const;
    // Whole seconds rounded up, as "%d dk %02d sn".
    static std::string time_text(double seconds);
    // An order button of that mode under `parent`.
    Button& action(Control& parent, std::string title, std::string mode);
    void request_order(std::string_view mode);
    // Rebuilds the panel in the new language, keeping the target, the ships, the online state
    // and whether it was shown.
    void _language_changed(std::string_view locale);
    // The right half of a screen of that size.
    void place_on(Point screen_size);

    // The world the flight would start from: the ship's place on a mission, else the view.
    std::int64_t origin() const;

    // --- Parts (replaced by a language switch) ---
    sector_chart* chart() const { return chart_; }
    Label* time_label() const { return time_label_; }
    Label* stats_label() const { return stats_label_; }
    Control* row(Row which) const { return rows_[static_cast<std::size_t>(which)]; }
    OptionButton* cargo_list() const { return cargo_list_; }
    SpinBox* amount() const { return amount_; }
    Dialog* confirm_dialog() const { return dialog_; }
    ScrollBox* scroll() const { return scroll_; }

    void process(double dt) override;
    void layout() override;

  private:
    void build();
    Button& row_button(Row which, std::string caption, std::function<void()> press,
                       float height = BUTTON_HEIGHT);
    std::string statistics(const Dict& plan) const;
    void set_row(Row which, bool shown, bool enabled);
    void set_order_row(Row which, const Dict& quote, bool shown);

    ScrollBox* scroll_ = nullptr;
    VBox* column_ = nullptr;
    sector_chart* chart_ = nullptr;
    Label* time_label_ = nullptr;
    Label* stats_label_ = nullptr;
    std::array<Control*, ROW_COUNT> rows_{};
    OptionButton* cargo_list_ = nullptr;
    SpinBox* amount_ = nullptr;
    Panel* shade_ = nullptr;
    Dialog* dialog_ = nullptr;
    bool listening_ = false;
};

}  // namespace vortana
