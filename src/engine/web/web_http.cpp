/*
 * Runs requests as page fetches and keeps the C++ half of each in running_ until poll() hands it
 * over. start() stores the callback under a new id and calls the script; when the transfer ends,
 * the script calls vortana_http_reserve for room if there is a body, then vortana_http_finish.
 * Both find the client by its instance number, so a reply for a destroyed client is dropped.
 * finish() only marks the entry as ended; the callbacks run inside poll().
 */
#include "engine/web/web_http.hpp"

#include <emscripten/emscripten.h>

#include <utility>

#include "core/json.hpp"
#include "core/value.hpp"

namespace vortana {

namespace {

// The clients alive, by instance number; the page's callbacks find theirs here.
std::map<unsigned, WebHttpClient*>& clients() {
    static std::map<unsigned, WebHttpClient*> all;
    return all;
}

// Counts from 1 and does not pass a dead client's number to the next one, so a late reply does not
// land in the wrong client.
unsigned next_instance() {
    static unsigned last = 0;
    return ++last;
}

// Gives a list of pairs, such as [["Accept","text/plain"]], which fetch takes as headers; unlike
// an object, it can hold a name twice.
std::string headers_json(const HttpHeaders& headers) {
    Array list;
    for (const auto& [name, value] : headers)
        list.push_back(Value(Array{Value(name), Value(value)}));
    return to_json(Value(list));
}

const char* method_name(HttpMethod method) {
    switch (method) {
        case HttpMethod::post:
            return "POST";
        case HttpMethod::delete_:
            return "DELETE";
        case HttpMethod::get:
            break;
    }
    return "GET";
}

}  // namespace

// The page script below reports errors by these numbers.
static_assert(static_cast<int>(HttpError::connect) == 2 &&
              static_cast<int>(HttpError::timeout) == 4 &&
              static_cast<int>(HttpError::body_too_large) == 6 &&
              static_cast<int>(HttpError::cancelled) == 8);

// NOLINTBEGIN: the page's side of the transfers, in JavaScript. Error numbers are HttpError's.
// clang-format off
EM_JS(void, vortana_js_http_start,
      (unsigned client, double id, const char* method, const char* url, const char* headers,
       const char* body, int body_size, double timeout_ms, double body_limit),
      {
          var all = Module.vortanaHttp || (Module.vortanaHttp = {});
          var key = client + ":" + id;
          var abort = new AbortController();
          var state = {abort : abort, timedOut : false, cancelled : false};
          all[key] = state;
          var m = UTF8ToString(method);
          var init = {
              method : m,
              credentials : "same-origin",
              cache : "no-store",
              redirect : "error",
              signal : abort.signal,
              headers : JSON.parse(UTF8ToString(headers))
          };
          if (m != "GET") init.body = HEAPU8.slice(body, body + body_size);
          var timer = setTimeout(
              function() {
                  // Set before the abort, since the rejection that follows looks at it to report a
                  // timeout (4) and not a network error (2). The timer runs until end(), so
                  // reading the body counts towards the time as well.
                  state.timedOut = true;
                  abort.abort();
              },
              timeout_ms);
          var end = function(error, status, bytes) {
              clearTimeout(timer);
              delete all[key];
              // A cancelled transfer still clears its timer and its entry but reports nothing, as
              // the C++ side has dropped the request by then.
              if (state.cancelled) return;
              if (bytes && bytes.length > 0) {
                  // The reserve call may grow the program's memory, which replaces HEAPU8, so the
                  // view is looked up only after it. A null address means the request is gone, and
                  // the bytes are dropped.
                  var at = _vortana_http_reserve(client, id, bytes.length);
                  if (at) HEAPU8.set(bytes, at);
              }
              _vortana_http_finish(client, id, error, status);
          };
          fetch(UTF8ToString(url), init)
              .then(function(reply) {
                  var length = Number(reply.headers.get("Content-Length") || 0);
                  // Refuses early by the announced length: with a limit of 1000 and a header of
                  // 5000 the body is not read. A missing header counts as 0 and passes, so the
                  // real length is checked again below. A limit of 0 means no limit.
                  if (body_limit > 0 && length > body_limit) {
                      abort.abort();
                      end(6, reply.status, null);
                      return;
                  }
                  return reply.arrayBuffer().then(function(buffer) {
                      var bytes = new Uint8Array(buffer);
                      if (body_limit > 0 && bytes.length > body_limit) {
                          end(6, reply.status, null);
                      } else {
                          // An HTTP failure status is not a transfer error: a 404 ends with error
                          // 0, status 404 and its body.
                          end(0, reply.status, bytes);
                      }
                  });
              })
              .catch(function(e) {
                  // A refused redirect and an unreachable host both reject as a network error.
                  end(state.timedOut ? 4 : (state.cancelled ? 8 : 2), 0, null);
              });
      });

EM_JS(void, vortana_js_http_cancel, (unsigned client, double id), {
    var all = Module.vortanaHttp || {};
    var state = all[client + ":" + id];
    if (!state) return;
    state.cancelled = true;
    state.abort.abort();
});
// clang-format on
// NOLINTEND

WebHttpClient::WebHttpClient() : instance_(next_instance()) {
    clients()[instance_] = this;
}

WebHttpClient::~WebHttpClient() {
    // Leaves the table first, so that nothing from the page reaches this object any more.
    // Callbacks still waiting are dropped without being called.
    clients().erase(instance_);
    for (const auto& [id, running] : running_) {
        if (!running.ended) vortana_js_http_cancel(instance_, static_cast<double>(id));
    }
}

HttpRequestId WebHttpClient::start(HttpRequest request, HttpCallback done) {
    const HttpRequestId id = next_id_++;
    Running& r = running_[id];
    r.done = std::move(done);
    const bool web = request.url.starts_with("https://") || request.url.starts_with("http://") ||
                     request.url.starts_with("/");
    if (!web) {
        // Ends in the next poll like every other request.
        r.reply.error = HttpError::cannot_start;
        r.ended = true;
        return id;
    }
    // The script copies the strings and the body during the call, so the request and the temporary
    // headers text may go when it returns.
    vortana_js_http_start(instance_, static_cast<double>(id), method_name(request.method),
                          request.url.c_str(), headers_json(request.headers).c_str(),
                          request.body.data(), static_cast<int>(request.body.size()),
                          static_cast<double>(request.timeout_ms),
                          static_cast<double>(request.body_limit));
    return id;
}

void WebHttpClient::cancel(HttpRequestId id) {
    const auto it = running_.find(id);
    if (it == running_.end()) return;
    if (!it->second.ended) vortana_js_http_cancel(instance_, static_cast<double>(id));
    // Also drops a reply that has ended but was not yet polled, so its callback does not run.
    running_.erase(it);
}

void WebHttpClient::poll() {
    // Ended requests leave running_ before the first callback runs, because a callback may call
    // start() or cancel() and change the map under the loop.
    std::vector<std::pair<HttpCallback, HttpReply>> ended;
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->second.ended) {
            ended.emplace_back(std::move(it->second.done), std::move(it->second.reply));
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [done, reply] : ended) {
        if (done) done(std::move(reply));
    }
}

