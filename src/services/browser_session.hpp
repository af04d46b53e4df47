// Service calls of web builds: the page runs the request with the browser's cookie for the
// service host, and the game polls a page-global variable for the reply.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/value.hpp"

namespace vortana {

// The page of a web build as the game reaches it. The real bridge comes with the web build;
// tests use a fake.
class BrowserBridge {
  public:
    virtual ~BrowserBridge() = default;
    // Runs a script in the page's global context.
    virtual void run_script(const std::string& script) = 0;
    // The text the page-global variable holds; nullopt while it holds no text (null, missing).
    virtual std::optional<std::string> read_global(const std::string& name) = 0;
    virtual void delete_global(const std::string& name) = 0;
};

// What the calling object lends the request: a unique number, the clock and a timer.
class BrowserHost {
  public:
    virtual ~BrowserHost() = default;
    virtual std::uint64_t instance_id() const = 0;
    virtual std::int64_t ticks_usec() const = 0;
    // Calls `then` once, after `seconds`, unless the host has gone by then.
    virtual void after(double seconds, std::function<void()> then) = 0;
};

enum class BrowserMethod { get, post };

class browser_session {
  public:
    static constexpr int MAX_POLLS = 170;
    static constexpr double POLL_INTERVAL = 0.1;
    static constexpr int ABORT_MS = 15000;

    // Ends with the reply object, or {"ok": false, "error": "connection"} for anything else.
    static void request(BrowserBridge& bridge, BrowserHost& host, const std::string& address,
                        BrowserMethod method, const Dict& body, const std::string& client,
                        std::function<void(Dict)> done);

    // The page script; the key, the options and the address enter it only as JSON literals.
    static std::string fetch_script(const std::string& key, const std::string& address,
                                    BrowserMethod method, const Dict& body,
                                    const std::string& client);
};

}  // namespace vortana
