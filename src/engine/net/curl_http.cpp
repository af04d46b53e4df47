/*
 * Runs any number of HTTP requests at once on one libcurl multi handle, without a thread of its
 * own. start() sets a request up and files it in transfers_, or in ended_ if it could not begin;
 * poll() advances the transfers, moves those that are done to ended_ and calls their callbacks
 * from there. Callbacks therefore run inside poll() and not inside start(), even for a request
 * that failed at once.
 */
#include "engine/net/curl_http.hpp"

#include <algorithm>

namespace vortana {

// Held by unique_ptr so that its address stays fixed: libcurl keeps raw pointers to it for the
// write callback and for finding it again in poll().
struct CurlHttpClient::Transfer {
    HttpRequestId id = 0;
    CurlEasy easy;
    CurlHeaderList headers;
    std::string post_body;
    std::size_t body_limit = 0;
    HttpError stopped = HttpError::none;  // set when our write callback ends the transfer
    bool in_multi = false;
    HttpReply reply;
    HttpCallback done;
};

// The reply body, checked as it arrives: a 3xx is stopped at its first byte and the limit is
// held also for chunked replies, whose size no header announces.
std::size_t CurlHttpClient::on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (curl_transfer::is_redirect(curl_transfer::status_of(t->easy.get()))) {
        t->stopped = HttpError::redirect;
        return CURL_WRITEFUNC_ERROR;
    }
    // The body does not outgrow a set limit, so the subtraction cannot wrap. With a limit of 10
    // and 8 bytes held, 3 more are refused whole; a limit of 0 means none.
    if (t->body_limit > 0 && length > t->body_limit - t->reply.body.size()) {
        t->stopped = HttpError::body_too_large;
        return CURL_WRITEFUNC_ERROR;
    }
    t->reply.body.append(data, length);
    return length;
}

CurlHttpClient::CurlHttpClient(HttpTransportSettings settings) : settings_(std::move(settings)) {
    curl_transfer::global_init();
    multi_ = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
    // libcurl wants the easy handles taken out of the multi handle before they are freed, and the
    // multi handle cleaned up last. Callbacks of requests still pending are not called.
    for (auto& [id, t] : transfers_)
        if (t->in_multi) curl_multi_remove_handle(multi_, t->easy.get());
    transfers_.clear();
    ended_.clear();
    if (multi_) curl_multi_cleanup(multi_);
}

HttpRequestId CurlHttpClient::start(HttpRequest request, HttpCallback done) {
    auto t = std::make_unique<Transfer>();
    t->id = next_id_++;
    t->done = std::move(done);
    t->body_limit = request.body_limit;
    t->easy.reset(multi_ ? curl_easy_init() : nullptr);
    CURL* easy = t->easy.get();
    bool ok = easy != nullptr &&
              curl_transfer::configure(easy, settings_, request.url, request.headers,
                                       request.timeout_ms, request.body_limit, t->headers);
    if (ok) {
        if (request.method == HttpMethod::post) {
            t->post_body = std::move(request.body);
            // The size is given explicitly because libcurl would otherwise measure the body up to
            // its first zero byte. POSTFIELDS does not copy, so the body has to live in the
            // Transfer until the request ends.
            ok = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                  static_cast<curl_off_t>(t->post_body.size())) == CURLE_OK &&
                 curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->post_body.data()) == CURLE_OK;
        } else {
            // A delete is set up as a GET with the method name replaced; request.body is sent for
            // post alone.
            ok = curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
                 (request.method != HttpMethod::delete_ ||
                  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE") == CURLE_OK);
        }
    }
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get()) == CURLE_OK &&
         curl_multi_add_handle(multi_, easy) == CURLM_OK;
    const HttpRequestId id = t->id;
    if (!ok) {
        t->reply.error = HttpError::cannot_start;
        ended_.push_back(std::move(t));
        return id;
    }
    t->in_multi = true;
    transfers_.emplace(id, std::move(t));
    return id;
}

// The request may still be running or may have ended with its callback due; either way the
// callback is not called. An id that is in neither place is ignored.
void CurlHttpClient::cancel(HttpRequestId id) {
    if (auto it = transfers_.find(id); it != transfers_.end()) {
        if (it->second->in_multi) curl_multi_remove_handle(multi_, it->second->easy.get());
        transfers_.erase(it);
    }
    std::erase_if(ended_, [id](const std::unique_ptr<Transfer>& t) { return t->id == id; });
}

void CurlHttpClient::end(Transfer& t, HttpError error) {
    t.reply.error = error;
    // A failed request delivers no partial body, though poll() has already stored its status.
    if (error != HttpError::none) t.reply.body.clear();
    curl_multi_remove_handle(multi_, t.easy.get());
    t.in_multi = false;
}

void CurlHttpClient::poll() {
    if (multi_ && !transfers_.empty()) {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            const CURLcode code = msg->data.result;  // msg dies with the handle's removal
            auto it = raw ? transfers_.find(raw->id) : transfers_.end();
            if (it == transfers_.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            transfers_.erase(it);
            const long status = curl_transfer::status_of(t->easy.get());
            t->reply.status = static_cast<int>(status);
            end(*t, curl_transfer::error_of(code, status, t->stopped));
            ended_.push_back(std::move(t));
        }
    }
    // One at a time: a callback may cancel another ended request or start new ones (those end
    // in a later poll at the earliest).
    const HttpRequestId due_below = next_id_;
    for (;;) {
        // Searched afresh each round, since a callback may have changed ended_ and made any
        // iterator invalid.
        auto it = std::find_if(ended_.begin(), ended_.end(),
                               [due_below](const auto& t) { return t->id < due_below; });
        if (it == ended_.end()) break;
        // Taken out of the list before the call, so a callback that cancels its own id does not
        // destroy the function it is running in.
        std::unique_ptr<Transfer> t = std::move(*it);
        ended_.erase(it);
        if (t->done) t->done(std::move(t->reply));
    }
}

// Sleeps until there is network activity or the time is up; replies are still delivered by poll().
void CurlHttpClient::wait(int max_ms) {
    if (multi_) curl_multi_poll(multi_, nullptr, 0, max_ms, nullptr);
}

}  // namespace vortana
