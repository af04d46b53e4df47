#include "core/translation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.hpp"

namespace vortana {
namespace {

std::string data(const char* name) {
    return std::string(VORTANA_TEST_DATA) + "/" + name;
}

// Each test starts from a clean facility with the English fixture loaded, and puts the
// process-wide state back afterwards.
class TranslationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_translations();
        std::string error;
        ASSERT_TRUE(load_catalogue_file("en", data("catalogue_en.json"), &error)) << error;
        previous_sink_ = set_log_sink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::warning) warnings_.emplace_back(text);
        });
    }
    void TearDown() override { set_log_sink(previous_sink_); }

    ScopedTranslations saved_;
    LogSink previous_sink_;
    std::vector<std::string> warnings_;
};

TEST_F(TranslationTest, LocaleSwitchChoosesTheCatalogue) {
    EXPECT_EQ(locale(), "tr");
    EXPECT_EQ(tr("Yeni oyun"), "Yeni oyun");
    set_locale("en");
    EXPECT_EQ(locale(), "en");
    EXPECT_EQ(tr("Yeni oyun"), "New game");
    EXPECT_EQ(tr("Satır 1\nSatır 2"), "Line 1\nLine 2");
    EXPECT_EQ(tr("Kayıt yok"), "Kayıt yok");  // no entry: the source shows
    set_locale("de");                         // raw: accepted, and shows the source
    EXPECT_EQ(locale(), "de");
    EXPECT_EQ(tr("Yeni oyun"), "Yeni oyun");
    set_locale("EN");
    EXPECT_EQ(tr("Yeni oyun"), "Yeni oyun");
}

TEST_F(TranslationTest, ScopedLocaleRestoresThePrevious) {
    set_locale("en");
    {
        ScopedLocale turkish("tr");
        EXPECT_EQ(tr("Oyna"), "Oyna");
    }
    EXPECT_EQ(locale(), "en");
    EXPECT_EQ(tr("Oyna"), "Play");
}

TEST_F(TranslationTest, ScopedTranslationsRestoresCatalogues) {
    set_locale("en");
    {
        ScopedTranslations inner;
        Catalogue other;
        other.set("Oyna", "Go");
        set_catalogue("en", other);
        EXPECT_EQ(tr("Oyna"), "Go");
        reset_translations();
        EXPECT_EQ(locale(), "tr");
    }
    EXPECT_EQ(locale(), "en");
    EXPECT_EQ(tr("Oyna"), "Play");
}

TEST_F(TranslationTest, ValuesThatAreNotTextBecomeText) {
    Catalogue c;
    ASSERT_TRUE(c.load_file(data("catalogue_en.json")));
    struct Row {
        const char* source;
        const char* text;
    };
    for (const Row& row : {Row{"Seviye", "3"}, Row{"Oran", "1.5"}, Row{"Açık", "true"},
                           Row{"Boş", ""}, Row{"Liste", "[1,\"a\"]"}}) {
        const std::string* found = c.find(row.source);
        ASSERT_NE(found, nullptr) << row.source;
        EXPECT_EQ(*found, row.text);
    }
    EXPECT_EQ(c.entries().front().first, "Yeni oyun");  // file order, not sorted

    // Numbers keep the form they are written in, inside nested values too.
    ASSERT_TRUE(c.load_json_text(
        R"({"a": 1.50, "b": 1e2, "c": -7, "d": 18446744073709551616, "e": {"x": [2.0, "q\"", null]}})"));
    for (const Row& row : {Row{"a", "1.50"}, Row{"b", "1e2"}, Row{"c", "-7"},
                           Row{"d", "18446744073709551616"}, Row{"e", R"({"x":[2.0,"q\"",null]})"}}) {
        const std::string* found = c.find(row.source);
        ASSERT_NE(found, nullptr) << row.source;
        EXPECT_EQ(*found, row.text);
    }
}

