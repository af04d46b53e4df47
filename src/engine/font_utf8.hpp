// UTF-8 decoding for text measurement and glyph lookup: one code point at a time, with every
// malformed sequence read as U+FFFD so that broken text still measures and draws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vortana {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The code point starting at text[pos], advancing pos past it. A malformed sequence (a stray
// continuation byte, a truncated, overlong or surrogate encoding, a value above U+10FFFF)
// gives U+FFFD and advances one byte. pos must be below text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos);

std::vector<char32_t> decode_utf8(std::string_view text);

// Appends the UTF-8 form of cp (U+FFFD for a surrogate or a value above U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

}  // namespace vortana
