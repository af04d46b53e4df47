// The host's start page: the account registration form (section "#uyelik") with its rules,
// and the script and style it loads. The page runs no inline code, so its Content-Security-
// Policy allows scripts, styles and requests from the host alone.
#pragma once

#include <string>
#include <string_view>

namespace vortana::services_host {

inline constexpr std::string_view PAGE_SECURITY_POLICY =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// The HTML of the start page, its rules filled from the account rules.
const std::string& registration_page_html();
std::string_view registration_page_script();
std::string_view registration_page_style();

}  // namespace vortana::services_host
