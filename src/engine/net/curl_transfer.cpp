/*
 * Prepares a libcurl easy handle for one request and turns its outcome into an HttpError. A caller
 * runs global_init before making handles, passes a fresh handle through configure, and starts the
 * transfer only if that returned true. Once libcurl is done, status_of reads the response code,
 * and error_of weighs it together with libcurl's result and the reason a callback noted for
 * stopping. Apart from the one-time set-up flag no state is kept here; the handle and the header
 * list belong to the caller.
 */
#include "engine/net/curl_transfer.hpp"

#include <mutex>

namespace vortana::curl_transfer {

void global_init() {
    static std::once_flag once;
    // Threads that arrive during the first call wait here until the set-up has finished, so none
    // goes on with a half-initialised library.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool configure(CURL* easy, const HttpTransportSettings& settings, const std::string& url,
               const HttpHeaders& request_headers, std::int64_t timeout_ms,
               std::uint64_t size_limit, CurlHeaderList& headers) {
    bool ok = true;
    // The setopt call is an argument and so runs even after an earlier failure; ok turns false at
    // the first refusal and stays false.
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR,
                         settings.allow_plain_http ? "http,https" : "https"));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!settings.ca_file.empty()) {
        set(curl_easy_setopt(easy, CURLOPT_CAINFO, settings.ca_file.c_str()));
        // Only the given authorities: the system's folder of certificates is not searched.
        set(curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr)));
    }
    set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms)));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    // Bodies arrive as sent: no Accept-Encoding is offered and nothing is decoded, so the size
    // cap and the digest apply to the bytes on the wire.
    if (size_limit > 0)
        set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(size_limit)));

    headers.reset();
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request_headers) {
        // A value from outside (a stored token) must not add lines of its own to the request.
        if (name.empty() || name.find_first_of(":\r\n", 0) != std::string::npos ||
            name.find('\0') != std::string::npos ||
            value.find_first_of("\r\n", 0) != std::string::npos ||
            value.find('\0') != std::string::npos) {
            curl_slist_free_all(list);
            return false;
        }
        const std::string line = name + ": " + value;
        // The append returns the head of the list, or null with the old list untouched. Hence the
        // second pointer: writing the result straight into list would lose the earlier lines on
        // failure.
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            return false;
        }
        list = grown;
    }
    // No "Expect: 100-continue" round trip before larger bodies.
    curl_slist* grown = curl_slist_append(list, "Expect:");
    if (!grown) {
        curl_slist_free_all(list);
        return false;
    }
    headers.reset(grown);
    set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get()));
    return ok;
}

long status_of(CURL* easy) {
    long status = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
    return status;
}

HttpError error_of(CURLcode code, long status, HttpError stopped) {
    // A write callback that refuses data ends in CURLE_WRITE_ERROR, which alone would map to
    // transfer; the noted reason is more exact.
    if (stopped != HttpError::none) return stopped;
    switch (code) {
        // Of the statuses, only redirects count as errors here: 302 gives redirect, while 404 or
        // 500 gives none, so callers must check the status themselves.
        case CURLE_OK:
            return is_redirect(status) ? HttpError::redirect : HttpError::none;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_FAILED_INIT:
        case CURLE_OUT_OF_MEMORY:
            return HttpError::cannot_start;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return HttpError::connect;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::timeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return HttpError::tls;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpError::body_too_large;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpError::cancelled;
        default:
            return HttpError::transfer;
    }
}

}  // namespace vortana::curl_transfer
