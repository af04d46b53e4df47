// Damaged and hostile TrueType files, each made here from a tiny valid font with one fault: the
// reader must give an error or a sane font, and never read or write out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/font.hpp"
#include "support/quiet_log.hpp"

namespace vortana {
namespace {

using test::QuietLog;

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>((v >> 8U) & 0xFFU);
    out += static_cast<char>(v & 0xFFU);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v >> 16U);
    put16(out, v & 0xFFFFU);
}

// A simple glyph: one contour through the given on-curve points (font units).
std::string contour_glyph(const std::vector<std::pair<int, int>>& points) {
    int x0 = points[0].first, y0 = points[0].second, x1 = x0, y1 = y0;
    for (const auto& [x, y] : points) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    std::string g;
    put16(g, 1);  // contours
    for (int v : {x0, y0, x1, y1}) {
        put16(g, static_cast<std::uint16_t>(v));
    }
    put16(g, static_cast<std::uint32_t>(points.size() - 1));  // last point of the contour
    put16(g, 0);                                              // no instructions
    for (std::size_t i = 0; i < points.size(); ++i) {
        g += '\x01';  // on the curve, coordinates as 16-bit deltas
    }
    for (const bool ys : {false, true}) {
        int previous = 0;
        for (const auto& [x, y] : points) {
            const int v = ys ? y : x;
            put16(g, static_cast<std::uint16_t>(v - previous));
            previous = v;
        }
    }
    return g;
}

// A composite glyph of one component placed by matching points (no XY-values flag) whose
// indices lie far outside both glyphs.
std::string point_matched_composite(std::uint16_t component) {
    std::string g;
    put16(g, 0xFFFFU);  // composite
    for (int v : {0, 0, 100, 100}) {
        put16(g, static_cast<std::uint16_t>(v));
    }
    put16(g, 0x0001U);  // ARG_1_AND_2_ARE_WORDS only
    put16(g, component);
    put16(g, 0x7FFFU);
    put16(g, 0x7FFEU);
    return g;
}

// A format-4 map of 'A', 'B' and 'C' to glyphs 1 to 3.
std::string cmap_table(std::uint16_t records_claimed, std::uint16_t range_shift) {
    std::string sub;
    put16(sub, 4);
    put16(sub, 32);  // length
    put16(sub, 0);   // language
    put16(sub, 4);   // two segments, doubled
    put16(sub, 4);   // search range
    put16(sub, 1);   // entry selector
    put16(sub, range_shift);
    put16(sub, 'C');
    put16(sub, 0xFFFFU);  // end codes
    put16(sub, 0);
    put16(sub, 'A');
    put16(sub, 0xFFFFU);  // start codes
    put16(sub, static_cast<std::uint16_t>(1 - 'A'));
    put16(sub, 1);  // deltas
    put16(sub, 0);
    put16(sub, 0);  // range offsets
    std::string t;
    put16(t, 0);
    put16(t, records_claimed);
    put16(t, 3);
    put16(t, 1);
    put32(t, 12);  // Windows, Unicode BMP, right after the one record held
    return t + sub;
}

struct TinyFont {
    int units_per_em = 1000;
    std::uint16_t cmap_records = 1;
    std::uint16_t range_shift = 0;
    std::vector<std::string> glyphs{
        "",  // the missing-glyph box, without ink
        contour_glyph({{100, 0}, {100, 700}, {600, 700}, {600, 0}}),
        contour_glyph({{50, -200}, {50, 600}, {300, 600}}),
        contour_glyph({{0, 0}, {0, 500}, {500, 500}, {500, 0}}),
    };
    bool duplicate_cmap = false;

    std::string build() const {
        const auto count = static_cast<std::uint16_t>(glyphs.size());
        std::string head;
        put32(head, 0x00010000U);
        put32(head, 0x00010000U);  // revision
        put32(head, 0);            // checksum adjustment
        put32(head, 0x5F0F3CF5U);
        put16(head, 0);  // flags
        put16(head, static_cast<std::uint16_t>(units_per_em));
        head.append(16, '\0');  // created, modified
        for (int v : {-32767, -32767, 32767, 32767}) {
            put16(head, static_cast<std::uint16_t>(v));
        }
        put16(head, 0);  // mac style
        put16(head, 8);  // smallest readable size
        put16(head, 2);  // direction hint
        put16(head, 1);  // long glyph locations
        put16(head, 0);
        std::string hhea;
        put32(hhea, 0x00010000U);
        put16(hhea, 800);
        put16(hhea, static_cast<std::uint16_t>(-200));
        put16(hhea, 0);  // ascender, descender, line gap
        put16(hhea, 700);
        hhea.append(22, '\0');  // extremes, caret, reserved, metric format
        put16(hhea, count);     // long metrics
        std::string maxp;
        put32(maxp, 0x00010000U);
        put16(maxp, count);
        for (int v : {64, 4, 64, 4, 2, 0, 0, 0, 0, 64, 0, 4, 2}) {
            put16(maxp, static_cast<std::uint16_t>(v));
        }
        std::string hmtx;
        std::string loca;
        std::string glyf;
        for (const std::string& g : glyphs) {
            put16(hmtx, 700);
            put16(hmtx, 0);
            put32(loca, static_cast<std::uint32_t>(glyf.size()));
            glyf += g;
            glyf.append((4 - glyf.size() % 4) % 4, '\0');
        }
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        std::vector<std::pair<std::string, std::string>> tables = {
            {"cmap", cmap_table(cmap_records, range_shift)},
            {"glyf", glyf},
            {"head", head},
            {"hhea", hhea},
            {"hmtx", hmtx},
            {"loca", loca},
            {"maxp", maxp},
        };
        // A first copy made of the glyph outlines, which claims a hundred encoding records: a
        // reader taking the first copy and a check taking the last see different tables.
        if (duplicate_cmap) tables.insert(tables.begin(), {"cmap", glyf});
        std::string out;
        put32(out, 0x00010000U);
        put16(out, static_cast<std::uint16_t>(tables.size()));
        out.append(6, '\0');  // binary search hints, unused by readers
        std::size_t offset = 12 + 16 * tables.size();
        std::string data;
        for (const auto& [tag, bytes] : tables) {
            out += tag;
            put32(out, 0);  // checksum
            put32(out, static_cast<std::uint32_t>(offset + data.size()));
            put32(out, static_cast<std::uint32_t>(bytes.size()));
            data += bytes;
            data.append((4 - data.size() % 4) % 4, '\0');
        }
        return out + data;
    }
};

