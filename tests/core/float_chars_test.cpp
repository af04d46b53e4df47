/*
 * Holds two implementations of number formatting and parsing to the same results: the one that
 * float_chars chooses and the portable one. paths() lists both as tables of function pointers, and
 * the tests that loop over it check each expectation on both. One test compares them with texts
 * recorded in a data file. Another, built only where the standard library has the overloads,
 * compares the portable path with std::to_chars over generated numbers, with a fixed seed so that
 * a failure can be repeated. The rest covers special values, short buffers and the edge cases of
 * parsing.
 */
#include "core/float_chars.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/bit_cast.hpp"
#include "core/pcg32.hpp"

namespace vortana {
namespace {

using ShortestFn = std::to_chars_result (*)(char*, char*, double);
using ShortestFloatFn = std::to_chars_result (*)(char*, char*, float);
using FixedFn = std::to_chars_result (*)(char*, char*, double, int);
using ParseFn = std::from_chars_result (*)(const char*, const char*, double&);

// The standard library's path and the portable one; both must give the recorded texts.
struct Path {
    const char* name;
    ShortestFn shortest;
    // A float needs its own function, because the shortest digits that identify it differ from
    // those of the same value as a double: 0.1f is "0.1" as a float but 0.10000000149011612 as a
    // double.
    ShortestFloatFn shortest_float;
    // As few digits as identify the value, but written without an exponent.
    ShortestFn shortest_fixed;
    // The last argument is the number of digits after the point.
    FixedFn fixed;
    ParseFn parse;
};

const std::vector<Path>& paths() {
    // shortest stands twice in each entry: it is overloaded, and the type of the field picks the
    // double or the float version.
    static const std::vector<Path> all = {
        {"chosen", float_chars::shortest, float_chars::shortest, float_chars::shortest_fixed,
         float_chars::fixed, float_chars::parse},
        {"portable", float_chars::portable::shortest, float_chars::portable::shortest,
         float_chars::portable::shortest_fixed, float_chars::portable::fixed,
         float_chars::portable::parse},
    };
    return all;
}

template <class F, class... A>
std::string text_of(F f, A... args) {
    // Has to hold fixed notation too, where the largest doubles have 309 digits before the point.
    char buf[512];
    const auto r = f(buf, buf + sizeof buf, args...);
    if (r.ec != std::errc()) return "<error>";
    // The formatting functions write no terminating zero, so the text ends at the returned
    // pointer.
    return std::string(buf, r.ptr);
}

struct Row {
    char kind = 'd';
    // The raw bit pattern rather than a decimal, so that the value under test does not depend on a
    // parser. A float uses the low 32 bits.
    std::uint64_t bits = 0;
    // A "-" in shortest_fixed or fixed means that there is no such text to compare for this row.
    std::string shortest, shortest_fixed, fixed;
    int precision = 0;
};

// Rows written once from the desktop standard library's std::to_chars (libstdc++ 12): random
// bit patterns, decimal fractions, powers of two, the edges of the range; floats too.
std::vector<Row> recorded_rows() {
    std::ifstream in(std::string(VORTANA_TEST_DATA) + "/float_chars_cases.txt");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Row row;
        std::string bits;
        fields >> row.kind >> bits >> row.shortest;
        // An 'f' row ends after the shortest text; only a 'd' row has the three further fields.
        if (row.kind == 'd') fields >> row.shortest_fixed >> row.precision >> row.fixed;
        row.bits = std::stoull(bits, nullptr, 16);
        rows.push_back(row);
    }
    return rows;
}

TEST(FloatChars, EveryPathWritesTheRecordedTexts) {
    const std::vector<Row> rows = recorded_rows();
    // A missing data file gives no rows, and the loops below would then pass without checking
    // anything.
    ASSERT_GT(rows.size(), 2000U);
    for (const Path& path : paths()) {
        SCOPED_TRACE(path.name);
        int failures = 0;
        for (const Row& row : rows) {
            // The ++failures streamed after an expectation runs only when that expectation fails,
            // so this counts failures and stops a flood of messages once there are more than 10.
            if (failures > 10) break;
            if (row.kind == 'f') {
                const auto v = vortana::bit_cast<float>(static_cast<std::uint32_t>(row.bits));
                EXPECT_EQ(text_of(path.shortest_float, v), row.shortest) << ++failures;
                continue;
            }
            const auto v = vortana::bit_cast<double>(row.bits);
            EXPECT_EQ(text_of(path.shortest, v), row.shortest) << ++failures;
            if (row.shortest_fixed != "-") {
                EXPECT_EQ(text_of(path.shortest_fixed, v), row.shortest_fixed) << ++failures;
            }
            if (row.fixed != "-") {
                EXPECT_EQ(text_of(path.fixed, v, row.precision), row.fixed) << ++failures;
            }
            // The shortest text reads back as the very same bits.
            double back = 0.0;
            const auto r =
                path.parse(row.shortest.data(), row.shortest.data() + row.shortest.size(), back);
            // Comparing bits also tells -0.0 from 0.0, which == would treat as equal.
            EXPECT_TRUE(r.ec == std::errc() && vortana::bit_cast<std::uint64_t>(back) == row.bits)
                << row.shortest << " " << ++failures;
        }
    }
}

#if defined(__cpp_lib_to_chars)
// Where the standard library has the overloads, the portable path agrees with it over many
// more numbers than the recorded rows hold.
TEST(FloatChars, PortablePathMatchesTheStandardLibrary) {
    Pcg32 rng(77);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 10; ++i) {
        const std::uint64_t bits = (std::uint64_t{rng.next_u32()} << 32U) | rng.next_u32();
        // Even rounds take a random bit pattern, which reaches the whole range of exponents. Odd
        // rounds divide a 32-bit integer by a power of ten, which gives everyday decimals: 12345
        // over 1000 is 12.345.
        const double v = i % 2 == 0
                             ? vortana::bit_cast<double>(bits)
                             : static_cast<double>(static_cast<std::int32_t>(rng.next_u32())) /
                                   std::pow(10.0, rng.bounded(9));
        // Infinity and NaN are left to the test of special values.
        if (!std::isfinite(v)) continue;
        const float f = vortana::bit_cast<float>(rng.next_u32());
        char a[512], b[512];
        auto ra = std::to_chars(a, a + sizeof a, v);
        auto rb = float_chars::portable::shortest(b, b + sizeof b, v);
        EXPECT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr)) << ++failures;
        if (std::isfinite(f)) {
            ra = std::to_chars(a, a + sizeof a, f);
            rb = float_chars::portable::shortest(b, b + sizeof b, f);
            EXPECT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr)) << ++failures;
        }
        // Fixed notation spells out each digit before the point, over 300 for the largest doubles,
        // so it is compared only for smaller magnitudes.
        if (std::fabs(v) < 1e30) {
            const int precision = static_cast<int>(rng.bounded(15));
            ra = std::to_chars(a, a + sizeof a, v, std::chars_format::fixed, precision);
            rb = float_chars::portable::fixed(b, b + sizeof b, v, precision);
            EXPECT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr)) << ++failures;
            ra = std::to_chars(a, a + sizeof a, v, std::chars_format::fixed);
            rb = float_chars::portable::shortest_fixed(b, b + sizeof b, v);
            EXPECT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr)) << ++failures;
        }
    }
}
#endif

