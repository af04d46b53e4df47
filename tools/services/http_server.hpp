// The services' HTTP/1.1 listener on a loopback address (Boost.Beast): keep-alive
// connections, a body cap enforced while reading, a read time-out against stalled callers,
// and the handler run on a worker pool so slow password checks never hold up other callers.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "http_message.hpp"

namespace vortana::services_host {

struct ServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 0;  // 0: any free port
    int io_threads = 2;
    int worker_threads = 4;
    std::size_t body_limit = 65536;
    std::chrono::seconds read_timeout{30};
    // One line per request (method, path, action, status); never headers, query values or
    // bodies, which carry tokens and passwords.
    bool access_log = true;
};

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpServer {
  public:
    HttpServer(ServerOptions options, RequestHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; false with a reason when the address cannot be taken.
    bool listen(std::string* error);
    // The bound port (after listen).
    unsigned short port() const;
    // Serves until SIGINT or SIGTERM arrives, or stop() is called.
    void run();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vortana::services_host
