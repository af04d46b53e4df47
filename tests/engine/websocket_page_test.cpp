#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/websocket.hpp"

namespace vortana {
namespace {

TEST(PageSocket, OnlyPlainSocketAddressesReachTheBrowser) {
    const struct {
        std::string_view url;
        bool ok;
    } cases[] = {
        {"wss://play.example/vortana/room/R1?t=x", true},
        {"ws://127.0.0.1:29418/room", true},
        {"WSS://play.example/", false},  // the browser takes it, but our addresses are lower case
        {"https://play.example/", false},
        {"wss://", false},
        {"wss:///path", false},
        {"wss://play.example/a b", false},
        {"wss://play.example/#frag", false},
        {"wss://play.example/\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_socket_address(c.url), c.ok) << c.url;
    }
}

TEST(PageSocket, CloseCodesAndReasonsThePageMaySend) {
    EXPECT_EQ(page_close_code(1000), 1000);
    EXPECT_EQ(page_close_code(4001), 4001);
    EXPECT_EQ(page_close_code(3000), 3000);
    EXPECT_EQ(page_close_code(1001), 1000);  // reserved for the browser itself
    EXPECT_EQ(page_close_code(2999), 1000);
    EXPECT_EQ(page_close_code(5000), 1000);

    EXPECT_EQ(page_close_reason("leave"), "leave");
    EXPECT_EQ(page_close_reason(std::string(200, 'x')).size(), 123U);
    // "ş" is two bytes: 122 ASCII bytes and then "ş" would end in the middle of it.
    const std::string reason = std::string(122, 'x') + "şş";
    EXPECT_EQ(page_close_reason(reason), std::string(122, 'x'));
    const std::string fits = std::string(121, 'x') + "ş";
    EXPECT_EQ(page_close_reason(fits + "y"), fits);
}

}  // namespace
}  // namespace vortana
