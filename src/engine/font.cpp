#include "engine/font.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <tuple>
#include <utility>

#include "core/files.hpp"
#include "core/log.hpp"
#include "engine/font_utf8.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace vortana {

namespace {

std::uint32_t read_u16(const std::string& d, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 8U) |
           static_cast<unsigned char>(d[at + 1]);
}

std::uint32_t read_u32(const std::string& d, std::size_t at) {
    return (read_u16(d, at) << 16U) | read_u16(d, at + 2);
}

// FreeType reads the tables themselves defensively; this refuses what it would accept but we do
// not want: other outline formats, tables outside the file, a tag given twice (whichever copy a
// reader takes, the file says two things), or a TrueType font without its glyph tables.
std::string check_tables(const std::string& d) {
    if (d.size() < 12) return "file too short for a font";
    const std::uint32_t version = read_u32(d, 0);
    if (version == 0x4F54544FU) return "CFF-outline fonts are not supported";  // "OTTO"
    if (version != 0x00010000U && version != 0x74727565U) return "not a TrueType font";
    const std::size_t tables = read_u16(d, 4);
    if (12 + tables * 16 > d.size()) return "table directory runs past the end of the file";
    std::vector<std::string_view> tags;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t rec = 12 + i * 16;
        const std::size_t offset = read_u32(d, rec + 8);
        const std::size_t length = read_u32(d, rec + 12);
        if (offset > d.size() || length > d.size() - offset) {
            return "a table runs past the end of the file";
        }
        tags.emplace_back(d.data() + rec, 4);
    }
    std::sort(tags.begin(), tags.end());
    if (std::adjacent_find(tags.begin(), tags.end()) != tags.end()) return "a table is given twice";
    for (const std::string_view tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"}) {
        if (!std::binary_search(tags.begin(), tags.end(), tag))
            return "a required table is missing";
    }
    return {};
}

// Code points below this are looked up once at load, so that measuring text (the hot path, and
// one that several threads may share) never enters FreeType.
constexpr char32_t CACHED_CODE_POINTS = 0x3000;

// A glyph whose box is wider or taller than this many em, or pixels, (a damaged or hostile
// outline) gets no distance field: the field's cost grows with its area.
constexpr float MAX_GLYPH_EMS = 4.0F;
constexpr float MAX_GLYPH_PIXELS = 1024.0F;

// Pixels of distance fields a font keeps for the next atlas; past this the store starts over.
constexpr std::size_t MAX_STORED_FIELD_BYTES = std::size_t{8} << 20U;

std::atomic<std::uint64_t> next_font_id{1};

// One glyph's distance field, rows top to bottom, and its top-left corner from the pen on the
// baseline (y down).
struct GlyphField {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    bool too_large = false;
};

bool takes_room(char32_t cp) {
    return cp >= 0x20;
}

}  // namespace

