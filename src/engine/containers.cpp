/*
 * Arranges child controls in rows or columns, grids, wrapped lines, margins, the centre or a
 * scrolled view. Measuring combines the children's minimum sizes, and layout() then divides rect()
 * among the same children, in the order of shown_controls(). Each layout() sets the children's
 * rectangles first and calls Control::layout() last. The setters store their values and queue a
 * layout, while wheel input on a ScrollBox lays out at once.
 */
#include "engine/containers.hpp"

#include <algorithm>
#include <vector>

#include "engine/input_event.hpp"

namespace vortana {

void BoxContainer::set_separation(float s) {
    separation_ = s;
    queue_layout();
}

// Lengths add up along the box and the largest counts across it: in a horizontal box, children of
// 30x10 and 50x20 with a separation of 4 need 84x20.
Point BoxContainer::content_minimum_size() const {
    float along = 0.0F;
    float across = 0.0F;
    const std::vector<Control*> kids = shown_controls();
    for (const Control* c : kids) {
        const Point m = c->minimum_size();
        along += vertical_ ? m.y : m.x;
        across = std::max(across, vertical_ ? m.x : m.y);
    }
    if (kids.size() > 1) along += separation_ * static_cast<float>(kids.size() - 1);
    return vertical_ ? Point{across, along} : Point{along, across};
}

void BoxContainer::layout() {
    const std::vector<Control*> kids = shown_controls();
    const Point need = content_minimum_size();
    const Rect r = rect();
    // Clamped at 0, so in a box that is too small the children keep their minimum lengths and run
    // past its end.
    const float spare = std::max(0.0F, vertical_ ? r.size.y - need.y : r.size.x - need.x);
    const auto expanders =
        std::count_if(kids.begin(), kids.end(), [](const Control* c) { return c->expands(); });
    // Expanding children get equal shares on top of their own minimum: with 200 wide, 84 needed
    // and two expanders, each gains 58.
    const float extra = expanders > 0 ? spare / static_cast<float>(expanders) : 0.0F;
    float cursor = vertical_ ? r.top() : r.left();
    for (Control* c : kids) {
        const Point m = c->minimum_size();
        const float len = (vertical_ ? m.y : m.x) + (c->expands() ? extra : 0.0F);
        if (vertical_) {
            c->set_rect({{r.left(), cursor}, {r.size.x, len}});
        } else {
            c->set_rect({{cursor, r.top()}, {len, r.size.y}});
        }
        cursor += len + separation_;
    }
    Control::layout();
}

// At least one column, because grid_sizes() divides by the count.
Grid::Grid(std::string name, int columns)
    : Control(std::move(name)), columns_(std::max(1, columns)) {}

void Grid::set_columns(int columns) {
    columns_ = std::max(1, columns);
    queue_layout();
}

void Grid::set_separation(float horizontal, float vertical) {
    h_separation_ = horizontal;
    v_separation_ = vertical;
    queue_layout();
}

namespace {

struct GridSizes {
    std::vector<float> widths;
    std::vector<float> heights;
};

GridSizes grid_sizes(const std::vector<Control*>& kids, int columns) {
    GridSizes g;
    const auto cols = static_cast<std::size_t>(columns);
    // No more widths than children, so columns that stay empty add neither width nor separation to
    // the minimum size.
    g.widths.assign(std::min(cols, kids.size()), 0.0F);
    // Rounds up to count a partly filled last row: 7 children in 3 columns give (7 + 2) / 3 = 3
    // rows, and no children give 0.
    g.heights.assign((kids.size() + cols - 1) / cols, 0.0F);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const Point m = kids[i]->minimum_size();
        g.widths[i % cols] = std::max(g.widths[i % cols], m.x);
        g.heights[i / cols] = std::max(g.heights[i / cols], m.y);
    }
    return g;
}

float total(const std::vector<float>& v, float separation) {
    float sum = 0.0F;
    for (float x : v)
        sum += x;
    if (v.size() > 1) sum += separation * static_cast<float>(v.size() - 1);
    return sum;
}

}  // namespace

Point Grid::content_minimum_size() const {
    const GridSizes g = grid_sizes(shown_controls(), columns_);
    return {total(g.widths, h_separation_), total(g.heights, v_separation_)};
}

// Cells take exactly the measured sizes; room left over in the grid's rectangle is not shared out.
void Grid::layout() {
    const std::vector<Control*> kids = shown_controls();
    const GridSizes g = grid_sizes(kids, columns_);
    const auto cols = static_cast<std::size_t>(columns_);
    float y = rect().top();
    for (std::size_t row = 0; row < g.heights.size(); ++row) {
        float x = rect().left();
        for (std::size_t col = 0; col < cols; ++col) {
            const std::size_t i = row * cols + col;
            // Ends a short last row, and also keeps col within g.widths, which is shorter than
            // cols when there are fewer children than columns.
            if (i >= kids.size()) break;
            kids[i]->set_rect({{x, y}, {g.widths[col], g.heights[row]}});
            x += g.widths[col] + h_separation_;
        }
        y += g.heights[row] + v_separation_;
    }
    Control::layout();
}

void FlowContainer::set_separation(float horizontal, float vertical) {
    h_separation_ = horizontal;
    v_separation_ = vertical;
    queue_layout();
}

