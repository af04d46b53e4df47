#include "core/json.hpp"

#include <simdjson.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <utility>
#include <vector>

// Lengths as size_t, so no string is too long for the writer's length type.
#define RAPIDJSON_NO_SIZETYPEDEFINE
namespace rapidjson {
using SizeType = std::size_t;
}
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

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
// (which simdjson passes when it is empty) is caught here.
class TapeReader {
  public:
    bool too_deep = false;

    Value read(simdjson::dom::element e, int depth) {
        using simdjson::dom::element_type;
        switch (e.type()) {
            case element_type::ARRAY: {
                if (depth > MAX_VALUE_DEPTH) return deeper();
                const simdjson::dom::array items = e.get_array().value_unsafe();
                Array out;
                out.reserve(items.size());
                for (const simdjson::dom::element item : items)
                    out.push_back(read(item, depth + 1));
                return out;
            }
            case element_type::OBJECT: {
                if (depth > MAX_VALUE_DEPTH) return deeper();
                const simdjson::dom::object fields = e.get_object().value_unsafe();
                Dict out;
                out.reserve(fields.size());
                // A repeated key keeps its first position and takes the last value.
                for (const simdjson::dom::key_value_pair field : fields)
                    out.insert_or_assign(std::string(field.key), read(field.value, depth + 1));
                return out;
            }
            case element_type::INT64:
                return e.get_int64().value_unsafe();
            case element_type::UINT64:  // past int64: the Value keeps it as a float
                return e.get_uint64().value_unsafe();
            case element_type::DOUBLE:
                return e.get_double().value_unsafe();
            case element_type::STRING:
                return e.get_string().value_unsafe();
            case element_type::BOOL:
                return e.get_bool().value_unsafe();
            case element_type::NULL_VALUE:
                return Value();
        }
        return Value();
    }

  private:
    Value deeper() {
        too_deep = true;
        return Value();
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

bool is_ascii(std::string_view s) noexcept {
    unsigned char any = 0;
    for (const char c : s)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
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

// Fixed-point digits for the commonest floats in records (coordinates, rates, amounts): whole
// numbers below 2^53, and numbers below 10^7 that are the nearest double to a decimal with
// at most 8 places. 0 for any other. Below 10^7 a double's rounding interval is narrower than
// 10^-8, so at most one 8-place decimal lies in it and x * 10^8 rounds to it; n / 10^8 is
// exact in both operands and rounded once, so it equals x exactly when that decimal reads
// back as x. Dropping its trailing zeros leaves the shortest text.
std::size_t format_short_decimal(double x, std::array<char, 40>& buffer) {
    constexpr int DECIMALS = 8;
    constexpr double SCALE = 1e8;
    constexpr double EXACT_LIMIT = 9007199254740992.0;  // 2^53: every integer below is a double
    const double magnitude = std::abs(x);
    std::int64_t n = 0;
    int places = 0;
    if (!(magnitude < EXACT_LIMIT) || x == 0.0) return 0;  // zero's sign: the general path
    if (const auto whole = static_cast<std::int64_t>(magnitude);
        static_cast<double>(whole) == magnitude) {
        n = whole;
    } else if (magnitude < 1e7) {
        n = static_cast<std::int64_t>(magnitude * SCALE + 0.5);
        if (static_cast<double>(n) / SCALE != magnitude) return 0;
        // Not a whole number, so at most 7 trailing zeros: drop 4, 2 and 1 as they come.
        places = DECIMALS;
        for (const auto& [power, count] : {std::pair{10000, 4}, {100, 2}, {10, 1}}) {
            if (n % power == 0) {
                n /= power;
                places -= count;
            }
        }
    } else {
        return 0;
    }
    // The digits of n with the point `places` from the right, and a leading "0." if needed.
    std::array<char, 24> digits;
    char* const digits_end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
    const auto count = static_cast<int>(digits_end - digits.data());
    char* out = buffer.data();
    if (x < 0) *out++ = '-';
    const int whole = count - places;
    if (whole <= 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -whole, '0');
        out = std::copy(digits.data(), digits_end, out);
    } else {
        out = std::copy(digits.data(), digits.data() + whole, out);
        *out++ = '.';
        if (places == 0) {
            *out++ = '0';
        } else {
            out = std::copy(digits.data() + whole, digits_end, out);
        }
    }
    return static_cast<std::size_t>(out - buffer.data());
}

// The shortest digits that read back to x (the standard library's exact search), with ".0"
// when they would otherwise read back as an integer.
std::size_t format_shortest(double x, std::array<char, 40>& buffer) {
    char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 2, x).ptr;
    auto n = static_cast<std::size_t>(end - buffer.data());
    const bool looks_integral =
        std::find_if(buffer.data(), end, [](char c) { return c == '.' || c == 'e'; }) == end;
    if (looks_integral) {
        buffer[n++] = '.';
        buffer[n++] = '0';
    }
    return n;
}

template <class JsonWriter>
class ValueWriter {
  public:
    explicit ValueWriter(JsonWriter& out) : out_(out) {}

