// The colony preview page: the colony screen of an online team with a level 7 research centre,
// its seven elite researchers and a research that never completes, staged with no service and
// no connection, for an outside harness to look at.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/node.hpp"
#include "qa/page_params.hpp"
#include "qa/qa_page.hpp"

namespace vortana {

class colony_ui;
class main;
class online_campaign;
class online_match;

class qa_colony_preview : public Node {
  public:
    static constexpr std::int64_t SEAT_ID = 990001;
    static constexpr double RESOURCE_AMOUNT = 3000.0;
    static constexpr std::int64_t CENTER_LEVEL = 7;
    static constexpr int ELITES = 7;
    // The research stays in progress: its remaining time never falls below this.
    static constexpr double MIN_REMAINING = 0.1;
    static constexpr std::string_view READY_LINE = "COLONY WEB QA READY: no external connections";

    qa_colony_preview();
    ~qa_colony_preview() override;

    // `choice` is the page parameter's value: "ship" selects the starting scout, anything else
    // the research centre.
    void initialize(main& scene, const std::string& choice, PageSetup setup);
    void process(double dt) override;

    std::shared_ptr<online_campaign> campaign;
    colony_ui* ui = nullptr;
    std::int64_t center_id = -1;

  private:
    std::unique_ptr<online_match> match_;
};

}  // namespace vortana
