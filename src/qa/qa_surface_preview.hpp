// The local room page: the real online client straight to a room server on this machine at
// ws://127.0.0.1:28504, past the room service and its check of the room address, with the
// fixture's ticket; one line once the room's first state is on screen.
#pragma once

#include <string_view>

#include "engine/node.hpp"
#include "qa/page_params.hpp"
#include "qa/qa_fixture.hpp"
#include "qa/qa_page.hpp"

namespace vortana {

class main;
class online_client;

class qa_surface_preview : public Node {
  public:
    // The only address the page connects to; any other leaves the client's empty room menu.
    static constexpr std::string_view ROOM_URL = "ws://127.0.0.1:28504";
    static constexpr std::string_view ROOM_CODE = "LOCALQA19";
    static constexpr std::string_view READY_LINE =
        "SURFACE WEB READY: actual local WebSocket authority connected";

    qa_surface_preview();
    ~qa_surface_preview() override;

    void initialize(main& scene, const page_params& params, PageSetup setup);
    // Once the client has its first state, and only then: the map centred on the colony's home
    // and the line.
    void process(double dt) override;

    online_client* client = nullptr;
    bool ready = false;
    // The fixture could not be fetched or read: the page stopped with its error line.
    bool failed = false;

  private:
    void start(main& scene, const qa_fixture::Loaded& loaded);

    PageSetup setup_;
};

}  // namespace vortana
