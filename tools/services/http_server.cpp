/*
 * Accepts connections and serves each one through a Session that reads a request, runs the handler
 * on a worker pool, writes the reply and reads again. A Session has one step under way at a time,
 * and its socket work runs on its own strand, so its members need no lock. The callbacks hold
 * shared pointers to the Session, which keep it alive until no step is pending. Call listen()
 * before run(); stop() or a signal ends the io threads, and the destructor waits for the workers.
 */
#include "http_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <thread>
#include <vector>

#include "core/log.hpp"

namespace vortana::services_host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A longer header fails the read, and on_read() answers 400.
constexpr std::size_t HEADER_LIMIT = 16 * 1024;

// The path and, for the account service, its action, safe to print on one line.
std::string log_target(const HttpRequest& request) {
    std::string line;
    for (char c : request.path().substr(0, 120)) {
        line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    }
    if (request.path() == "/api/index.php") {
        // Query values stay out of the log except a short action, and in that each character
        // outside a-z prints as '?': "log1n" becomes "log?n".
        const auto action = request.query_param("action");
        if (action && action->size() <= 16) {
            line += " action=";
            for (char c : *action) {
                line.push_back((c >= 'a' && c <= 'z') ? c : '?');
            }
        }
    }
    return line;
}

HttpRequest to_request(http::request<http::string_body>&& in, const std::string& peer) {
    HttpRequest out;
    out.method = std::string(in.method_string());
    out.target = std::string(in.target());
    for (const auto& field : in) {
        std::string name(field.name_string());
        // HttpRequest::header() compares names exactly, so they must be stored in lower case here.
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        out.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    out.body = std::move(in.body());
    out.peer = peer;
    return out;
}

template <class Body>
void fill_head(http::response<Body>& out, const HttpResponse& r, bool keep_alive) {
    out.result(static_cast<http::status>(r.status));
    out.version(11);
    out.set(http::field::server, "vortana-services");
    out.set("X-Content-Type-Options", "nosniff");
    if (!r.content_type.empty()) {
        out.set(http::field::content_type, r.content_type);
    }
    for (const auto& [name, value] : r.headers) {
        // insert() keeps earlier fields of the same name, so a reply can carry several Set-Cookie
        // headers; set() would replace them.
        out.insert(name, value);
    }
    // Comes after version(), because the Connection header it writes depends on the HTTP version.
    out.keep_alive(keep_alive);
}

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, const ServerOptions& options, const RequestHandler& handler,
            asio::thread_pool& workers)
        : stream_(std::move(socket)), options_(options), handler_(handler), workers_(workers) {
        beast::error_code ec;
        const auto remote = stream_.socket().remote_endpoint(ec);
        peer_ = ec ? std::string() : remote.address().to_string();
    }

    void start() {
        // shared_from_this() needs a shared_ptr owner, so reading cannot begin in the constructor.
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

  private:
    void read() {
        // A parser takes one message only, so each request gets a new one. buffer_ is kept, as it
        // may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(options_.body_limit);
        parser_->header_limit(HEADER_LIMIT);
        // One deadline covers the wait for a request, its header and its whole body; bytes that
        // trickle in do not extend it.
        stream_.expires_after(options_.read_timeout);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
            return close();
        }
        if (ec == http::error::body_limit) {
            // The rest of the body is still unread on the connection and would be taken for the
            // next request, so keep-alive is off.
            return respond(error_response(413, "body_too_large"), "(unread request)", false);
        }
        if (ec) {
            return respond(error_response(400, "bad_request"), "(unread request)", false);
        }
        const bool keep_alive = parser_->get().keep_alive();
        HttpRequest request = to_request(parser_->release(), peer_);
        // The handler may block, so it leaves the io thread. It can run on several workers at once
        // for different connections, and the reply is posted back because the stream may only be
        // used on its strand.
        asio::post(workers_,
                   [self = shared_from_this(), request = std::move(request), keep_alive]() mutable {
                       HttpResponse response = self->handler_(request);
                       std::string target = self->options_.access_log
                                                ? request.method + " " + log_target(request)
                                                : std::string();
                       asio::post(self->stream_.get_executor(),
                                  [self, response = std::move(response), target = std::move(target),
                                   keep_alive]() mutable {
                                      self->respond(std::move(response), target, keep_alive);
                                  });
                   });
    }

    void respond(HttpResponse response, const std::string& target, bool keep_alive) {
        if (options_.access_log && !target.empty()) {
            log_info(target + " " + std::to_string(response.status));
        }
        // The write gets a full period of its own, not what the read left over.
        stream_.expires_after(options_.read_timeout);
        if (!response.file_path.empty()) {
            auto message = std::make_shared<http::response<http::file_body>>();
            beast::error_code ec;
            message->body().open(response.file_path.c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                fill_head(*message, response, keep_alive);
                message->prepare_payload();
                return send(message);
            }
            response = error_response(404, "not_found");
        }
        auto message = std::make_shared<http::response<http::string_body>>();
        fill_head(*message, response, keep_alive);
        message->body() = std::move(response.body);
        // Sets Content-Length from the body, so the body has to be in place first.
        message->prepare_payload();
        send(message);
    }

    template <class Message>
    void send(const std::shared_ptr<Message>& message) {
        // async_write() only refers to the message, so the callback's copy of the pointer keeps it
        // alive until the write ends.
        http::async_write(stream_, *message,
                          [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
                              if (ec || message->need_eof()) {
                                  return self->close();
                              }
                              self->read();
                          });
    }

    void close() {
        beast::error_code ec;
        // Ends only the sending side; the socket itself closes when the last pointer to the
        // Session goes.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    beast::tcp_stream stream_;
    const ServerOptions& options_;
    const RequestHandler& handler_;
    asio::thread_pool& workers_;
    std::string peer_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

struct HttpServer::Impl {
    Impl(ServerOptions o, RequestHandler h)
        : options(std::move(o)),
          handler(std::move(h)),
          io(options.io_threads),
          workers(static_cast<std::size_t>(std::max(1, options.worker_threads))),
          acceptor(asio::make_strand(io)),
          signals(io, SIGINT, SIGTERM) {}

    void accept() {
        acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket s) {
            if (ec) {
                // A closed acceptor ends the loop; after another error it goes on accepting.
                if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
                    return;
                }
            } else {
                std::make_shared<Session>(std::move(s), options, handler, workers)->start();
            }
            accept();
        });
    }

    // Sessions refer to options, handler and workers. Members are destroyed in reverse order, so
    // options and handler outlive io and the sessions its pending callbacks hold.
    ServerOptions options;
    RequestHandler handler;
    asio::io_context io;
    asio::thread_pool workers;
    tcp::acceptor acceptor;
    asio::signal_set signals;
};

