// The colony screen: one full-screen panel over the campaign's world in view with its headline,
// resource line, toolbar, the colony map, the placement bar, the context and overview drawers,
// warnings, cost preview and info line. Its button factory applies the network rule (online
// action buttons leave as commands), and it runs headless for the room, which presses action
// buttons by caption. The context actions and the detail panel are in context_actions.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "colony_screen/overview_drawer.hpp"
#include "core/clock.hpp"
#include "core/signal.hpp"
#include "core/value.hpp"
#include "engine/containers.hpp"
#include "engine/widgets.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;
class capture_notice;
class colony_art;
class colony_map;
class colony_model;
class ship_action_buttons;
class planet_planner;

// Upper case by the plain Unicode mapping, without language rules ("i" gives "I").
std::string plain_upper(std::string_view text);

class colony_ui : public Control {
  public:
    static constexpr double REFRESH_INTERVAL = 0.15;
    static constexpr std::int64_t NOTICE_MS = 10000;
    static constexpr float DRAWER_WIDTH = 300.0F;

    // The nine idle-role buttons of the toolbar, in order.
    struct IdleRole {
        std::string_view role;
        const char* caption;
    };
    static const std::vector<IdleRole>& IDLE_ROLES();

    // Views that other units make (research progress, training queues, the overview's lists);
    // an unset factory leaves its place empty. Set before initialize.
    struct Views {
        // The research progress of one technology centre (-1: all tasks).
        std::function<std::unique_ptr<Control>(vortana::campaign&, std::int64_t center_id)>
            research;
        // The training queue of a native village or a colony centre (the other one -1).
        std::function<std::unique_ptr<Control>(vortana::campaign&, std::int64_t village_id,
                                               std::int64_t center_id)>
            training;
        // Called with every map the screen builds (the first, and each after a language
        // switch): where the host gives it sound.
        std::function<void(colony_map&)> map;
        // The flight planner of the planner layer, made at every build (a language switch
        // makes a new one); unset, the layer stays empty.
        std::function<std::unique_ptr<planet_planner>(vortana::campaign&)> planner;
    };

    explicit colony_ui(std::shared_ptr<const colony_art> art = nullptr,
                       const Clock& clock = SystemClock::instance());
    ~colony_ui() override;

    // --- Set by the hosts ---
    vortana::campaign* campaign = nullptr;
    std::function<void(const Dict&)> network_action;
    bool compact_layout = false;
    // The map's help lines while no drawer covers them; a host staging a picture turns them off.
    bool map_help = true;
    // Android builds, and web builds on a touch screen; read by initialize.
    bool touch_build = false;
    bool mobile_layout = false;
    Views views;
    // The score the drawer previews. Unset: the campaign's ownership ledger for team 0; online
    // play puts the room's score view here.
    std::function<ScorePreview(const vortana::campaign&)> score_summary;

    // --- Parts of the screen (owned by the tree; replaced by a language switch) ---
    colony_map* map_view = nullptr;
    Control* planner = nullptr;  // the hidden flight planner's layer
    // The flight planner in that layer, or null; its orders come out as `order_requested`.
    planet_planner* flight_planner = nullptr;
    // The planner's target world: Mars (-1) seen from a sector world, else the first sector
    // world; the return home sets it to the home planet, a language switch keeps it.
    std::int64_t planner_selected = 0;
    VBox* actions = nullptr;
    Panel* context_drawer = nullptr;
    Panel* overview_drawer = nullptr;
    FlowContainer* toolbar = nullptr;
    VBox* layout_column = nullptr;
    Label* header_extra = nullptr;
    Label* info = nullptr;
    HBox* placement_bar = nullptr;
    Label* placement_label = nullptr;
    Label* selection_summary = nullptr;
    Label* detail = nullptr;
    ProgressBar* construction_progress = nullptr;
    // The ship actions, training buttons and cargo panel of the current column.
    std::unique_ptr<ship_action_buttons> ship_actions;
    // Over everything else; it keeps what it has seen through a language switch.
    vortana::capture_notice* capture_notice = nullptr;
    // The training queue view in the training header, or null.
    Control* training_queue_view = nullptr;

    std::string local_notice;
    bool local_notice_error = true;
    std::int64_t local_notice_until = 0;
    std::string ship_preview_kind;
    double refresh_clock = 0.0;
    double ship_action_clock = 0.0;

    Signal<std::int64_t, std::string, Dict> order_requested;
    Signal<std::int64_t, std::string, Dict> unsafe_order_requested;
    Signal<std::int64_t> remote_requested;
    Signal<> exit_requested;
    Signal<> world_changed;

