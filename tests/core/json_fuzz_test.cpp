// The reader and the writer checked against each other on seeded random records, and the
// reader on damaged and random text, with nlohmann-json as an independent judge of what is
// JSON at all and RapidJSON's writers of how a record is laid out and its texts escaped.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

// Lengths as size_t, as the JSON unit has them.
#define RAPIDJSON_NO_SIZETYPEDEFINE
namespace rapidjson {
using SizeType = std::size_t;
}
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/bit_cast.hpp"
#include "core/json.hpp"
#include "core/pcg32.hpp"

namespace vortana {
namespace {

// ---- Random records ----

class RandomRecords {
  public:
    // All random choices come from this one generator, so within one build a seed gives the same
    // sequence of records and a failing one can be produced again.
    explicit RandomRecords(std::uint64_t seed) : rng_(seed) {}

    // Shares the stream with the records: a number drawn by a test changes the records that
    // follow.
    Pcg32& rng() { return rng_; }

    Value value(int depth) {
        // At the depth limit just the five scalar kinds remain, which ends the recursion. Above
        // it, two of the eight kinds give a dict and one gives an array.
        const std::uint32_t kind = rng_.bounded(depth >= MAX_TREE_DEPTH ? 5 : 8);
        switch (kind) {
            case 0:
                return Value();
            case 1:
                return Value(rng_.bounded(2) == 1);
            case 2:
                return integer();
            case 3:
                return real();
            case 4:
                return Value(text());
            case 5:
            case 6: {
                Dict d;
                // One dict in ten gets 40 entries, the others 0 to 6. Texts can repeat, and a
                // repeated key replaces the earlier value, so the dict may end up smaller than n.
                const std::uint32_t n = rng_.bounded(10) == 0 ? 40 : rng_.bounded(7);
                for (std::uint32_t i = 0; i < n; ++i)
                    d.insert_or_assign(text(), value(depth + 1));
                return d;
            }
            default: {
                Array a;
                const std::uint32_t n = rng_.bounded(8);
                for (std::uint32_t i = 0; i < n; ++i)
                    a.push_back(value(depth + 1));
                return a;
            }
        }
    }

    // Two of the five cases stay within three values of either end of the int64 range, where
    // reading digits could overflow. One takes any 64 bits, and the other two give small everyday
    // numbers.
    std::int64_t integer() {
        switch (rng_.bounded(5)) {
            case 0:
                return std::numeric_limits<std::int64_t>::min() + rng_.bounded(3);
            case 1:
                return std::numeric_limits<std::int64_t>::max() - rng_.bounded(3);
            case 2:
                return static_cast<std::int64_t>(bits64());
            default:
                return rng_.randi_range(-100000, 100000);
        }
    }

    double real() {
        switch (rng_.bounded(6)) {
            case 0: {  // any finite double
                double x;
                // Random bits can also spell infinity or NaN, which JSON cannot express, so those
                // are drawn again.
                do {
                    x = vortana::bit_cast<double>(bits64());
                } while (!std::isfinite(x));
                return x;
            }
            case 1: {  // a short decimal, as coordinates and rates are
                const double n = static_cast<double>(rng_.randi_range(-10000000, 10000000));
                return n / std::pow(10.0, static_cast<double>(rng_.bounded(10)));
            }
            case 2: {  // whole numbers up to past 2^53
                const double x = std::ldexp(1.0, static_cast<int>(rng_.bounded(70)));
                // Powers of two from 2^0 to 2^69, or the negative of one less 1. From 2^53 on, a
                // double no longer holds each whole number and the 1 is lost in rounding.
                return rng_.bounded(2) ? x : -x - 1.0;
            }
            case 3: {
                // Both zeros, the smallest subnormal, the negative of the smallest normal, and the
                // largest finite double. 9007199254740993 is 2^53 + 1, which a double cannot hold,
                // so it is stored as 9007199254740992.
                static constexpr double EDGES[] = {0.0,
                                                   -0.0,
                                                   5e-324,
                                                   -2.2250738585072014e-308,
                                                   1.7976931348623157e308,
                                                   9007199254740993.0,
                                                   0.1,
                                                   1e-7,
                                                   1e21,
                                                   123456789.12345679};
                return EDGES[rng_.bounded(std::size(EDGES))];
            }
            default:
                return rng_.randf_range(-1000.0, 1000.0);
        }
    }

