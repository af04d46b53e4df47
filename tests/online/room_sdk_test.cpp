// The room's Agones SDK client over a recording transport and a manual clock: which calls go out
// and when, what a failing sidecar costs (a log line, never the room), and the allocation's
// room code.
#include "online/room_sdk.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/log.hpp"

namespace vortana {
namespace {

// The RoomSdk under test sends through http_, whose override answers /gameserver with gameserver_
// and other paths with reply_. Both are read when the override runs, so a test changes the
// sidecar's behaviour by assigning to them between ticks.
class RoomSdkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = set_log_sink([this](LogLevel, std::string_view line) {
            log_.emplace_back(line);
        });
        http_.request_override = [this](const HttpRequest& r) {
            if (r.url.ends_with("/gameserver")) {
                return HttpReply{HttpError::none, 200, gameserver_};
            }
            return reply_;
        };
    }
    // The sink captures this fixture, so it has to come out before the fixture is destroyed;
    // otherwise a later log line would write into a dead log_.
    void TearDown() override { set_log_sink(previous_); }

    // The paths sent since the last look, in order.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (std::size_t i = seen_; i < http_.sent.size(); ++i) {
            out.push_back(http_.sent[i].url.substr(std::string("http://localhost:9358").size()));
        }
        seen_ = http_.sent.size();
        return out;
    }
    // Ticks at `ms` from the start, and once more so the replies' callbacks run.
    void tick_at(RoomSdk& sdk, std::int64_t ms) {
        // The clock takes a step, not a time, so the step is the target less the present: from 100
        // ms, a target of 1999 adds 1,899,000 microseconds. Targets must not fall from one call to
        // the next.
        clock_.advance_usec(ms * 1000 - clock_.ticks_usec());
        sdk.tick();
        http_.poll();
    }

    ManualClock clock_;
    OverrideHttpClient http_;
    HttpReply reply_{HttpError::none, 200, "{}"};
    std::string gameserver_;
    std::vector<std::string> log_;
    LogSink previous_;
    std::size_t seen_ = 0;
};

using Paths = std::vector<std::string>;

TEST_F(RoomSdkTest, ReadyOnceHealthEveryTwoSecondsAndNothingAfterShutdown) {
    RoomSdk sdk(http_, clock_, 9358);
    tick_at(sdk, 0);
    EXPECT_EQ(sent(), Paths{});
    sdk.ready();
    sdk.ready();
    tick_at(sdk, 100);
    EXPECT_EQ(sent(), Paths{"/ready"});
    const HttpRequest& first = http_.sent[0];
    EXPECT_EQ(first.method, HttpMethod::post);
    EXPECT_EQ(first.body, "{}");
    EXPECT_EQ(first.headers, (HttpHeaders{{"Content-Type", "application/json"}}));
    EXPECT_LE(first.timeout_ms, 2000);

    struct Step {
        std::int64_t at_ms;
        Paths expected;
    };
    // A late frame sends Health at once and counts the next two seconds from then.
    const std::vector<Step> steps = {
        {1999, {}}, {2000, {"/health"}}, {3000, {}}, {4000, {"/health"}},
        {6700, {"/health"}}, {8600, {}}, {8700, {"/health"}},
    };
    // The call due at 6000 ms goes out with the frame at 6700, which moves the next one from 8000
    // to 8700 and leaves 8600 quiet.
    for (const Step& s : steps) {
        tick_at(sdk, s.at_ms);
        EXPECT_EQ(sent(), s.expected) << "at " << s.at_ms << " ms";
    }
    EXPECT_TRUE(sdk.idle());
    sdk.shutdown();
    sdk.shutdown();
    // The shutdown call is pending until its reply has been polled, so idle() is false here and
    // true again after the tick.
    EXPECT_FALSE(sdk.idle());
    // A health call is long overdue by now, the last having gone at 8700 ms, yet /shutdown is the
    // only path sent.
    tick_at(sdk, 20000);
    EXPECT_EQ(sent(), Paths{"/shutdown"});
    EXPECT_TRUE(sdk.idle());
    EXPECT_TRUE(log_.empty());
}

