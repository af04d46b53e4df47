/*
 * Checks account names and passwords and derives a name's lookup key. check_username and
 * username_key expect the result of trim_name: untrimmed blanks would count as characters and
 * change the key. Names are walked one UTF-8 code point at a time, while password limits count
 * bytes.
 */
#include "account_rules.hpp"

#include <cstdint>

namespace vortana::services_host {

namespace {

// Decodes one UTF-8 sequence at text[i]; -1 on malformed, overlong or surrogate input.
std::int32_t next_code_point(std::string_view text, std::size_t& i) noexcept {
    // char may be signed: read as such, 0xC3 would be negative and pass for ASCII in the test
    // below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::int32_t cp = 0;
    std::int32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    // A sequence cut off by the end of the text is malformed; this test also keeps the loop below
    // inside the view.
    if (i + length > text.size()) {
        return -1;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return -1;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 a two-byte
    // sequence must reach.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return -1;
    }
    i += length;
    return cp;
}

// Characters that would hide, reorder or break the name where it is shown.
bool refused_character(std::int32_t cp) noexcept {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x200B || cp == 0x200E ||
           cp == 0x200F || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

// The result points into the caller's buffer. A name of blanks alone becomes empty, which
// check_username reports as too_short.
std::string_view trim_name(std::string_view name) noexcept {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && blank(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && blank(name.back())) {
        name.remove_suffix(1);
    }
    return name;
}

NameCheck check_username(std::string_view trimmed) noexcept {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < trimmed.size();) {
        const std::int32_t cp = next_code_point(trimmed, i);
        if (cp < 0 || refused_character(cp)) {
            return NameCheck::bad_text;
        }
        // Counts code points, so a two-byte "é" is one character.
        ++chars;
    }
    if (chars < USERNAME_MIN_CHARS) {
        return NameCheck::too_short;
    }
    if (chars > USERNAME_MAX_CHARS) {
        return NameCheck::too_long;
    }
    return NameCheck::ok;
}

PasswordCheck check_password(std::string_view password) noexcept {
    if (password.size() < PASSWORD_MIN_BYTES) {
        return PasswordCheck::too_short;
    }
    if (password.size() > PASSWORD_MAX_BYTES) {
        return PasswordCheck::too_long;
    }
    return PasswordCheck::ok;
}

std::string username_key(std::string_view trimmed) {
    std::string key(trimmed);
    // Bytes of multi-byte characters are 0x80 or above and never match: "ANA" becomes "ana", but
    // "É" stays apart from "é".
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

}  // namespace vortana::services_host