    // Valid UTF-8 from every range: ASCII with the characters JSON escapes, Turkish letters,
    // the rest of the planes (never a surrogate).
    std::string text() {
        std::string s;
        // Counts code points, not bytes: up to 11 of them, so at most 44 bytes.
        const std::uint32_t n = rng_.bounded(12);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t c = 0;
            switch (rng_.bounded(8)) {
                case 0:
                    c = rng_.bounded(0x20);  // control characters, NUL included
                    break;
                case 1: {
                    static constexpr char SPECIAL[] = "\"\\/\x7f{}[]:,";
                    // sizeof includes the closing NUL of the literal, so 1 is taken off to keep it
                    // out of the draw.
                    c = static_cast<unsigned char>(SPECIAL[rng_.bounded(sizeof SPECIAL - 1)]);
                    break;
                }
                case 2: {
                    static constexpr std::uint32_t TURKISH[] = {0xE7, 0x11F, 0x131, 0x130,
                                                                0xF6, 0x15F, 0xFC,  0xC7};
                    c = TURKISH[rng_.bounded(std::size(TURKISH))];
                    break;
                }
                case 3:
                    // 0x80 to 0x7FF, the code points that take two bytes.
                    c = 0x80 + rng_.bounded(0x780);
                    break;
                case 4:
                    do {
                        // 0x800 to 0xFFFF, the three-byte range. Surrogates lie inside it and have
                        // no valid UTF-8 form, so they are drawn again.
                        c = 0x800 + rng_.bounded(0x10000 - 0x800);
                    } while (c >= 0xD800 && c <= 0xDFFF);
                    break;
                case 5:
                    // 0x10000 to 0x10FFFF, the four-byte range up to the last code point.
                    c = 0x10000 + rng_.bounded(0x100000);
                    break;
                default:
                    c = 0x20 + rng_.bounded(0x5F);
                    break;
            }
            append_utf8(s, c);
        }
        return s;
    }

  private:
    // The root has depth 0, so containers nest at most six deep and anything at depth 6 is a
    // scalar.
    static constexpr int MAX_TREE_DEPTH = 6;

    std::uint64_t bits64() { return (std::uint64_t{rng_.next_u32()} << 32) | rng_.next_u32(); }

    // Puts the high bits in a lead byte that tells the length, then six bits in each following
    // byte. 0x11F becomes 0xC0 | 4 and 0x80 | 0x1F, that is C4 9F. Surrogates are not checked for
    // here, so the caller must keep them out.
    static void append_utf8(std::string& s, std::uint32_t c) {
        const auto put = [&](std::uint32_t b) { s += static_cast<char>(b); };
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }

