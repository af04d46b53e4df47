/*
 * Holds the helpers for reading replies and the client that answers from a function. There `start`
 * works out the reply at once and queues it with its callback, `poll` delivers it later, and
 * `cancel` simply takes the entry out of the queue in between.
 */
#include "engine/http.hpp"

#include <algorithm>

#include "core/json.hpp"

namespace vortana {

const char* http_error_name(HttpError error) noexcept {
    switch (error) {
        case HttpError::none:
            return "none";
        case HttpError::cannot_start:
            return "cannot_start";
        case HttpError::connect:
            return "connect";
        case HttpError::tls:
            return "tls";
        case HttpError::timeout:
            return "timeout";
        case HttpError::redirect:
            return "redirect";
        case HttpError::body_too_large:
            return "body_too_large";
        case HttpError::transfer:
            return "transfer";
        case HttpError::cancelled:
            return "cancelled";
    }
    return "unknown";
}

std::optional<Value> json_object_reply(const HttpReply& reply) {
    if (!reply.ok()) return std::nullopt;
    JsonResult parsed = parse_json(reply.body);
    if (!parsed.ok() || !parsed.value.is_dict()) return std::nullopt;
    return std::move(parsed.value);
}

HttpRequestId OverrideHttpClient::start(HttpRequest request, HttpCallback done) {
    HttpReply reply;
    if (request_override)
        reply = request_override(request);
    else
        reply.error = HttpError::cannot_start;
    // Moved only after the override has read it, since the request is empty or unspecified from
    // here on.
    sent.push_back(std::move(request));
    const HttpRequestId id = next_id_++;
    pending_.push_back({id, std::move(reply), std::move(done)});
    return id;
}

void OverrideHttpClient::cancel(HttpRequestId id) {
    std::erase_if(pending_, [id](const Pending& p) { return p.id == id; });
}

void OverrideHttpClient::poll() {
    // One at a time, as a callback may cancel a request that is also due or start new ones;
    // those wait for the next poll.
    const HttpRequestId due_below = next_id_;
    // The search starts over each round because a callback may change `pending_` and invalidate
    // iterators. With ids 2 and 3 pending and `next_id_` at 4, both run, while a request started
    // by the callback of 2 gets id 4 and stays queued.
    for (;;) {
        auto it = std::find_if(pending_.begin(), pending_.end(),
                               [due_below](const Pending& p) { return p.id < due_below; });
        if (it == pending_.end()) break;
        // Taken out before its callback runs, so `active` no longer counts it and cancelling its
        // own id finds nothing.
        Pending p = std::move(*it);
        pending_.erase(it);
        if (p.done) p.done(std::move(p.reply));
    }
}

}  // namespace vortana
