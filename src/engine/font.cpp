#include "engine/font.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>

#include "core/files.hpp"
#include "core/log.hpp"
#include "engine/font_utf8.hpp"

// The only translation unit with the TrueType rasteriser; static, so it cannot clash with
// another copy of the library linked into the program.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace vortana {

namespace {

std::uint32_t read_u16(const std::string& d, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 8U) |
           static_cast<unsigned char>(d[at + 1]);
}

std::uint32_t read_u32(const std::string& d, std::size_t at) {
    return (read_u16(d, at) << 16U) | read_u16(d, at + 2);
}

struct TableSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// stb_truetype trusts the file's offsets. Before handing it the file, check that the table
// directory and the tables it reads for metrics and glyph lookup lie inside the file and agree
// with each other, so that a damaged or foreign file is refused instead of read out of bounds.
std::string check_tables(const std::string& d) {
    if (d.size() < 12) return "file too short for a font";
    const std::uint32_t version = read_u32(d, 0);
    if (version == 0x4F54544FU) return "CFF-outline fonts are not supported";  // "OTTO"
    if (version != 0x00010000U && version != 0x74727565U) return "not a TrueType font";
    const std::size_t tables = read_u16(d, 4);
    if (12 + tables * 16 > d.size()) return "table directory runs past the end of the file";
    std::optional<TableSpan> cmap, head, hhea, hmtx, loca, glyf, maxp;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t rec = 12 + i * 16;
        const TableSpan span{read_u32(d, rec + 8), read_u32(d, rec + 12)};
        if (span.offset > d.size() || span.length > d.size() - span.offset) {
            return "a table runs past the end of the file";
        }
        const std::string_view tag(d.data() + rec, 4);
        if (tag == "cmap") cmap = span;
        if (tag == "head") head = span;
        if (tag == "hhea") hhea = span;
        if (tag == "hmtx") hmtx = span;
        if (tag == "loca") loca = span;
        if (tag == "glyf") glyf = span;
        if (tag == "maxp") maxp = span;
    }
    if (!cmap || !head || !hhea || !hmtx || !loca || !glyf || !maxp) {
        return "a required table is missing";
    }
    if (head->length < 54 || hhea->length < 36 || maxp->length < 6 || cmap->length < 4) {
        return "a table is too short";
    }
    const std::size_t glyphs = read_u16(d, maxp->offset + 4);
    const std::size_t long_metrics = read_u16(d, hhea->offset + 34);
    const std::uint32_t loc_format = read_u16(d, head->offset + 50);
    if (glyphs == 0 || long_metrics == 0 || long_metrics > glyphs) return "bad glyph counts";
    if (hmtx->length < long_metrics * 4 + (glyphs - long_metrics) * 2) return "hmtx too short";
    if (loc_format > 1) return "unknown glyph location format";
    const std::size_t entry = loc_format == 0 ? 2 : 4;
    if (loca->length < (glyphs + 1) * entry) return "loca too short";
    std::size_t previous = 0;
    for (std::size_t g = 0; g <= glyphs; ++g) {
        const std::size_t at = loca->offset + g * entry;
        const std::size_t where = loc_format == 0 ? read_u16(d, at) * 2U : read_u32(d, at);
        if (where < previous || where > glyf->length)
            return "glyph locations out of order or range";
        previous = where;
    }
    return {};
}

// The subtable stb_truetype chose for code point lookup must fit inside the file with the
// arrays its header announces.
bool index_map_fits(const std::string& d, std::size_t at) {
    if (at == 0 || at + 8 > d.size()) return false;
    const std::uint32_t format = read_u16(d, at);
    switch (format) {
        case 0:
            return at + 6 + 256 <= d.size();
        case 4: {
            if (at + 14 > d.size()) return false;
            const std::size_t seg_x2 = read_u16(d, at + 6);
            return at + 16 + seg_x2 * 4 <= d.size();
        }
        case 6: {
            if (at + 10 > d.size()) return false;
            return at + 10 + read_u16(d, at + 8) * 2U <= d.size();
        }
        case 12:
        case 13: {
            if (at + 16 > d.size()) return false;
            const std::size_t groups = read_u32(d, at + 12);
            return groups <= d.size() / 12 && at + 16 + groups * 12 <= d.size();
        }
        default:
            return false;
    }
}

