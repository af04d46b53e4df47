#include "engine/window.hpp"

#include <algorithm>
#include <cctype>

namespace vortana {

bool is_web_url(std::string_view url) {
    auto starts_with_nocase = [url](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;  // a scheme alone opens nothing
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const auto c = static_cast<unsigned char>(url[i]);
            if (std::tolower(c) != prefix[i]) return false;
        }
        return true;
    };
    // Control characters could smuggle a second command into the platform's opener.
    const bool clean = std::none_of(url.begin(), url.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
    return clean && (starts_with_nocase("http://") || starts_with_nocase("https://"));
}

}  // namespace vortana
