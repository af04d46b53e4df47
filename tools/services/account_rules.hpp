// What an account name and a password must be: the rules the registration page states and the
// account service enforces before anything is hashed or stored.
#pragma once

#include <string>
#include <string_view>

namespace vortana::services_host {

inline constexpr std::size_t USERNAME_MIN_CHARS = 3;
inline constexpr std::size_t USERNAME_MAX_CHARS = 32;
inline constexpr std::size_t PASSWORD_MIN_BYTES = 8;
// Longer passwords are refused rather than cut, so no two typed passwords share a hash.
inline constexpr std::size_t PASSWORD_MAX_BYTES = 72;

enum class NameCheck { ok, too_short, too_long, bad_text };
enum class PasswordCheck { ok, too_short, too_long };

// The name with surrounding spaces and tabs removed, as the client trims it.
std::string_view trim_name(std::string_view name) noexcept;

// A trimmed name: valid UTF-8, 3 to 32 characters, no control, format-direction or line
// separator characters. Any other character is allowed; names are stored and shown as text.
NameCheck check_username(std::string_view trimmed) noexcept;

PasswordCheck check_password(std::string_view password) noexcept;

// The unique key of a name: ASCII letters lower-cased, everything else as it is.
std::string username_key(std::string_view trimmed);

}  // namespace vortana::services_host
