/*
 * Runs format and format_args over tables of printf-like texts with typed arguments and compares
 * the resulting strings. The fixture swaps the log sink for one that gathers warnings, so a test
 * checks the text and the log together. Calls whose arguments fit must stay silent; a mismatch
 * must give readable text and exactly one warning quoting the format.
 */
#include "core/format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/log.hpp"

namespace vortana {
namespace {

// Collects warnings instead of printing them.
class FormatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink captures this, so TearDown has to put the previous one back before the fixture
        // is destroyed.
        previous_ = set_log_sink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::warning) warnings_.emplace_back(text);
        });
    }
    void TearDown() override { set_log_sink(previous_); }

    LogSink previous_;
    std::vector<std::string> warnings_;
};

struct Case {
    const char* fmt;
    std::vector<FormatArg> args;
    const char* expected;
};

TEST_F(FormatTest, MatchingPlaceholdersFillWithoutWarning) {
    // %d cuts toward zero, so -0.5 gives 0 without a sign. 1e19 lies past int64 yet prints in
    // full, so a cast to int64 would not do. The width counts the sign: -5 under %03d is -05.
    const std::vector<Case> cases = {
        {"%d", {2.9}, "2"},
        {"%d", {-2.9}, "-2"},
        {"%d", {-0.5}, "0"},
        {"%d", {std::int64_t{-7}}, "-7"},
        {"%d", {1e19}, "10000000000000000000"},
        {"%d", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        {"%02d", {5}, "05"},
        {"%02d", {123}, "123"},
        {"%03d", {-5}, "-05"},
        {"%4d", {-5}, "  -5"},
        {"%-4d|", {7}, "7   |"},
        {"%+d", {7}, "+7"},
        {"%02d:%02d", {3, 7.8}, "03:07"},
        {"%f", {1.5}, "1.500000"},
        {"%.1f", {2.25}, "2.2"},  // exactly representable: the tie goes to even
        {"%.1f", {0.35}, "0.3"},  // 0.35 is stored as 0.34999...
        {"%.1f", {0.45}, "0.5"},  // 0.45 is stored as 0.45000...1
        {"%.2f", {-1.005}, "-1.00"},
        {"%.0f", {2.5}, "2"},
        {"%.1f", {3}, "3.0"},
        {"%06.2f", {-1.5}, "-01.50"},
        {"%.1f", {-0.04}, "-0.0"},
        {"%s", {"Gemi"}, "Gemi"},
        {"%s", {42}, "42"},
        {"%s", {0.1}, "0.1"},
        {"%s", {2.0}, "2"},
        {"%s", {true}, "1"},
        {"%5s|", {"ab"}, "   ab|"},
        {"%-4s|", {"çğ"}, "çğ  |"},  // width counts letters, not bytes
        {"%d%%", {50}, "50%"},
        {"%%d %d", {1}, "%d 1"},
        {"Kalan: %d gün, %s", {3, "Mars"}, "Kalan: 3 gün, Mars"},
        {"%f", {std::numeric_limits<double>::infinity()}, "inf"},
        {"%5d", {std::numeric_limits<double>::quiet_NaN()}, "  nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_args(c.fmt, c.args), c.expected) << c.fmt;
    }
    // front() is evaluated just when the check fails, which means the list has an element.
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
}

TEST_F(FormatTest, TemplateAcceptsTheUsualTypes) {
    const std::string name = "Vega";
    const std::string_view view = "yıldız";
    const char* none = nullptr;
    EXPECT_EQ(format("%s %s %s|%s|", name, view, "x", none), "Vega yıldız x||");
    EXPECT_EQ(format("%d %d %d %d", true, 7u, std::int8_t{-3}, 2.5f), "1 7 -3 2");
    // Unsigned values above the int64 range are clamped to its maximum, not wrapped to -1.
    EXPECT_EQ(format("%d", std::numeric_limits<std::uint64_t>::max()), "9223372036854775807");
    EXPECT_EQ(format("%s", std::string("geçici")), "geçici");
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(FormatTest, NoArgumentsKeepsTheTextVerbatim) {
    // Without arguments nothing is interpreted, so even %% stays two characters.
    for (const char* text : {"100%", "%d kaldı", "%%", "%", "%.1f %s %x", ""}) {
        EXPECT_EQ(format(text), text);
        EXPECT_EQ(format_args(text, {}), text);
    }
    EXPECT_TRUE(warnings_.empty());
}

// The catalogue may disagree with the source text: the result stays readable, one warning
// names the format.
TEST_F(FormatTest, MismatchFallsBackVisiblyWithOneWarning) {
    // A placeholder without an argument stays as written, and surplus arguments follow in
    // brackets. %.2d is not accepted as a placeholder, so its 5 counts as surplus. Text under %03d
    // keeps the width but pads with spaces.
    const std::vector<Case> cases = {
        {"%d ships, %d crew", {3}, "3 ships, %d crew"},
        {"%d ships", {3, 4}, "3 ships [4]"},
        {"ships", {3, "x", 1.5}, "ships [3, x, 1.5]"},
        {"%d ships", {"Vega"}, "Vega ships"},
        {"%.1f%%", {"Vega"}, "Vega%"},
        {"%03d", {"ab"}, " ab"},
        {"%x and %d", {5}, "%x and 5"},
        {"%.2d", {5}, "%.2d [5]"},
        {"%d%", {5}, "5%"},
        {"50% off %d", {5}, "50% off 5"},
        {"%99999d", {5}, "%99999d [5]"},
        {"%d %s %d", {1}, "1 %s %d"},
    };
    for (const Case& c : cases) {
        warnings_.clear();
        EXPECT_EQ(format_args(c.fmt, c.args), c.expected) << c.fmt;
        // Stops here on a wrong count, because the next line reads element 0.
        ASSERT_EQ(warnings_.size(), 1u) << c.fmt;
        EXPECT_NE(warnings_[0].find(c.fmt), std::string::npos) << warnings_[0];
    }
}

TEST_F(FormatTest, PercentSWhereDWasStillReads) {
    // A translation that writes %s for the source's %d: numbers print as integers.
    EXPECT_EQ(format("%s gemi", 12), "12 gemi");
    // %s keeps the fraction that %d would cut off.
    EXPECT_EQ(format("%s gemi", 12.5), "12.5 gemi");
    EXPECT_TRUE(warnings_.empty());
}

}  // namespace
}  // namespace vortana
