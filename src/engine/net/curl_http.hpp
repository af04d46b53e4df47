// The HttpClient over libcurl's multi interface: every request of the game side by side on
// the main thread, moved on by one non-blocking poll per frame.
#pragma once

#include <curl/curl.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/http.hpp"
#include "engine/net/curl_transfer.hpp"

namespace vortana {

class CurlHttpClient final : public HttpClient {
  public:
    explicit CurlHttpClient(HttpTransportSettings settings = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpRequestId start(HttpRequest request, HttpCallback done) override;
    void cancel(HttpRequestId id) override;
    void poll() override;
    std::size_t active() const override { return transfers_.size() + ended_.size(); }

    // Sleeps until a transfer has something to do or `max_ms` passed; for tools and tests that
    // have no frame loop of their own. Runs no callbacks.
    void wait(int max_ms);

  private:
    struct Transfer;
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user);
    void end(Transfer& t, HttpError error);

    HttpTransportSettings settings_;
    CURLM* multi_ = nullptr;
    std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
    // Ended and waiting for their callback, in the order they ended.
    std::vector<std::unique_ptr<Transfer>> ended_;
    HttpRequestId next_id_ = 1;
};

}  // namespace vortana
