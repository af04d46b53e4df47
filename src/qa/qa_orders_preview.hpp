// The orders preview page: one team of a three-seat match on Kora with two cargo ships on their
// pads, both selected, and the flight planner open on Mars, in the online client's game screen
// staged with no service and no connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/node.hpp"
#include "qa/qa_page.hpp"

namespace vortana {

class colony_ui;
class main;
class online_campaign;
class online_client;
class online_match;

class qa_orders_preview : public Node {
  public:
    static constexpr std::int64_t TEAM = 2;
    static constexpr std::int64_t PLANET = 1;  // Kora, the team's home
    static constexpr std::int64_t LOADED_SHIP = 20;
    static constexpr std::int64_t EMPTY_SHIP = 21;
    static constexpr std::string_view ROOM = "YEREL-QA";
    static constexpr std::string_view READY_LINE =
        "ORDERS WEB QA: isolated Kora player; Mars target; cargo 160 fuel; no external requests";

    qa_orders_preview();
    ~qa_orders_preview() override;

    // `choice` is the page parameter's value: "cargo" leaves the planner closed.
    void initialize(main& scene, const std::string& choice, PageSetup setup);

    // The staged team's campaign in the page's own match; the client mirrors its view.
    std::shared_ptr<online_campaign> campaign;
    online_client* client = nullptr;
    // The client's game screen's colony screen.
    colony_ui* ui = nullptr;

  private:
    std::unique_ptr<online_match> match_;
};

}  // namespace vortana