TEST_F(RoomSdkTest, AFailingSidecarIsLoggedOnceAndTheCallsGoOn) {
    RoomSdk sdk(http_, clock_, 9358);
    reply_ = HttpReply{HttpError::connect, 0, ""};
    sdk.ready();
    for (std::int64_t ms = 0; ms <= 10000; ms += 500) {
        tick_at(sdk, ms);
    }
    EXPECT_EQ(sent().size(), 6u);  // ready and five health calls
    // Six failed calls leave two lines, one for /ready and one for the whole run of health
    // failures, so a dead sidecar does not fill the log.
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_NE(log_[0].find("/ready failed (connect)"), std::string::npos) << log_[0];
    EXPECT_NE(log_[1].find("health failed"), std::string::npos) << log_[1];
    reply_ = HttpReply{HttpError::none, 200, "{}"};
    tick_at(sdk, 12000);
    ASSERT_EQ(log_.size(), 3u);
    EXPECT_NE(log_[2].find("answers again"), std::string::npos);
    // The transport succeeds here and only the status is bad. That counts as a failure too, and
    // the line names the status in place of the error.
    reply_ = HttpReply{HttpError::none, 500, ""};
    sdk.shutdown();
    tick_at(sdk, 12100);
    ASSERT_EQ(log_.size(), 4u);
    EXPECT_NE(log_[3].find("/shutdown failed (status 500)"), std::string::npos);
}

TEST_F(RoomSdkTest, TheAllocationsRoomCodeComesFromTheGameServersAnnotation) {
    struct Case {
        const char* name;
        std::string gameserver;
        std::optional<std::string> room;
    };
    // Builds a GameServer reply. The metadata key is a parameter because both spellings have to be
    // read, and a null code leaves an empty annotations object in place.
    const auto server = [](const char* state, const char* meta, const char* code) {
        Dict annotations;
        if (code) {
            annotations.insert_or_assign("vortana.org/room", std::string(code));
        }
        Dict out{{"status", Dict{{"state", state}}}};
        out.insert_or_assign(std::string(meta), Dict{{"name", "gs-1"}, {"annotations", annotations}});
        return to_json(out);
    };
    const std::vector<Case> cases = {
        {"allocated", server("Allocated", "object_meta", "K7M2QX"), "K7M2QX"},
        {"the API's spelling", server("Allocated", "objectMeta", "K7M2QX"), "K7M2QX"},
        {"still ready", server("Ready", "object_meta", "K7M2QX"), std::nullopt},
        {"no annotation", server("Allocated", "object_meta", nullptr), std::nullopt},
        {"not a room code", server("Allocated", "object_meta", "../etc"), std::nullopt},
        {"not JSON", "<html>", std::nullopt},
    };
    // A room needs both the Allocated state and a well-formed code: the annotation on a Ready
    // server counts for nothing, and "../etc" is treated as no room.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen_ = http_.sent.size();
        gameserver_ = c.gameserver;
        const std::int64_t start = clock_.ticks_msec();
        RoomSdk sdk(http_, clock_, 9358);
        sdk.wait_for_allocation();
        tick_at(sdk, start);
        EXPECT_EQ(sdk.allocated_room(), c.room);
        // Asked again once a second while there is no room, never faster.
        tick_at(sdk, start + 500);
        tick_at(sdk, start + 1000);
        // With a room the first reply ends the asking; without one the calls fall at 0 and 1000
        // ms, and 500 stays quiet. The window closes before a health call is due at 2000, so no
        // other path mixes in.
        const Paths asked = sent();
        EXPECT_EQ(asked, (c.room ? Paths{"/gameserver"} : Paths{"/gameserver", "/gameserver"}));
        EXPECT_EQ(http_.sent.back().method, HttpMethod::get);
    }
}

TEST(RoomSdkPort, OnlyAPortNumberInTheSettingMeansThereIsAnSdk) {
    EXPECT_EQ(RoomSdk::port_of(nullptr), std::nullopt);
    for (const char* bad : {"", "abc", "0", "70000", "9358 ", "-1"}) {
        EXPECT_EQ(RoomSdk::port_of(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(RoomSdk::port_of("9358"), 9358);
}

TEST_F(RoomSdkTest, CallsStillInFlightWhenTheClientEndsNeverCallBack) {
    {
        RoomSdk sdk(http_, clock_, 9358);
        sdk.ready();
        EXPECT_EQ(http_.active(), 1u);
    }
    EXPECT_EQ(http_.active(), 0u);
    // Had the destructor left the call open, this poll would run a callback into a RoomSdk that no
    // longer exists.
    http_.poll();
}

}  // namespace
}  // namespace vortana
