#include "engine/font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "engine/font_utf8.hpp"

namespace vortana {
namespace {

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const std::string TURKISH = "çğıİöşüÇĞÖŞÜ";
const std::string SYMBOLS = "•━·✓…→↖▲↗◀▼▶";

class DejaVu : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        FontResult r = Font::load(DEJAVU);
        if (r.ok()) font_ = std::move(r.font);
    }
    static void TearDownTestSuite() { font_.reset(); }
    void SetUp() override {
        // Not a skip: CI installs it (scripts/setup), and a missing font must not pass.
        ASSERT_NE(font_, nullptr) << "DejaVu Sans is not installed at " << DEJAVU;
    }
    static const Font& font() { return *font_; }

    static std::shared_ptr<const Font> font_;
};
std::shared_ptr<const Font> DejaVu::font_;

TEST(Utf8, DecodesAndReplacesMalformedSequences) {
    const struct {
        std::string text;
        std::u32string expected;
    } cases[] = {
        {"aç", U"aç"},
        {"İ✓", U"İ✓"},
        {"\xF0\x9F\x9A\x80", U"\U0001F680"},
        {"\x80x", U"\uFFFDx"},                              // stray continuation byte
        {"\xC3", U"\uFFFD"},                                // cut short at the end
        {"\xE2\x9C", U"\uFFFD\uFFFD"},                      // each byte of a cut sequence
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xC3x", U"\uFFFDx"},                              // lead byte without its continuation
    };
    for (const auto& c : cases) {
        const std::vector<char32_t> got = decode_utf8(c.text);
        EXPECT_EQ(std::u32string(got.begin(), got.end()), c.expected) << c.text;
    }
    std::string out;
    for (char32_t cp : U"ş→\U0001F680") {
        append_utf8(out, cp);
    }
    EXPECT_EQ(out, std::string("ş→\xF0\x9F\x9A\x80") + '\0');
}

TEST(Font, RefusesFilesThatAreNotUsableFonts) {
    const std::optional<std::string> real = read_file(DEJAVU);
    ASSERT_TRUE(real) << "DejaVu Sans is not installed at " << DEJAVU;
    std::string far_table = *real;  // first table record's offset far past the end
    far_table[12 + 8] = '\x7F';
    std::string many = *real;  // claims more table records than the file holds
    many[4] = '\x7F';
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"text", "this is not a font at all, just words"},
        {"cff", std::string("OTTO\0\0\0\0\0\0\0\0", 12)},
        {"cut at 2000 bytes", real->substr(0, 2000)},
        {"cut in half", real->substr(0, real->size() / 2)},
        {"table past the end", far_table},
        {"table count", many},
    };
    for (const auto& [label, bytes] : cases) {
        const FontResult r = Font::from_bytes(bytes, label);
        EXPECT_FALSE(r.ok()) << label;
        EXPECT_EQ(r.font, nullptr) << label;
    }
    const FontResult missing = Font::load("/nonexistent/vortana/font.ttf");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("/nonexistent/vortana/font.ttf"), std::string::npos);
}

TEST_F(DejaVu, MetricsScaleWithSize) {
    EXPECT_GT(font().ascent(16), 0.0F);
    EXPECT_GT(font().descent(16), 0.0F);
    EXPECT_FLOAT_EQ(font().ascent(32), 2.0F * font().ascent(16));
    EXPECT_FLOAT_EQ(font().line_height(30), 3.0F * font().line_height(10));
    EXPECT_GE(font().line_height(16), font().height(16));
    // DejaVu Sans: about 0.93 em above and 0.24 em below the baseline.
    EXPECT_NEAR(font().ascent(100), 92.8F, 0.5F);
    EXPECT_NEAR(font().descent(100), 23.6F, 0.5F);
    EXPECT_EQ(font().line_width("abc", 0.0F), 0.0F);
    EXPECT_EQ(font().line_width("abc", -5.0F), 0.0F);
}