    Pcg32 rng_;
};

// Where a and b first differ, or empty. Stricter than ==: an int is not a float, floats agree
// to the bit and keys come in the same order.
std::string first_difference(const Value& a, const Value& b, const std::string& path = "$") {
    // Compared before the values, so an integer 1 that came back as the float 1.0 is reported. The
    // path names the place, as in $.a[2] for the third item under key a.
    if (a.type() != b.type()) {
        return path + ": " + value_type_name(a.type()) + " became " + value_type_name(b.type());
    }
    switch (a.type()) {
        case ValueType::real:
            // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
            if (vortana::bit_cast<std::uint64_t>(a.as_float(0)) !=
                vortana::bit_cast<std::uint64_t>(b.as_float(0))) {
                return path + ": float " + to_json(a) + " became " + to_json(b);
            }
            return "";
        case ValueType::array: {
            const Array x = a.as_array(), y = b.as_array();
            if (x.size() != y.size()) return path + ": array length changed";
            for (std::size_t i = 0; i < x.size(); ++i) {
                std::string d = first_difference(x[i], y[i], path + "[" + std::to_string(i) + "]");
                if (!d.empty()) return d;
            }
            return "";
        }
        case ValueType::dict: {
            const Dict x = a.as_dict(), y = b.as_dict();
            // The key lists are compared in order. Once they match, each key of x is known to be
            // in y, so the lookup below finds it.
            if (x.keys() != y.keys()) return path + ": keys changed";
            for (const auto& [key, value] : x) {
                std::string d = first_difference(value, y.get(Key::runtime(key)), path + "." + key);
                if (!d.empty()) return d;
            }
            return "";
        }
        default:
            // Null, boolean, integer and string values end up here, where == is strict enough once
            // the types agree.
            return a == b ? "" : path + ": " + to_json(a) + " became " + to_json(b);
    }
}

// The reader's promise for any text: a value that writes and reads back the same, or an
// error with a null value; never a crash. It accepts exactly what nlohmann-json accepts.
void check_any_text(const std::string& text) {
    const JsonResult r = parse_json(text);
    // Both directions count: refusing valid JSON fails the test just as accepting invalid text
    // does.
    EXPECT_EQ(r.ok(), nlohmann::ordered_json::accept(text)) << r.error;
    if (!r.ok()) {
        EXPECT_TRUE(r.value.is_null());
        // rfind with position 0 can match just at the start, so this tests for a prefix.
        EXPECT_EQ(r.error.rfind("invalid JSON", 0), 0u) << r.error;
        return;
    }
    // Damage can leave text that is still valid but no longer the original record, so the value is
    // compared with its own second reading, not with what was written first.
    const JsonResult again = parse_json(to_json(r.value));
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(first_difference(r.value, again.value), "");
}

std::string damaged(std::string text, Pcg32& rng) {
    // Structural characters, parts of numbers, the first letters of true, false and null, and
    // bytes that are invalid UTF-8 on their own.
    static constexpr char PIECES[] = "{}[]:,\"\\ 0-.eE1tfn\xff\xc3\x80";
    const std::size_t rounds = 1 + rng.bounded(3);
    for (std::size_t round = 0; round < rounds; ++round) {
        // An empty text leaves no range to draw from, so the position is 0. Dropping, inserting
        // and cutting accept that position in an empty string; the other two cases test for empty
        // themselves.
        const std::size_t at =
            text.empty() ? 0 : rng.bounded(static_cast<std::uint32_t>(text.size()));
        switch (rng.bounded(5)) {
            case 0:  // flip bits of one byte
                // Flips exactly one bit: '{' is 0x7B, and with bit 1 flipped it becomes 0x79, the
                // letter y.
                if (!text.empty()) text[at] = static_cast<char>(text[at] ^ (1 << rng.bounded(8)));
                break;
            case 1:  // drop a run
                // erase stops at the end of the text, so a run that reaches past it is shortened.
                text.erase(at, 1 + rng.bounded(4));
                break;
            case 2:  // insert a piece of JSON syntax or of UTF-8
                text.insert(at, 1, PIECES[rng.bounded(sizeof PIECES - 1)]);
                break;
            case 3:  // cut the end off
                text.resize(at);
                break;
            default:  // repeat a run somewhere else
                if (!text.empty()) {
                    // Copied out first, because the insertion moves the characters it was taken
                    // from.
                    const std::string run = text.substr(at, 1 + rng.bounded(8));
                    text.insert(rng.bounded(static_cast<std::uint32_t>(text.size())), run);
                }
                break;
        }
    }
    return text;
}

TEST(JsonFuzz, WrittenRecordsReadBackTheSame) {
    RandomRecords records(20240611);
    for (int i = 0; i < 300; ++i) {
        const Value v = records.value(0);
        // Every third record is written with an indent of 0 to 4; -1 asks for the compact form.
        const int indent = i % 3 == 0 ? static_cast<int>(records.rng().bounded(5)) : -1;
        const std::string text = to_json(v, indent);
        const JsonResult r = parse_json(text);
        ASSERT_TRUE(r.ok()) << r.error << "\n" << text;
        ASSERT_EQ(first_difference(v, r.value), "") << text;
        // Writing the value that was read must give the same bytes again, so layout, key order and
        // the digits of floats are all stable.
        ASSERT_EQ(to_json(r.value, indent), text);
        // An independent reader sees the same document.
        ASSERT_TRUE(nlohmann::ordered_json::accept(text)) << text;
    }
}

// Feeds v to one of RapidJSON's writers; floats go in as our own text, which the tests of
// the digits judge.
template <class Writer>
void feed(Writer& out, const Value& v) {
    switch (v.type()) {
        case ValueType::null:
            out.Null();
            return;
        case ValueType::boolean:
            out.Bool(v.as_bool(false));
            return;
        case ValueType::integer:
            out.Int64(v.as_int(0));
            return;
        case ValueType::real: {
            const std::string text = to_json(v);
            // RawValue copies the text into the output as it is, while the writer still places the
            // commas and line breaks around it.
            out.RawValue(text.data(), text.size(), rapidjson::kNumberType);
            return;
        }
        case ValueType::string: {
            const std::string_view s = v.as_string_view("");
            // The length is passed along because a text may contain NUL, where a plain C string
            // would end. Keys below are handled the same way.
            out.String(s.data(), s.size());
            return;
        }
        case ValueType::array:
            out.StartArray();
            for (const Value& item : v.as_array())
                feed(out, item);
            out.EndArray();
            return;
        case ValueType::dict:
            out.StartObject();
            for (const auto& [key, value] : v.as_dict()) {
                out.Key(key.data(), key.size());
                feed(out, value);
            }
            out.EndObject();
            return;
    }
}

std::string rapidjson_text(const Value& v, int indent) {
    rapidjson::StringBuffer buffer;
    if (indent < 0) {
        rapidjson::Writer<rapidjson::StringBuffer> out(buffer);
        feed(out, v);
    } else {
        // Passed to feed as its own type: PrettyWriter's methods hide those of its base Writer and
        // are not virtual, so through a base reference the text would come out compact.
        rapidjson::PrettyWriter<rapidjson::StringBuffer> out(buffer);
        // An indent of 0 still breaks lines, just without leading spaces, so it differs from the
        // compact form.
        out.SetIndent(' ', static_cast<unsigned>(indent));
        feed(out, v);
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Texts of every length up to a few words, with the characters that are escaped or past ASCII
// at every place in them, and long ones with such characters about the size of a slice.
std::vector<std::string> awkward_texts(Pcg32& rng) {
    static const char* const PIECES[] = {
        "\"",   "\\", "\n",       "\x01",         "\x1f",
        "\x7f", "/",  "\xC3\xA7", "\xE2\x82\xAC", "\xF0\x9F\x9A\x80"};
    std::vector<std::string> texts;
    for (std::size_t length = 0; length <= 40; ++length) {
        for (int k = 0; k < 8; ++k) {
            std::string s;
            // The last piece may have up to four bytes, so a text can end up to three bytes longer
            // than asked. Pieces are added whole, which keeps the UTF-8 valid.
            while (s.size() < length) {
                // About one piece in six is awkward, so plain runs of varying length lie before,
                // between and after them.
                if (rng.bounded(6) == 0) {
                    s += PIECES[rng.bounded(std::size(PIECES))];
                } else {
                    s += static_cast<char>('a' + rng.bounded(26));
                }
            }
            texts.push_back(s);
        }
    }
    for (const std::size_t at : {4095, 4096, 4097, 8191}) {
        std::string s(10000, 'x');
        // Two bytes replace two, so the length stays 10000. With at = 4095 the letter has its
        // first byte at 4095 and its second at 4096, so it straddles that boundary.
        s.replace(at, 2, "\xC3\xA7");
        s[at + 3] = '"';
        texts.push_back(s);
    }
    return texts;
}

TEST(JsonFuzz, WrittenAsRapidJsonsWritersWriteIt) {
    RandomRecords records(4711);
    std::vector<Value> values;
    for (int i = 0; i < 200; ++i)
        values.push_back(records.value(0));
    Dict texts;
    Array list;
    for (const std::string& s : awkward_texts(records.rng())) {
        // Used as key and as value, so escaping is tested in both places. Equal texts, such as the
        // eight empty ones, merge into one entry here, while the list keeps them all.
        texts.insert_or_assign(s, s);
        list.push_back(s);
    }
    values.push_back(texts);
    values.push_back(list);
    for (const Value& v : values) {
        for (const int indent : {-1, 0, 2, 4}) {
            const std::string expected = rapidjson_text(v, indent);
            // Fatal, so the first differing text is shown and the many that may follow are not.
            ASSERT_EQ(to_json(v, indent), expected) << "indent " << indent;
        }
    }
}

TEST(JsonFuzz, DamagedTextIsReadOrRefusedNeverMisread) {
    RandomRecords records(77);
    for (int i = 0; i < 100; ++i) {
        const std::string text = to_json(records.value(0));
        for (int k = 0; k < 10; ++k) {
            // damaged works on its own copy, so each of the ten attempts starts from the intact
            // text.
            const std::string bad = damaged(text, records.rng());
            SCOPED_TRACE(bad);
            check_any_text(bad);
        }
    }
}

TEST(JsonFuzz, RandomTextIsReadOrRefused) {
    // Made of JSON's punctuation and white space, digits and the letters of true, false and null,
    // so that some random strings come close to valid. Control and non-ASCII bytes are mixed in.
    static constexpr char ALPHABET[] =
        "{}[]:,\"\\ \n\t0123456789-+.eEtruefalsn\x01\x7f\xc3\xa7\xff";
    Pcg32 rng(5);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const std::uint32_t n = rng.bounded(24);
        for (std::uint32_t k = 0; k < n; ++k)
            text += ALPHABET[rng.bounded(sizeof ALPHABET - 1)];
        SCOPED_TRACE(text);
        check_any_text(text);
    }
    // Short documents that the random texts rarely reach.
    for (const char* text : {"0",
                             "-0",
                             "[-0.0]",
                             "1E+2",
                             "\"\\u0000\"",
                             "{\"\":[]}",
                             " [ ] ",
                             "[1e-400]",
                             "[-1e-400]",
                             "\xEF\xBB\xBF[1]",
                             "[1]\xEF\xBB\xBF",
                             "123456789012345678901234567890",
                             "-9223372036854775809",
                             "[\"\\uDBFF\\uDFFF\"]",
                             "[\"\\uDC00\\uD800\"]",
                             "[01]",
                             "[1.]",
                             "[.5]",
                             "[+1]",
                             "[0x10]",
                             "[Infinity]",
                             "[NaN]",
                             "[true false]"}) {
        SCOPED_TRACE(text);
        // The list does not say which entries are valid: check_any_text takes that verdict from
        // nlohmann-json and demands the same one from the reader.
        check_any_text(text);
    }
}

// Invalid UTF-8 in a written text is replaced the way nlohmann-json's replace mode does it.
TEST(JsonFuzz, BadUtf8IsReplacedAsBefore) {
    Pcg32 rng(99);
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        const std::uint32_t n = rng.bounded(10);
        for (std::uint32_t k = 0; k < n; ++k) {
            // Values at the limits of what UTF-8 allows: the ends of the continuation range, lead
            // bytes for two, three and four bytes, and bytes such as C0, C1, F5 and FF that occur
            // in no valid text.
            static constexpr unsigned char BYTES[] = {'a',  0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                                      0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0,
                                                      0xF4, 0xF5, 0xFF, 0x8F, 0x90};
            // A third of the bytes are drawn from all 256 values, the rest from the table, which
            // makes sequences that start well and then break frequent.
            s += static_cast<char>(rng.bounded(3) == 0 ? rng.bounded(256)
                                                       : BYTES[rng.bounded(std::size(BYTES))]);
        }
        // nlohmann-json replaces bad bytes while writing, so its output is parsed again to get the
        // plain repaired text for comparison.
        const std::string expected =
            nlohmann::ordered_json::parse(
                nlohmann::ordered_json(s).dump(-1, ' ', false,
                                               nlohmann::ordered_json::error_handler_t::replace))
                .get<std::string>();
        const Dict d{{"k", s}};
        Dict keyed;
        // The same text as a key, since keys must be repaired in the same way as values.
        keyed.insert_or_assign(s, 1);
        const JsonResult value = parse_json(to_json(d));
        const JsonResult key = parse_json(to_json(keyed));
        ASSERT_TRUE(value.ok() && key.ok()) << value.error << key.error;
        // The default ? would show up here if the key k were lost.
        EXPECT_EQ(get_string(value.value.as_dict(), "k", "?"), expected);
        EXPECT_EQ(key.value.as_dict().keys(), std::vector<std::string>{expected});
    }
}

TEST(JsonFuzz, ThreadsReadAndWriteApart) {
#ifdef __EMSCRIPTEN__
    // Leaves the test at once, so no thread is started in that build.
    GTEST_SKIP() << "the web build runs on one thread";
#endif
    std::vector<std::thread> threads;
    // One slot per thread, made before any thread starts. Each thread writes just its own string
    // and the vector is not resized, so no lock is needed.
    std::vector<std::string> failures(4);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable goes on changing. failures is captured
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &failures] {
            RandomRecords records(1000 + static_cast<std::uint64_t>(t));
            // Stops at the first failure so that the next round does not overwrite its message.
            // The threads just record the result; the expectations are checked on the main thread.
            for (int i = 0; i < 100 && failures[t].empty(); ++i) {
                const Value v = records.value(0);
                const JsonResult r = parse_json(to_json(v));
                failures[t] = r.ok() ? first_difference(v, r.value) : r.error;
            }
        });
    }
    // All threads must have finished before their slots are read.
    for (std::thread& t : threads)
        t.join();
    for (const std::string& f : failures)
        EXPECT_EQ(f, "");
}

}  // namespace
}  // namespace vortana