HttpServer::HttpServer(ServerOptions options, RequestHandler handler)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler))) {}

HttpServer::~HttpServer() {
    stop();
    // Queued handlers still run to their end here, while impl_ and what they refer to exist.
    impl_->workers.join();
}

bool HttpServer::listen(std::string* error) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(impl_->options.address, ec);
    if (ec) {
        *error = "bad address " + impl_->options.address;
        return false;
    }
    const tcp::endpoint endpoint(address, impl_->options.port);
    auto& a = impl_->acceptor;
    a.open(endpoint.protocol(), ec);
    if (!ec) {
        a.set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        a.bind(endpoint, ec);
    }
    if (!ec) {
        a.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        *error = "cannot listen on " + impl_->options.address + ":" +
                 std::to_string(impl_->options.port) + ": " + ec.message();
        return false;
    }
    return true;
}

unsigned short HttpServer::port() const {
    beast::error_code ec;
    const auto endpoint = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void HttpServer::run() {
    impl_->signals.async_wait([this](beast::error_code, int) { stop(); });
    impl_->accept();
    std::vector<std::thread> threads;
    // The calling thread is one of the io threads, so io_threads = 2 starts one more.
    for (int i = 1; i < impl_->options.io_threads; ++i) {
        threads.emplace_back([this] { impl_->io.run(); });
    }
    impl_->io.run();
    for (auto& t : threads) {
        t.join();
    }
}

void HttpServer::stop() {
    // Posted, so the caller returns before anything closes. io.stop() makes each run() return
    // without waiting for unfinished reads and writes.
    asio::post(impl_->io, [this] {
        beast::error_code ec;
        impl_->acceptor.close(ec);
        impl_->signals.cancel(ec);
        impl_->io.stop();
    });
}

}  // namespace vortana::services_host
