#include "core/json.hpp"

#include <simdjson.h>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

// Lengths as size_t, so no string is too long for the writer's length type.
#define RAPIDJSON_NO_SIZETYPEDEFINE
namespace rapidjson {
using SizeType = std::size_t;
}
#include <rapidjson/prettywriter.h>

#include "core/float_chars.hpp"
#include "core/log.hpp"

namespace vortana {
namespace {

// ---- Reading ----

using nlohmann::ordered_json;

std::string too_deep_error() {
    return "invalid JSON: nesting deeper than " + std::to_string(MAX_VALUE_DEPTH) + " levels";
}

// Builds the Value from simdjson's validated tape. simdjson stops nesting past
// MAX_VALUE_DEPTH + 1 levels, so the recursion is bounded; a container one level too deep
// (which simdjson passes when it is empty) is caught here. Each value is handed to a sink that
// constructs it where it belongs, so none is built and then moved.
class TapeReader {
  public:
    bool too_deep = false;

    struct IntoArray {
        std::vector<Value>& items;
        template <class T>
        void operator()(T&& v) {
            items.emplace_back(std::forward<T>(v));
        }
    };
    struct IntoDict {
        Dict::Loader& loader;
        std::string_view key;
        template <class T>
        void operator()(T&& v) {
            loader.add(key, std::forward<T>(v));
        }
    };
    struct IntoRoot {
        Value& root;
        template <class T>
        void operator()(T&& v) {
            root = Value(std::forward<T>(v));
        }
    };

    template <class Sink>
    void read(simdjson::dom::element e, int depth, Sink&& put) {
        using simdjson::dom::element_type;
        switch (e.type()) {
            case element_type::ARRAY: {
                if (depth > MAX_VALUE_DEPTH) return deeper(put);
                const simdjson::dom::array items = e.get_array().value_unsafe();
                Array list;
                std::vector<Value>& target = list.items();
                target.reserve(items.size());
                for (const simdjson::dom::element item : items)
                    read(item, depth + 1, IntoArray{target});
                return put(std::move(list));
            }
            case element_type::OBJECT: {
                if (depth > MAX_VALUE_DEPTH) return deeper(put);
                const simdjson::dom::object fields = e.get_object().value_unsafe();
                Dict::Loader loader(fields.size());
                for (const simdjson::dom::key_value_pair field : fields)
                    read(field.value, depth + 1, IntoDict{loader, field.key});
                return put(loader.finish());
            }
            case element_type::INT64:
                return put(e.get_int64().value_unsafe());
            case element_type::UINT64:  // past int64: the Value keeps it as a float
                return put(e.get_uint64().value_unsafe());
            case element_type::DOUBLE:
                return put(e.get_double().value_unsafe());
            case element_type::STRING:
                return put(e.get_string().value_unsafe());
            case element_type::BOOL:
                return put(e.get_bool().value_unsafe());
            case element_type::NULL_VALUE:
                return put(nullptr);
        }
    }

  private:
    template <class Sink>
    void deeper(Sink& put) {
        too_deep = true;
        put(nullptr);
    }
};

// simdjson counts one level more than we do for a container that holds anything.
constexpr std::size_t PARSER_MAX_DEPTH = static_cast<std::size_t>(MAX_VALUE_DEPTH) + 1;
// A parser keeps the buffers of the largest text it read; texts past this size get a parser
// of their own, so a thread does not hold a large save's buffers for good.
constexpr std::size_t KEPT_PARSER_BYTES = std::size_t{4} << 20;

// The slow reader, for text that simdjson refuses: it names the line and column of a fault
// and reads integers past 64 bits as floats. Builds the Value as the parser reports tokens.
class ValueBuilder {
  public:
    using number_integer_t = ordered_json::number_integer_t;
    using number_unsigned_t = ordered_json::number_unsigned_t;
    using number_float_t = ordered_json::number_float_t;
    using string_t = ordered_json::string_t;
    using binary_t = ordered_json::binary_t;

    bool null() { return add(Value()); }
    bool boolean(bool b) { return add(Value(b)); }
    bool number_integer(number_integer_t n) { return add(Value(n)); }
    bool number_unsigned(number_unsigned_t n) { return add(Value(n)); }  // past int64: float
    bool number_float(number_float_t x, const string_t&) { return add(Value(x)); }
    bool string(string_t& s) { return add(Value(std::move(s))); }
    bool binary(binary_t&) {
        error_ = "binary data is not JSON text";
        return false;
    }

