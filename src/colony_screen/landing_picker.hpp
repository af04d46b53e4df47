// The full-screen view in which the player picks where an arriving fleet lands: an inert,
// fully explored preview of the target world with the enemy tower ranges shaded, quick
// destinations, a status line and the land and cancel buttons. Every cell is checked with the
// campaign's own landing rules (worlds->landing, which the online worlds replace), and a landing
// is reported only after their plan has set the campaign's landing sites.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/signal.hpp"
#include "engine/control.hpp"
#include "engine/widgets.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;
class colony_art;
class colony_map;
class colony_model;
class ScrollBox;
class VBox;
struct WorldRecord;

class landing_picker : public Control {
  public:
    static constexpr Cell NO_CELL{-1, -1};
    // A click on blocked desert looks this far around for open ground.
    static constexpr int CLICK_SEARCH_RADIUS = 2;
    // A destination's landing cell lies this many cells (Chebyshev) from it.
    static constexpr int FOCUS_MIN_RADIUS = 4;
    static constexpr int FOCUS_MAX_RADIUS = 21;
    static constexpr Point BUTTON_SIZE{250.0F, 48.0F};
    // The destination list at most; it scrolls beyond.
    static constexpr Point LIST_SIZE{390.0F, 240.0F};
    static constexpr float DESTINATION_HEIGHT = 34.0F;
    // A tower range ring and the chosen cell's ring.
    static constexpr int RANGE_SEGMENTS = 64;
    static constexpr float CHOSEN_RADIUS = 24.0F;
    static constexpr int CHOSEN_SEGMENTS = 32;

    // Without art (null) the preview map draws its fall-backs, as headless.
    explicit landing_picker(std::shared_ptr<const colony_art> art = nullptr);
    ~landing_picker() override;

    // Held by the holder, which outlives the picker; plan writes its landing sites.
    vortana::campaign* campaign = nullptr;
    std::int64_t target = -1;
    // A throw-away campaign that never saves; it only feeds the preview map.
    std::unique_ptr<vortana::campaign> preview_proxy;
    colony_map* map = nullptr;
    Control* zones = nullptr;
    Label* label = nullptr;
    Cell chosen = NO_CELL;
    bool chosen_valid = false;
    Button* confirm_button = nullptr;
    Button* cancel_button = nullptr;
    bool submitting = false;
    // Set before initialize on touch screens: the preview map's gestures pan and zoom it and
    // its taps arrive as clicks.
    bool touch_build = false;

    // The cell whose plan succeeded.
    Signal<Cell> confirmed;
    Signal<> cancelled;
    Signal<> manage_platforms;

    // Builds the picker for world `index` of the campaign (its record is made when missing).
    void initialize(vortana::campaign& c, std::int64_t index);
    // The quick destinations of the target's record, built once by initialize.
    void add_destination_choices(const WorldRecord& record);
    // Chooses the first free cell 4 to 21 cells from the centre.
    void focus_destination(Cell center);
    void choose_pad(Cell point);
    // A left press on the preview map at a point in the map's own pixels (also a touch tap).
    void click_at(Point q);
    // Presses the confirm button's action (ignored while submitting).
    void confirm();
    void set_submitting(bool value);
    // The tower ranges and the chosen cell over the preview map, in screen pixels.
    void draw_zones(Canvas& canvas) const;

    // The buttons of the destination list, in order.
    std::vector<Button*> destination_buttons() const;
    // The target world's model in the campaign; null without a record.
    const colony_model* target_model() const;

    void layout() override;

  protected:
    bool gui_input(const InputEvent& event) override;

  private:
    bool needs_platform() const;
    bool available(Cell cell) const;
    bool plan(Cell cell);
    void build_preview(const WorldRecord& record);
    void refresh_confirm();
    void show_refusal();
    std::vector<Button*> all_buttons() const;
    Button& destination(std::string text, bool disabled);

    std::shared_ptr<const colony_art> art_;
    Panel* status_panel_ = nullptr;
    Panel* list_back_ = nullptr;
    ScrollBox* list_ = nullptr;
    VBox* column_ = nullptr;
    // Each button's disabled state from before submitting began.
    std::vector<std::pair<Button*, bool>> remembered_;
    // The map cell the view opens on, centred at the first layout.
    Cell opening_cell_ = NO_CELL;
    bool centered_ = false;
    bool panning_ = false;
};

}  // namespace vortana
