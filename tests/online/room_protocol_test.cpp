// The room protocol's own rules: how a frame is read (size before format), close reasons cut
// between characters, and the operator's port range.
#include "online/room_protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortana {
namespace {

namespace proto = room_protocol;

TEST(RoomProtocol, FramesAreMeasuredThenParsedAsObjects) {
    struct Case {
        const char* what;
        WebSocketPacket frame;
        std::string_view error;
    };
    // The object takes 15 bytes and 16369 spaces fill it up to 16384. Trailing spaces are legal
    // JSON, so only the length can decide this case and the one a byte longer.
    const std::string padded = "{\"type\":\"ping\"}" + std::string(16384 - 15, ' ');
    // Each frame gives its text, its size and whether it was oversized. The 70000-byte case has no
    // text left, so the size error cannot come from measuring the text. In the last case, byte C3
    // opens a two-byte character that the closing quote cuts short.
    const std::vector<Case> cases = {
        {"object", {R"({"type":"ping"})", 15, false}, ""},
        {"exactly 16384 bytes", {padded, padded.size(), false}, ""},
        {"16385 bytes", {padded + " ", padded.size() + 1, false}, proto::reason::size},
        {"oversized, text not kept", {"", 70000, true}, proto::reason::size},
        {"large and not json: size wins", {std::string(20000, '['), 20000, false},
         proto::reason::size},
        {"array", {"[]", 2, false}, proto::reason::format},
        {"empty", {"", 0, false}, proto::reason::format},
        {"trailing garbage", {"{} {}", 5, false}, proto::reason::format},
        {"truncated utf-8", {"{\"a\":\"\xc3\"}", 9, false}, proto::reason::format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const proto::Incoming in = proto::read_frame(c.frame);
        EXPECT_EQ(in.error, c.error);
        EXPECT_EQ(in.ok(), c.error.empty());
    }
    EXPECT_EQ(proto::type_of(proto::read_frame({R"({"type":"ping"})", 15, false}).message),
              "ping");
    // A type that is not a string reads as no type at all, while the frame itself is still a valid
    // object.
    EXPECT_EQ(proto::type_of(proto::read_frame({R"({"type":7})", 10, false}).message), "");
}

TEST(RoomProtocol, TicketsAreMeasuredInCharacters) {
    EXPECT_EQ(proto::character_count(std::string(64, 'a')), 64U);
    std::string two_byte;
    for (int i = 0; i < 32; ++i)
        two_byte += "ş";
    EXPECT_EQ(two_byte.size(), 64U);
    EXPECT_EQ(proto::character_count(two_byte), 32U);
    // The euro sign takes three bytes, so this is 66 bytes but 64 characters.
    EXPECT_EQ(proto::character_count("€" + std::string(63, 'a')), 64U);
}

TEST(RoomProtocol, CloseReasonsAreCutBetweenCharacters) {
    EXPECT_EQ(proto::cut_reason("timeout"), "timeout");
    EXPECT_EQ(proto::cut_reason(std::string(150, 'r')).size(), proto::MAX_REASON);
    // 99 ASCII bytes and then a two-byte letter that would straddle the limit.
    const std::string straddling = std::string(99, 'r') + "ş" + "tail";
    // The letter would end at byte 101, so it is dropped whole and the result is one byte shorter
    // than the limit.
    EXPECT_EQ(proto::cut_reason(straddling), std::string(99, 'r'));
}

TEST(RoomProtocol, PortRangesReadLowDashHigh) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t low, high;
    };
    // A single number is a range of one port. Both ends must lie within 1 to 65535 and in rising
    // order, and spaces around the dash are refused.
    const std::vector<Case> cases = {
        {"28501-28504", true, 28501, 28504}, {"29000", true, 29000, 29000},
        {"1-65535", true, 1, 65535},         {"28504-28501", false, 0, 0},
        {"0-10", false, 0, 0},               {"28501-70000", false, 0, 0},
        {"", false, 0, 0},                   {"a-b", false, 0, 0},
        {"28501-", false, 0, 0},             {"28501 - 28504", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto range = proto::parse_port_range(c.text);
        // An assertion and not an expectation, because range is dereferenced below and must hold a
        // value there.
        ASSERT_EQ(range.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(range->low, c.low);
        EXPECT_EQ(range->high, c.high);
    }
    // A default range is usable as it stands: it takes in 28501 and stops before 28505.
    EXPECT_TRUE(proto::PortRange{}.contains(28501));
    EXPECT_FALSE(proto::PortRange{}.contains(28505));
}

}  // namespace
}  // namespace vortana