TEST(FloatChars, SpecialValuesAndSmallBuffers) {
    for (const Path& path : paths()) {
        SCOPED_TRACE(path.name);
        EXPECT_EQ(text_of(path.shortest, std::numeric_limits<double>::infinity()), "inf");
        EXPECT_EQ(text_of(path.shortest, -std::numeric_limits<double>::infinity()), "-inf");
        EXPECT_EQ(text_of(path.shortest, std::numeric_limits<double>::quiet_NaN()), "nan");
        EXPECT_EQ(text_of(path.fixed, -std::numeric_limits<double>::infinity(), 2), "-inf");
        // Three characters cannot hold "1234.5", which needs 6, or "1.00000", which needs 7. The
        // call must report that instead of writing past the end.
        char tiny[3];
        EXPECT_EQ(path.shortest(tiny, tiny + sizeof tiny, 1234.5).ec, std::errc::value_too_large);
        EXPECT_EQ(path.fixed(tiny, tiny + sizeof tiny, 1.0, 5).ec, std::errc::value_too_large);
    }
}

struct ParseCase {
    const char* text;
    std::errc ec;
    std::size_t read;  // characters consumed
    double value;      // when read
};

TEST(FloatChars, ParseReadsWhatFromCharsReads) {
    const double inf = std::numeric_limits<double>::infinity();
    // Parsing stops at the first character that cannot continue the number. "-0.25e2x" is read up
    // to the x, 7 characters, as -0.25 * 100 = -25. "INFINITE" departs from "infinity" at its last
    // letter, so only "inf" counts and 3 are read.
    const std::vector<ParseCase> cases = {
        {"12.5", std::errc(), 4, 12.5},
        {"-0.25e2x", std::errc(), 7, -25.0},
        {".5", std::errc(), 2, 0.5},
        {"5.", std::errc(), 2, 5.0},
        {"1e", std::errc(), 1, 1.0},  // an exponent without digits is not read
        {"1e+", std::errc(), 1, 1.0},
        {"7E-1", std::errc(), 4, 0.7},
        {"5e-324", std::errc(), 6, 5e-324},  // the smallest subnormal is a number
        {"inf", std::errc(), 3, inf},
        {"-Infinity", std::errc(), 9, -inf},
        {"INFINITE", std::errc(), 3, inf},
        {"+1", std::errc::invalid_argument, 0, 0.0},
        {" 1", std::errc::invalid_argument, 0, 0.0},
        {"-", std::errc::invalid_argument, 0, 0.0},
        {".", std::errc::invalid_argument, 0, 0.0},
        {"", std::errc::invalid_argument, 0, 0.0},
        {"0x10", std::errc(), 1, 0.0},  // no hexadecimal in the general format
        {"1e400", std::errc::result_out_of_range, 5, 0.0},
        {"-1e400", std::errc::result_out_of_range, 6, 0.0},
        {"1e-400", std::errc::result_out_of_range, 6, 0.0},
    };
    for (const Path& path : paths()) {
        for (const ParseCase& c : cases) {
            SCOPED_TRACE(std::string(path.name) + " \"" + c.text + "\"");
            const std::size_t n = std::strlen(c.text);
            // No case has the value 99, so finding it afterwards shows that the parser did not
            // write to v.
            double v = 99.0;
            const auto r = path.parse(c.text, c.text + n, v);
            EXPECT_EQ(r.ec, c.ec);
            if (c.ec == std::errc::invalid_argument) {
                // Nothing was consumed, so the pointer stays at the first character.
                EXPECT_EQ(r.ptr, c.text);
            } else {
                // A number out of range is still consumed whole: "1e400" reports an error and
                // reads 5 characters.
                EXPECT_EQ(static_cast<std::size_t>(r.ptr - c.text), c.read);
            }
            if (c.ec == std::errc()) {
                EXPECT_EQ(v, c.value);
            } else {
                EXPECT_EQ(v, 99.0);  // left alone
            }
        }
        double v = 0.0;
        // Kept out of the table because NaN does not equal itself, so EXPECT_EQ on the value would
        // fail. The bracketed part belongs to the number, so all 8 characters are read.
        const char* nan_text = "nan(123)";
        const auto r = path.parse(nan_text, nan_text + 8, v);
        EXPECT_TRUE(r.ec == std::errc() && std::isnan(v) && r.ptr == nan_text + 8) << path.name;
    }
}

}  // namespace
}  // namespace vortana
