// A full 1280x720 frame through the OpenGL canvas offscreen (Mesa): 5,000 sprites from one
// atlas plus 200 outlined labels, built, submitted and finished on the GPU side.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/font.hpp"
#include "engine/gl/gl_canvas.hpp"
#include "engine/gl/gl_textures.hpp"
#include "engine/sdl/window.hpp"

namespace vortana {
namespace {

// Sets up the window, textures, canvas, font and atlas once, then times whole frames drawn with
// them. The benchmark checks that shared setup before it touches the canvas, prepares the label
// texts outside the timed loop, and inside it runs begin, sprites, labels, end and finish in that
// order. A missing window or canvas skips the run, while a missing font drops only the labels.
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int SPRITES = 5000;
constexpr int LABELS = 200;
constexpr int CELL = 16;
constexpr int ATLAS = 256;

// Red and green follow x and y, and blue steps from cell to cell, reaching (15 + 15) * 8 = 240 at
// most, so each channel fits a byte.
Image make_atlas() {
    Image atlas(ATLAS, ATLAS);
    for (int y = 0; y < ATLAS; ++y) {
        for (int x = 0; x < ATLAS; ++x) {
            atlas.set_pixel(x, y,
                            {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                             static_cast<std::uint8_t>((x / CELL + y / CELL) * 8), 255});
        }
    }
    return atlas;
}

// Filled in the order window, textures, canvas, font, atlas. A failed window or canvas leaves what
// follows it unset and `error` is handed to the failing call, so test both pointers before use.
struct Rig {
    std::unique_ptr<Window> window;
    std::unique_ptr<GlTextureRegistry> textures;
    std::unique_ptr<GlCanvas> canvas;
    FontResult font;
    TextureId atlas;
    std::string error;
};

// Made once and kept to the end of the process: closing the last window unloads Mesa, whose
// few kept blocks the leak checker would then report, and the runs share one context anyway.
Rig& rig() {
    // The lambda runs on the first call only, so a failed setup is kept too and not tried again.
    static Rig* made = [] {
        auto* r = new Rig();
        // The final 0 leaves a driver already set in the environment in force.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        r->window = Window::create(
            {.title = "bench", .width = WIDTH, .height = HEIGHT, .vsync = false}, &r->error);
        if (!r->window) return r;
        r->textures = std::make_unique<GlTextureRegistry>();
        r->canvas = GlCanvas::create(*r->textures, &r->error);
        if (!r->canvas) return r;
        r->font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        r->atlas = r->textures->create(make_atlas(), {.smooth = false});
        return r;
    }();
    return *made;
}

void BM_DrawFrame(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window || !r.canvas) {
        state.SkipWithError(("no window: " + r.error).c_str());
        return;
    }
    Window* window = r.window.get();
    GlCanvas* canvas = r.canvas.get();
    const FontResult& font = r.font;
    const TextureId atlas = r.atlas;
    // 256 / 16 gives 16 cells a row, 256 in all.
    const int cells = ATLAS / CELL;
    std::vector<std::string> captions;
    captions.reserve(LABELS);
    // Built ahead of the loop so that joining strings is not timed.
    for (int i = 0; i < LABELS; ++i)
        captions.push_back("Koloni " + std::to_string(i) + " — üretim %" + std::to_string(i % 100));

    const ImageSize target = window->drawable_size();
    std::size_t draw_calls = 0;
    std::size_t vertices = 0;
    int frame = 0;
    for (auto _ : state) {
        canvas->begin_frame(target, Color{0.05F, 0.05F, 0.1F, 1.0F});
        for (int i = 0; i < SPRITES; ++i) {
            // The frame number shifts each sprite one cell along per frame. In frame 0, sprite 300
            // takes cell 44, which is column 12, row 2, so its source starts at (192, 32).
            const int cell = (i + frame) % (cells * cells);
            const Rect2f source{{static_cast<float>((cell % cells) * CELL),
                                 static_cast<float>((cell / cells) * CELL)},
                                {CELL, CELL}};
            // The remainders scatter the sprites yet keep all 24 pixels inside 1280x720: sprite
            // 100 lands at (1188, 428).
            const Rect2f where{{static_cast<float>((i * 37) % (WIDTH - 24)),
                                static_cast<float>((i * 53) % (HEIGHT - 24))},
                               {24, 24}};
            canvas->draw_texture_rect_region(atlas, where, source);
        }
        if (font.ok()) {
            // Five columns by 40 rows; the last label, 199, sits at (1010, 716).
            for (int i = 0; i < LABELS; ++i) {
                canvas->draw_string(
                    *font.font,
                    {static_cast<float>((i % 5) * 250 + 10), static_cast<float>((i / 5) * 18 + 14)},
                    captions[static_cast<std::size_t>(i)], 14, Color::white(),
                    {.width = 1.5F, .color = Color::black()});
            }
        }
        canvas->end_frame();
        // Stays inside the loop so that the wait for the drawing counts as part of the frame.
        window->finish_gl();
        draw_calls = canvas->draw_calls();
        vertices = canvas->vertex_count();
        ++frame;
    }
    if (!font.ok()) state.SetLabel("no DejaVu Sans: sprites only");
    state.counters["draw_calls"] = static_cast<double>(draw_calls);
    state.counters["vertices"] = static_cast<double>(vertices);
}
// Wall time, since the benchmark thread's CPU time would leave out waiting and work done on other
// threads.
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vortana
