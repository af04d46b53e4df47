// The desktop QA client's fetches of the files beside its page (the live pages' fixture): a
// file:// address is read from disk and answered like a web server would (200 with the
// bytes, 404 when there is no such file); any other address goes to the client's own
// verified transport, which the frame loop polls.
#pragma once

#include <cstddef>

#include "engine/http.hpp"

namespace vortana {

class page_files final : public HttpClient {
  public:
    explicit page_files(HttpClient& network);

    HttpRequestId start(HttpRequest request, HttpCallback done) override;
    void cancel(HttpRequestId id) override;
    // The file replies only: the network transport has its own poll.
    void poll() override;
    std::size_t active() const override;

    // The reply to a file:// address; `cannot_start` for anything else or a relative path.
    static HttpReply read(const HttpRequest& request);

  private:
    HttpClient& network_;
    OverrideHttpClient files_;
};

}  // namespace vortana
