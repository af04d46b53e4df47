// The live connection page: the real online client's own ranked launch against one bot,
// answered with the fixture's room and tickets and connected through the room service's path;
// it orders a building, breaks the connection, waits for the client's own rejoin, holds the
// client for 23 s without reading, lets it run 45 s, and reports whether the connection and
// the building survived.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.hpp"
#include "engine/node.hpp"
#include "qa/page_params.hpp"
#include "qa/qa_fixture.hpp"
#include "qa/qa_page.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class Clock;
class main;
class online_client;

class qa_transport_preview : public Node {
  public:
    static constexpr std::int64_t BOTS = 1;
    static constexpr std::int64_t PAUSE_MS = 23'000;
    static constexpr std::int64_t RUN_MS = 45'000;
    static constexpr int EXPECTED_JOINS = 2;
    static constexpr int CLOSE_CODE = 1000;
    static constexpr std::string_view CLOSE_REASON = "QA interruption";
    static constexpr std::string_view BUILDING = "water_plant";
    // The building goes on the first known cell it may stand on in the window of this many
    // cells on each side of the colony's home, row by row.
    static constexpr int SCAN_RADIUS = 6;

    enum Stage : int {
        WAIT_STATE = 0,
        WAIT_BUILDING = 1,
        WAIT_REJOIN = 2,
        PAUSED = 3,
        RUNNING = 4,
        REPORTED = 5,
    };

    qa_transport_preview();
    ~qa_transport_preview() override;

    void initialize(main& scene, const page_params& params, PageSetup setup);
    void process(double dt) override;

    online_client* client = nullptr;
    QaFixture fixture;
    int joined = 0;
    int stage = WAIT_STATE;
    std::int64_t at = 0;
    std::int64_t began = 0;
    std::int64_t count = 0;
    bool paused = false;
    bool failed = false;
    // The cell the building was ordered on; (-1, -1) when no cell fitted.
    Cell site{-1, -1};

  private:
    void start(main& scene, const qa_fixture::Loaded& loaded);
    // The room service's answer to one action, from the fixture.
    Dict answer(const std::string& action);
    void order_building();
    std::int64_t buildings() const;
    std::int64_t now() const;

    PageSetup setup_;
    const Clock* clock_ = nullptr;
};

}  // namespace vortana