    // --- The frame ---
    void initialize(vortana::campaign& c);
    // Every button of the screen; the kind tags the build and planner choices, which act
    // locally online; `op` is the network op ("button", or "ship_hover" for the hover action).
    Button* button(Control& parent, std::string text, std::function<void()> callback,
                   ActionKind kind = ActionKind::none, std::string op = "button");
    static std::string price(const Dict& cost);
    void show_notice(std::string message, bool is_error = true);
    void open_planner();
    void select_person(std::int64_t id);
    void clear_selection();
    void select_idle_role(std::string_view role);
    void cancel_placement();
    void refresh_placement_bar();
    void show_context();
    void toggle_overview();
    static std::string world_name(std::int64_t index);
    // Rebuilds the screen in the new language, keeping selection, camera, placement, planner
    // and drawers; controls other units inserted into the column and toolbar are put back.
    void _language_changed(std::string_view locale);
    void process(double dt) override;
    // Where a host's banner (the attack line) lies on this screen: the top of the map area,
    // beside an open drawer and clear of the minimap, below the headline and toolbar. The host
    // sets the height it takes, and the labour warning moves below it.
    Rect banner_slot() const;
    float banner_height = 0.0F;
    // Tells the map where the banner and the labour warning lie over it.
    void note_covered();
    // The info line's text and colour as the frame writes them.
    std::string info_text() const;
    void layout() override;

    // --- Context actions and the detail panel (context_actions.cpp) ---
    void rebuild_actions();
    void refresh_detail();
    // Shows the training header with a queue view of the village or the centre.
    void add_training_queue(std::int64_t village_id = -1, std::int64_t center_id = -1);
    void add_build_choices();
    void choose_build(std::string_view kind);
    void choose_shipyard(std::string_view kind);
    std::string ship_preview_message(std::string_view kind) const;
    void construct_deposit(Cell deposit);
    void research(std::string_view key);
    Dict upgrade_cost(const Dict& building) const;
    static std::string ship_name(std::string_view kind);
    static std::string person_state(const Dict& person);
    std::string selection_caption() const;
    std::string ship_selection_caption() const;
    // The first enabled button under `actions`, depth-first in child order, whose caption
    // equals the text byte for byte; null when none.
    Button* find_action(std::string_view caption) const;
    // The room's "button" command: refused while an enemy building is selected; rebuilds the
    // actions and presses the button of that caption. True when one was pressed.
    bool press_action(std::string_view caption);
    // Frees the columns that earlier rebuilds retired (never while a button runs).
    void release_retired();

    // --- The overview drawer (overview_drawer.cpp) ---
    // Its buttons act locally, online too. Online, a world button would move this view to a
    // world the room does not stream: the online client must hide or reroute them.
    Label* achievement_info = nullptr;
    // The world buttons by world index, -1 to 3 in order.
    std::vector<std::pair<std::int64_t, Button*>> planet_buttons;
    ItemList* queue_list = nullptr;
    ItemList* building_list = nullptr;
    ItemList* fleet_list = nullptr;
    Label* ship_info = nullptr;
    void build_overview(Control& parent);
    // Rewrites the drawer's texts and lists and commits the world in view into its record (so
    // the fleet list shows the live ships); every 0.15 s, open or not.
    void refresh_overview();
    // Emits world_changed when the worlds switched the view; a refusal leaves their note.
    void switch_world(std::int64_t index);
    // The drawer's place: the content area's right edge, below the minimap.
    static Rect overview_rect(Rect area);

    colony_model* model() const;
    ScrollBox* action_scroll() const { return action_scroll_; }
    VBox* training_content() const { return training_header_; }

  private:
    void build();
    void build_toolbar();
    void build_content(Control& area);
    void refresh_frame();
    void retire_children(Control& parent);
    void fit_actions();
    void flush_rebuild();
    Dict cost_of_preview() const;

    std::shared_ptr<const colony_art> art_;
    const Clock* clock_;
    Label* year_label_ = nullptr;
    Label* resource_line_ = nullptr;
    Label* labor_warning_ = nullptr;
    Label* support_warning_ = nullptr;
    RichText* cost_preview_ = nullptr;
    Control* content_ = nullptr;
    ScrollBox* action_scroll_ = nullptr;
    VBox* training_header_ = nullptr;
    Control* research_overlay_ = nullptr;
    Tween* slide_ = nullptr;
    float drawer_x_ = 0.0F;
    std::vector<NodeHandle<Node>> own_parts_;
    std::vector<std::unique_ptr<Node>> retired_;
    int press_depth_ = 0;
    // A rebuild asked for while a button ran; made once the press is over.
    bool rebuild_pending_ = false;
    // What the column was last built for: a new selection opens it at the top and drops the
    // refusal and price of the last choice.
    struct Shown {
        std::int64_t building = -1, person = -1, village = -1, ship = -1;
        Cell deposit{-1, -1};
        std::vector<std::int64_t> people, ships;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shown_;
    Shown shown_now() const;
    bool language_hooked_ = false;
    Lifetime map_lifetime_;
};

}  // namespace vortana