// The face reads data in place. FreeType allows one thread at a time on a face and its library,
// so every call into it after loading holds the mutex; each font has a library of its own.
struct Font::Impl {
    std::string data;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::mutex mutex;
    int glyph_count = 0;
    int units_per_em = 0;
    bool has_kerning = false;
    std::vector<std::uint16_t> cached_glyphs;  // by code point, below CACHED_CODE_POINTS
    std::vector<int> advances;                 // by glyph, font units
    float em_scale = 0.0F;                     // font units to pixels at size 1
    int ascent = 0;
    int descent = 0;  // negative, as in the file
    int line_gap = 0;
    // Fields drawn for earlier atlases by glyph, scale and spread: a renderer grows its atlas by
    // building it anew with a few more code points, and only those need drawing.
    std::map<std::tuple<int, float, int>, GlyphField> stored_fields;
    std::size_t stored_field_bytes = 0;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }

    // Under the mutex, or while loading.
    int lookup_glyph(char32_t code_point) {
        const FT_UInt g = FT_Get_Char_Index(face, code_point);
        // A damaged map may name a glyph the font does not have: take the missing-glyph box.
        return g < static_cast<FT_UInt>(glyph_count) ? static_cast<int>(g) : 0;
    }

    int glyph(char32_t code_point) {
        if (code_point < CACHED_CODE_POINTS) return cached_glyphs[code_point];
        if (code_point > 0x10FFFF) return 0;
        const std::lock_guard lock(mutex);
        return lookup_glyph(code_point);
    }
    // As glyph(), for a caller that holds the mutex.
    int glyph_held(char32_t code_point) {
        if (code_point < CACHED_CODE_POINTS) return cached_glyphs[code_point];
        return code_point > 0x10FFFF ? 0 : lookup_glyph(code_point);
    }

    int advance(int glyph) const { return advances[static_cast<std::size_t>(glyph)]; }

    // Font units; 0 for a pair without kerning.
    int kerning(int left, int right) {
        if (!has_kerning) return 0;
        const std::lock_guard lock(mutex);
        FT_Vector k{};
        if (FT_Get_Kerning(face, static_cast<FT_UInt>(left), static_cast<FT_UInt>(right),
                           FT_KERNING_UNSCALED, &k) != 0) {
            return 0;
        }
        return static_cast<int>(std::clamp<FT_Pos>(k.x, -0x8000, 0x7FFF));
    }

    // Walks the glyphs of one line with kerning, in font units so the sum carries no rounding
    // per glyph: visit(code point, byte offset, pen before the glyph, advance). Returns the end
    // pen; 64 bits, as a damaged font's advances times a long line can pass an int.
    template <class Visit>
    std::int64_t walk_line(std::string_view line, Visit visit) {
        std::int64_t pen = 0;
        int previous = -1;
        for (std::size_t pos = 0; pos < line.size();) {
            const std::size_t start = pos;
            const char32_t cp = next_code_point(line, pos);
            if (!takes_room(cp)) continue;
            const int g = glyph(cp);
            if (previous >= 0) pen += kerning(previous, g);
            visit(cp, start, pen, advance(g));
            pen += advance(g);
            previous = g;
        }
        return pen;
    }

    // render_field through the store; the caller holds the mutex.
    const GlyphField& field(int glyph, float scale, int spread, float max_side) {
        const auto key = std::make_tuple(glyph, scale, spread);
        if (const auto it = stored_fields.find(key); it != stored_fields.end()) return it->second;
        GlyphField drawn = render_field(glyph, scale, max_side);
        if (stored_field_bytes + drawn.pixels.size() > MAX_STORED_FIELD_BYTES) {
            stored_fields.clear();
            stored_field_bytes = 0;
        }
        stored_field_bytes += drawn.pixels.size();
        return stored_fields.emplace(key, std::move(drawn)).first->second;
    }

    // The glyph's distance field at scale (pixels per font unit), `spread` pixels of it outside
    // the outline; the caller holds the mutex and has set the bitmap renderer's spread. Empty for a
    // glyph without ink, one FreeType cannot draw, or one wider or taller than max_side pixels.
    GlyphField render_field(int glyph, float scale, float max_side) {
        GlyphField out;
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph),
                          FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) != 0) {
            return out;
        }
        FT_GlyphSlot slot = face->glyph;
        FT_Outline& outline = slot->outline;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || outline.n_points == 0 ||
            outline.n_contours == 0) {
            return out;
        }
        // Measured in font units before scaling, so a box of the whole coordinate range is
        // refused before anything is drawn.
        FT_BBox box{};
        FT_Outline_Get_CBox(&outline, &box);
        const auto side = static_cast<float>(std::max(box.xMax - box.xMin, box.yMax - box.yMin));
        if (side * scale > max_side) {
            out.too_large = true;
            return out;
        }
        // Outline points to 26.6 pixels at the exact scale, rather than a rounded pixel size.
        const auto fixed = static_cast<FT_Fixed>(std::lround(scale * 64.0 * 65536.0));
        FT_Matrix matrix{fixed, 0, 0, fixed};
        FT_Outline_Transform(&outline, &matrix);
        // Coverage first, then the distance field of that bitmap: FreeType's field straight from
        // the outline takes overlapping contours (a letter and its cedilla, as in ç and ş) for
        // edges inside the ink, and its mode for overlaps loses whole glyphs.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) != 0) return out;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr ||
            bitmap.width == 0 || bitmap.rows == 0) {
            return out;
        }
        out.width = static_cast<int>(bitmap.width);
        out.height = static_cast<int>(bitmap.rows);
        out.left = slot->bitmap_left;
        out.top = -slot->bitmap_top;
        out.pixels.resize(static_cast<std::size_t>(out.width) * bitmap.rows);
        const std::size_t pitch = static_cast<std::size_t>(std::abs(bitmap.pitch));
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // A negative pitch stores the rows bottom up.
            const unsigned from = bitmap.pitch >= 0 ? row : bitmap.rows - 1 - row;
            std::copy_n(bitmap.buffer + from * pitch, bitmap.width,
                        out.pixels.begin() + static_cast<std::ptrdiff_t>(row * bitmap.width));
        }
        return out;
    }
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
    const auto fail = [&name](const std::string& problem) {
        return FontResult{nullptr, "cannot load font " + name + ": " + problem};
    };
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return {nullptr, "font too large"};
    if (std::string problem = check_tables(bytes); !problem.empty()) return fail(problem);
    auto impl = std::make_unique<Impl>();
    impl->data = std::move(bytes);
    if (FT_Init_FreeType(&impl->library) != 0) return fail("FreeType cannot start");
    // FreeType only reads the bytes; the cast drops the char signedness.
    const auto* data = reinterpret_cast<const FT_Byte*>(impl->data.data());
    if (FT_New_Memory_Face(impl->library, data, static_cast<FT_Long>(impl->data.size()), 0,
                           &impl->face) != 0) {
        impl->face = nullptr;
        return fail("unusable tables");
    }
    FT_Face face = impl->face;
    // FreeType picks the Unicode map when the font has one.
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->charmap == nullptr ||
        face->charmap->encoding != FT_ENCODING_UNICODE || face->num_glyphs <= 0) {
        return fail("unusable tables");
    }
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea == nullptr || face->units_per_EM == 0) return fail("bad em size");
    impl->glyph_count = static_cast<int>(std::min<FT_Long>(face->num_glyphs, 0xFFFF));
    impl->has_kerning = FT_HAS_KERNING(face);
    impl->units_per_em = face->units_per_EM;
    impl->em_scale = 1.0F / static_cast<float>(face->units_per_EM);
    impl->ascent = hhea->Ascender;
    impl->descent = hhea->Descender;
    impl->line_gap = hhea->Line_Gap;

    std::vector<FT_Fixed> advances(static_cast<std::size_t>(impl->glyph_count));
    if (FT_Get_Advances(face, 0, static_cast<FT_UInt>(impl->glyph_count), FT_LOAD_NO_SCALE,
                        advances.data()) != 0) {
        return fail("unusable horizontal metrics");
    }
    impl->advances.reserve(advances.size());
    for (const FT_Fixed a : advances) {
        impl->advances.push_back(static_cast<int>(std::clamp<FT_Fixed>(a, -0x8000, 0xFFFF)));
    }
    impl->cached_glyphs.resize(CACHED_CODE_POINTS);
    for (char32_t cp = 0; cp < CACHED_CODE_POINTS; ++cp) {
        impl->cached_glyphs[cp] = static_cast<std::uint16_t>(impl->lookup_glyph(cp));
    }
    return {std::shared_ptr<const Font>(new Font(std::move(impl), std::move(name))), {}};
}