// What a renderer and a layout do with a font; none of it may fault.
GlyphAtlas exercise(const Font& font) {
    EXPECT_GE(font.line_width("ABC AB", 16.0F), 0.0F);
    EXPECT_FALSE(font.wrap("ABC ABC ABC", 16.0F, 20.0F).empty());
    font.measure("A\nBC", 12.0F);
    font.build_atlas_for_text("ABC", {.base_size = 12.0F, .padding = 2});
    return font.build_atlas_for_text("ABC");
}

TEST(FontDamage, TheTinyFontItselfLoadsAndDraws) {
    const FontResult r = Font::from_bytes(TinyFont{}.build(), "tiny");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.font->has_glyph(U'A'));
    EXPECT_FALSE(r.font->has_glyph(U'D'));
    EXPECT_FLOAT_EQ(r.font->advance(U'A', 10.0F), 7.0F);
    EXPECT_FLOAT_EQ(r.font->ascent(10.0F), 8.0F);
    const GlyphAtlas atlas = exercise(*r.font);
    for (char32_t cp : U"ABC") {
        if (cp == 0) continue;
        ASSERT_NE(atlas.find(cp), nullptr);
        EXPECT_FALSE(atlas.find(cp)->region.empty()) << static_cast<unsigned>(cp);
    }
    // The square 'A' is 0.5 em wide at the default 48 pixels (24.0 from x = 4.8), plus the
    // distance range each side; the partly covered pixel columns may round either way.
    EXPECT_NEAR(atlas.find(U'A')->region.width, 24 + 2 * atlas.padding, 1);
}

TEST(FontDamage, DamagedTablesGiveAnErrorOrASaneFont) {
    TinyFont many_records;  // claims 65535 encoding records and holds one
    many_records.cmap_records = 0xFFFF;
    TinyFont wild_shift;
    wild_shift.range_shift = 0xFFFE;
    TinyFont point_matched;
    point_matched.glyphs[2] = point_matched_composite(1);
    TinyFont twice;
    twice.duplicate_cmap = true;
    const struct {
        const char* what;
        TinyFont font;
        bool loads;
    } cases[] = {
        {"cmap records", many_records, true},
        {"format-4 range shift", wild_shift, true},
        {"composite without XY values", point_matched, true},
        {"table given twice", twice, false},
    };
    QuietLog quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FontResult r = Font::from_bytes(c.font.build(), c.what);
        ASSERT_EQ(r.ok(), c.loads) << r.error;
        if (!r.ok()) {
            EXPECT_EQ(r.font, nullptr);
            continue;
        }
        const GlyphAtlas atlas = exercise(*r.font);
        EXPECT_EQ(atlas.glyphs.size(), 3U);
        // The undamaged glyph is still drawn.
        ASSERT_NE(atlas.find(U'A'), nullptr);
        EXPECT_EQ(atlas.find(U'A')->in_font, r.font->has_glyph(U'A'));
    }
}

// A glyph box spanning the whole coordinate range: at 16 units per em it is thousands of em wide,
// at 1000 still 65; neither may be drawn (nor take the time and memory a field that size would).
TEST(FontDamage, AGlyphOfTheWholeCoordinateRangeIsNotDrawn) {
    for (const int units_per_em : {16, 1000}) {
        SCOPED_TRACE(units_per_em);
        TinyFont huge;
        huge.units_per_em = units_per_em;
        // Through the middle: one step between the corners does not fit a 16-bit delta.
        huge.glyphs[2] = contour_glyph(
            {{-32767, -32767}, {-32767, 0}, {-32767, 32767}, {0, 32767}, {32767, 32767}, {0, 0}});
        huge.glyphs[1] = contour_glyph({{0, 0}, {0, 10}, {10, 10}, {10, 0}});  // 'A' stays small
        const FontResult r = Font::from_bytes(huge.build(), "huge");
        ASSERT_TRUE(r.ok()) << r.error;
        QuietLog quiet;
        const GlyphAtlas atlas = exercise(*r.font);
        EXPECT_EQ(quiet.lines, 2);  // one per atlas: a glyph too large to draw
        ASSERT_NE(atlas.find(U'B'), nullptr);
        EXPECT_TRUE(atlas.find(U'B')->region.empty());
        EXPECT_FALSE(atlas.find(U'A')->region.empty());
        EXPECT_LE(atlas.image.width(), 512);
        EXPECT_LE(atlas.image.height(), 512);
    }
}

}  // namespace
}  // namespace vortana
