// The HttpClient of web builds: the browser's fetch, with the page's cookie for its own host
// only (credentials "same-origin"), never a cached reply (cache "no-store") and no redirect
// followed (redirect "error"). The page runs the transfers; poll() hands their ends over.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/http.hpp"

namespace vortana {

class WebHttpClient final : public HttpClient {
  public:
    WebHttpClient();
    ~WebHttpClient() override;
    WebHttpClient(const WebHttpClient&) = delete;
    WebHttpClient& operator=(const WebHttpClient&) = delete;

    HttpRequestId start(HttpRequest request, HttpCallback done) override;
    void cancel(HttpRequestId id) override;
    void poll() override;
    std::size_t active() const override { return running_.size(); }

    // The page's side: where a reply body of `size` bytes goes, and the end of a transfer.
    char* reserve_body(HttpRequestId id, std::size_t size);
    void finish(HttpRequestId id, HttpError error, int status);

  private:
    struct Running {
        HttpCallback done;
        HttpReply reply;
        bool ended = false;
    };
    std::map<HttpRequestId, Running> running_;
    HttpRequestId next_id_ = 1;
    // Told apart by the page, which may outlive a client.
    unsigned instance_;
};

}  // namespace vortana