TEST_F(DejaVu, WiderTextMeasuresWider) {
    const float size = 20.0F;
    EXPECT_LT(font().line_width("iiii", size), font().line_width("WWWW", size));
    EXPECT_LT(font().line_width("Koloni", size), font().line_width("Koloniler", size));
    EXPECT_FLOAT_EQ(font().line_width("Koloniler", 2 * size),
                    2.0F * font().line_width("Koloniler", size));
    EXPECT_EQ(font().line_width("", size), 0.0F);
    // Kerning is part of the width, and the same in every measure.
    const float av =
        font().advance(U'A', size) + font().kerning(U'A', U'V', size) + font().advance(U'V', size);
    EXPECT_FLOAT_EQ(font().line_width("AV", size), av);
    const TextSize one = font().measure("Koloni", size);
    EXPECT_FLOAT_EQ(one.width, font().line_width("Koloni", size));
    EXPECT_FLOAT_EQ(one.height, font().height(size));
    const TextSize three = font().measure("a\nKoloniler\nb", size);
    EXPECT_FLOAT_EQ(three.width, font().line_width("Koloniler", size));
    EXPECT_FLOAT_EQ(three.height, font().height(size) + 2.0F * font().line_height(size));
    EXPECT_FLOAT_EQ(font().measure("", size).height, font().height(size));
}

TEST_F(DejaVu, TurkishLettersAreSingleGlyphs) {
    const std::vector<char32_t> letters = decode_utf8(TURKISH);
    ASSERT_EQ(letters.size(), 12U);
    for (char32_t cp : letters) {
        std::string letter;
        append_utf8(letter, cp);
        SCOPED_TRACE(letter);
        EXPECT_TRUE(font().has_glyph(cp));
        EXPECT_GT(font().advance(cp, 16), 0.0F);
        EXPECT_FLOAT_EQ(font().line_width(letter, 16), font().advance(cp, 16));
        EXPECT_EQ(font().layout_line(letter, 16).size(), 1U);
    }
    // Dotless and dotted i are different letters of different widths than their byte count.
    const std::vector<GlyphPlacement> word = font().layout_line("Işık", 16);
    ASSERT_EQ(word.size(), 4U);
    EXPECT_EQ(word[1].code_point, U'ş');
    EXPECT_EQ(word[1].byte_offset, 1U);
    EXPECT_EQ(word[2].byte_offset, 3U);
    EXPECT_LT(word[1].x, word[2].x);
}

TEST_F(DejaVu, CoversTheSymbolsOfTheTexts) {
    EXPECT_EQ(decode_utf8(SYMBOLS).size(), 12U);
    EXPECT_TRUE(font().missing_glyphs(SYMBOLS + TURKISH).empty());
    // The check itself finds what a font lacks (here CJK and a private-use code point).
    EXPECT_EQ(font().missing_glyphs("a\xE4\xB8\x80 \xEE\x80\x80\xE4\xB8\x80"),
              (std::vector<char32_t>{0x4E00, 0xE000}));
}

