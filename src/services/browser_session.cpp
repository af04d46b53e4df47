/*
 * Sends a service call through the page and waits for its reply by polling. request() makes a
 * page-global key and runs the script that fetches the address; poll_once() then reads that global
 * until it holds text, rescheduling itself on the host's timer, and hands one dictionary to done.
 * The bridge must stay alive for as long as the polling runs.
 */
#include "services/browser_session.hpp"

#include <memory>
#include <utility>

#include "core/json.hpp"

namespace vortana {
namespace {

Dict connection_failure() {
    return Dict{{"ok", false}, {"error", "connection"}};
}

struct Poll {
    BrowserBridge* bridge;
    BrowserHost* host;
    std::string key;
    int polls = 0;
    std::function<void(Dict)> done;
};

void poll_once(const std::shared_ptr<Poll>& p) {
    ++p->polls;
    if (std::optional<std::string> text = p->bridge->read_global(p->key)) {
        p->bridge->delete_global(p->key);
        const JsonResult parsed = parse_json(*text);
        // A reply that parses but is no object, such as [1,2], ends as the connection failure too.
        p->done(parsed.ok() && parsed.value.is_dict() ? parsed.value.as_dict()
                                                      : connection_failure());
        return;
    }
    // The first poll runs at once, so the 170th comes after about 169 * 0.1 = 16.9 seconds. That
    // lies past the page's abort at 15 seconds, which leaves time for its failure text to arrive
    // first.
    if (p->polls >= browser_session::MAX_POLLS) {
        p->bridge->delete_global(p->key);
        p->done(connection_failure());
        return;
    }
    p->host->after(browser_session::POLL_INTERVAL, [p] { poll_once(p); });
}

}  // namespace

std::string browser_session::fetch_script(const std::string& key, const std::string& address,
                                          BrowserMethod method, const Dict& body,
                                          const std::string& client) {
    Dict headers{{"Content-Type", "application/json"}, {"X-VG-Client", client}};
    Dict options{{"method", method == BrowserMethod::get ? "GET" : "POST"},
                 {"credentials", "same-origin"},
                 {"cache", "no-store"},
                 {"redirect", "error"},
                 {"headers", headers}};
    // fetch() rejects a GET that carries a body.
    if (method != BrowserMethod::get) options.set("body", to_json(Value(body)));
    const std::string k = to_json(Value(key));
    // Encoded twice: the inner call makes the JSON text, the outer one a script string literal of
    // it, so the global holds text just as after JSON.stringify.
    const std::string failed = to_json(Value(to_json(Value(connection_failure()))));
    return "(function(){var k=" + k + ";var o=" + to_json(Value(options)) +
           ";var u=" + to_json(Value(address)) +
           ";globalThis[k]=null;var c=new AbortController();o.signal=c.signal;"
           "var t=setTimeout(function(){c.abort();}," +
           std::to_string(ABORT_MS) +
           ");fetch(u,o).then(function(r){return r.json();}).then(function(v){"
           "clearTimeout(t);globalThis[k]=JSON.stringify(v);}).catch(function(){"
           "clearTimeout(t);globalThis[k]=" +
           failed + ";});})();";
}

void browser_session::request(BrowserBridge& bridge, BrowserHost& host, const std::string& address,
                              BrowserMethod method, const Dict& body, const std::string& client,
                              std::function<void(Dict)> done) {
    auto p = std::make_shared<Poll>();
    p->bridge = &bridge;
    p->host = &host;
    p->key = "vortana_request_" + std::to_string(host.instance_id()) + "_" +
             std::to_string(host.ticks_usec());
    p->done = std::move(done);
    bridge.run_script(fetch_script(p->key, address, method, body, client));
    poll_once(p);
}

}  // namespace vortana
