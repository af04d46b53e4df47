/*
 * Splits a query string into decoded name and value pairs, and answers lookups from the resulting
 * map without parsing again. The page's address is kept apart from the parameters and serves only
 * to resolve names of files beside the page.
 */
#include "qa/page_params.hpp"

namespace vortana {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Output is never scanned again, so "%2B" becomes 2 * 16 + 11 = 43, a literal "+", and not a
// space. An escape cut off by the end of the text, such as "%4", is copied as written.
std::string decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

page_params page_params::from_query(std::string_view query) {
    page_params params;
    // Set before parsing, so even an empty query counts as coming from a page.
    params.from_page_ = true;
    if (query.starts_with('?')) query.remove_prefix(1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of its name
            // or value.
            std::string name = decode(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
            // emplace leaves an existing entry alone: "a=1&a=2" yields "1".
            if (!name.empty()) params.values_.emplace(std::move(name), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return params;
}

bool page_params::has(std::string_view name) const {
    return values_.find(name) != values_.end();
}

std::string page_params::value(std::string_view name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
}

bool page_params::equals(std::string_view name, std::string_view expected) const {
    const auto it = values_.find(name);
    return it != values_.end() && it->second == expected;
}

std::string page_params::resolve(std::string_view name) const {
    std::string_view base = address_;
    base = base.substr(0, base.find_first_of("?#"));
    const std::size_t scheme = base.find("://");
    if (scheme == std::string_view::npos) return {};
    const std::size_t slash = base.rfind('/');
    // "https://host" has no path yet: the page is the host's root.
    if (slash < scheme + 3) return std::string(base) + "/" + std::string(name);
    return std::string(base.substr(0, slash + 1)) + std::string(name);
}

}  // namespace vortana