    void write(const Value& v, int depth) {
        if (const Array* a = v.array_ptr()) {
            if (too_deep(depth)) return;
            out_.StartArray();
            for (const Value& item : *a)
                write_item(item, depth + 1);
            out_.EndArray(a->size());
        } else if (const Dict* d = v.dict_ptr()) {
            if (too_deep(depth)) return;
            out_.StartObject();
            std::size_t count = 0;
            for (const auto& [key, value] : *d) {
                write_text(key, true);
                write_item(value, depth + 1);
                ++count;
            }
            out_.EndObject(count);
        } else {
            write_scalar(v);
        }
    }

  private:
    // Scalars are written in the container's own loop, without a call per value.
    void write_item(const Value& v, int depth) {
        if (v.is_array() || v.is_dict()) {
            write(v, depth);
        } else {
            write_scalar(v);
        }
    }

    void write_scalar(const Value& v) {
        switch (v.type()) {
            case ValueType::boolean:
                out_.Bool(v.as_bool(false));
                return;
            case ValueType::integer:
                out_.Int64(v.as_int(0));
                return;
            case ValueType::real:
                write_float(v.as_float(0.0));
                return;
            case ValueType::string:
                write_text(*v.string_ptr(), false);
                return;
            default:
                out_.Null();
                return;
        }
    }

    void write_float(double x) {
        std::array<char, 40> buffer;
        if (!std::isfinite(x)) {
            out_.Null();  // NaN and infinities have no JSON form
            return;
        }
        std::size_t n = format_short_decimal(x, buffer);
        if (n == 0) n = format_shortest(x, buffer);
        out_.RawValue(buffer.data(), n, rapidjson::kNumberType);
    }

    void write_text(std::string_view s, bool key) {
        if (!is_ascii(s) && !simdjson::validate_utf8(s.data(), s.size())) {
            const std::string fixed = repaired_utf8(s);
            key ? out_.Key(fixed.data(), fixed.size()) : out_.String(fixed.data(), fixed.size());
        } else {
            key ? out_.Key(s.data(), s.size()) : out_.String(s.data(), s.size());
        }
    }

    // Past the limit (a cycle through shared containers, say) a container is written as null.
    bool too_deep(int depth) {
        if (depth <= MAX_VALUE_DEPTH) return false;
        if (!warned_) {
            warned_ = true;
            log_warning("to_json: containers nested deeper than " +
                        std::to_string(MAX_VALUE_DEPTH) + " levels (a cycle?) written as null");
        }
        out_.Null();
        return true;
    }

    JsonWriter& out_;
    bool warned_ = false;
};

template <class JsonWriter>
void write_all(JsonWriter& out, const Value& value) {
    ValueWriter<JsonWriter>(out).write(value, 1);
}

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
        Value value = reader.read(root, 1);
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
            rapidjson::Writer<TextOut> out(text);
            write_all(out, value);
        } else {
            rapidjson::PrettyWriter<TextOut> out(text);
            out.SetIndent(' ', static_cast<unsigned>(indent));
            write_all(out, value);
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
