/*
 * Checks parse_json and to_json against each other: text that must be refused, values that must
 * survive a round trip, and values the writer has to alter so that the output stays valid JSON.
 * Many tests run a table of cases or a seeded Pcg32 stream through one loop, with a trace or
 * streamed message naming the case that failed. Two tests swap the log sink for a lambda that
 * refers to locals, so they put the previous sink back before they check anything.
 */
#include "core/json.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bit_cast.hpp"
#include "core/float_chars.hpp"
#include "core/log.hpp"
#include "core/pcg32.hpp"

namespace vortana {
namespace {

// The brackets balance, so depth is the only thing a parser can object to: nested_arrays(3) is
// [[[]]]. The innermost array is empty, so the bracket count equals the depth.
std::string nested_arrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// An object needs a value after its key, so a 1 sits below the deepest level: nested_objects(2)
// gives {"a":{"a":1}}, two levels of objects and not three.
std::string nested_objects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    return text + "1" + std::string(static_cast<std::size_t>(depth), '}');
}

// The text is a std::string because one case holds a NUL byte in its middle and others are
// generated; the name only labels the trace.
struct BadCase {
    const char* name;
    std::string text;
};

TEST(Json, MalformedTextGivesAnErrorResult) {
    // The NUL case passes its length, 7, because the literal would otherwise end at the NUL and
    // become just another truncated array. The space after \0 keeps the 2 out of the octal escape.
    // 1e999 is correct grammar but lies beyond the largest double, about 1.8e308, and the deep
    // cases are correct grammar too.
    const std::vector<BadCase> cases = {
        {"empty", ""},
        {"only spaces", "  \n "},
        {"truncated object", R"({"a": 1)"},
        {"truncated array", "[1, 2"},
        {"truncated string", R"(["abc)"},
        {"missing value", R"({"a": })"},
        {"trailing comma", "[1,]"},
        {"trailing garbage", "[1] x"},
        {"two documents", "{} {}"},
        {"bad escape", R"("\q")"},
        {"lone surrogate", R"("\ud800")"},
        {"raw control character", "\"a\x01\""},
        {"single quotes", "{'a': 1}"},
        {"bare word", "nul"},
        {"number overflow", "1e999"},
        {"comment", "[1] // no"},
        {"embedded NUL", std::string("[1,\0 2]", 7)},
        {"too deep", nested_arrays(MAX_VALUE_DEPTH + 1)},
        {"far too deep", nested_arrays(200000)},
        {"too deep in objects", nested_objects(MAX_VALUE_DEPTH + 1)},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonResult r = parse_json(c.text);
        EXPECT_FALSE(r.ok());
        // A failed parse must leave null in the value, not the part that was read before the
        // error.
        EXPECT_TRUE(r.value.is_null());
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(r.error.rfind("invalid JSON", 0), 0u) << r.error;
    }
    // The library's position comes through, without its internal tag.
    const JsonResult r = parse_json("{\n  \"a\": [1,, 2]\n}");
    // The stray comma stands after the first newline, so a correct position names the second line.
    EXPECT_NE(r.error.find("line 2"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("json.exception"), std::string::npos) << r.error;
    // This text is well formed, so the message has to name the depth and not a syntax error.
    EXPECT_NE(parse_json(nested_arrays(MAX_VALUE_DEPTH + 1)).error.find("deeper"),
              std::string::npos);
}

TEST(Json, NestingUpToTheLimitReadsAndWritesBack) {
    // Exactly the limit, where the malformed cases use one level more, so together they pin the
    // boundary. The writer must accept the same depth as the reader.
    const std::string text = nested_arrays(MAX_VALUE_DEPTH);
    const JsonResult r = parse_json(text);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(to_json(r.value), text);
}

struct NumberCase {
    const char* text;
    ValueType type;
    double value;  // compared as float; ints checked separately below
};

TEST(Json, IntegersThatFitStayIntegers) {
    // A dot or an exponent makes a number real even when it is whole, as in 1.0 and 1e2. Whole
    // numbers turn real only when they leave the int64 range: 9223372036854775808 is one above the
    // maximum and -9223372036854775809 one below the minimum. The latter reads as
    // -9223372036854775808.0 because doubles there lie at least 1024 apart.
    const std::vector<NumberCase> cases = {
        {"0", ValueType::integer, 0},
        {"-0", ValueType::integer, 0},
        {"42", ValueType::integer, 42},
        {"1.0", ValueType::real, 1.0},
        {"1e2", ValueType::real, 100.0},
        {"-2.5E-3", ValueType::real, -0.0025},
        {"9223372036854775808", ValueType::real, 9223372036854775808.0},
        {"-9223372036854775809", ValueType::real, -9223372036854775808.0},
        {"18446744073709551615", ValueType::real, 18446744073709551615.0},
        {"123456789012345678901234567890", ValueType::real, 1.2345678901234568e29},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonResult r = parse_json(c.text);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value.type(), c.type);
        // The fallback of -1 equals no expected value in the table, so a conversion that falls
        // back shows up as a failure.
        EXPECT_EQ(r.value.as_float(-1), c.value);
    }
    // Each digit count, on both sides of where the writer changes method.
    std::vector<std::int64_t> written = {std::numeric_limits<std::int64_t>::max(),
                                         std::numeric_limits<std::int64_t>::min()};
    for (std::int64_t n : {0LL, 7LL, 9LL, 10LL, 99LL, 100LL, 999LL, 1000LL, 9999LL, 10000LL,
                           12345LL, 99999999LL, 100000000LL, 123456789012LL}) {
        written.push_back(n);
        // The int64 minimum is listed on its own above, as no positive int64 negates to it.
        written.push_back(-n);
    }
    for (std::int64_t n : written) {
        const std::string text = to_json(n);
        EXPECT_EQ(text, std::to_string(n));
        // For n = 0 the fallback would hide a failed parse, which the is_int check on the next
        // line still catches.
        EXPECT_EQ(parse_json(text).value.as_int(0), n);
        EXPECT_TRUE(parse_json(text).value.is_int());
    }
}

TEST(Json, FloatsRoundTripBitForBit) {
    // The list holds the smallest subnormal (5e-324), the smallest normal and the largest finite
    // double. The last literal is 2^53 + 1, which no double can hold, so it starts out already
    // rounded to 9007199254740992.
    std::vector<double> values = {0.1,
                                  -0.0,
                                  3.0,
                                  1.0 / 3.0,
                                  123456789.123456789,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  -1e-300,
                                  9007199254740993.0};
    Pcg32 rng(7);
    while (values.size() < 2000) {
        // Random bit patterns, unlike random reals, reach all magnitudes from subnormal to huge.
        const std::uint64_t bits = (std::uint64_t{rng.next_u32()} << 32) | rng.next_u32();
        const double x = vortana::bit_cast<double>(bits);
        // Patterns for infinity and NaN are dropped because JSON has no number for them; the loop
        // counts kept values, so there are still 2000.
        if (std::isfinite(x)) values.push_back(x);
    }
    for (double x : values) {
        const std::string text = to_json(x);
        const JsonResult r = parse_json(text);
        ASSERT_TRUE(r.ok()) << text;
        ASSERT_TRUE(r.value.is_float()) << text;  // 3.0 stays a float
        // Bits are compared because == holds -0.0 and 0.0 equal and would miss a lost sign.
        ASSERT_EQ(vortana::bit_cast<std::uint64_t>(r.value.as_float(0)),
                  vortana::bit_cast<std::uint64_t>(x))
            << text;
    }
    EXPECT_EQ(to_json(0.1), "0.1");
}

// Floats are written with no more significant digits than the shortest text that reads back.
TEST(Json, FloatsTakeTheFewestDigits) {
    // The digits from the first to the last that is not zero, before any exponent.
    const auto significant_digits = [](std::string_view text) {
        // Without an exponent find_first_of gives npos, and substr then keeps the whole text.
        text = text.substr(0, text.find_first_of("eE"));
        const std::size_t first = text.find_first_of("123456789");
        // Zero has no such digit. The explicit std::size_t makes both returns deduce the same
        // type, which the lambda needs.
        if (first == std::string_view::npos) return std::size_t{0};
        const std::size_t last = text.find_last_of("123456789");
        std::size_t n = 0;
        // Zeros between the two ends count and the dot does not: 10.05 gives 4, while 100.0 gives
        // 1.
        for (std::size_t i = first; i <= last; ++i)
            n += text[i] != '.';
        return n;
    };
    // Whole values keep a ".0" so that they read back as reals, and 1e15 is expected written out,
    // without an exponent.
    const std::vector<std::pair<double, const char*>> examples = {
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.05, "0.05"},
        {100.0, "100.0"},
        {-7.0, "-7.0"},
        {6.11, "6.11"},
        {0.00012, "0.00012"},
        {123456.789, "123456.789"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {1e15, "1000000000000000.0"},
        {-0.5, "-0.5"},
        {0.125, "0.125"},
        {-0.00390625, "-0.00390625"},
        {9999.75, "9999.75"},
        {-123456.25, "-123456.25"},
        {4.000000005, "4.000000005"},
    };
    for (const auto& [x, text] : examples)
        EXPECT_EQ(to_json(x), text);

    // Decimals with up to 11 places, and sums like those of the benchmark's records.
    std::vector<double> values;
    Pcg32 rng(11);
    for (int i = 0; i < 4000; ++i) {
        // Both operands are whole numbers that a double holds exactly, so the division rounds once
        // and gives the double nearest to a short decimal: 12345678 / 10^3 is the double for
        // 12345.678.
        const double n = static_cast<double>(rng.randi_range(-99999999, 99999999));
        values.push_back(n / std::pow(10.0, static_cast<double>(rng.bounded(12))));
    }
    for (int i = 0; i < 1000; ++i)
        values.push_back(0.37 * (i % 12) + i);
    // Halves, quarters and the rest of the multiples of 1/256.
    for (int i = 0; i < 1000; ++i)
        values.push_back(static_cast<double>(rng.randi_range(-999999999, 999999999)) / 256.0);
    for (double x : values) {
        const std::string text = to_json(x);
        char shortest[64];
        const auto end = float_chars::shortest(shortest, shortest + sizeof shortest, x).ptr;
        const std::string_view library(shortest, static_cast<std::size_t>(end - shortest));
        // Digit counts are compared, not texts, as the two may lay out the same digits
        // differently, with or without an exponent. The next check makes sure that a short text
        // did not cost any precision.
        EXPECT_LE(significant_digits(text), significant_digits(library)) << text;
        EXPECT_EQ(parse_json(text).value.as_float(0), x) << text;
    }
}

TEST(Json, BadUtf8InTextsAndKeysIsReplaced) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string R = "\xEF\xBF\xBD";
    // One replacement stands for the longest run of bytes that could begin a valid character, not
    // for each byte. E2 82 is a good start cut short, so it gives one. ED cannot be followed by
    // A0, nor F4 by 90, so there each byte gets its own: three and four. An ASCII byte after a
    // broken sequence must survive.
    const std::vector<Case> cases = {
        {"stray continuation", "a\x80z", "a" + R + "z"},
        {"overlong", "\xC0\xAF", R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"truncated at the end", "ok\xE2\x82", "ok" + R},
        {"truncated before ASCII", "\xF0\x9F\x9Ax", R + "x"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"valid four bytes", "\xF0\x9F\x9A\x80", "\xF0\x9F\x9A\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_json(Value(c.in)), "\"" + c.out + "\"");
        Dict d;
        // Keys take another path into the writer than string values, so each case is tried as
        // both.
        d.insert_or_assign(c.in, 1);
        EXPECT_EQ(to_json(d), "{\"" + c.out + "\":1}");
    }
}