std::atomic<std::uint64_t> next_font_id{1};

bool takes_room(char32_t cp) {
    return cp >= 0x20;
}

// Walks the glyphs of one line with kerning, in font units so the sum carries no rounding per
// glyph: visit(code point, byte offset, pen before the glyph, advance). Returns the end pen.
template <class GlyphOf, class Visit>
int walk_line(const stbtt_fontinfo& info, std::string_view line, GlyphOf glyph_of, Visit visit) {
    int pen = 0;
    int previous = -1;
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t start = pos;
        const char32_t cp = next_code_point(line, pos);
        if (!takes_room(cp)) continue;
        const int g = glyph_of(cp);
        if (previous >= 0) pen += stbtt_GetGlyphKernAdvance(&info, previous, g);
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&info, g, &advance, &bearing);
        visit(cp, start, pen, advance);
        pen += advance;
        previous = g;
    }
    return pen;
}

}  // namespace

struct Font::Impl {
    std::string data;
    stbtt_fontinfo info{};
    float em_scale = 0.0F;  // font units to pixels at size 1
    int ascent = 0;
    int descent = 0;  // negative, as in the file
    int line_gap = 0;
};

Font::Font(std::unique_ptr<Impl> impl, std::string name)
    : impl_(std::move(impl)), name_(std::move(name)), id_(next_font_id.fetch_add(1)) {}

Font::~Font() = default;

FontResult Font::load(const std::string& path) {
    std::optional<std::string> bytes = read_file(path);
    if (!bytes) return {nullptr, "cannot read font " + path};
    return from_bytes(std::move(*bytes), path);
}

FontResult Font::from_bytes(std::string bytes, std::string name) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return {nullptr, "font too large"};
    if (std::string problem = check_tables(bytes); !problem.empty()) {
        return {nullptr, "cannot load font " + name + ": " + problem};
    }
    auto impl = std::make_unique<Impl>();
    impl->data = std::move(bytes);
    // stb_truetype only reads the bytes; the cast drops the char signedness.
    auto* data = reinterpret_cast<unsigned char*>(impl->data.data());
    if (stbtt_InitFont(&impl->info, data, 0) == 0 ||
        !index_map_fits(impl->data, static_cast<std::size_t>(impl->info.index_map))) {
        return {nullptr, "cannot load font " + name + ": unusable tables"};
    }
    impl->em_scale = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0F);
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->line_gap);
    if (!(impl->em_scale > 0.0F) || !std::isfinite(impl->em_scale)) {
        return {nullptr, "cannot load font " + name + ": bad em size"};
    }
    return {std::shared_ptr<const Font>(new Font(std::move(impl), std::move(name))), {}};
}

int Font::glyph_index(char32_t code_point) const {
    if (code_point > 0x10FFFF) return 0;
    const int g = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(code_point));
    // A damaged map may name a glyph the font does not have: take the missing-glyph box.
    return g > 0 && g < impl_->info.numGlyphs ? g : 0;
}

float Font::scale(float size) const {
    return size > 0.0F && std::isfinite(size) ? impl_->em_scale * size : 0.0F;
}

bool Font::has_glyph(char32_t code_point) const {
    return glyph_index(code_point) != 0;
}

std::vector<char32_t> Font::missing_glyphs(std::string_view text) const {
    std::vector<char32_t> out;
    for (char32_t cp : decode_utf8(text)) {
        if (!takes_room(cp) || has_glyph(cp)) continue;
        if (std::find(out.begin(), out.end(), cp) == out.end()) out.push_back(cp);
    }
    return out;
}

float Font::ascent(float size) const {
    return static_cast<float>(impl_->ascent) * scale(size);
}

float Font::descent(float size) const {
    return static_cast<float>(-impl_->descent) * scale(size);
}

float Font::line_height(float size) const {
    return static_cast<float>(impl_->ascent - impl_->descent + impl_->line_gap) * scale(size);
}

float Font::advance(char32_t code_point, float size) const {
    if (!takes_room(code_point)) return 0.0F;
    int advance = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyph_index(code_point), &advance, &bearing);
    return static_cast<float>(advance) * scale(size);
}

