// The checked printf-style formatter for interface texts: numbers through std::to_chars (no C
// locale), and a readable, logged fallback instead of a crash when a text and its arguments differ.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vortana {

// One argument: a whole number, a float or a text. Bools are whole numbers (0/1); unsigned
// values above the int64 range are clamped to its maximum.
// A text argument views its characters: the string it came from must outlive the call, which
// is why a temporary std::string is refused here (format() itself accepts one).
class FormatArg {
  public:
    using Storage = std::variant<std::int64_t, double, std::string_view>;

    template <std::integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
             !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>) FormatArg(T v)
        : value_(to_int64(v)) {}
    template <std::floating_point T>
    FormatArg(T v) : value_(static_cast<double>(v)) {}
    FormatArg(const char* s) : value_(s ? std::string_view(s) : std::string_view()) {}
    FormatArg(std::string_view s) : value_(s) {}
    FormatArg(const std::string& s) : value_(std::string_view(s)) {}
    FormatArg(std::string&&) = delete;
    // A single character is ambiguous (a code or a letter): pass a text instead.
    FormatArg(char) = delete;

    const Storage& value() const { return value_; }
    bool is_text() const { return std::holds_alternative<std::string_view>(value_); }

  private:
    template <class T>
    static std::int64_t to_int64(T v) {
        if constexpr (std::same_as<T, bool>) {
            return v ? 1 : 0;
        } else if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            constexpr auto max = static_cast<T>(std::numeric_limits<std::int64_t>::max());
            return static_cast<std::int64_t>(v > max ? max : v);
        } else {
            return static_cast<std::int64_t>(v);
        }
    }

    Storage value_;
};

// Fills the placeholders of fmt with args, in order:
//   %d    a number cut toward zero to a whole number (2.9 -> "2", -2.9 -> "-2")
//   %f    a number with 6 decimals;  %.Nf  with N decimals, rounded from the exact binary value
//   %s    a text as it is; a whole number as an integer, a float in its shortest round-trip form
//   %%    one percent sign (takes no argument)
// Before the letter: flags '0' (pad numbers with zeros after the sign), '-' (pad on the right),
// '+' (sign on positive numbers), then a width in characters (UTF-8 code points), e.g. "%02d",
// "%5s", "%-8.2f". A precision is accepted on %f only.
//
// A text given no arguments (also an empty span) comes back exactly as it stands, unparsed:
// "100%" and "%%" stay as they are.
//
// When the placeholders and arguments do not match, the result is still readable and exactly
// one warning naming the format is logged:
//   - a placeholder with no argument left stays as written ("%d");
//   - a text given to %d or %f is put in as it is (width still applies);
//   - an unknown or cut-off placeholder ("%x", "%.2d", a lone "%" at the end, a width above 1000
//     or a precision above 100) stays as written and takes no argument;
//   - surplus arguments are appended as " [a, b]", each written as %s would.
std::string format_args(std::string_view fmt, std::span<const FormatArg> args);

template <class... Args>
std::string format(std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return std::string(fmt);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return format_args(fmt, list);
    }
}

}  // namespace vortana