// Texts past the size whose buffers a thread keeps go through buffers of their own.
TEST(Json, LargeTextsReadAndWrite) {
    Array big;
    const std::string row(100, 'x');
    for (int i = 0; i < 90000; ++i)
        big.push_back(i % 2 ? Value(1234567) : Value(row));
    const std::string text = to_json(big);
    // 45000 rows of 102 bytes with quotes, 45000 numbers of 7 digits, the commas and the brackets
    // make 4,995,001 bytes, above the 4,194,304 required here. Shrinking the array could bring the
    // text under that size.
    ASSERT_GT(text.size(), std::size_t{4} << 20);
    const JsonResult r = parse_json(text);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.as_array().size(), big.size());
    EXPECT_EQ(r.value.as_array()[89999].as_int(0), 1234567);
    // The next small texts are still right.
    EXPECT_EQ(to_json(Array{1, "x"}), "[1,\"x\"]");
    EXPECT_EQ(to_json(parse_json("[2,\"y\"]").value), "[2,\"y\"]");
}

// A log sink that writes JSON while the writer's warning is out gets its own text right.
TEST(Json, WritingFromInsideAWarningKeepsBothTexts) {
    std::string logged;
    const LogSink previous = set_log_sink([&](LogLevel, std::string_view) {
        // This call runs while the outer to_json is still building its text; if both wrote to one
        // buffer, the outer text would be damaged.
        logged = to_json(Dict{{"note", "deep"}, {"n", 1}});
    });
    Array outer;
    Array inner = outer;
    // The chain relies on copies of an Array sharing one list: inner is always the deepest array,
    // and pushing into it extends what outer holds. The loop nests MAX_VALUE_DEPTH + 1 arrays, and
    // the array around 7 and the enclosing Dict add two more levels, so the writer has to cut it
    // off.
    for (int i = 0; i < MAX_VALUE_DEPTH; ++i) {
        Array next;
        inner.push_back(next);
        inner = next;
    }
    inner.push_back(Array{7});
    const std::string text = to_json(Dict{{"a", "before"}, {"deep", outer}, {"z", "after"}});
    set_log_sink(previous);
    EXPECT_EQ(logged, R"({"note":"deep","n":1})");
    const JsonResult r = parse_json(text);
    ASSERT_TRUE(r.ok()) << r.error;
    // The key written after the warning shows that the outer text went on correctly; the [null]
    // below is where the nesting was cut.
    EXPECT_EQ(get_string(r.value.as_dict(), "z", ""), "after");
    EXPECT_NE(text.find("[null]"), std::string::npos);
}

