// The signed-distance glyph atlas for the game's glyph set (printable ASCII, the Turkish letters
// and the interface symbols) built from DejaVu Sans at three base sizes: the work a renderer
// does once per font and again each time the atlas grows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/font.hpp"
#include "engine/font_utf8.hpp"

namespace vortana {
namespace {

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

void BM_FontAtlas(benchmark::State& state) {
    static const FontResult font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!font.ok()) {
        state.SkipWithError(font.error.c_str());
        return;
    }
    const std::vector<char32_t> glyphs = game_glyph_set();
    const GlyphAtlasOptions options{.base_size = static_cast<float>(state.range(0))};
    std::size_t pixels = 0;
    for (auto _ : state) {
        const GlyphAtlas atlas = font.font->build_atlas(glyphs, options);
        pixels = static_cast<std::size_t>(atlas.image.width()) *
                 static_cast<std::size_t>(atlas.image.height());
        benchmark::DoNotOptimize(atlas.glyphs.data());
    }
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
    state.counters["atlas_pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_FontAtlas)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortana
