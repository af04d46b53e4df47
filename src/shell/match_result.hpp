// The match summary shown at the end of a match: a shade over the screen and a centred box
// with the result, the player's eight figures, a line on whether the result is ranked and the
// button back to the main menu. The local campaign and the online client both show it.
#pragma once

#include <string>

#include "campaign/match_ownership.hpp"
#include "core/signal.hpp"
#include "core/translation.hpp"
#include "core/value.hpp"
#include "engine/color.hpp"
#include "engine/control.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class Grid;

class match_result : public Control {
  public:
    static constexpr int DRAW_ORDER = 200;
    static constexpr float MIN_BOX_WIDTH = 360.0F;
    static constexpr float BOX_WIDTH = 440.0F;
    static constexpr float CORNER_RADIUS = 16.0F;
    static constexpr float BORDER_WIDTH = 2.0F;
    static constexpr Color SHADE{0.02F, 0.02F, 0.03F, 0.82F};
    static constexpr Color WON_COLOR{0.45F, 0.78F, 1.0F, 1.0F};
    static constexpr Color LOST_COLOR{1.0F, 0.3F, 0.25F, 1.0F};

    // One row of the table: the label's source text and the summary field it shows.
    struct Row {
        const char* label;
        const char* field;
    };
    static constexpr Row ROWS[] = {
        {N_("Kurulan koloni"), "colonies_built"},
        {N_("Koloni kurulan gezegen"), "distinct_planets"},
        {N_("Ele geçirilen yerli köyü"), "native_villages"},
        {N_("Ele geçirilen bot kolonisi"), "bot_colonies"},
        {N_("Ele geçirilen insan kolonisi"), "human_colonies"},
        {N_("Toplam bina seviyesi"), "building_level_total"},
        {N_("Süre"), "seconds"},
        {N_("Maç puanı"), "score_preview"},
    };

    match_result();

    Signal<> menu_requested;

    // Builds the panel; `stats` holds the summary's fields (a missing one shows 0).
    void initialize(bool victory, const Dict& stats, double seconds, bool ranked);
    void initialize(bool victory, const OwnershipSummary& stats, double seconds, bool ranked);

    // Whole seconds as "%02d:%02d:%02d", the hours not wrapped at a day.
    static std::string time_text(double seconds);
    // The nearest whole number, halves away from zero.
    static std::int64_t rounded_score(double score);
    // The translated info line.
    static std::string info_text(bool ranked, bool won);
    // The value column's text of a row's field.
    std::string value_text(std::string_view field) const;

    Dict summary;
    bool won = false;

    void layout() override;
    void draw(Canvas& canvas) const override;

  private:
    Control* box_ = nullptr;
};

}  // namespace vortana