char* WebHttpClient::reserve_body(HttpRequestId id, std::size_t size) {
    const auto it = running_.find(id);
    if (it == running_.end()) return nullptr;
    it->second.reply.body.resize(size);
    return it->second.reply.body.data();
}

void WebHttpClient::finish(HttpRequestId id, HttpError error, int status) {
    const auto it = running_.find(id);
    if (it == running_.end()) return;
    it->second.reply.error = error;
    it->second.reply.status = status;
    if (error != HttpError::none) it->second.reply.body.clear();
    it->second.ended = true;
}

}  // namespace vortana

extern "C" {

EMSCRIPTEN_KEEPALIVE char* vortana_http_reserve(unsigned client, double id, int size) {
    const auto it = vortana::clients().find(client);
    if (it == vortana::clients().end() || size < 0) return nullptr;
    return it->second->reserve_body(static_cast<vortana::HttpRequestId>(id),
                                    static_cast<std::size_t>(size));
}

EMSCRIPTEN_KEEPALIVE void vortana_http_finish(unsigned client, double id, int error, int status) {
    const auto it = vortana::clients().find(client);
    if (it == vortana::clients().end()) return;
    // A number outside HttpError's range becomes a general transfer error instead of an invalid
    // enum value.
    const bool known = error >= 0 && error <= static_cast<int>(vortana::HttpError::cancelled);
    it->second->finish(
        static_cast<vortana::HttpRequestId>(id),
        known ? static_cast<vortana::HttpError>(error) : vortana::HttpError::transfer, status);
}

}  // extern "C"
