// Floating-point numbers to and from text as std::to_chars / std::from_chars do it, also where
// the standard library lacks those overloads (the web build's): the shortest digits that read
// back exactly, a fixed number of decimals, and reading a decimal or scientific number.
#pragma once

#include <charconv>
#include <system_error>

namespace vortana::float_chars {

// std::to_chars(first, last, v): the shortest text that reads back as v, fixed or scientific,
// whichever is shorter (fixed on a tie).
std::to_chars_result shortest(char* first, char* last, double v);
std::to_chars_result shortest(char* first, char* last, float v);

// std::to_chars(first, last, v, std::chars_format::fixed): the shortest digits, never with an
// exponent.
std::to_chars_result shortest_fixed(char* first, char* last, double v);

// std::to_chars(first, last, v, std::chars_format::fixed, precision).
std::to_chars_result fixed(char* first, char* last, double v, int precision);

// std::from_chars(first, last, v) in its general format: no leading '+' or blanks, no
// hexadecimal; "inf", "infinity" and "nan" in any case. v is left alone on failure; a number
// out of range gives errc::result_out_of_range.
std::from_chars_result parse(const char* first, const char* last, double& v);

// The same through the C library's correctly rounded conversions, which is the path of builds
// whose standard library lacks the overloads; kept callable everywhere so that the desktop
// tests compare it with the standard library's.
namespace portable {
std::to_chars_result shortest(char* first, char* last, double v);
std::to_chars_result shortest(char* first, char* last, float v);
std::to_chars_result shortest_fixed(char* first, char* last, double v);
std::to_chars_result fixed(char* first, char* last, double v, int precision);
std::from_chars_result parse(const char* first, const char* last, double& v);
}  // namespace portable

}  // namespace vortana::float_chars
