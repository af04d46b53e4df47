#include "core/float_chars.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

// libc++ before 17 has no floating-point to_chars with a format, nor from_chars for double;
// libstdc++ 11 and later have both and announce them with __cpp_lib_to_chars.
#if defined(__cpp_lib_to_chars)
#define VORTANA_STD_FLOAT_CHARS 1
#else
#define VORTANA_STD_FLOAT_CHARS 0
#endif

namespace vortana::float_chars {
namespace portable {
namespace {

// The C library's printf is the fallback here only: the builds that take this path (musl under
// Emscripten) have no locale that changes the decimal point.
int print(char* buf, std::size_t size, const char* fmt, int precision, double v) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the formats are the fixed ones below.
    return std::snprintf(buf, size, fmt, precision, v);
}

std::to_chars_result copy_out(char* first, char* last, const char* text, std::size_t n) {
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

template <class T>
std::to_chars_result special(char* first, char* last, T v) {
    const char* text =
        std::isnan(v) ? (std::signbit(v) ? "-nan" : "nan") : (std::signbit(v) ? "-inf" : "inf");
    return copy_out(first, last, text, std::strlen(text));
}

// A finite, non-zero number as its shortest significant digits and decimal exponent.
struct Digits {
    bool negative = false;
    std::string mantissa;       // the significant digits, without a point
    int exponent = 0;           // of the first digit, as in d.ddd × 10^exponent
    std::string exponent_text;  // "e+05", as printf writes it
};

template <class T>
bool reads_back(const char* text, T v) {
    if constexpr (std::is_same_v<T, float>) {
        return std::strtof(text, nullptr) == v;
    } else {
        return std::strtod(text, nullptr) == v;
    }
}

template <class T>
Digits shortest_digits(T v) {
    // The fewest significant digits that read back exactly: printf rounds correctly, so the
    // first precision that round-trips gives the digits nearest to v.
    char sci[40];
    for (int digits = 1; digits <= 17; ++digits) {
        print(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
        if (reads_back(sci, v)) break;
    }
    Digits d;
    const char* p = sci;
    d.negative = *p == '-';
    if (d.negative) ++p;
    for (; *p != 'e'; ++p) {
        if (*p != '.') d.mantissa.push_back(*p);
    }
    d.exponent = std::atoi(p + 1);
    d.exponent_text = p;
    return d;
}

std::string scientific_text(const Digits& d) {
    std::string out = d.negative ? "-" : "";
    out += d.mantissa[0];
    if (d.mantissa.size() > 1) {
        out += '.';
        out.append(d.mantissa, 1, std::string::npos);
    }
    return out + d.exponent_text;
}

std::string fixed_text(const Digits& d, double v) {
    const int n = static_cast<int>(d.mantissa.size());
    std::string out = d.negative ? "-" : "";
    if (d.exponent >= n - 1) {
        // A whole number: its exact digits, as the standard library writes them.
        char whole[400];
        const int len = print(whole, sizeof whole, "%.*f", 0, v);
        out.assign(whole, static_cast<std::size_t>(len));
    } else if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.mantissa;
    } else {
        const auto point = static_cast<std::size_t>(d.exponent + 1);
        out.append(d.mantissa, 0, point);
        out += '.';
        out.append(d.mantissa, point, std::string::npos);
    }
    return out;
}

template <class T>
std::to_chars_result shortest_of(char* first, char* last, T v) {
    if (!std::isfinite(v)) return special(first, last, v);
    if (v == 0)
        return std::signbit(v) ? copy_out(first, last, "-0", 2) : copy_out(first, last, "0", 1);
    const Digits d = shortest_digits(v);
    const std::string scientific = scientific_text(d);
    const std::string plain = fixed_text(d, static_cast<double>(v));
    const std::string& chosen = plain.size() <= scientific.size() ? plain : scientific;
    return copy_out(first, last, chosen.data(), chosen.size());
}

}  // namespace

std::to_chars_result shortest(char* first, char* last, double v) {
    return shortest_of(first, last, v);
}

std::to_chars_result shortest(char* first, char* last, float v) {
    return shortest_of(first, last, v);
}

std::to_chars_result shortest_fixed(char* first, char* last, double v) {
    if (!std::isfinite(v)) return special(first, last, v);
    if (v == 0)
        return std::signbit(v) ? copy_out(first, last, "-0", 2) : copy_out(first, last, "0", 1);
    const std::string plain = fixed_text(shortest_digits(v), v);
    return copy_out(first, last, plain.data(), plain.size());
}

std::to_chars_result fixed(char* first, char* last, double v, int precision) {
    if (!std::isfinite(v)) return special(first, last, v);
    if (precision < 0) precision = 6;
    const int len = print(nullptr, 0, "%.*f", precision, v);
    if (len < 0) return {last, std::errc::value_too_large};
    std::string text(static_cast<std::size_t>(len) + 1, '\0');
    print(text.data(), text.size(), "%.*f", precision, v);
    return copy_out(first, last, text.data(), static_cast<std::size_t>(len));
}

std::from_chars_result parse(const char* first, const char* last, double& v) {
    // The longest prefix of the general format, checked by hand so that strtod sees only what
    // from_chars would read (no blanks, no '+', no hexadecimal).
    const char* p = first;
    if (p != last && *p == '-') ++p;
    auto lower_is = [&](const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(last - p) < n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = p[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i])
                return false;
        }
        return true;
    };
    if (lower_is("inf") || lower_is("nan")) {
        const bool nan = lower_is("nan");
        p += 3;
        if (!nan && lower_is("inity")) p += 5;
        if (nan && p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_'))
                ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        const bool minus = *first == '-';
        v = nan ? (minus ? -std::nan("") : std::nan("")) : (minus ? -HUGE_VAL : HUGE_VAL);
        return {p, std::errc()};
    }
    std::size_t digits = 0;
    auto skip_digits = [&] {
        for (; p != last && *p >= '0' && *p <= '9'; ++p)
            ++digits;
    };
    skip_digits();
    if (p != last && *p == '.') {
        ++p;
        skip_digits();
    }
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && *q >= '0' && *q <= '9') {
            while (q != last && *q >= '0' && *q <= '9')
                ++q;
            p = q;
        }
    }
    const std::string text(first, p);
    errno = 0;
    const double parsed = std::strtod(text.c_str(), nullptr);
    // A subnormal result is a number read; only overflow and underflow to zero are out of range.
    if (errno == ERANGE && (parsed == 0.0 || std::isinf(parsed)))
        return {p, std::errc::result_out_of_range};
    v = parsed;
    return {p, std::errc()};
}

}  // namespace portable

std::to_chars_result shortest(char* first, char* last, double v) {
#if VORTANA_STD_FLOAT_CHARS
    return std::to_chars(first, last, v);
#else
    return portable::shortest(first, last, v);
#endif
}

std::to_chars_result shortest(char* first, char* last, float v) {
#if VORTANA_STD_FLOAT_CHARS
    return std::to_chars(first, last, v);
#else
    return portable::shortest(first, last, v);
#endif
}

std::to_chars_result shortest_fixed(char* first, char* last, double v) {
#if VORTANA_STD_FLOAT_CHARS
    return std::to_chars(first, last, v, std::chars_format::fixed);
#else
    return portable::shortest_fixed(first, last, v);
#endif
}

std::to_chars_result fixed(char* first, char* last, double v, int precision) {
#if VORTANA_STD_FLOAT_CHARS
    return std::to_chars(first, last, v, std::chars_format::fixed, precision);
#else
    return portable::fixed(first, last, v, precision);
#endif
}

std::from_chars_result parse(const char* first, const char* last, double& v) {
#if VORTANA_STD_FLOAT_CHARS
    return std::from_chars(first, last, v);
#else
    return portable::parse(first, last, v);
#endif
}

}  // namespace vortana::float_chars
