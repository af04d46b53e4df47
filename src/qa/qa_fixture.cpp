/*
 * Resolves the fixture's address, starts the request and hands the reply to parse(), which yields
 * either a filled fixture or one error sentence. Checks run in a fixed order and stop at the first
 * failure, so the sentence names one problem even when there are several.
 */
#include "qa/qa_fixture.hpp"

#include <cstdint>
#include <utility>

#include "core/json.hpp"
#include "core/value.hpp"
#include "engine/http.hpp"
#include "qa/page_params.hpp"

namespace vortana {
namespace {

// A status of 0 or below adds nothing; 404 adds " (HTTP 404)", which helps tell a server's error
// page from a badly written fixture.
std::string where(int status) {
    return status > 0 ? " (HTTP " + std::to_string(status) + ")" : std::string();
}

// The text under `key`; nullopt when it is absent, not text or empty.
std::optional<std::string> text_of(const Dict& d, std::string_view key) {
    const Value* v = d.find(Key(key));
    if (!v || !v->is_string() || v->as_string_view("").empty()) return std::nullopt;
    return v->as_string("");
}

}  // namespace

qa_fixture::Loaded qa_fixture::parse(std::string_view body, int status, Need need) {
    const std::string name(FILE_NAME);
    const JsonResult parsed = parse_json(body);
    if (!parsed.ok()) return {std::nullopt, name + " is not JSON" + where(status)};
    if (!parsed.value.is_dict()) return {std::nullopt, name + " is not a JSON object" + where(status)};
    const Dict& d = parsed.value.as_dict();
    // Captures by reference, which is fine as it is called only while parse() runs.
    const auto missing = [&](std::string_view key) {
        return Loaded{std::nullopt, name + " has no \"" + std::string(key) + "\"" + where(status)};
    };
    QaFixture f;
    const std::optional<std::string> url = text_of(d, "url");
    if (!url) return missing("url");
    f.url = *url;
    // Returns early, so a local room fixture may lack "code" and "tickets".
    if (need == Need::local_room) {
        const std::optional<std::string> ticket = text_of(d, "ticket");
        if (!ticket) return missing("ticket");
        f.ticket = *ticket;
        return {std::move(f), {}};
    }
    const std::optional<std::string> code = text_of(d, "code");
    if (!code) return missing("code");
    f.code = *code;
    const Value* tickets = d.find("tickets");
    // An absent value, one of another type and an empty list all end up as an empty list, and so
    // share the same message.
    const Array list = tickets && tickets->is_array() ? tickets->as_array() : Array();
    if (list.empty()) return missing("tickets");
    for (const Value& t : list) {
        // One bad entry rejects the whole fixture; skipping it would shift later tickets to the
        // wrong join.
        if (!t.is_string() || t.as_string_view("").empty())
            return {std::nullopt, name + "'s \"tickets\" hold something other than text"};
        f.tickets.push_back(t.as_string(""));
    }
    return {std::move(f), {}};
}

bool qa_fixture::load(HttpClient* http, const page_params& params, Need need,
                      std::function<void(Loaded)> done) {
    const std::string url = params.resolve(FILE_NAME);
    // Tested before anything is started, so a false result means the callback was dropped unused.
    if (!http || url.empty()) return false;
    HttpRequest r;
    r.url = url;
    r.timeout_ms = TIMEOUT_MS;
    r.body_limit = BODY_LIMIT;
    // The callback owns copies of what it needs, because it can run after load() has returned and
    // its arguments are gone.
    http->start(std::move(r), [need, url, done = std::move(done)](HttpReply reply) {
        if (!reply.ok()) {
            done({std::nullopt, std::string(FILE_NAME) + " cannot be fetched from " + url + ": " +
                                    http_error_name(reply.error)});
            return;
        }
        done(parse(reply.body, reply.status, need));
    });
    return true;
}

}  // namespace vortana
