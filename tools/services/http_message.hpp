// One HTTP exchange as the services see it, free of any network library: the server fills a
// request and writes back the response, and tests call the services with these directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.hpp"

namespace vortana::services_host {

struct HttpRequest {
    std::string method;  // "GET", "POST" ...
    std::string target;  // path and query as sent
    // Header names in lower case.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peer;  // the caller's address

    std::string_view path() const noexcept;
    std::string_view query() const noexcept;
    // The first header of that (lower-case) name; empty when absent.
    std::string_view header(std::string_view lower_name) const noexcept;
    // A query parameter, percent-decoded; nullopt when absent or badly encoded.
    std::optional<std::string> query_param(std::string_view name) const;
    // A cookie's value from the Cookie header; empty when absent.
    std::string_view cookie(std::string_view name) const noexcept;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the server sends this file as the body instead.
    std::string file_path;
};

// A JSON reply that no cache keeps.
HttpResponse json_response(int status, const Value& reply);
// {"ok": false, "error": code}.
HttpResponse error_response(int status, std::string_view code);

}  // namespace vortana::services_host