// Does both the measuring and the placing, so the two wrap by the same rule; with null rects it
// only returns the total height.
float FlowContainer::place(float width, std::vector<Rect>* rects) const {
    float x = 0.0F;
    float y = 0.0F;
    float line_height = 0.0F;
    bool line_empty = true;
    for (Control* c : shown_controls()) {
        const Point m = c->minimum_size();
        // With width 100, separation 5 and three children 40 wide, the second ends at 85 and
        // stays, while the third would end at 130 and wraps. The first child never wraps, so one
        // that is too wide leaves no blank line above it. After a wrap the same child fills the
        // new line at once, so line_empty need not be set again.
        if (!line_empty && x + m.x > width) {
            y += line_height + v_separation_;
            x = 0.0F;
            line_height = 0.0F;
        }
        if (rects) rects->push_back({{rect().left() + x, rect().top() + y}, m});
        x += m.x + h_separation_;
        line_height = std::max(line_height, m.y);
        line_empty = false;
    }
    return line_empty ? 0.0F : y + line_height;
}

Point FlowContainer::content_minimum_size() const {
    float widest = 0.0F;
    for (const Control* c : shown_controls())
        widest = std::max(widest, c->minimum_size().x);
    // The height depends on the width the container has now, but is never measured for less than
    // the widest child, which is the width it asks for.
    const float height = place(std::max(rect().size.x, widest), nullptr);
    return {widest, height};
}

void FlowContainer::layout() {
    std::vector<Rect> rects;
    place(rect().size.x, &rects);
    const std::vector<Control*> kids = shown_controls();
    // The indexes match because place() adds one rectangle per shown control, in the same order.
    for (std::size_t i = 0; i < kids.size(); ++i)
        kids[i]->set_rect(rects[i]);
    Control::layout();
}

MarginContainer::MarginContainer(std::string name, float all)
    : Control(std::move(name)), left_(all), top_(all), right_(all), bottom_(all) {}

void MarginContainer::set_margins(float left, float top, float right, float bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    queue_layout();
}

Point MarginContainer::content_minimum_size() const {
    Point m{};
    // The children share one area on top of each other, so the largest counts, not the sum; a
    // 50x20 child with margins of 8 needs 66x36.
    for (const Control* c : shown_controls()) {
        const Point s = c->minimum_size();
        m = {std::max(m.x, s.x), std::max(m.y, s.y)};
    }
    return {m.x + left_ + right_, m.y + top_ + bottom_};
}

void MarginContainer::layout() {
    const Rect r = rect();
    // Margins larger than the container leave an inner size of 0, not a negative one.
    const Rect inner{
        {r.left() + left_, r.top() + top_},
        {std::max(0.0F, r.size.x - left_ - right_), std::max(0.0F, r.size.y - top_ - bottom_)}};
    for (Control* c : shown_controls())
        c->set_rect(inner);
    Control::layout();
}

Point CenterContainer::content_minimum_size() const {
    Point m{};
    for (const Control* c : shown_controls()) {
        const Point s = c->minimum_size();
        m = {std::max(m.x, s.x), std::max(m.y, s.y)};
    }
    return m;
}

void CenterContainer::layout() {
    const Rect r = rect();
    for (Control* c : shown_controls()) {
        const Point m = c->minimum_size();
        // A child larger than the container sticks out equally on both sides: 140 wide in 100
        // starts 20 before the left edge.
        c->set_rect({{r.left() + (r.size.x - m.x) / 2.0F, r.top() + (r.size.y - m.y) / 2.0F}, m});
    }
    Control::layout();
}

// Only the first shown child is scrolled and given a rectangle by layout().
Control* ScrollBox::content() const {
    const std::vector<Control*> kids = shown_controls();
    return kids.empty() ? nullptr : kids.front();
}

// Content 500 high in a box 200 high can scroll by 300; content that fits gives 0. Never being
// negative, the result is a valid upper bound for std::clamp.
Point ScrollBox::max_offset() const {
    const Control* c = content();
    if (!c) return {};
    const Point m = c->minimum_size();
    return {std::max(0.0F, m.x - rect().size.x), std::max(0.0F, m.y - rect().size.y)};
}

void ScrollBox::set_offset(Point offset) {
    const Point hi = max_offset();
    offset_ = {std::clamp(offset.x, 0.0F, hi.x), std::clamp(offset.y, 0.0F, hi.y)};
    queue_layout();
}

void ScrollBox::layout() {
    // The box or its content may have changed size since the offset was set, so it is clamped
    // again before use.
    const Point hi = max_offset();
    offset_ = {std::clamp(offset_.x, 0.0F, hi.x), std::clamp(offset_.y, 0.0F, hi.y)};
    if (Control* c = content()) {
        const Point m = c->minimum_size();
        // Content moves against the offset, and content smaller than the box is stretched to fill
        // it.
        c->set_rect({rect().position - offset_,
                     {std::max(m.x, rect().size.x), std::max(m.y, rect().size.y)}});
    }
    Control::layout();
}

bool ScrollBox::gui_input(const InputEvent& event) {
    const auto* wheel = event.as<MouseWheelEvent>();
    if (!wheel) return false;
    const Point before = offset_;
    set_offset(
        {offset_.x + wheel->delta.x * wheel_step_, offset_.y - wheel->delta.y * wheel_step_});
    layout();
    // Compares the offset after clamping, so a wheel turn at the end of the range returns false,
    // just like an event of another kind.
    return !(before == offset_);
}

}  // namespace vortana