// One rule: 64 levels of nesting load (the root object is the first), 65 do not.
TEST_F(TranslationTest, NestingIsBoundAtSixtyFourLevels) {
    const auto nested = [](int levels) {
        return "{\"a\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    Catalogue c;
    EXPECT_TRUE(c.load_json_text(nested(64)));
    EXPECT_EQ(c.size(), 1u);
    std::string error;
    EXPECT_FALSE(c.load_json_text(nested(65), &error));
    EXPECT_TRUE(c.empty());
    EXPECT_NE(error.find("64 levels"), std::string::npos) << error;
}

TEST_F(TranslationTest, BadCatalogueLoadsEmptyAndSaysWhy) {
    const std::vector<std::string> bad_files = {
        data("catalogue_malformed.json"), data("catalogue_not_object.json"),
        data("catalogue_absent.json"),
        VORTANA_TEST_DATA,  // a folder
    };
    for (const std::string& path : bad_files) {
        Catalogue c;
        c.set("Oyna", "Play");
        std::string error;
        EXPECT_FALSE(c.load_file(path, &error)) << path;
        EXPECT_TRUE(c.empty()) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    // The facility then shows every source text, in English too.
    set_locale("en");
    EXPECT_FALSE(load_catalogue_file("en", data("catalogue_malformed.json")));
    EXPECT_EQ(tr("Yeni oyun"), "Yeni oyun");
    EXPECT_EQ(source_for("New game"), "New game");
}

TEST_F(TranslationTest, BadJsonTextNeverThrows) {
    const std::vector<std::string> texts = {
        "",
        "{",
        "null",
        "42",
        "\"text\"",
        "{\"a\": 1,}",
        "{\"\xff\": \"b\"}",
        std::string(100000, '['),
        "{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}",
    };
    for (const std::string& text : texts) {
        Catalogue c;
        EXPECT_FALSE(c.load_json_text(text)) << text.substr(0, 20);
        EXPECT_TRUE(c.empty());
    }
    Catalogue c;
    EXPECT_TRUE(c.load_json_text("{}"));
    EXPECT_TRUE(c.empty());
}

TEST_F(TranslationTest, SourceForFindsTheFirstSourceInFileOrder) {
    EXPECT_EQ(source_for("New game"), "Yeni oyun");
    EXPECT_EQ(source_for("Play"), "Oyna");  // "Başla" shares it but comes later
    EXPECT_EQ(source_for("Yeni oyun"), "Yeni oyun");
    EXPECT_EQ(source_for("Unknown"), "Unknown");
}

// The catalogue's English may carry other placeholders than the Turkish; filling it must still
// give a readable text and a warning, never a crash.
TEST_F(TranslationTest, TrfFillsTheTranslationAndSurvivesAMismatch) {
    set_locale("en");
    EXPECT_EQ(trf("Kalan: %d gün", 2.9), "Remaining: 2 days");
    EXPECT_EQ(trf("%s gezegeni", "Vega"), "Planet Vega");
    EXPECT_EQ(trf("Hız: %d", 12), "Speed: 12");  // %s where %d was
    EXPECT_TRUE(warnings_.empty());

    EXPECT_EQ(trf("%d gemi", 3), "3 ships, %d crews");  // one %d more in English
    EXPECT_EQ(warnings_.size(), 1u);
    set_locale("tr");
    EXPECT_EQ(trf("%d gemi", 3), "3 gemi");
    EXPECT_EQ(trf("Yeni oyun", 3), "Yeni oyun [3]");  // one argument too many
    EXPECT_EQ(warnings_.size(), 2u);
    EXPECT_EQ(trf("100% hazır"), "100% hazır");  // no arguments: verbatim
}

// A counted entry gives the English form for its count; the Turkish source stays the key and
// is said the same for every count. Anything else in an object stays its JSON text.
TEST_F(TranslationTest, CountedTextsTakeTheFormOfTheirCount) {
    Catalogue c;
    ASSERT_TRUE(c.load_json_text(R"({
        "İşçi": {"one": "Worker", "other": "Workers"},
        "%d gemi": {"one": "%d ship is heading out", "other": "%d ships are heading out"},
        "Tek": {"one": "only one"},
        "Üç": {"one": "a", "other": "b", "few": "c"},
        "Sayı": {"one": 1, "other": "x"}
    })"));
    EXPECT_EQ(*c.find("Tek"), R"({"one":"only one"})");
    EXPECT_EQ(*c.find("Üç"), R"({"one":"a","other":"b","few":"c"})");
    EXPECT_EQ(*c.find("Sayı"), R"({"one":1,"other":"x"})");
    EXPECT_EQ(*c.find("Tek", 3), R"({"one":"only one"})");
    c.set("Yeni", "New");
    EXPECT_EQ(*c.find("Yeni", 3), "New");
    set_catalogue("en", c);
    set_locale("en");

    struct Row {
        std::int64_t count;
        const char* noun;
        const char* sentence;
    };
    for (const Row& row : {Row{1, "Worker", "1 ship is heading out"},
                           Row{0, "Workers", "0 ships are heading out"},
                           Row{3, "Workers", "3 ships are heading out"},
                           Row{-1, "Workers", "-1 ships are heading out"}}) {
        EXPECT_EQ(trn("İşçi", row.count), row.noun) << row.count;
        EXPECT_EQ(trn("%d gemi", row.count, row.count), row.sentence) << row.count;
        EXPECT_EQ(trf("%d %s Seçili", row.count, trn("İşçi", row.count)),
                  std::to_string(row.count) + " " + row.noun + " Seçili");
    }
    EXPECT_EQ(tr("İşçi"), "Worker");  // a bare noun is one
    EXPECT_EQ(trn("Bilinmeyen %d", 2, 2), "Bilinmeyen 2");

    // A counted entry set again as a plain text is plain.
    c.set("İşçi", "Hand");
    EXPECT_EQ(*c.find("İşçi", 3), "Hand");

    set_locale("tr");
    EXPECT_EQ(trn("%d gemi", 3, 3), "3 gemi");
    EXPECT_TRUE(warnings_.empty());
}

TEST(TranslationMarker, ReturnsItsArgument) {
    static constexpr const char* kName = N_("Kruvazör");
    static_assert(N_(std::string_view("Avcı")) == "Avcı");
    EXPECT_STREQ(kName, "Kruvazör");
}

}  // namespace
}  // namespace vortana
