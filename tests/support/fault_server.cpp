/*
 * Runs an HTTP or HTTPS server on loopback whose replies can be late, cut short, stalled or
 * missing, so that a client's error handling can be exercised. One thread accepts connections and
 * gives each its own thread, which loops over reading a request, recording it, picking a reply by
 * path and sending it. The test's thread sets replies and reads the recorded requests through the
 * same state, guarded by one mutex. Destruction marks the state as stopping, wakes every blocked
 * thread and joins them all.
 */
#include "support/fault_server.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

namespace vortana::test {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

FaultScript FaultScript::text(std::string body, int status) {
    FaultScript s;
    s.status = status;
    s.body = std::move(body);
    return s;
}

FaultScript FaultScript::redirect(std::string location, int status) {
    FaultScript s;
    s.status = status;
    s.headers.emplace_back("Location", std::move(location));
    s.body = "moved";
    return s;
}

// The multiplier 7 shares no factor with 26, so the letters repeat every 26 bytes, and i / 251
// shifts the sequence by one letter per 251 bytes. A lost or misplaced block therefore tends to
// show in a comparison. Bytes 0, 1 and 2 are 'a', 'h' and 'o'; byte 251 is 'a' + (1757 + 1) % 26 =
// 'q'.
std::string patterned_body(std::size_t bytes) {
    std::string body(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return body;
}

FaultScript FaultScript::of_size(std::size_t bytes, bool chunked) {
    FaultScript s;
    s.body = patterned_body(bytes);
    s.chunked = chunked;
    return s;
}

// The request is still read and recorded; only then does the connection close without a byte of
// reply.
FaultScript FaultScript::drop_before_reply() {
    FaultScript s;
    s.drop_before_status = true;
    return s;
}

// The body keeps its full announced size and only the sending is cut: drop_mid_body(1000, 400)
// sends Content-Length 1000, then 400 bytes, then closes.
FaultScript FaultScript::drop_mid_body(std::size_t announced, std::size_t sent) {
    FaultScript s = of_size(announced);
    s.cut_after = sent;
    s.drop = true;
    return s;
}

// Cut like drop_mid_body, but the connection stays open and silent until the server is destroyed,
// so the client has to give up by itself.
FaultScript FaultScript::stall_after(std::size_t announced, std::size_t sent) {
    FaultScript s = of_size(announced);
    s.cut_after = sent;
    s.stall = true;
    return s;
}

FaultScript FaultScript::delayed(int delay_ms, std::string body) {
    FaultScript s = text(std::move(body));
    s.delay_ms = delay_ms;
    return s;
}

struct FaultServer::State {
    // Never run: every socket operation here is synchronous and blocks its own thread.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::unique_ptr<asio::ssl::context> tls;
    unsigned short port = 0;

    // Guards stopping, both maps, requests, open_sockets and the adding of threads to connections.
    // The port and the TLS context are set before the first thread starts and don't change
    // afterwards, so they are read without it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::map<std::string, FaultScript> scripts;
    std::map<std::string, FaultResponder> responders;
    std::vector<RecordedRequest> requests;
    std::set<int> open_sockets;
    std::vector<std::thread> connections;
    std::thread accepter;

    // Waits up to `ms`, or until the server stops; true when it is stopping.
    bool wait_ms(int ms) {
        // The predicate covers a stop that came before the wait began, as well as spurious
        // wake-ups.
        std::unique_lock lock(mutex);
        if (ms < 0) {
            wake.wait(lock, [this] { return stopping; });
            return true;
        }
        return wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    void accept_loop() {
        for (;;) {
            tcp::socket socket(io);
            boost::system::error_code ec;
            acceptor.accept(socket, ec);
            std::lock_guard lock(mutex);
            // Tested before ec, because the shutdown in the destructor also makes accept fail.
            // Under the same lock, a socket is either registered in time for the destructor to
            // shut it down or never gets a thread.
            if (stopping) return;
            if (ec) continue;
            open_sockets.insert(socket.native_handle());
            connections.emplace_back(
                [this, s = std::move(socket)]() mutable { serve(std::move(s)); });
        }
    }

    void serve(tcp::socket socket) {
        // Taken before the socket may be moved into the TLS stream, as forget needs the number
        // later.
        const int fd = socket.native_handle();
        if (tls) {
            asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
            boost::system::error_code ec;
            stream.handshake(asio::ssl::stream_base::server, ec);
            if (!ec) exchange(stream);
            // Must come while the stream still owns the descriptor. Once closed, the number could
            // be reused, and the destructor would shut down an unrelated socket.
            forget(fd);
        } else {
            exchange(socket);
            forget(fd);
        }
    }

    void forget(int fd) {
        std::lock_guard lock(mutex);
        open_sockets.erase(fd);
    }

    template <class Stream>
    void exchange(Stream& stream) {
        // Lives across requests, since a read may take in bytes of the next request on a
        // kept-alive connection.
        boost::beast::flat_buffer buffer;
        for (;;) {
            http::request<http::string_body> request;
            boost::system::error_code ec;
            http::read(stream, buffer, request, ec);
            if (ec) return;
            FaultScript script = record(request);
            if (!answer(stream, script)) return;
            if (!request.keep_alive()) return;
        }
    }

    FaultScript record(const http::request<http::string_body>& request) {
        RecordedRequest r;
        r.method = std::string(request.method_string());
        const std::string target(request.target());
        const std::size_t q = target.find('?');
        // "/a?b=1" gives path "/a" and query "b=1"; without a '?', the whole target is the path.
        // Replies are looked up by path alone.
        r.path = target.substr(0, q);
        if (q != std::string::npos) r.query = target.substr(q + 1);
        for (const auto& field : request) {
            std::string name(field.name_string());
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Names are stored in lower case, so lookups must use it too; of repeated headers the
            // last value stays.
            r.headers[name] = std::string(field.value());
        }
        r.body = request.body();
        FaultResponder responder;
        {
            std::lock_guard lock(mutex);
            requests.push_back(r);
            // A responder takes precedence over a script for the same path, whichever was set
            // first.
            if (auto found = responders.find(r.path); found != responders.end()) {
                responder = found->second;
            } else {
                auto it = scripts.find(r.path);
                return it != scripts.end() ? it->second : FaultScript::text("not found", 404);
            }
        }
        // Called after the lock is released, so a responder may call the server's own methods
        // without deadlock. It can run on several connection threads at once.
        return responder(r);
    }

    // Sends the scripted reply; false when the connection must end afterwards.
    template <class Stream>
    bool answer(Stream& stream, const FaultScript& s) {
        // A stop during the delay ends the connection without a reply.
        if (s.delay_ms > 0 && wait_ms(s.delay_ms)) return false;
        if (s.drop_before_status) return false;
        std::string head = "HTTP/1.1 " + std::to_string(s.status) + " " +
                           std::string(http::obsolete_reason(static_cast<http::status>(s.status))) +
                           "\r\n";
        for (const auto& [name, value] : s.headers)
            head += name + ": " + value + "\r\n";
        if (s.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else
            head += "Content-Length: " + std::to_string(s.content_length.value_or(s.body.size())) +
                    "\r\n";
        head += "\r\n";
        boost::system::error_code ec;
        asio::write(stream, asio::buffer(head), ec);
        if (ec) return false;

        // A cut_after of npos means no cut, and min then yields the whole body.
        const std::size_t sent = std::min(s.cut_after, s.body.size());
        const std::string_view part = std::string_view(s.body).substr(0, sent);
        if (s.chunked) {
            constexpr std::size_t CHUNK = 1000;
            for (std::size_t at = 0; at < part.size() && !ec; at += CHUNK) {
                // 2500 bytes go out as chunks of 1000, 1000 and 500, with the sizes written in
                // hex: 3e8, 3e8, 1f4.
                const std::string_view piece = part.substr(at, CHUNK);
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                std::string chunk = size;
                chunk.append(piece);
                chunk += "\r\n";
                asio::write(stream, asio::buffer(chunk), ec);
            }
            // The closing zero chunk is left out of a cut body, so the client can tell that it is
            // incomplete.
            if (!ec && sent == s.body.size()) asio::write(stream, asio::buffer("0\r\n\r\n", 5), ec);
        } else if (!part.empty()) {
            asio::write(stream, asio::buffer(part.data(), part.size()), ec);
        }
        if (ec) return false;
        // Any set cut ends the connection, even one at or past the end of the body.
        if (sent < s.body.size() || s.cut_after != std::string::npos) {
            if (s.stall) wait_ms(-1);
            return false;  // dropped, or stalled until the server stopped
        }
        return true;
    }
};

FaultServer::FaultServer(std::optional<TlsFiles> tls) : state_(std::make_unique<State>()) {
    if (tls) {
        state_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        state_->tls->use_certificate_chain_file(tls->cert_chain);
        state_->tls->use_private_key_file(tls->private_key, asio::ssl::context::pem);
    }
    // Port 0 lets the system pick a free port, which is read back below, so servers can run side
    // by side.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    state_->acceptor.open(endpoint.protocol());
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen();
    state_->port = state_->acceptor.local_endpoint().port();
    // Started last, once the port, TLS context and listening socket are ready. The raw pointer
    // stays valid because the destructor joins the thread before the state is freed.
    state_->accepter = std::thread([s = state_.get()] { s->accept_loop(); });
}

FaultServer::~FaultServer() {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        // Shutting a socket down wakes the thread blocked on it (the acceptor too, on Linux).
        ::shutdown(s.acceptor.native_handle(), SHUT_RDWR);
        for (int fd : s.open_sockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    s.wake.notify_all();
    s.accepter.join();
    // No thread is added after the accepter has stopped.
    for (std::thread& t : s.connections)
        t.join();
}

unsigned short FaultServer::port() const {
    return state_->port;
}

std::string FaultServer::url(const std::string& path) const {
    return std::string(state_->tls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(state_->port) + path;
}

void FaultServer::script(const std::string& path, FaultScript script) {
    std::lock_guard lock(state_->mutex);
    state_->scripts[path] = std::move(script);
}

void FaultServer::respond(const std::string& path, FaultResponder responder) {
    std::lock_guard lock(state_->mutex);
    state_->responders[path] = std::move(responder);
}

std::vector<RecordedRequest> FaultServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::vector<RecordedRequest> FaultServer::requests_to(const std::string& path) const {
    std::vector<RecordedRequest> out;
    // requests() returns a copy, so moving out of its elements leaves the server's record intact.
    for (RecordedRequest& r : requests())
        if (r.path == path) out.push_back(std::move(r));
    return out;
}

}  // namespace vortana::test
