// One caption and one progress bar per running research task, for the heads-up display (every
// task) or a technology centre's actions (that centre's tasks). Reads the campaign only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/containers.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class campaign;

// A caption over a thin bar, both transparent to the mouse; `holder` is what hides the row.
struct ProgressRow {
    Label* label = nullptr;
    ProgressBar* bar = nullptr;
    Control* holder = nullptr;  // the row's own stack; null for the row that stands in the view
};

// The holder anchors the stack's bottom edge, so it grows upward as rows are added.
class research_progress : public VBox {
  public:
    static constexpr std::int64_t ALL_TASKS = -1;
    static constexpr std::int64_t WORLD_IN_VIEW = -99;
    static constexpr Color CAPTION_COLOR{0.25F, 0.9F, 1.0F, 1.0F};
    static constexpr Color FILL_COLOR{0.1F, 0.65F, 0.95F, 1.0F};

    research_progress();

    std::shared_ptr<campaign> campaign_ref;
    std::int64_t center_id = ALL_TASKS;
    std::int64_t planet_id = WORLD_IN_VIEW;

    // A row made in the parent.
    static ProgressRow make_row(Control& parent);

    // First entry: row 0 and a refresh. Then every frame: refresh.
    void on_enter_tree() override;
    void process(double dt) override;
    void refresh();

    const std::vector<ProgressRow>& rows() const { return rows_; }
    // The rows shown now, in order.
    std::size_t shown_rows() const;

  private:
    bool built_ = false;
    std::vector<ProgressRow> rows_;
};

}  // namespace vortana
