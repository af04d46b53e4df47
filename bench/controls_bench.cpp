// Laying out and refreshing a control tree of the colony screen's size (about 300 controls),
// measured without a window and without a font file (the text approximation).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/containers.hpp"
#include "engine/widgets.hpp"

namespace vortana {
namespace {

// Times layout of one fixed tree of rows, first with its texts left alone, then with every text
// set again before each pass. The tree owns its controls; the two vectors hold plain pointers into
// it, so refreshing works only while the root lives.
struct Screen {
    std::unique_ptr<VBox> root = std::make_unique<VBox>();
    std::vector<Label*> labels;
    std::vector<Button*> buttons;

    Screen() {
        root->set_rect({{0, 0}, {1280, 720}});
        for (int row = 0; row < 30; ++row) {
            HBox& line = root->emplace_child<HBox>();
            for (int i = 0; i < 4; ++i)
                labels.push_back(&line.emplace_child<Label>());
            for (int i = 0; i < 5; ++i)
                buttons.push_back(&line.emplace_child<Button>());
        }
        refresh(0);
    }
    void refresh(int tick) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // The number is tick plus index, so every new tick changes every label: index 2 shows
            // 2 at tick 0 and 3 at tick 1.
            labels[i]->set_text("Demir " + std::to_string(tick + static_cast<int>(i)) + " / 240");
        }
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            buttons[i]->set_caption(i % 2 ? "BU GEZEGENDE KOLONİ KUR" : "Kalkış üssü");
        }
    }
    // One root, 30 rows, 120 labels and 150 buttons give 301; the literal 30 must match the
    // constructor's row loop.
    std::size_t controls() const { return 1 + 30 + labels.size() + buttons.size(); }
};

void BM_LayoutControlTree(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.root->layout();
        benchmark::ClobberMemory();
    }
    state.counters["controls"] = static_cast<double>(screen.controls());
}
BENCHMARK(BM_LayoutControlTree)->Unit(benchmark::kMicrosecond);

void BM_RefreshAndLayoutControlTree(benchmark::State& state) {
    Screen screen;
    int tick = 0;
    for (auto _ : state) {
        // The constructor already used tick 0, so incrementing first makes even the first pass
        // change the labels.
        screen.refresh(++tick);
        screen.root->layout();
        benchmark::ClobberMemory();
    }
    state.counters["controls"] = static_cast<double>(screen.controls());
}
BENCHMARK(BM_RefreshAndLayoutControlTree)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
