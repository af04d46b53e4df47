// The head of one training queue (a colony centre's or a native village's) with its progress,
// and a summary of the people waiting behind it. Reads the campaign only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/containers.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class campaign;

class training_queue : public VBox {
  public:
    static constexpr double REFRESH_INTERVAL = 0.1;
    static constexpr Color TITLE_COLOR{0.3F, 0.95F, 1.0F, 1.0F};

    training_queue();

    std::shared_ptr<campaign> campaign_ref;
    std::int64_t village_id = -1;
    std::int64_t center_id = -1;
    double clock = 0.0;  // since the last refresh

    // First entry: the parts and a refresh. Then ten refreshes a second.
    void on_enter_tree() override;
    void process(double dt) override;
    void refresh();

    const Label* title() const { return title_; }
    const ProgressBar* bar() const { return bar_; }
    const Label* waiting() const { return waiting_; }

  private:
    Label* title_ = nullptr;
    ProgressBar* bar_ = nullptr;
    Label* waiting_ = nullptr;
};

}  // namespace vortana
