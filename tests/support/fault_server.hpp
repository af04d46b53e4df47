// A loopback HTTP(S) server for the transport tests: it records every request and answers each
// path as scripted, with the faults a real service or network shows (redirects, lies about the
// length, chunked bodies, dropped connections, delays and stalls).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vortana::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query;                           // after "?", without it
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool has_header(const std::string& lower_name) const { return headers.count(lower_name) > 0; }
};

struct FaultScript {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool chunked = false;  // sent in chunks with no Content-Length
    // Announced instead of the body's size (a lie when it differs); chunked ignores it.
    std::optional<std::size_t> content_length;
    int delay_ms = 0;  // wait before the status line
    // Cut the reply after this many bytes of the body: drop the connection, or hang until the
    // server stops. npos sends it whole.
    std::size_t cut_after = std::string::npos;
    bool drop = false;   // at the cut; drop_before_reply() cuts before the status line
    bool stall = false;  // at the cut
    bool drop_before_status = false;

    static FaultScript text(std::string body, int status = 200);
    static FaultScript redirect(std::string location, int status = 302);
    static FaultScript of_size(std::size_t bytes, bool chunked = false);
    static FaultScript drop_before_reply();
    static FaultScript drop_mid_body(std::size_t announced, std::size_t sent);
    static FaultScript stall_after(std::size_t announced, std::size_t sent);
    static FaultScript delayed(int delay_ms, std::string body);
};

// The body FaultScript::of_size sends: bytes that differ along the file, so a digest notices
// a misplaced piece.
std::string patterned_body(std::size_t bytes);

// Answers a request from what it carries, for servers that check their callers.
using FaultResponder = std::function<FaultScript(const RecordedRequest&)>;

struct TlsFiles {
    std::string cert_chain;  // PEM, the server's certificate first
    std::string private_key;
};

class FaultServer {
  public:
    // Plain HTTP, or HTTPS with the given certificate, on 127.0.0.1 and a free port.
    explicit FaultServer(std::optional<TlsFiles> tls = std::nullopt);
    ~FaultServer();  // stops: stalled and delayed replies end, every thread is joined
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    unsigned short port() const;
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT", followed by the path.
    std::string url(const std::string& path) const;
    // Unscripted paths answer 404.
    void script(const std::string& path, FaultScript script);
    // Takes the place of any script for `path`; runs on the connection's thread.
    void respond(const std::string& path, FaultResponder responder);
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_to(const std::string& path) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vortana::test