TEST(Json, KeyOrderSurvivesARoundTrip) {
    Dict d{{"zeta", 1}, {"alpha", 2}, {"mid", Dict{{"b", 1}, {"a", 2}}}};
    // Keys go in from id99 down to id0, so a map that sorted them would give another order and
    // fail.
    for (int i = 0; i < 100; ++i)
        d.insert_or_assign("id" + std::to_string(99 - i), i);
    d.erase("alpha");
    d.set("alpha", 3);
    const std::string text = to_json(d);
    const JsonResult r = parse_json(text);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.as_dict().keys(), d.keys());
    EXPECT_EQ(get_dict(r.value.as_dict(), "mid").keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(to_json(r.value), text);
}

TEST(Json, RepeatedKeyKeepsFirstPlaceAndLastValue) {
    const JsonResult r = parse_json(R"({"a": 1, "b": 2, "a": {"x": 3}})");
    ASSERT_TRUE(r.ok()) << r.error;
    // The third entry replaces the value of a, here even with another type, while a keeps its
    // place before b.
    EXPECT_EQ(to_json(r.value), R"({"a":{"x":3},"b":2})");
}

// A map read from text is the map that inserting its keys in turn would give, and it goes on
// working as one: small and indexed maps, with and without repeated keys.
TEST(Json, ReadMapsMatchMapsBuiltKeyByKey) {
    for (const int size : {0, 1, 32, 33, 200}) {
        for (const bool repeats : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (repeats ? " keys with repeats" : " keys"));
            std::vector<std::pair<std::string, int>> fields;
            for (int i = 0; i < size; ++i)
                fields.emplace_back("k" + std::to_string(i), i);
            if (repeats && size > 0) {
                // With size 32 the text repeats k0 halfway, then k31 and k0 at the end, so k0 must
                // end as -3 and k31 as -2, both in their first places. With size 1 the repeat
                // comes before the plain entry and all four fields are k0.
                fields.insert(fields.begin() + size / 2, {"k0", -1});
                fields.emplace_back("k" + std::to_string(size - 1), -2);
                fields.emplace_back("k0", -3);
            }
            std::string text = "{";
            Dict built;
            for (const auto& [key, value] : fields) {
                // Only the opening brace is there before the first field, so a size above 1 means
                // that a comma is due.
                text += (text.size() > 1 ? ",\"" : "\"") + key + "\":" + std::to_string(value);
                built.insert_or_assign(key, value);
            }
            const JsonResult r = parse_json(text + "}");
            ASSERT_TRUE(r.ok()) << r.error;
            Dict read = r.value.as_dict();
            EXPECT_EQ(read.keys(), built.keys());
            EXPECT_EQ(read, built);
            for (int i = size; i < size + 60; ++i)
                read.insert_or_assign("k" + std::to_string(i), i);
            // Erasing every third key hits both keys that came from the text and keys inserted
            // afterwards, so lookups must still work around the gaps.
            for (int i = 0; i < size + 60; i += 3)
                EXPECT_TRUE(read.erase(Key::runtime("k" + std::to_string(i))));
            for (int i = 0; i < size + 60; ++i) {
                const std::string key = "k" + std::to_string(i);
                const Value* v = read.find(Key::runtime(key));
                ASSERT_EQ(v != nullptr, i % 3 != 0) << key;
                if (v) {
                    // built was not changed after the parse, so it still gives the expected value
                    // for older keys, repeats included.
                    EXPECT_EQ(*v, i < size ? built.get(Key::runtime(key)) : Value(i)) << key;
                }
            }
        }
    }
}

