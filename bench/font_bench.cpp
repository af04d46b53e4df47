// The signed-distance glyph atlas for the game's glyph set (printable ASCII, the Turkish letters
// and the interface symbols) from DejaVu Sans at three base sizes: built from a freshly loaded
// font, as at start, and grown by one code point, as a renderer does when a text brings a new one.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "engine/font.hpp"
#include "engine/font_utf8.hpp"

namespace vortana {
namespace {

const std::optional<std::string>& dejavu_bytes() {
    static const std::optional<std::string> bytes =
        read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return bytes;
}

std::vector<char32_t> game_glyph_set() {
    std::vector<char32_t> out;
    for (char32_t cp = 0x20; cp < 0x7F; ++cp) {
        out.push_back(cp);
    }
    for (char32_t cp : decode_utf8("çğıİöşüÇĞÖŞÜ•━·✓…→↖▲↗◀▼▶—%")) {
        out.push_back(cp);
    }
    return out;
}

void BM_FontLoad(benchmark::State& state) {
    if (!dejavu_bytes()) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    for (auto _ : state) {
        const FontResult font = Font::from_bytes(*dejavu_bytes());
        benchmark::DoNotOptimize(font.font.get());
    }
}
BENCHMARK(BM_FontLoad)->Unit(benchmark::kMillisecond);

void BM_FontAtlas(benchmark::State& state) {
    if (!dejavu_bytes()) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    const std::vector<char32_t> glyphs = game_glyph_set();
    const GlyphAtlasOptions options{.base_size = static_cast<float>(state.range(0))};
    std::size_t pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();  // a new font draws every field; the load is BM_FontLoad
        const FontResult font = Font::from_bytes(*dejavu_bytes());
        state.ResumeTiming();
        const GlyphAtlas atlas = font.font->build_atlas(glyphs, options);
        pixels = static_cast<std::size_t>(atlas.image.width()) *
                 static_cast<std::size_t>(atlas.image.height());
        benchmark::DoNotOptimize(atlas.glyphs.data());
    }
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
    state.counters["atlas_pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_FontAtlas)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond);

// Each run adds another Cyrillic or Greek letter to the set the atlas already holds.
void BM_FontAtlasGrowth(benchmark::State& state) {
    if (!dejavu_bytes()) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    FontResult font = Font::from_bytes(*dejavu_bytes());
    const std::vector<char32_t> base = game_glyph_set();
    const GlyphAtlasOptions options{.base_size = static_cast<float>(state.range(0))};
    font.font->build_atlas(base, options);
    std::vector<char32_t> glyphs = base;
    char32_t next = 0x391;  // Greek capital alpha, then on through Greek and Cyrillic
    for (auto _ : state) {
        glyphs.push_back(next++);
        const GlyphAtlas atlas = font.font->build_atlas(glyphs, options);
        benchmark::DoNotOptimize(atlas.glyphs.data());
        if (next > 0x4FF) {  // a fresh font, so that the letters are new again
            state.PauseTiming();
            font = Font::from_bytes(*dejavu_bytes());
            font.font->build_atlas(base, options);
            glyphs = base;
            next = 0x391;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_FontAtlasGrowth)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortana
