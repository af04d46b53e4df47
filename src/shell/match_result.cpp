/*
 * Builds a small tree of controls from a match's figures and keeps it centred and readable at
 * different screen widths. initialize stores a copy of the figures first and then creates the box,
 * whose value labels read that copy through value_text. layout sizes the box from its contents, so
 * it has an effect only after initialize. The shade is painted by the control itself, while the
 * box paints its own fill and border. The menu button only emits a signal; leaving the match is up
 * to whoever is connected.
 */
#include "shell/match_result.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/format.hpp"
#include "core/translation.hpp"
#include "engine/canvas.hpp"
#include "engine/containers.hpp"

namespace vortana {
namespace {

constexpr float BOX_MARGIN = 22.0F;
constexpr float TITLE_SIZE = 30.0F;
constexpr float ROW_SIZE = 17.0F;
constexpr float BUTTON_HEIGHT = 44.0F;
constexpr Color BOX_FILL{0.05F, 0.06F, 0.09F, 0.97F};
constexpr Color INFO_COLOR{0.78F, 0.8F, 0.86F, 1.0F};

// The outline of a rectangle with rounded corners, clockwise from the top-left arc.
std::vector<Vec2f> rounded_outline(const Rect& r, float radius) {
    constexpr int STEPS = 6;
    const float x0 = r.left() + radius;
    const float y0 = r.top() + radius;
    const float x1 = r.left() + r.size.x - radius;
    const float y1 = r.top() + r.size.y - radius;
    const std::array<Vec2f, 4> centers{Vec2f{x0, y0}, Vec2f{x1, y0}, Vec2f{x1, y1}, Vec2f{x0, y1}};
    std::vector<Vec2f> points;
    for (int corner = 0; corner < 4; ++corner) {
        // With y pointing down, the first arc runs from pi (left) to 1.5 pi (top), and each
        // further corner starts a quarter turn later. This must match the order of the centres.
        const float from = std::numbers::pi_v<float> * (1.0F + 0.5F * static_cast<float>(corner));
        for (int i = 0; i <= STEPS; ++i) {
            const float a = from + 0.5F * std::numbers::pi_v<float> * static_cast<float>(i) /
                                       static_cast<float>(STEPS);
            points.push_back(centers[static_cast<std::size_t>(corner)] +
                             Vec2f{std::cos(a), std::sin(a)} * radius);
        }
    }
    return points;
}

// The centred box: a dark fill under a border in the result's colour.
class ResultBox : public MarginContainer {
  public:
    ResultBox() : MarginContainer("ResultBox", BOX_MARGIN) {}
    Color border = match_result::WON_COLOR;
    void draw(Canvas& canvas) const override {
        std::vector<Vec2f> outline = rounded_outline(rect(), match_result::CORNER_RADIUS);
        canvas.draw_colored_polygon(outline, BOX_FILL);
        // The polygon is filled from the open outline. The polyline needs the first point again at
        // the end, or the border would lack its last side.
        outline.push_back(outline.front());
        canvas.draw_polyline(outline, border, match_result::BORDER_WIDTH);
    }
};

}  // namespace

match_result::match_result() : Control("MatchResult") {
    set_draw_order(DRAW_ORDER);
}

void match_result::initialize(bool victory, const OwnershipSummary& stats, double seconds,
                              bool ranked) {
    initialize(victory, stats.data(), seconds, ranked);
}

void match_result::initialize(bool victory, const Dict& stats, double seconds, bool ranked) {
    won = victory;
    // A deep copy keeps the caller's figures untouched when the duration is added, and replaces
    // any "seconds" they held.
    summary = stats.duplicate_deep();
    summary.set("seconds", seconds);
    // Old children are released first, so a second call replaces the panel instead of stacking
    // another one on it.
    for (Node* child : children())
        child->queue_free();

    const Color accent = won ? WON_COLOR : LOST_COLOR;
    auto& box = emplace_child<ResultBox>();
    box.border = accent;
    box_ = &box;
    auto& column = box.emplace_child<VBox>("Column");
    column.set_separation(12.0F);
    auto& title =
        column.emplace_child<Label>("ResultTitle", won ? tr("KAZANDINIZ") : tr("KAYBETTİNİZ"));
    title.set_font_size(TITLE_SIZE);
    title.set_color(accent);
    title.set_align(HAlign::center);
    auto& table = column.emplace_child<VBox>("Table");
    table.set_separation(6.0F);
    for (const Row& row : ROWS) {
        auto& line = table.emplace_child<HBox>("");
        line.set_separation(18.0F);
        auto& name = line.emplace_child<Label>("", tr(row.label));
        name.set_font_size(ROW_SIZE);
        name.set_expand(true);
        // The label is named after its field, which makes a single value easy to find in the tree.
        auto& value = line.emplace_child<Label>(row.field, value_text(row.field));
        value.set_font_size(ROW_SIZE);
        value.set_align(HAlign::right);
    }
    auto& info = column.emplace_child<Label>("ResultInfo", info_text(ranked, won));
    info.set_wrap(true);
    info.set_color(INFO_COLOR);
    info.set_font_size(15.0F);
    auto& menu = column.emplace_child<Button>("ResultMainMenu", tr("ANA MENÜYE DÖN"));
    menu.set_custom_minimum_size({0.0F, BUTTON_HEIGHT});
    menu.pressed.connect(lifetime(), [this] { menu_requested.emit(); });
    queue_layout();
}

std::string match_result::time_text(double seconds) {
    // Fractions are dropped and negative times become 0: 3725.9 gives 01:02:05. A hundred hours
    // prints three digits.
    const auto whole = static_cast<std::int64_t>(std::max(0.0, std::floor(seconds)));
    return format("%02d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
}

std::int64_t match_result::rounded_score(double score) {
    // Infinity and NaN have no nearest integer, so they show as 0.
    return std::isfinite(score) ? std::llround(score) : 0;
}

std::string match_result::info_text(bool ranked, bool won) {
    if (!ranked) return tr("Bu yerel maçın puanı sıralamaya gönderilmez.");
    return won ? tr("Sıralamalı maç • Sonucu sunucu kaydeder.")
               : tr("Yenilgi, sıralamaya zafer kaydı eklemez.");
}

// Only the time and the score need special treatment; other fields are read as integers, with 0
// for a missing one.
std::string match_result::value_text(std::string_view field) const {
    if (field == "seconds") return time_text(get_float(summary, "seconds", 0.0));
    if (field == "score_preview") {
        return format("%d", rounded_score(get_float(summary, "score_preview", 0.0)));
    }
    return format("%d", get_int(summary, Key(field), 0));
}

void match_result::layout() {
    if (box_) {
        // A 1280 wide screen gives the full 440. At 400 the margins would leave 356, so the
        // minimum of 360 wins and the side gaps shrink a little.
        const float width =
            std::max(MIN_BOX_WIDTH, std::min(BOX_WIDTH, size().x - 2.0F * BOX_MARGIN));
        // A wrapping line knows its height at a width only after a pass at that width.
        for (int pass = 0; pass < 2; ++pass) {
            const float height = box_->minimum_size().y;
            box_->set_rect({position() + (size() - Point{width, height}) * 0.5F, {width, height}});
            box_->layout();
        }
    }
}

void match_result::draw(Canvas& canvas) const {
    canvas.draw_rect(rect(), SHADE);
}

}  // namespace vortana