TEST(Json, UnicodeTextReadsAndWritesAsUtf8) {
    const JsonResult r =
        parse_json(R"(["\u00e7\u011f\u0130", "\ud83d\ude80", "Şehir ölçümü", "a\"\\\n\t"])");
    ASSERT_TRUE(r.ok()) << r.error;
    const Array a = r.value.as_array();
    EXPECT_EQ(a[0].as_string(""), "çğİ");
    EXPECT_EQ(a[1].as_string(""), "\xF0\x9F\x9A\x80");
    EXPECT_EQ(a[2].as_string(""), "Şehir ölçümü");
    EXPECT_EQ(a[3].as_string(""), "a\"\\\n\t");
    const std::string text = to_json(r.value);
    EXPECT_NE(text.find("Şehir ölçümü"), std::string::npos);  // not escaped to \u
    EXPECT_EQ(parse_json(text).value, r.value);
}

TEST(Json, WritingOddValuesNeverFails) {
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
    EXPECT_EQ(to_json(Value(std::string("a\xff"
                                        "b"))),
              "\"a\xEF\xBF\xBD"
              "b\"");
    // JSON cannot express these three; null in their place keeps the array's length and positions.
    EXPECT_EQ(to_json(Array{std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()}),
              "[null,null,null]");
    EXPECT_EQ(to_json(Value()), "null");
    EXPECT_EQ(to_json(Dict{}), "{}");
    EXPECT_EQ(to_json(Dict{{"a", Array{1, true}}}, 2), "{\n  \"a\": [\n    1,\n    true\n  ]\n}");

    std::vector<std::string> warnings;
    const LogSink previous =
        set_log_sink([&](LogLevel, std::string_view text) { warnings.emplace_back(text); });
    Dict loop{{"name", "loop"}};
    // The dict now contains itself, so only the depth limit can end the writing.
    loop.set("self", loop);
    const std::string text = to_json(loop);
    set_log_sink(previous);
    EXPECT_EQ(warnings.size(), 1u);
    // The cut-off level is written as null and the text still parses.
    EXPECT_NE(text.find("\"self\":null"), std::string::npos);
    EXPECT_TRUE(parse_json(text).ok());
    // Removes the entry that refers back to the dict, so the cycle is gone before the test ends.
    loop.clear();
}

}  // namespace
}  // namespace vortana