TEST_F(DejaVu, WrapsByWordsWithinTheWidth) {
    const float size = 16.0F;
    const auto w = [&](const char* s) { return font().line_width(s, size); };
    const struct {
        std::string text;
        float max_width;
        std::vector<std::string> lines;
    } cases[] = {
        {"alfa beta gama", w("alfa beta"), {"alfa beta", "gama"}},
        {"xxxx x x", w("xxxx"), {"xxxx", "x x"}},
        {"alfa beta gama", w("alfa beta gama"), {"alfa beta gama"}},
        {"alfa  beta", w("alfa  beta"), {"alfa  beta"}},  // inner spaces kept where they fit
        {"alfa   alfa", w("alfa"), {"alfa", "alfa"}},     // spaces at a break dropped
        {"şöğü şöğü", w("şöğü"), {"şöğü", "şöğü"}},
        {"bir\n\nbir i", w("bir"), {"bir", "", "bir", "i"}},
        {"bir\r\niki", 0.0F, {"bir", "iki"}},
        {"uzun uzun uzun", 0.0F, {"uzun uzun uzun"}},  // no width: no wrapping
        {"", 50.0F, {""}},
        {"abcdefgh", w("abc"), {"abc", "def", "gh"}},  // a word too long breaks in it
        {"x abcdef", w("abc"), {"x", "abc", "def"}},
        {"W", 1.0F, {"W"}},  // at least one glyph per line, never an endless loop
        {"ab ", w("ab"), {"ab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> lines = font().wrap(c.text, size, c.max_width);
        EXPECT_EQ(lines, c.lines);
        if (c.max_width >= w("W")) {
            for (const std::string& line : lines) {
                EXPECT_LE(w(line.c_str()), c.max_width);
            }
        }
    }
    // Narrower widths never give fewer lines.
    const std::string text = "Koloni merkezi yeni bir yapı kuramaz: kaynaklar yetersiz.";
    std::size_t previous = 0;
    for (float width = 400.0F; width >= 40.0F; width -= 20.0F) {
        const std::size_t n = font().wrap(text, size, width).size();
        EXPECT_GE(n, previous);
        previous = n;
    }
}

TEST_F(DejaVu, AtlasHoldsEveryRequestedCodePoint) {
    std::string text = "Aa Zz09%." + TURKISH + SYMBOLS + "\xE4\xB8\x80";
    text += "AAA";  // repeated code points get one entry
    const GlyphAtlas atlas = font().build_atlas_for_text(text, {.base_size = 32.0F, .padding = 4});
    ASSERT_FALSE(atlas.image.empty());
    EXPECT_EQ(atlas.base_size, 32.0F);
    const std::vector<char32_t> wanted = decode_utf8(text);
    std::vector<char32_t> distinct = wanted;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(atlas.glyphs.size(), distinct.size());

    for (char32_t cp : wanted) {
        const AtlasGlyph* g = atlas.find(cp);
        ASSERT_NE(g, nullptr) << static_cast<unsigned>(cp);
        EXPECT_EQ(g->in_font, cp != 0x4E00) << static_cast<unsigned>(cp);
        EXPECT_FLOAT_EQ(g->advance, font().advance(cp, 32.0F));
        if (cp == U' ') {
            EXPECT_TRUE(g->region.empty());
            continue;
        }
        // Inside the image, with the outline's distance rising from the border inward.
        ASSERT_FALSE(g->region.empty()) << static_cast<unsigned>(cp);
        const ImageRect& r = g->region;
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, atlas.image.width());
        EXPECT_LE(r.y + r.height, atlas.image.height());
        EXPECT_LT(atlas.image.pixel(r.x, r.y).a, GlyphAtlas::EDGE_VALUE);
        EXPECT_GT(atlas.image.used_rect(r, GlyphAtlas::EDGE_VALUE).width, 0)
            << static_cast<unsigned>(cp);
        EXPECT_LT(g->offset_y, 0.0F);  // every one of these has ink above the baseline
    }
    // Regions never overlap.
    for (std::size_t i = 0; i < atlas.glyphs.size(); ++i) {
        for (std::size_t j = i + 1; j < atlas.glyphs.size(); ++j) {
            const ImageRect& a = atlas.glyphs[i].region;
            const ImageRect& b = atlas.glyphs[j].region;
            if (a.empty() || b.empty()) continue;
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x ||
                               a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << i << " " << j;
        }
    }
    EXPECT_FALSE(atlas.contains(U'q'));
    EXPECT_TRUE(font().build_atlas({}).glyphs.empty());
}

// A renderer grows its atlas by building it again with more code points; the font keeps the
// fields it drew, and a grown atlas must hold the same glyphs as one built at once.
TEST_F(DejaVu, AGrownAtlasMatchesOneBuiltAtOnce) {
    const FontResult fresh = Font::load(DEJAVU);
    ASSERT_TRUE(fresh.ok()) << fresh.error;
    const GlyphAtlas once = fresh.font->build_atlas_for_text("Koloni şğ");
    font().build_atlas_for_text("Kol", {.base_size = 32.0F});
    font().build_atlas_for_text("Kol");
    const GlyphAtlas grown = font().build_atlas_for_text("Koloni şğ");
    ASSERT_EQ(grown.glyphs.size(), once.glyphs.size());
    for (std::size_t i = 0; i < once.glyphs.size(); ++i) {
        const AtlasGlyph& a = once.glyphs[i];
        const AtlasGlyph& b = grown.glyphs[i];
        SCOPED_TRACE(static_cast<unsigned>(a.code_point));
        EXPECT_EQ(a.offset_x, b.offset_x);
        EXPECT_EQ(a.offset_y, b.offset_y);
        EXPECT_EQ(once.image.crop(a.region), grown.image.crop(b.region));
    }
    // Another distance range is drawn anew, not taken from the store.
    const GlyphAtlas wide = font().build_atlas_for_text("K", {.padding = 10});
    EXPECT_EQ(wide.find(U'K')->region.width, once.find(U'K')->region.width + 8);
}

}  // namespace
}  // namespace vortana