float Font::kerning(char32_t left, char32_t right, float size) const {
    if (!takes_room(left) || !takes_room(right)) return 0.0F;
    const int k = stbtt_GetGlyphKernAdvance(&impl_->info, glyph_index(left), glyph_index(right));
    return static_cast<float>(k) * scale(size);
}

std::vector<GlyphPlacement> Font::layout_line(std::string_view line, float size) const {
    std::vector<GlyphPlacement> out;
    const float s = scale(size);
    walk_line(
        impl_->info, line, [this](char32_t cp) { return glyph_index(cp); },
        [&](char32_t cp, std::size_t start, int pen, int advance) {
            out.push_back(
                {cp, start, static_cast<float>(pen) * s, static_cast<float>(advance) * s});
        });
    return out;
}

float Font::line_width(std::string_view line, float size) const {
    // As layout_line without building the list: wrapping calls this for every candidate line.
    const int pen = walk_line(
        impl_->info, line, [this](char32_t cp) { return glyph_index(cp); },
        [](char32_t, std::size_t, int, int) {});
    return static_cast<float>(pen) * scale(size);
}

TextSize Font::measure(std::string_view text, float size) const {
    TextSize out;
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == text.npos ? text.npos : end - start);
        out.width = std::max(out.width, line_width(line, size));
        ++lines;
        if (end == text.npos) break;
        start = end + 1;
    }
    out.height = height(size) + static_cast<float>(lines - 1) * line_height(size);
    return out;
}

