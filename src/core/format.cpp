/*
 * Fills a printf-like template from typed arguments in one pass from left to right. Plain text is
 * copied, parse_placeholder reads each placeholder, and the next argument is turned into text in a
 * stack buffer and padded into the output. A mismatch never stops the pass: the output keeps
 * something readable, the reason goes to Problems, and one warning is logged at the end. The
 * number helpers return views into the caller's buffer, so that buffer must outlive their use.
 */
#include "core/format.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "core/float_chars.hpp"
#include "core/log.hpp"

namespace vortana {
namespace {

// Far beyond any interface text; keeps a hostile catalogue entry from asking for gigabytes.
constexpr int kMaxWidth = 1000;
// Tied to kNumberBuffer: 1 + 309 + 1 + 100 = 411 characters fit in its 512, so raising this limit
// may mean raising that one.
constexpr int kMaxPrecision = 100;
// Sign, 309 integer digits of the largest double, the point and kMaxPrecision decimals.
constexpr std::size_t kNumberBuffer = 512;

// A precision of -1 means none was written, which is not the same as 0: "%f" gives six decimals,
// "%.0f" none.
struct Placeholder {
    bool zero = false;
    bool left = false;
    bool plus = false;
    int width = 0;
    int precision = -1;
    char conversion = 0;
};

// Counts the bytes that do not continue a UTF-8 sequence, so a two-byte letter such as "ğ" takes
// one column of the width, not two.
std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

// Pads body (which may start with a sign) to the width of the ph.
void append_padded(std::string& out, std::string_view body, const Placeholder& ph, bool numeric) {
    const std::size_t len = code_points(body);
    const std::size_t width = static_cast<std::size_t>(ph.width);
    if (len >= width) {
        out += body;
        return;
    }
    const std::size_t fill = width - len;
    // Tested first, so '-' wins over '0' when both flags are given.
    if (ph.left) {
        out += body;
        out.append(fill, ' ');
    } else if (ph.zero && numeric) {
        // The zeros go between sign and digits: "-5" at width 4 becomes "-005", not "00-5".
        std::size_t sign = (!body.empty() && (body[0] == '-' || body[0] == '+')) ? 1 : 0;
        out += body.substr(0, sign);
        out.append(fill, '0');
        out += body.substr(sign);
    } else {
        out.append(fill, ' ');
        out += body;
    }
}

std::string_view int_text(std::int64_t v, std::array<char, kNumberBuffer>& buf) {
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return {buf.data(), static_cast<std::size_t>(r.ptr - buf.data())};
}

std::string_view shortest_text(double v, std::array<char, kNumberBuffer>& buf) {
    auto r = float_chars::shortest(buf.data(), buf.data() + buf.size(), v);
    return {buf.data(), static_cast<std::size_t>(r.ptr - buf.data())};
}

std::string_view fixed_text(double v, int precision, std::array<char, kNumberBuffer>& buf) {
    auto r = float_chars::fixed(buf.data(), buf.data() + buf.size(), v, precision);
    // A string literal lives for the whole program, so this view does not depend on buf.
    if (r.ec != std::errc()) return "?";
    return {buf.data(), static_cast<std::size_t>(r.ptr - buf.data())};
}

// A float cut toward zero to a whole number, exactly (also beyond the int64 range).
std::string_view whole_text(double v, std::array<char, kNumberBuffer>& buf) {
    // Infinity and NaN have no whole part and cannot be cast to an integer; they are written as
    // words.
    if (!std::isfinite(v)) return shortest_text(v, buf);
    const double t = std::trunc(v);
    // 2^63: every double below it in magnitude fits an int64.
    if (std::fabs(t) < 9223372036854775808.0) {
        const auto i = static_cast<std::int64_t>(t);
        return int_text(i, buf);
    }
    // The cast would be undefined for a value this large, so the double is printed with no
    // decimals instead.
    return fixed_text(t, 0, buf);
}

void append_as_text(std::string& out, const FormatArg& arg) {
    std::array<char, kNumberBuffer> buf;
    const auto& v = arg.value();
    if (const auto* s = std::get_if<std::string_view>(&v)) {
        out += *s;
    } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
        out += int_text(*i, buf);
    } else {
        out += shortest_text(std::get<double>(v), buf);
    }
}

// The argument must not be text, or std::get would throw; format_args sorts text out beforehand.
// For example, 2.5 in "%+06.1f" becomes "2.5", then "+2.5", then "+002.5".
void append_number(std::string& out, const FormatArg& arg, const Placeholder& ph) {
    std::array<char, kNumberBuffer> buf;
    const auto& v = arg.value();
    std::string_view body;
    bool finite = true;
    if (ph.conversion == 'd') {
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            body = int_text(*i, buf);
        } else {
            const double d = std::get<double>(v);
            finite = std::isfinite(d);
            body = whole_text(d, buf);
        }
    } else {
        const double d = std::holds_alternative<std::int64_t>(v)
                             ? static_cast<double>(std::get<std::int64_t>(v))
                             : std::get<double>(v);
        finite = std::isfinite(d);
        body = fixed_text(d, ph.precision < 0 ? 6 : ph.precision, buf);
    }
    // Declared outside the block below because body may still point into it when the padding is
    // done.
    std::string signed_body;
    if (ph.plus && !body.empty() && body[0] != '-') {
        signed_body.reserve(body.size() + 1);
        signed_body += '+';
        signed_body += body;
        body = signed_body;
    }
    // Passing finite as the numeric flag keeps zeros away from "inf" and "nan", which are padded
    // with spaces.
    append_padded(out, body, ph, finite);
}

