// Fonts from TrueType files, headless: metrics and text measurement at any pixel size, word
// wrapping, and signed-distance glyph atlases from which a renderer draws any size and outline.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image.hpp"

namespace vortana {

struct TextSize {
    float width = 0.0F;
    float height = 0.0F;
};

// One code point of a laid-out line: its pen position and advance (kerning is in the gap to
// the next glyph).
struct GlyphPlacement {
    char32_t code_point = 0;
    std::size_t byte_offset = 0;  // where its UTF-8 sequence starts in the line
    float x = 0.0F;
    float advance = 0.0F;
};

struct AtlasGlyph {
    char32_t code_point = 0;
    bool in_font = false;  // false: the font has no glyph, and this is its missing-glyph box
    ImageRect region;      // in the atlas image; empty for glyphs without ink (a space)
    // From the pen position on the baseline to the region's top-left corner, and the advance;
    // in pixels at the atlas's base size.
    float offset_x = 0.0F;
    float offset_y = 0.0F;
    float advance = 0.0F;
};

struct GlyphAtlasOptions {
    // The distance renderer's range for padding; values outside are clamped to it.
    static constexpr int MIN_PADDING = 2;
    static constexpr int MAX_PADDING = 32;

    float base_size = 48.0F;  // em size in pixels the distances are computed at
    int padding = 6;          // distance range outside each glyph, base-size pixels
    int max_width = 2048;
};

// White pixels with the signed distance to the outline in alpha: EDGE_VALUE on the outline,
// rising inside and falling by distance_scale per base-size pixel outside, reaching 0 at
// `padding` pixels. Scale a glyph by size / base_size; an outline of w pixels at size s is the
// alpha level EDGE_VALUE - w * base_size / s * distance_scale (w up to padding * s / base_size).
struct GlyphAtlas {
    static constexpr std::uint8_t EDGE_VALUE = 128;

    Image image;
    float base_size = 0.0F;
    int padding = 0;
    float distance_scale = 0.0F;
    std::vector<AtlasGlyph> glyphs;  // sorted by code point, one per requested code point

    const AtlasGlyph* find(char32_t code_point) const;
    bool contains(char32_t code_point) const { return find(code_point) != nullptr; }
};

class Font;

struct FontResult {
    std::shared_ptr<const Font> font;  // null on failure
    std::string error;                 // empty on success
    bool ok() const noexcept { return error.empty(); }
};

// Sizes are em sizes in pixels; every measure scales linearly with it. Text is UTF-8; code
// points below U+0020 take no room (a line break is the caller's, see wrap), and code points
// the font lacks measure as its missing-glyph box. A size that is not positive measures 0.
class Font {
  public:
    // Reads a TrueType (glyf outline) font. A missing file, another format, or a damaged table
    // directory gives an error, never a crash.
    static FontResult load(const std::string& path);
    static FontResult from_bytes(std::string bytes, std::string name = "memory");

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    // The path or the name given; for logs.
    const std::string& name() const { return name_; }
    // Different for every font loaded in this process (a renderer's cache key).
    std::uint64_t id() const { return id_; }

    bool has_glyph(char32_t code_point) const;
    // The distinct code points of text (from U+0020 up) that the font lacks, in order of first use.
    std::vector<char32_t> missing_glyphs(std::string_view text) const;

    float ascent(float size) const;   // above the baseline
    float descent(float size) const;  // below the baseline, positive
    float height(float size) const { return ascent(size) + descent(size); }
    // From one baseline to the next.
    float line_height(float size) const;

    float advance(char32_t code_point, float size) const;
    float kerning(char32_t left, char32_t right, float size) const;
    // The width of one line (advances and kerning).
    float line_width(std::string_view line, float size) const;
    std::vector<GlyphPlacement> layout_line(std::string_view line, float size) const;
    // Lines split at '\n': the widest line, and height() plus line_height() per further line
    // (one line's height also for empty text).
    TextSize measure(std::string_view text, float size) const;

    // Breaks text into lines no wider than max_width: at '\n', then at spaces (the spaces at a
    // break are dropped), and a word wider than a line by itself is split between code points
    // (a line holds at least one). max_width <= 0 only splits at '\n'. Never returns no lines.
    std::vector<std::string> wrap(std::string_view text, float size, float max_width) const;

    // One entry per distinct code point, including code points the font lacks.
    GlyphAtlas build_atlas(std::span<const char32_t> code_points,
                           const GlyphAtlasOptions& options = {}) const;
    GlyphAtlas build_atlas_for_text(std::string_view text,
                                    const GlyphAtlasOptions& options = {}) const;

  private:
    struct Impl;
    Font(std::unique_ptr<Impl> impl, std::string name);

    int glyph_index(char32_t code_point) const;
    float scale(float size) const;

    std::unique_ptr<Impl> impl_;
    std::string name_;
    std::uint64_t id_ = 0;
};

}  // namespace vortana
