// HTTP requests and file downloads for the service calls, headless: the interfaces the game
// codes against, and an override transport for tests. The libcurl backend is engine/net.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.hpp"

namespace vortana {

enum class HttpMethod { get, post, delete_ };

// Header names and values as sent; the transport adds none of its own beyond what HTTP needs.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    HttpMethod method = HttpMethod::get;
    std::string url;
    HttpHeaders headers;
    std::string body;  // sent with POST only
    std::int64_t timeout_ms = 15'000;
    std::size_t body_limit = 0;  // the largest reply body accepted; 0 for no limit
};

// Why a transfer did not succeed. A reply with any status that arrived whole is `none`, except
// a 3xx: redirects are never followed and count as failures.
enum class HttpError {
    none,
    cannot_start,    // bad address, refused scheme, or the transport could not be set up
    connect,         // no connection (refused, unreachable, name not found)
    tls,             // handshake failed: the peer's certificate or name did not verify
    timeout,         // the whole call took longer than its time-out
    redirect,        // a 3xx status
    body_too_large,  // the reply body went past the limit
    transfer,        // the connection broke off, or the reply was malformed
    cancelled,
};

const char* http_error_name(HttpError error) noexcept;

struct HttpReply {
    HttpError error = HttpError::none;
    int status = 0;  // 0 when no status line arrived
    std::string body;
    bool ok() const noexcept { return error == HttpError::none; }
};

// The reply's body when the transfer succeeded and the body is a JSON object in UTF-8; nullopt
// otherwise (the service calls answer that with their own "connection" reply). The status is
// not read.
std::optional<Value> json_object_reply(const HttpReply& reply);

using HttpRequestId = std::uint64_t;
using HttpCallback = std::function<void(HttpReply)>;

// Requests run side by side; each ends with its callback, called from `poll` on the thread
// that polls (the main thread, once per frame). A request that cannot start ends the same way,
// in the next poll, so callers see one path.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual HttpRequestId start(HttpRequest request, HttpCallback done) = 0;
    // Drops the request; its callback never runs. Unknown or finished ids are ignored.
    virtual void cancel(HttpRequestId id) = 0;
    // Moves every transfer on and runs the callbacks of those that ended. Never blocks.
    virtual void poll() = 0;
    // Requests started and not yet ended or cancelled.
    virtual std::size_t active() const = 0;
};

struct DownloadRequest {
    std::string url;
    HttpHeaders headers;
    std::string path;  // the finished file; written only once the whole body has arrived
    std::int64_t timeout_ms = 600'000;
    std::uint64_t size_limit = 0;  // the body may have this many bytes, one more fails; 0: none
};

struct DownloadResult {
    std::uint64_t generation = 0;
    HttpError error = HttpError::none;
    int status = 0;
    std::uint64_t bytes = 0;
    std::string sha256;  // lower-case hex of the bytes received, when the transfer succeeded
    // True when the body now lies at the request's path: the transfer succeeded with status
    // 200 and the file was moved into place. Otherwise nothing is left behind.
    bool file_written = false;
};

using DownloadCallback = std::function<void(DownloadResult)>;

// One download at a time, running on a worker thread of its own, straight into a file. A new
// start or a cancel retires the running one: its partial file is removed and its end, should it
// still come, is ignored (each download has a generation, and only the current one reports).
class FileDownloader {
  public:
    virtual ~FileDownloader() = default;
    // Returns the new generation (above 0). Ends, like a request, through the callback in a
    // later poll, also when it cannot start.
    virtual std::uint64_t start(DownloadRequest request, DownloadCallback done) = 0;
    virtual void cancel() = 0;
    // Bytes of the current download received so far; safe to read every frame.
    virtual std::uint64_t received() const = 0;
    virtual bool running() const = 0;
    // Runs the current download's callback once it has ended. Never blocks.
    virtual void poll() = 0;
};

// A transport whose replies come from a function, for tests and preview pages: every request
// is recorded, answered by `request_override` (no override: `cannot_start`), and its callback
// runs in the next poll like the real transport's.
class OverrideHttpClient final : public HttpClient {
  public:
    std::function<HttpReply(const HttpRequest&)> request_override;
    std::vector<HttpRequest> sent;

    HttpRequestId start(HttpRequest request, HttpCallback done) override;
    void cancel(HttpRequestId id) override;
    void poll() override;
    std::size_t active() const override { return pending_.size(); }

  private:
    struct Pending {
        HttpRequestId id;
        HttpReply reply;
        HttpCallback done;
    };
    std::vector<Pending> pending_;
    HttpRequestId next_id_ = 1;
};

}  // namespace vortana