int Font::glyph_index(char32_t code_point) const {
    return impl_->glyph(code_point);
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
    return static_cast<float>(impl_->advance(glyph_index(code_point))) * scale(size);
}

float Font::kerning(char32_t left, char32_t right, float size) const {
    if (!takes_room(left) || !takes_room(right)) return 0.0F;
    return static_cast<float>(impl_->kerning(glyph_index(left), glyph_index(right))) * scale(size);
}

std::vector<GlyphPlacement> Font::layout_line(std::string_view line, float size) const {
    std::vector<GlyphPlacement> out;
    const float s = scale(size);
    impl_->walk_line(line, [&](char32_t cp, std::size_t start, std::int64_t pen, int advance) {
        out.push_back({cp, start, static_cast<float>(pen) * s, static_cast<float>(advance) * s});
    });
    return out;
}

float Font::line_width(std::string_view line, float size) const {
    // As layout_line without building the list: wrapping calls this for every candidate line.
    const std::int64_t pen =
        impl_->walk_line(line, [](char32_t, std::size_t, std::int64_t, int) {});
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
    atlas.padding =
        std::clamp(options.padding, GlyphAtlasOptions::MIN_PADDING, GlyphAtlasOptions::MAX_PADDING);
    atlas.distance_scale =
        static_cast<float>(GlyphAtlas::EDGE_VALUE) / static_cast<float>(atlas.padding);
    const int max_width = std::clamp(options.max_width, 64, Image::MAX_SIDE);
    const float s = scale(atlas.base_size);
    const float max_side = std::min(MAX_GLYPH_EMS * atlas.base_size, MAX_GLYPH_PIXELS);

    std::vector<char32_t> cps(code_points.begin(), code_points.end());
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    cps.erase(std::remove_if(cps.begin(), cps.end(), [](char32_t cp) { return cp > 0x10FFFF; }),
              cps.end());

    // Distance fields first, then shelf packing of the tallest first.
    std::vector<GlyphField> fields(cps.size());
    atlas.glyphs.resize(cps.size());
    int too_large = 0;
    {
        const std::lock_guard lock(impl_->mutex);
        const FT_Int spread = atlas.padding;
        if (FT_Property_Set(impl_->library, "bsdf", "spread", &spread) != 0) {
            log_error("font " + name_ + ": this FreeType has no signed-distance renderer");
            return atlas;
        }
        for (std::size_t i = 0; i < cps.size(); ++i) {
            AtlasGlyph& glyph = atlas.glyphs[i];
            const int g = impl_->glyph_held(cps[i]);
            glyph.code_point = cps[i];
            glyph.in_font = g != 0;
            glyph.advance = static_cast<float>(impl_->advance(g)) * s;
            fields[i] = impl_->field(g, s, spread, max_side);
            if (fields[i].too_large) ++too_large;
            glyph.offset_x = static_cast<float>(fields[i].left);
            glyph.offset_y = static_cast<float>(fields[i].top);
        }
    }
    if (too_large > 0) {
        log_error("font " + name_ + ": " + std::to_string(too_large) +
                  " glyphs too large to draw; left without regions");
    }

    std::vector<std::size_t> order(cps.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return fields[a].height > fields[b].height;
    });
    long long area = 0;
    int widest = 0;
    for (const GlyphField& f : fields) {
        area += static_cast<long long>(f.width + 1) * (f.height + 1);
        widest = std::max(widest, f.width);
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
        const GlyphField& f = fields[i];
        if (f.width == 0 || f.height == 0) continue;
        if (x + f.width > width) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        places[i] = {x, y, f.width, f.height};
        x += f.width + 1;
        shelf = std::max(shelf, f.height);
    }
    const int height = std::max(4, (y + shelf + 3) / 4 * 4);
    if (height > Image::MAX_SIDE || widest > width) {
        log_error("font atlas of " + name_ + ": " + std::to_string(cps.size()) +
                  " glyphs do not fit; glyphs left without regions");
    }

    atlas.image = Image(width, std::min(height, Image::MAX_SIDE), Rgba8{255, 255, 255, 0});
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const GlyphField& f = fields[i];
        const ImageRect& place = places[i];
        if (place.empty() || place.x + place.width > atlas.image.width() ||
            place.y + place.height > atlas.image.height()) {
            continue;
        }
        atlas.glyphs[i].region = place;
        for (int row = 0; row < f.height; ++row) {
            for (int col = 0; col < f.width; ++col) {
                const std::uint8_t v = f.pixels[static_cast<std::size_t>(row * f.width + col)];
                atlas.image.set_pixel(place.x + col, place.y + row, Rgba8{255, 255, 255, v});
            }
        }
    }
    return atlas;
}

}  // namespace vortana
