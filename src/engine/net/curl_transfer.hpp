// What every libcurl transfer of the game shares: the transport settings, the options that
// keep calls safe (TLS verification, no redirects, allowed schemes, time-out, size cap), the
// per-call headers, and the mapping of libcurl's results onto HttpError.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/http.hpp"

namespace vortana {

struct HttpTransportSettings {
    // The certificate authorities trusted for https://, a PEM file; empty for the system's.
    // When set, only this file is trusted.
    std::string ca_file;
    // Plain http:// is refused unless this is set; only tests and local tools set it.
    bool allow_plain_http = false;
};

struct CurlSlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaderList = std::unique_ptr<curl_slist, CurlSlistFree>;

struct CurlEasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;

namespace curl_transfer {

// libcurl's process-wide set-up, done once before the first handle.
void global_init();

// Sets the shared options on a fresh handle; `headers` receives the list that must outlive the
// transfer. False when the handle refused an option or a header name or value holds a line
// break, a NUL or (a name) a colon: the call cannot start.
bool configure(CURL* easy, const HttpTransportSettings& settings, const std::string& url,
               const HttpHeaders& request_headers, std::int64_t timeout_ms,
               std::uint64_t size_limit, CurlHeaderList& headers);

// A status libcurl would have us follow elsewhere: never followed, always a failure.
constexpr bool is_redirect(long status) {
    return status >= 300 && status < 400;
}

// The HTTP status received so far (0 before the status line).
long status_of(CURL* easy);

// The error of a finished transfer. `stopped` is what our own callbacks stopped it for, if
// they did; it wins over libcurl's code for the same stop.
HttpError error_of(CURLcode code, long status, HttpError stopped);

}  // namespace curl_transfer
}  // namespace vortana
