// The local online page: the online game screen fed by a local one-seat match (team 0 on Mars
// with two plants), its worker selected, and by the page's "qa_screen" its loading, victory or
// defeat screen; the client's only service is the page's stand-in. With "qa_transport" the
// live connection page runs in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/node.hpp"
#include "qa/page_params.hpp"
#include "qa/qa_page.hpp"

namespace vortana {

class main;
class online_client;
class online_match;
class qa_transport_preview;

class qa_online_preview : public Node {
  public:
    static constexpr std::int64_t SEAT_ID = 9000001;
    static constexpr std::string_view SEAT_NAME = "YEREL TEST";
    static constexpr std::int64_t MARS = -1;
    static constexpr double RESOURCE_AMOUNT = 500.0;
    static constexpr std::string_view ROOM = "YEREL-QA";
    // Frames before the worker is selected and the line printed.
    static constexpr int SETTLE_FRAMES = 2;
    static constexpr double ELAPSED = 754.0;

    qa_online_preview();
    ~qa_online_preview() override;

    void initialize(main& scene, const page_params& params, PageSetup setup);
    void process(double dt) override;

    online_client* client = nullptr;
    // Set instead of the local match when the page passed on to the live page.
    qa_transport_preview* transport = nullptr;
    std::int64_t worker_id = -1;

  private:
    void settle();

    std::unique_ptr<online_match> match_;
    PageSetup setup_;
    std::string screen_choice_;
    int frames_ = -1;
};

}  // namespace vortana