    bool start_object(std::size_t) { return open(Dict()); }
    bool key(string_t& k) {
        frames_.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Array()); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag; keep line and column.
        std::string_view what = e.what();
        if (const auto cut = what.find("] "); !what.empty() && what[0] == '[' && cut != what.npos) {
            what.remove_prefix(cut + 2);
        }
        error_ = "invalid JSON: " + std::string(what);
        return false;
    }

    Value& root() { return root_; }
    const std::string& error() const { return error_; }

  private:
    struct Frame {
        Value container;
        std::string key;
    };

    bool add(Value v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Frame& top = frames_.back();
        if (Array* a = top.container.array_ptr()) {
            a->push_back(std::move(v));
        } else {
            top.container.dict_ptr()->insert_or_assign(std::move(top.key), std::move(v));
        }
        return true;
    }

    bool open(Value container) {
        if (frames_.size() >= static_cast<std::size_t>(MAX_VALUE_DEPTH)) {
            error_ = too_deep_error();
            return false;
        }
        add(container);
        frames_.push_back(Frame{std::move(container), std::string()});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    Value root_;
    std::vector<Frame> frames_;
    std::string error_;
};

JsonResult parse_slowly(std::string_view text, simdjson::error_code fast_error) {
    JsonResult result;
    ValueBuilder builder;
    const bool ok = ordered_json::sax_parse(text.begin(), text.end(), &builder);
    if (ok && builder.error().empty()) {
        result.value = std::move(builder.root());
    } else if (!builder.error().empty()) {
        result.error = builder.error();
    } else {
        result.error = std::string("invalid JSON: ") + simdjson::error_message(fast_error);
    }
    return result;
}

// ---- Writing ----

// Invalid UTF-8 becomes U+FFFD, one for each maximal ill-formed part (the lead byte and the
// continuation bytes that fit it), the way the Unicode standard recommends.
std::string repaired_utf8(std::string_view s) {
    static constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size() + 8);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The range of the first continuation byte and the count of all of them.
        unsigned char low = 0x80, high = 0xBF;
        std::size_t need = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        std::size_t got = 0;
        while (got < need && i + 1 + got < s.size()) {
            const unsigned char c = byte(i + 1 + got);
            if (c < low || c > high) break;
            low = 0x80;
            high = 0xBF;
            ++got;
        }
        if (need > 0 && got == need) {
            out.append(s.substr(i, need + 1));
        } else {
            out += REPLACEMENT;
        }
        i += 1 + got;
    }
    return out;
}

// The writer's output: text grows in a buffer the thread keeps, and to_json copies it out
// once at its final size, so a large text does not fault in a chain of ever larger blocks.
// The writer reserves room before a run of characters (PutReserve and PutUnsafe below, found
// by argument-dependent lookup). The buffer holds char8_t, which, unlike char, may not alias
// the stream's own pointers: the writer's loops keep them in registers instead of reloading
// them after every character.
class TextOut {
  public:
    using Ch = char;

    explicit TextOut(std::u8string& buffer) : buffer_(buffer) {
        next_ = buffer_.data();
        end_ = next_ + buffer_.size();
    }

    void Put(char c) {
        if (next_ == end_) grow(1);
        *next_++ = static_cast<char8_t>(c);
    }
    void Reserve(std::size_t n) {
        if (static_cast<std::size_t>(end_ - next_) < n) grow(n);
    }
    void PutUnsafe(char c) noexcept { *next_++ = static_cast<char8_t>(c); }
    void Flush() noexcept {}

    std::string text() const {
        return std::string(reinterpret_cast<const char*>(buffer_.data()), used());
    }

    // A writer may keep the next position in a register while it writes through it, and
    // hand it back before the buffer grows or anyone else writes.
    char8_t* next() const noexcept { return next_; }
    char8_t* end() const noexcept { return end_; }
    char8_t* start() const noexcept { return buffer_.data(); }
    void advance_to(char8_t* p) noexcept { next_ = p; }

