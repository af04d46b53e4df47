// Drives the libcurl transports the way the frame loop does (one poll per frame), until a
// call has ended or a generous guard has passed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/net/curl_download.hpp"
#include "engine/net/curl_http.hpp"

namespace vortana::test {

inline constexpr auto PUMP_GUARD = std::chrono::seconds(20);

// Polls until `done()` holds; false when the guard ran out first.
template <class Poll, class Done>
bool pump_until(Poll&& poll, Done&& done) {
    const auto give_up = std::chrono::steady_clock::now() + PUMP_GUARD;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        poll();
    }
    return true;
}

inline HttpReply run_request(CurlHttpClient& client, HttpRequest request) {
    std::optional<HttpReply> reply;
    client.start(std::move(request), [&reply](HttpReply r) { reply = std::move(r); });
    const bool ended = pump_until(
        [&client] {
            client.wait(5);
            client.poll();
        },
        [&reply] { return reply.has_value(); });
    EXPECT_TRUE(ended) << "the request never ended";
    return reply.value_or(HttpReply{HttpError::cancelled, 0, {}});
}

inline DownloadResult run_download(CurlFileDownloader& downloader, DownloadRequest request) {
    std::optional<DownloadResult> result;
    downloader.start(std::move(request), [&result](DownloadResult r) { result = std::move(r); });
    const bool ended = pump_until(
        [&downloader] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            downloader.poll();
        },
        [&result] { return result.has_value(); });
    EXPECT_TRUE(ended) << "the download never ended";
    return result.value_or(DownloadResult{});
}

}  // namespace vortana::test
