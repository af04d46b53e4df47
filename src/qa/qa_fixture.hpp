// The live pages' room data, "qa-fixture.json" beside the page: fetched through the engine's
// HTTP interface from the page's own address and read into a typed fixture, with one plain
// sentence for a fixture that is missing, no JSON object or short of what the page needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vortana {

class HttpClient;
class page_params;

struct QaFixture {
    std::string url;
    std::string ticket;                // the local room page's one ticket
    std::string code;                  // the live page's room
    std::vector<std::string> tickets;  // the live page's tickets, one per join, in order
};

class qa_fixture {
  public:
    static constexpr std::string_view FILE_NAME = "qa-fixture.json";
    static constexpr std::int64_t TIMEOUT_MS = 15'000;
    static constexpr std::size_t BODY_LIMIT = 65'536;

    // What a page needs of the fixture: both need "url"; the local room page its "ticket",
    // the live page its "code" and a non-empty list of "tickets".
    enum class Need { local_room, live_room };

    struct Loaded {
        std::optional<QaFixture> fixture;
        std::string error;  // why there is none
    };

    // The reply body, parsed as JSON whatever the status (which only enters the error).
    static Loaded parse(std::string_view body, int status, Need need);
    // The GET of the fixture beside the page; `done` runs from the transport's poll. False, and
    // `done` never runs, when the request cannot start (no transport, no page address).
    static bool load(HttpClient* http, const page_params& params, Need need,
                     std::function<void(Loaded)> done);
};

}  // namespace vortana
