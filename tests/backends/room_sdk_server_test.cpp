// The room's Agones SDK client over the real libcurl transport against a fake SDK sidecar (the
// loopback fault server): the calls arrive as the SDK's REST gateway expects them.
#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "engine/net/curl_http.hpp"
#include "online/room_sdk.hpp"
#include "support/fault_server.hpp"

namespace vortana {
namespace {

// Drives the SDK client through a room's life: ready, allocated, healthy, shut down. Replies are
// scripted on the sidecar, each call is pumped until the client is idle, and the recorded requests
// are then compared as one ordered list.
TEST(RoomSdkServer, ReadyHealthAllocationAndShutdownReachTheSidecar) {
    test::FaultServer sidecar;
    for (const char* path : {"/ready", "/health", "/shutdown"}) {
        sidecar.script(path, test::FaultScript::text("{}"));
    }
    sidecar.script("/gameserver",
                   test::FaultScript::text(R"({"object_meta":{"name":"gs-1","annotations":)"
                                           R"({"vortana.org/room":"K7M2QX"}},)"
                                           R"("status":{"state":"Allocated"}})"));
    CurlHttpClient http(HttpTransportSettings{"", true});
    ManualClock clock;
    RoomSdk sdk(http, clock, sidecar.port());
    // Stops after 400 rounds, so a reply that never comes ends in a failed check rather than a
    // hang.
    const auto settle = [&] {
        for (int i = 0; i < 400 && !sdk.idle(); ++i) {
            http.wait(10);
            sdk.tick();
        }
    };
    sdk.ready();
    settle();
    sdk.wait_for_allocation();
    // settle does nothing while the client is idle, so this tick gives it the chance to send the
    // query first.
    sdk.tick();
    settle();
    EXPECT_EQ(sdk.allocated_room(), "K7M2QX");
    // The manual clock moves only here, which makes the health call due without real waiting.
    clock.advance_seconds(2.0);
    sdk.tick();
    settle();
    sdk.shutdown();
    settle();
    ASSERT_TRUE(sdk.idle());

    std::vector<std::string> paths;
    for (const test::RecordedRequest& r : sidecar.requests()) {
        paths.push_back(r.method + " " + r.path);
        if (r.method == "POST") {
            EXPECT_EQ(r.body, "{}") << r.path;
            EXPECT_EQ(r.headers.at("content-type"), "application/json") << r.path;
        }
    }
    // Comparing the whole list also catches a repeated or extra call, such as a second health
    // post.
    EXPECT_EQ(paths, (std::vector<std::string>{"POST /ready", "GET /gameserver", "POST /health",
                                               "POST /shutdown"}));
}

}  // namespace
}  // namespace vortana