  private:
    std::size_t used() const noexcept { return static_cast<std::size_t>(next_ - buffer_.data()); }
    void grow(std::size_t n) {
        const std::size_t at = used();
        buffer_.resize(std::max({buffer_.size() * 2, at + n, std::size_t{4096}}));
        next_ = buffer_.data() + at;
        end_ = buffer_.data() + buffer_.size();
    }

    std::u8string& buffer_;
    char8_t* next_;
    char8_t* end_;
};

inline void PutReserve(TextOut& out, std::size_t n) {
    out.Reserve(n);
}
inline void PutUnsafe(TextOut& out, char c) noexcept {
    out.PutUnsafe(c);
}

// A buffer past this size is not kept for the thread's next text.
constexpr std::size_t KEPT_BUFFER_BYTES = std::size_t{4} << 20;

// Room a number's text may take: a float's shortest digits, a sign and ".0".
constexpr std::size_t NUMBER_ROOM = 40;

// The digit writers below lay words out for a little-endian machine.
static_assert(std::endian::native == std::endian::little);

// The eight decimal digits of v < 10^8, leading zeros included, one a byte with its value
// (0 to 9) in memory order, the first digit lowest. The halves, then the pairs, then the
// digits are split in all lanes of the word at once: 10486 / 2^20 divides by 100 exactly
// below 10^4, and 103 / 2^10 by 10 below 100.
constexpr std::uint64_t digit_bytes(std::uint32_t v) noexcept {
    const std::uint64_t halves = (v / 10000) | (std::uint64_t{v % 10000} << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    return tens | ((pairs - tens * 10) << 8);
}
static_assert(digit_bytes(12345678) == 0x0807060504030201ULL);
static_assert(digit_bytes(99999999) == 0x0909090909090909ULL);
static_assert(digit_bytes(50) == 0x0005000000000000ULL);

constexpr std::uint64_t ASCII_ZEROS = 0x3030303030303030ULL;

// "00" to "99", for the commonest numbers: those below 10^4.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of v < 10^8 at out, without a branch on their count; writes up to eight
// characters and returns the end of the number. The count comes from v rather than from the
// digits, so the next write need not wait for them.
[[gnu::always_inline]] inline char* write_small_unsigned(std::uint32_t v, char* out) noexcept {
    if (v < 10000) {
        std::uint16_t high, low;
        std::memcpy(&high, DIGIT_PAIRS + 2 * (v / 100), 2);
        std::memcpy(&low, DIGIT_PAIRS + 2 * (v % 100), 2);
        const std::uint32_t length = 1 + (v >= 10) + (v >= 100) + (v >= 1000);
        const std::uint32_t text = (high | std::uint32_t{low} << 16) >> (8 * (4 - length));
        std::memcpy(out, &text, 4);
        return out + length;
    }
    static constexpr std::uint32_t POWERS[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
    const auto guess = static_cast<std::uint32_t>(std::bit_width(v) * 1233) >> 12;
    const std::uint32_t length = guess + (v >= POWERS[guess]);
    const std::uint64_t text = (digit_bytes(v) | ASCII_ZEROS) >> (8 * (8 - length));
    std::memcpy(out, &text, 8);
    return out + length;
}

// An integer's digits at out (NUMBER_ROOM characters); returns the end.
[[gnu::always_inline]] inline char* write_integer(std::int64_t n, char* out) noexcept {
    const std::uint64_t magnitude =
        n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    *out = '-';
    out += n < 0;
    if (magnitude < 100000000)
        return write_small_unsigned(static_cast<std::uint32_t>(magnitude), out);
    return std::to_chars(out, out + 20, magnitude).ptr;
}

// Fixed-point digits for the commonest floats in records (coordinates, rates, amounts): whole
// numbers below 2^53, and numbers below 10^7 that are the nearest double to a decimal with
// at most 8 places. Below 10^7 a double's rounding interval is narrower than 10^-8, so at
// most one 8-place decimal lies in it and x * 10^8 rounds to it; n / 10^8 is exact in both
// operands and rounded once, so it equals x exactly when that decimal reads back as x.
// Dropping its trailing zeros leaves the shortest text. Writes into `out` (NUMBER_ROOM
// characters) and returns the end, or nullptr for any other number.
char* format_short_decimal(double x, char* out) {
    constexpr double SCALE = 1e8;
    constexpr std::int64_t ISCALE = 100000000;
    constexpr double EXACT_LIMIT = 9007199254740992.0;  // 2^53: every integer below is a double
    const double magnitude = std::abs(x);
    if (!(magnitude < EXACT_LIMIT) || x == 0.0) return nullptr;  // zero's sign: the general path
    const auto whole = static_cast<std::int64_t>(magnitude);
    std::int64_t fraction = 0;
    if (static_cast<double>(whole) != magnitude) {
        if (!(magnitude < 1e7)) return nullptr;
        std::int64_t n = 0;
        // A multiple of 1/256 (halves, quarters, ...) is a decimal of at most 8 places, and
        // x * 10^8 is that decimal's integer exactly: no division needed to check it.
        if (const double in_256ths = magnitude * 256.0;
            static_cast<double>(static_cast<std::int64_t>(in_256ths)) == in_256ths) {
            n = static_cast<std::int64_t>(magnitude * SCALE);
        } else {
            n = static_cast<std::int64_t>(magnitude * SCALE + 0.5);
            if (static_cast<double>(n) / SCALE != magnitude) return nullptr;
        }
        fraction = n % ISCALE;  // not zero, since x is not whole
    }
    *out = '-';
    out = write_integer(whole, out + (x < 0));
    *out++ = '.';
    if (fraction == 0) {
        *out++ = '0';
        return out;
    }
    // All eight places, less the trailing zeros (at most seven).
    const std::uint64_t digits = digit_bytes(static_cast<std::uint32_t>(fraction));
    const std::uint64_t text = digits | ASCII_ZEROS;
    std::memcpy(out, &text, 8);
    return out + 8 - std::countl_zero(digits) / 8;
}

// The shortest digits that read back to x (the standard library's exact search), with ".0"
// when they would otherwise read back as an integer.
char* format_shortest(double x, char* const out) {
    char* end = float_chars::shortest(out, out + NUMBER_ROOM - 2, x).ptr;
    if (std::find_if(out, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
        *end++ = '.';
        *end++ = '0';
    }
    return end;
}

// A finite float's text into `out` (NUMBER_ROOM characters); returns the end.
char* format_float(double x, char* const out) {
    char* const end = format_short_decimal(x, out);
    return end ? end : format_shortest(x, out);
}

// For each byte, zero when a text writes it as it is, else the letter after its backslash.
constexpr std::array<char, 256> ESCAPES = [] {
    std::array<char, 256> table{};
    for (std::size_t c = 0; c < 0x20; ++c)
        table[c] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();
constexpr char HEX[] = "0123456789ABCDEF";

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

// The high bit of every byte of w (eight bytes of text) that JSON escapes: a control
// character, '"' or '\\'. Exact about whether there is one, not always about which.
constexpr std::uint64_t escaped_bytes(std::uint64_t w) noexcept {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    const auto zero_byte = [](std::uint64_t v) { return (v - ONES) & ~v; };
    const std::uint64_t below_space = (w - ONES * 0x20) & ~w;
    return (zero_byte(w ^ (ONES * '"')) | zero_byte(w ^ (ONES * '\\')) | below_space) & HIGH_BITS;
}
static_assert(escaped_bytes(0x6867666564636261ULL) == 0);  // "abcdefgh"
static_assert(escaped_bytes(0xC3A7C3A7C3A7C3A7ULL) == 0);  // "çççç"
static_assert(escaped_bytes(0x6867666564632261ULL) != 0);  // a '"'
static_assert(escaped_bytes(0x1F67666564636261ULL) != 0);  // a control character last
static_assert(escaped_bytes(0x686766655C636261ULL) != 0);  // a '\\'

// The compact form's layout. The loops below know where its commas and colons go, so it keeps
// no stack of levels as RapidJSON's Writer does; its characters are the Writer's.
class CompactLayout {
  public:
    explicit CompactLayout(TextOut& out) : os_(&out) {}

  protected:
    TextOut* os_;
};

// Writes a Value in either layout: RapidJSON's PrettyWriter places the indents, commas and
// colons of the pretty form; in the compact one each comma or colon goes in with the text
// beside it. Scalars are written straight into the buffer: numbers with the digits above,
// texts escaped as RapidJSON's Writer escapes them (see ESCAPES), eight bytes at a time while
// none needs it. The next position travels through the calls in a register and goes back to
// the buffer only when it grows or the layout writes. Past the depth limit (a cycle through
// shared containers, say) a container is written as null, with one warning per text.
template <class Layout>
class ValueWriter : public Layout {
  public:
    explicit ValueWriter(TextOut& out) : Layout(out) {}

    void write_all(const Value& v) { out().advance_to(write(v, 1, 0, resume())); }

  private:
    static constexpr bool PRETTY = std::is_same_v<Layout, rapidjson::PrettyWriter<TextOut>>;
    // Worst case six characters a byte, so a long text is reserved for a slice at a time.
    static constexpr std::size_t SLICE = 4096;

    // `before` is the comma ahead of the value in the compact layout, or 0.
    char8_t* write(const Value& v, int depth, char before, char8_t* p) {
        if (const Array* a = v.array_ptr()) {
            if (too_deep(depth)) return write_literal("null", rapidjson::kNullType, before, p);
            p = open(rapidjson::kArrayType, before, p);
            char comma = 0;
            for (const Value& item : *a) {
                p = write_item(item, depth + 1, comma, p);
                comma = ',';
            }
            return close(rapidjson::kArrayType, a->size(), p);
        }
        if (const Dict* d = v.dict_ptr()) {
            if (too_deep(depth)) return write_literal("null", rapidjson::kNullType, before, p);
            p = open(rapidjson::kObjectType, before, p);
            std::size_t count = 0;
            for (const auto& [key, value] : *d) {
                p = write_text(key, count > 0 ? ',' : 0, ':', p);
                p = write_item(value, depth + 1, 0, p);
                ++count;
            }
            return close(rapidjson::kObjectType, count, p);
        }
        return write_scalar(v, before, p);
    }

    // Scalars are written in the container's own loop, without a call per value.
    [[gnu::always_inline]] char8_t* write_item(const Value& v, int depth, char before, char8_t* p) {
        if (v.is_array() || v.is_dict()) return write(v, depth, before, p);
        return write_scalar(v, before, p);
    }

    [[gnu::always_inline]] char8_t* write_scalar(const Value& v, char before, char8_t* p) {
        switch (v.type()) {
            case ValueType::boolean:
                if (v.as_bool(false)) return write_literal("true", rapidjson::kTrueType, before, p);
                return write_literal("false", rapidjson::kFalseType, before, p);
            case ValueType::integer:
                p = start(rapidjson::kNumberType, before, NUMBER_ROOM, p);
                return utf8(write_integer(v.as_int(0), chars(p)));
            case ValueType::real: {
                const double x = v.as_float(0.0);
                // NaN and infinities have no JSON form.
                if (!std::isfinite(x))
                    return write_literal("null", rapidjson::kNullType, before, p);
                p = start(rapidjson::kNumberType, before, NUMBER_ROOM, p);
                return utf8(format_float(x, chars(p)));
            }
            case ValueType::string:
                return write_text(*v.string_ptr(), before, 0, p);
            default:
                return write_literal("null", rapidjson::kNullType, before, p);
        }
    }

    // A key (with the colon after it in the compact layout) or a string value.
    [[gnu::always_inline]] char8_t* write_text(std::string_view s, char before, char after,
                                               char8_t* p) {
        if constexpr (PRETTY)
            p = through_layout(p, [&] { Layout::PrettyPrefix(rapidjson::kStringType); });
        bool past_ascii = false;
        char8_t* const end = quote(s, before, after, p, past_ascii);
        if (!past_ascii || simdjson::validate_utf8(s.data(), s.size())) return end;
        // The buffer may have moved while the text went in, but not before its start.
        return quote(repaired_utf8(s), before, after, start_ + text_at_, past_ascii);
    }

    // Writes `before` (a comma or nothing), s quoted and escaped, and `after` (a colon or
    // nothing); sets `past_ascii` when a byte of s is.
    [[gnu::always_inline]] char8_t* quote(std::string_view s, char before, char after, char8_t* p,
                                          bool& past_ascii) {
        p = room(p, std::min(s.size(), SLICE) * 6 + 4);
        text_at_ = static_cast<std::size_t>(p - start_);
        p = put_optional(p, before);
        *p++ = u8'"';
        if (s.size() <= SLICE) [[likely]] {
            p = escape(s.data(), s.size(), p, past_ascii);
        } else {
            for (std::size_t at = 0; at < s.size(); at += SLICE) {
                const std::size_t n = std::min(SLICE, s.size() - at);
                p = escape(s.data() + at, n, room(p, n * 6 + 2), past_ascii);
            }
        }
        *p++ = u8'"';
        return put_optional(p, after);
    }

    [[gnu::always_inline]] static char8_t* escape(const char* in, std::size_t n, char8_t* p,
                                                  bool& past_ascii) noexcept {
        std::uint64_t all = 0;  // the bytes copied as they are, or'ed together
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, in + i, 8);
            if (escaped_bytes(w) == 0) {
                std::memcpy(p, &w, 8);
                p += 8;
                all |= w;
                continue;
            }
            for (std::size_t k = i; k < i + 8; ++k)
                p = escape_byte(static_cast<unsigned char>(in[k]), p, past_ascii);
        }
        // The last bytes are copied as they are and checked on the way; escaped one by one
        // only when one needs it.
        unsigned escapes = 0;
        for (std::size_t k = i; k < n; ++k) {
            const auto c = static_cast<unsigned char>(in[k]);
            p[k - i] = static_cast<char8_t>(c);
            escapes |= static_cast<unsigned char>(ESCAPES[c]);
            all |= c;
        }
        past_ascii |= (all & HIGH_BITS) != 0;
        if (escapes == 0) return p + (n - i);
        for (; i < n; ++i)
            p = escape_byte(static_cast<unsigned char>(in[i]), p, past_ascii);
        return p;
    }

    static char8_t* escape_byte(unsigned char c, char8_t* p, bool& past_ascii) noexcept {
        past_ascii |= c >= 0x80;
        const char e = ESCAPES[c];
        if (e == 0) {
            *p++ = static_cast<char8_t>(c);
            return p;
        }
        *p++ = u8'\\';
        *p++ = static_cast<char8_t>(e);
        if (e == 'u') {
            *p++ = u8'0';
            *p++ = u8'0';
            *p++ = static_cast<char8_t>(HEX[c >> 4]);
            *p++ = static_cast<char8_t>(HEX[c & 15]);
        }
        return p;
    }

    // A compact layout's comma or colon c, unless it is 0, without a branch; the pretty layout
    // writes its own in its prefix.
    [[gnu::always_inline]] static char8_t* put_optional(char8_t* p, char c) noexcept {
        if constexpr (PRETTY) return p;
        *p = static_cast<char8_t>(c);
        return p + (c != 0);
    }

    // Room for n characters at p.
    [[gnu::always_inline]] char8_t* room(char8_t* p, std::size_t n) {
        if (static_cast<std::size_t>(end_ - p) >= n) [[likely]]
            return p;
        out().advance_to(p);
        out().Reserve(n);
        return resume();
    }

    // The layout's prefix for a value of this type (or the compact layout's `before`), and
    // room for n characters after it.
    [[gnu::always_inline]] char8_t* start(rapidjson::Type type, char before, std::size_t n,
                                          char8_t* p) {
        if constexpr (PRETTY) {
            p = through_layout(p, [&] { Layout::PrettyPrefix(type); });
            return room(p, n);
        } else {
            return put_optional(room(p, n + 1), before);
        }
    }

    // Lets the layout write at p; returns where it stopped.
    template <class Write>
    char8_t* through_layout(char8_t* p, Write&& write_layout) {
        out().advance_to(p);
        write_layout();
        return resume();
    }

    // Picks up the buffer again after it was handed back.
    char8_t* resume() noexcept {
        start_ = out().start();
        end_ = out().end();
        return out().next();
    }

    template <std::size_t N>
    char8_t* write_literal(const char (&text)[N], rapidjson::Type type, char before, char8_t* p) {
        p = start(type, before, N - 1, p);
        std::memcpy(p, text, N - 1);
        return p + (N - 1);
    }

    char8_t* open(rapidjson::Type type, char before, char8_t* p) {
        const bool array = type == rapidjson::kArrayType;
        if constexpr (PRETTY) {
            return through_layout(p, [&] { array ? Layout::StartArray() : Layout::StartObject(); });
        } else {
            p = put_optional(room(p, 2), before);
            *p = array ? u8'[' : u8'{';
            return p + 1;
        }
    }

    char8_t* close(rapidjson::Type type, std::size_t count, char8_t* p) {
        const bool array = type == rapidjson::kArrayType;
        if constexpr (PRETTY) {
            return through_layout(
                p, [&] { array ? Layout::EndArray(count) : Layout::EndObject(count); });
        } else {
            p = room(p, 1);
            *p = array ? u8']' : u8'}';
            return p + 1;
        }
    }

    TextOut& out() noexcept { return *Layout::os_; }
    static char* chars(char8_t* p) noexcept { return reinterpret_cast<char*>(p); }
    static char8_t* utf8(char* p) noexcept { return reinterpret_cast<char8_t*>(p); }

    bool too_deep(int depth) {
        if (depth <= MAX_VALUE_DEPTH) return false;
        if (!warned_) {
            warned_ = true;
            log_warning("to_json: containers nested deeper than " +
                        std::to_string(MAX_VALUE_DEPTH) + " levels (a cycle?) written as null");
        }
        return true;
    }

    char8_t* start_ = nullptr;  // the buffer's, as last seen
    char8_t* end_ = nullptr;
    std::size_t text_at_ = 0;  // where the last text began, from the start
    bool warned_ = false;
};

}  // namespace

JsonResult parse_json(std::string_view text) {
    try {
        if (text.empty()) return parse_slowly(text, simdjson::EMPTY);
        thread_local std::unique_ptr<simdjson::dom::parser> kept;
        std::unique_ptr<simdjson::dom::parser> own;
        std::unique_ptr<simdjson::dom::parser>& parser =
            text.size() > KEPT_PARSER_BYTES ? own : kept;
        if (!parser) {
            parser = std::make_unique<simdjson::dom::parser>();
            const std::size_t capacity =
                std::max(text.size(), simdjson::dom::MINIMAL_DOCUMENT_CAPACITY);
            if (parser->allocate(capacity, PARSER_MAX_DEPTH) != simdjson::SUCCESS) {
                parser.reset();
                return parse_slowly(text, simdjson::MEMALLOC);
            }
        }
        simdjson::dom::element root;
        const simdjson::error_code error = parser->parse(text.data(), text.size()).get(root);
        if (error == simdjson::DEPTH_ERROR) return JsonResult{Value(), too_deep_error()};
        if (error != simdjson::SUCCESS) return parse_slowly(text, error);
        TapeReader reader;
        Value value;
        reader.read(root, 1, TapeReader::IntoRoot{value});
        if (reader.too_deep) return JsonResult{Value(), too_deep_error()};
        return JsonResult{std::move(value), std::string()};
    } catch (const std::exception& e) {
        return JsonResult{Value(), std::string("invalid JSON: ") + e.what()};
    } catch (...) {
        return JsonResult{Value(), "invalid JSON"};
    }
}

std::string to_json(const Value& value, int indent) {
    try {
        // The thread's buffer, unless a write is using it already (a log sink that writes
        // JSON while a warning of ours is out).
        thread_local std::u8string kept;
        thread_local bool kept_in_use = false;
        std::u8string own;
        const bool use_kept = !kept_in_use;
        std::u8string& buffer = use_kept ? kept : own;
        kept_in_use = true;
        struct Release {
            bool use_kept;
            std::u8string& buffer;
            ~Release() {
                if (!use_kept) return;
                if (buffer.size() > KEPT_BUFFER_BYTES) std::u8string().swap(buffer);
                kept_in_use = false;
            }
        } release{use_kept, kept};
        TextOut text(buffer);
        if (indent < 0) {
            ValueWriter<CompactLayout>(text).write_all(value);
        } else {
            ValueWriter<rapidjson::PrettyWriter<TextOut>> out(text);
            out.SetIndent(' ', static_cast<unsigned>(indent));
            out.write_all(value);
        }
        return text.text();
    } catch (const std::exception& e) {
        log_error(std::string("to_json failed: ") + e.what());
    } catch (...) {
        log_error("to_json failed");
    }
    return std::string();
}

std::ostream& operator<<(std::ostream& out, const Value& value) {
    return out << to_json(value);
}

}  // namespace vortana
