/*
 * Checks and adapts addresses, close codes and close reasons to the limits a browser sets on its
 * WebSocket, without touching a connection.
 */
#include "engine/websocket.hpp"

#include <algorithm>

#include "engine/window.hpp"

namespace vortana {

namespace {

constexpr std::size_t MAX_CLOSE_REASON = 123;

}  // namespace

bool page_socket_address(std::string_view url) {
    std::string http;
    if (url.starts_with("wss://")) {
        http = "https://" + std::string(url.substr(6));
    } else if (url.starts_with("ws://")) {
        http = "http://" + std::string(url.substr(5));
    } else {
        return false;
    }
    const bool bad =
        std::any_of(url.begin(), url.end(), [](char c) { return c == ' ' || c == '#'; });
    // The rest as for a web address, with a host after the scheme.
    const std::size_t host = http.find("://") + 3;
    return !bad && is_web_url(http) && host < http.size() && http[host] != '/' && http[host] != '?';
}

int page_close_code(int code) {
    return code == 1000 || (code >= 3000 && code <= 4999) ? code : 1000;
}

std::string page_close_reason(std::string_view reason) {
    std::size_t keep = std::min(reason.size(), MAX_CLOSE_REASON);
    // Steps back while the first byte cut off is a UTF-8 continuation byte: with a two-byte
    // character at bytes 122 and 123, keep goes from 123 to 122 and the character is dropped
    // whole.
    while (keep > 0 && keep < reason.size() &&
           (static_cast<unsigned char>(reason[keep]) & 0xC0U) == 0x80U)
        --keep;
    return std::string(reason.substr(0, keep));
}

}  // namespace vortana
