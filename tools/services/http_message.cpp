/*
 * Answers questions about one HTTP request from its raw text and builds JSON replies. path() and
 * query() cut the target at its first '?', query_param() searches that query and cookie() searches
 * the Cookie header anew on each call, so nothing is cached. The string_view results point into
 * the request and stay valid only while it lives unchanged; query_param() returns a copy, since
 * decoding changes the text.
 */
#include "http_message.hpp"

#include "core/json.hpp"

namespace vortana::services_host {

namespace {

int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Form decoding: '+' becomes a space and "%41" becomes 4 * 16 + 1 = 65, 'A'. One bad escape
// rejects the whole text.
std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: in "a%2" the '%' is at 1 and 1 + 2 reaches the
            // size 3, so it is refused.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int hi = hex_digit(text[i + 1]);
            const int lo = hex_digit(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

std::string_view HttpRequest::path() const noexcept {
    const std::string_view t = target;
    return t.substr(0, t.find('?'));
}

std::string_view HttpRequest::query() const noexcept {
    const std::string_view t = target;
    const auto q = t.find('?');
    return q == std::string_view::npos ? std::string_view() : t.substr(q + 1);
}

std::string_view HttpRequest::header(std::string_view lower_name) const noexcept {
    for (const auto& [name, value] : headers) {
        if (name == lower_name) {
            return value;
        }
    }
    return {};
}

std::optional<std::string> HttpRequest::query_param(std::string_view name) const {
    std::string_view rest = query();
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const auto eq = pair.find('=');
        // Names are compared as sent, without decoding, and the first match decides. For "a=1&b",
        // asking for b gives an empty string rather than nullopt.
        if (pair.substr(0, eq) == name) {
            return eq == std::string_view::npos ? std::string()
                                                : percent_decode(pair.substr(eq + 1));
        }
    }
    return std::nullopt;
}

std::string_view HttpRequest::cookie(std::string_view name) const noexcept {
    std::string_view rest = header("cookie");
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        std::string_view pair = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        while (!pair.empty() && pair.front() == ' ') {
            pair.remove_prefix(1);
        }
        const auto eq = pair.find('=');
        // A piece without '=' is skipped. The value starts after the first '=', so "t=a=b" gives
        // "a=b", and it is returned without decoding.
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
            return pair.substr(eq + 1);
        }
    }
    return {};
}

HttpResponse json_response(int status, const Value& reply) {
    HttpResponse r;
    r.status = status;
    r.content_type = "application/json; charset=utf-8";
    r.body = to_json(reply);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

HttpResponse error_response(int status, std::string_view code) {
    return json_response(status, Dict{{"ok", false}, {"error", std::string(code)}});
}

}  // namespace vortana::services_host