std::vector<std::string> Font::wrap(std::string_view text, float size, float max_width) const {
    std::vector<std::string> lines;
    const bool wrapping = max_width > 0.0F && std::isfinite(max_width);
    const auto fits = [&](std::string_view s) { return line_width(s, size) <= max_width; };
    // Bytes of the longest prefix of part that fits, but at least one code point.
    const auto fitting_prefix = [&](std::string_view part) {
        const std::vector<GlyphPlacement> glyphs = layout_line(part, size);
        const auto bytes = [&](std::size_t n) {
            return n < glyphs.size() ? glyphs[n].byte_offset : part.size();
        };
        std::size_t n = 0;
        while (n < glyphs.size() && glyphs[n].x + glyphs[n].advance <= max_width) {
            ++n;
        }
        // The layout's sums may round apart from line_width by a hair; line_width decides.
        while (n > 1 && !fits(part.substr(0, bytes(n)))) {
            --n;
        }
        return bytes(std::max<std::size_t>(n, 1));
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string_view para = text.substr(start, end == text.npos ? text.npos : end - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (!wrapping || fits(para)) {
            lines.emplace_back(para);
        } else {
            std::string line;
            std::size_t i = 0;
            while (i < para.size()) {
                std::size_t word_start = para.find_first_not_of(' ', i);
                if (word_start == para.npos) word_start = para.size();
                std::size_t word_end = para.find(' ', word_start);
                if (word_end == para.npos) word_end = para.size();
                const std::string_view gap = para.substr(i, word_start - i);
                const std::string_view word = para.substr(word_start, word_end - word_start);
                i = word_end;
                if (word.empty()) {  // spaces at the end stay only where they fit
                    if (fits(line + std::string(gap))) line += gap;
                    break;
                }
                std::string candidate = line + std::string(gap) + std::string(word);
                if (fits(candidate)) {
                    line = std::move(candidate);
                    continue;
                }
                if (!line.empty()) {
                    lines.push_back(std::move(line));
                    line.clear();
                    candidate = std::string(word);
                    if (fits(candidate)) {
                        line = std::move(candidate);
                        continue;
                    }
                }
                std::string_view rest = candidate;
                while (!fits(rest)) {
                    const std::size_t cut = fitting_prefix(rest);
                    if (cut >= rest.size()) break;
                    lines.emplace_back(rest.substr(0, cut));
                    rest.remove_prefix(cut);
                }
                line = std::string(rest);
            }
            lines.push_back(std::move(line));
        }
        if (end == text.npos) break;
        start = end + 1;
    }
    return lines;
}

const AtlasGlyph* GlyphAtlas::find(char32_t code_point) const {
    const auto it =
        std::lower_bound(glyphs.begin(), glyphs.end(), code_point,
                         [](const AtlasGlyph& g, char32_t cp) { return g.code_point < cp; });
    return it != glyphs.end() && it->code_point == code_point ? &*it : nullptr;
}

GlyphAtlas Font::build_atlas_for_text(std::string_view text,
                                      const GlyphAtlasOptions& options) const {
    std::vector<char32_t> cps;
    for (char32_t cp : decode_utf8(text)) {
        if (takes_room(cp)) cps.push_back(cp);
    }
    return build_atlas(cps, options);
}

GlyphAtlas Font::build_atlas(std::span<const char32_t> code_points,
                             const GlyphAtlasOptions& options) const {
    GlyphAtlas atlas;
    atlas.base_size = options.base_size > 0.0F && std::isfinite(options.base_size)
                          ? std::min(options.base_size, 512.0F)
                          : 48.0F;
    atlas.padding = std::clamp(options.padding, 1, 64);
    atlas.distance_scale =
        static_cast<float>(GlyphAtlas::EDGE_VALUE) / static_cast<float>(atlas.padding);
    const int max_width = std::clamp(options.max_width, 64, Image::MAX_SIDE);
    const float s = scale(atlas.base_size);

    std::vector<char32_t> cps(code_points.begin(), code_points.end());
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    cps.erase(std::remove_if(cps.begin(), cps.end(), [](char32_t cp) { return cp > 0x10FFFF; }),
              cps.end());

    // Distance fields first, then shelf packing of the tallest first.
    struct Bitmap {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
    };
    std::vector<Bitmap> bitmaps(cps.size());
    atlas.glyphs.resize(cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
        AtlasGlyph& glyph = atlas.glyphs[i];
        const int g = glyph_index(cps[i]);
        glyph.code_point = cps[i];
        glyph.in_font = g != 0;
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&impl_->info, g, &advance, &bearing);
        glyph.advance = static_cast<float>(advance) * s;
        int xoff = 0;
        int yoff = 0;
        Bitmap& b = bitmaps[i];
        b.pixels = stbtt_GetGlyphSDF(&impl_->info, s, g, atlas.padding, GlyphAtlas::EDGE_VALUE,
                                     atlas.distance_scale, &b.width, &b.height, &xoff, &yoff);
        if (b.pixels == nullptr) b.width = b.height = 0;
        glyph.offset_x = static_cast<float>(xoff);
        glyph.offset_y = static_cast<float>(yoff);
    }

    std::vector<std::size_t> order(cps.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return bitmaps[a].height > bitmaps[b].height;
    });
    long long area = 0;
    int widest = 0;
    for (const Bitmap& b : bitmaps) {
        area += static_cast<long long>(b.width + 1) * (b.height + 1);
        widest = std::max(widest, b.width);
    }
    int width = 64;
    const double wanted = std::max(std::sqrt(static_cast<double>(area)) * 1.15, widest + 1.0);
    while (width < max_width && width < wanted) {
        width *= 2;
    }
    width = std::min(width, max_width);

    int x = 0;
    int y = 0;
    int shelf = 0;
    std::vector<ImageRect> places(cps.size());
    for (std::size_t i : order) {
        const Bitmap& b = bitmaps[i];
        if (b.width == 0 || b.height == 0) continue;
        if (x + b.width > width) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        places[i] = {x, y, b.width, b.height};
        x += b.width + 1;
        shelf = std::max(shelf, b.height);
    }
    const int height = std::max(4, (y + shelf + 3) / 4 * 4);
    if (height > Image::MAX_SIDE || widest > width) {
        log_error("font atlas of " + name_ + ": " + std::to_string(cps.size()) +
                  " glyphs do not fit; glyphs left without regions");
    }

    atlas.image = Image(width, std::min(height, Image::MAX_SIDE), Rgba8{255, 255, 255, 0});
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        const ImageRect& place = places[i];
        if (b.pixels != nullptr && !place.empty() && place.x + place.width <= atlas.image.width() &&
            place.y + place.height <= atlas.image.height()) {
            atlas.glyphs[i].region = place;
            for (int row = 0; row < b.height; ++row) {
                for (int col = 0; col < b.width; ++col) {
                    const unsigned char v = b.pixels[row * b.width + col];
                    atlas.image.set_pixel(place.x + col, place.y + row, Rgba8{255, 255, 255, v});
                }
            }
        }
        if (b.pixels != nullptr) stbtt_FreeSDF(b.pixels, nullptr);
    }
    return atlas;
}

}  // namespace vortana