// Reads flags, width, precision and the letter after the '%' at fmt[pos]. Returns the index of
// the letter, or npos when the placeholder is unknown or cut off.
std::size_t parse_placeholder(std::string_view fmt, std::size_t pos, Placeholder& ph) {
    std::size_t j = pos + 1;
    const std::size_t n = fmt.size();
    // Flags come in any order and may repeat. A leading zero is taken here, so "%05d" is the zero
    // flag with width 5.
    for (; j < n; ++j) {
        const char c = fmt[j];
        if (c == '0') {
            ph.zero = true;
        } else if (c == '-') {
            ph.left = true;
        } else if (c == '+') {
            ph.plus = true;
        } else {
            break;
        }
    }
    for (; j < n && fmt[j] >= '0' && fmt[j] <= '9'; ++j) {
        ph.width = ph.width * 10 + (fmt[j] - '0');
        // Checked after each digit, so the number cannot grow past 10009 and overflow, however
        // many digits follow.
        if (ph.width > kMaxWidth) return std::string_view::npos;
    }
    if (j < n && fmt[j] == '.') {
        // A point without digits means precision 0, as in "%.f".
        ph.precision = 0;
        for (++j; j < n && fmt[j] >= '0' && fmt[j] <= '9'; ++j) {
            ph.precision = ph.precision * 10 + (fmt[j] - '0');
            if (ph.precision > kMaxPrecision) return std::string_view::npos;
        }
    }
    if (j >= n) return std::string_view::npos;
    const char c = fmt[j];
    if (c != 'd' && c != 'f' && c != 's') return std::string_view::npos;
    // Only 'f' takes a precision; "%.2d" and "%.3s" count as unknown placeholders.
    if (ph.precision >= 0 && c != 'f') return std::string_view::npos;
    ph.conversion = c;
    return j;
}

// Gathers the mismatches of one format_args call. The first three reasons are kept in full and
// later ones only counted, so a bad template gives one short warning.
class Problems {
  public:
    void add(std::string reason) {
        ++count_;
        if (count_ > kShown) return;
        if (!text_.empty()) text_ += "; ";
        text_ += reason;
    }
    bool any() const { return count_ > 0; }
    void report(std::string_view fmt) const {
        std::string msg = "format mismatch in \"";
        msg += fmt;
        msg += "\": ";
        msg += text_;
        if (count_ > kShown) msg += "; ...";
        log_warning(msg);
    }

  private:
    static constexpr int kShown = 3;
    int count_ = 0;
    std::string text_;
};

}  // namespace

std::string format_args(std::string_view fmt, std::span<const FormatArg> args) {
    // Without arguments the text is returned untouched: "%%" stays two characters and placeholders
    // are not checked.
    if (args.empty()) return std::string(fmt);

    std::string out;
    out.reserve(fmt.size() + 16 * args.size());
    Problems problems;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < fmt.size()) {
        const std::size_t pos = fmt.find('%', i);
        if (pos == std::string_view::npos) {
            out += fmt.substr(i);
            break;
        }
        out += fmt.substr(i, pos - i);
        if (pos + 1 < fmt.size() && fmt[pos + 1] == '%') {
            out += '%';
            i = pos + 2;
            continue;
        }
        Placeholder ph;
        const std::size_t end = parse_placeholder(fmt, pos, ph);
        if (end == std::string_view::npos) {
            // Leave the '%' and read on: what follows is copied as plain text.
            problems.add(pos + 1 < fmt.size()
                             ? "unknown placeholder at offset " + std::to_string(pos)
                             : std::string("lone % at the end"));
            out += '%';
            i = pos + 1;
            continue;
        }
        const std::string_view written = fmt.substr(pos, end + 1 - pos);
        // Moved on before the argument is looked up, so the branch without an argument also
        // resumes after the letter.
        i = end + 1;
        if (next >= args.size()) {
            problems.add("no argument for " + std::string(written));
            out += written;
            continue;
        }
        // The argument is used up even when its type does not fit, so later placeholders still get
        // their own.
        const FormatArg& arg = args[next++];
        if (ph.conversion == 's') {
            std::string text;
            append_as_text(text, arg);
            append_padded(out, text, ph, false);
        } else if (arg.is_text()) {
            problems.add("text given to " + std::string(written));
            // The text is shown in place of the number, padded with spaces even under the '0'
            // flag.
            append_padded(out, std::get<std::string_view>(arg.value()), ph, false);
        } else {
            append_number(out, arg, ph);
        }
    }
    // Arguments left over are appended rather than dropped: "%d" with 1, 2 and 3 gives "1 [2, 3]".
    if (next < args.size()) {
        problems.add(std::to_string(args.size() - next) + " surplus argument(s)");
        out += " [";
        for (std::size_t k = next; k < args.size(); ++k) {
            if (k > next) out += ", ";
            append_as_text(out, args[k]);
        }
        out += ']';
    }
    if (problems.any()) problems.report(fmt);
    return out;
}

}  // namespace vortana
