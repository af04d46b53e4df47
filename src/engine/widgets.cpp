/*
 * Implements the engine's basic controls, a markup parser for styled text and a value animator.
 * Input reaches a control through gui_input(), which returns whether the event was taken; it
 * changes the control's state and then emits a signal, so listeners see the new state. Drawing is
 * const and works from that state, from rect() and from text metrics, with colours multiplied by
 * the effective modulate. Content that changes a control's natural size is followed by
 * minimum_size_changed(). Selection has a silent form, select(), beside the paths that emit
 * item_selected.
 */
#include "engine/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/translation.hpp"
#include "engine/font_utf8.hpp"
#include "engine/input_event.hpp"

namespace vortana {

namespace {

const Color FACE = {0.22F, 0.24F, 0.3F, 1.0F};
const Color FACE_DISABLED = {0.15F, 0.15F, 0.17F, 1.0F};
const Color TEXT_DISABLED = {0.55F, 0.55F, 0.55F, 1.0F};
const Color FIELD = {0.05F, 0.05F, 0.08F, 1.0F};
const Color SELECTED = {0.3F, 0.4F, 0.6F, 1.0F};
// Handed out by reference for rows that do not exist, so it has to outlive the call.
const Value NO_METADATA;

// The text cut after a code point and closed by "…" so that it fits `width`; whole when it
// fits. The longest prefix that fits is found by halving, as a list draws every frame.
std::string elided(const TextMetrics& m, const std::string& text, float width) {
    if (m.line_width(text) <= width) return text;
    static constexpr std::string_view ELLIPSIS = "…";
    // ends[i] is the byte offset just after code point i + 1, so a cut at one of them never splits
    // a character.
    std::vector<std::size_t> ends;
    for (std::size_t pos = 0; pos < text.size();) {
        next_code_point(text, pos);
        ends.push_back(pos);
    }
    const auto fits = [&](std::size_t count) {
        std::string candidate = text.substr(0, count == 0 ? 0 : ends[count - 1]);
        candidate += ELLIPSIS;
        return m.line_width(candidate) <= width;
    };
    // With ten code points of which four fit beside the ellipsis, mid runs 5, 2, 3, 4 and ends at
    // low 4, high 5; the text is cut at ends[3].
    std::size_t low = 0, high = ends.size();  // fits(low) is assumed; high never fits
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        (fits(mid) ? low : high) = mid;
    }
    // With low at 0 the ellipsis stands alone, even where it is itself wider than the space.
    return text.substr(0, low == 0 ? 0 : ends[low - 1]) + std::string(ELLIPSIS);
}

std::size_t code_point_count(std::string_view s) {
    std::size_t n = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        next_code_point(s, pos);
        ++n;
    }
    return n;
}

// The x where a line of `width` starts inside `r`.
float aligned_x(const Rect& r, float width, HAlign align) {
    // A centred line wider than r starts left of it: 120 in a width of 100 begins 10 before the
    // left edge. Callers that must stay inside shorten the text or clip.
    switch (align) {
        case HAlign::center:
            return r.left() + (r.size.x - width) / 2.0F;
        case HAlign::right:
            return r.right() - width;
        case HAlign::left:
            break;
    }
    return r.left();
}

// One line vertically centred in r.
void draw_centered_text(Canvas& canvas, const TextMetrics& m, const Rect& r, std::string_view text,
                        Color color, HAlign align = HAlign::center) {
    if (!m.font || text.empty()) return;
    const TextSize size = m.measure(text);
    const float x = aligned_x(r, size.width, align);
    // draw_string() is given the baseline, not the top of the text. In a 30 high box, text 20 high
    // with an ascent of 15 has its baseline at top + 5 + 15.
    const float y = r.top() + (r.size.y - size.height) / 2.0F + m.ascent();
    canvas.draw_string(*m.font, {x, y}, text, m.size, color);
}

bool is_left_click(const InputEvent& event, bool pressed) {
    const auto* b = event.as<MouseButtonEvent>();
    return b && b->button == MouseButton::left && b->pressed == pressed;
}

}  // namespace

void Panel::draw(Canvas& canvas) const {
    canvas.draw_rect(rect(), color_ * effective_modulate());
}

// A panel that stops the mouse also takes the wheel; clicks are not taken here.
bool Panel::gui_input(const InputEvent& event) {
    return event.is<MouseWheelEvent>() && mouse_filter() == MouseFilter::stop;
}

Label::Label(std::string name, std::string text)
    : Control(std::move(name)), text_(std::move(text)) {
    set_mouse_filter(MouseFilter::ignore);
}

void Label::set_text(std::string text) {
    // An unchanged text skips the new layout, so setting it again on every frame costs only the
    // comparison.
    if (text == text_) return;
    text_ = std::move(text);
    minimum_size_changed();
}

void Label::set_wrap(bool on) {
    wrap_ = on;
    minimum_size_changed();
}

std::vector<std::string> Label::lines() const {
    return metrics().wrap(text_, wrap_ ? size().x : 0.0F);
}

// Unwrapped, the text's own size. Wrapped, the width is 0, leaving it to the layout, and the
// height follows from how the text breaks at the current size().x, so it can change with the
// width.
Point Label::content_minimum_size() const {
    const TextMetrics m = metrics();
    if (!wrap_) {
        const TextSize s = m.measure(text_);
        return {s.width, s.height};
    }
    const auto n = static_cast<float>(lines().size());
    // The first line counts with its measured height and the further ones with the line height:
    // three lines at 18 and 20 give 18 + 2 * 20 = 58.
    return {0.0F, m.measure({}).height + m.line_height() * (n - 1.0F)};
}

void Label::draw(Canvas& canvas) const {
    const TextMetrics m = metrics();
    if (!m.font) return;
    const Color c = color_ * effective_modulate();
    float baseline = rect().top() + m.ascent();
    for (const std::string& line : lines()) {
        // An empty line draws nothing but still moves the baseline down.
        if (!line.empty()) {
            const float x = aligned_x(rect(), m.line_width(line), align_);
            canvas.draw_string(*m.font, {x, baseline}, line, m.size, c, outline_);
        }
        baseline += m.line_height();
    }
}

namespace {

// Takes exactly a hash and six hex digits in either case; anything else gives no colour, and the
// caller then keeps the tag as text.
std::optional<Color> parse_hex_color(std::string_view s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    int v[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        const char ch = s[i + 1];
        int d = 0;
        if (ch >= '0' && ch <= '9') {
            d = ch - '0';
        } else if (ch >= 'a' && ch <= 'f') {
            d = ch - 'a' + 10;
        } else if (ch >= 'A' && ch <= 'F') {
            d = ch - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // Two digits go to one channel: for "1A" it holds 1 and then 1 * 16 + 10 = 26.
        v[i / 2] = v[i / 2] * 16 + d;
    }
    return Color::from_rgba8({static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                              static_cast<std::uint8_t>(v[2]), 255});
}

}  // namespace

// Splits markup into runs of one style. Colours nest on a stack and bold is a depth count, so a
// closing tag returns to the style around it; a tag left open holds to the end. A closing tag with
// nothing open, an unknown tag and a bad colour stay visible as text.
std::vector<TextRun> parse_rich_text(std::string_view markup) {
    std::vector<TextRun> runs;
    std::vector<Color> colors;
    int bold = 0;
    auto append = [&](std::string_view text) {
        if (text.empty()) return;
        // No colour means the run takes the colour of the widget that draws it.
        std::optional<Color> color;
        if (!colors.empty()) color = colors.back();
        // Text of the same style joins the previous run, so a bracket kept as text does not split
        // it: "a[x]b" comes out as one run.
        if (!runs.empty() && runs.back().color == color && runs.back().bold == (bold > 0)) {
            runs.back().text += text;
        } else {
            runs.push_back({std::string(text), color, bold > 0});
        }
    };
    std::size_t pos = 0;
    while (pos < markup.size()) {
        const std::size_t open = markup.find('[', pos);
        if (open == std::string_view::npos) {
            append(markup.substr(pos));
            break;
        }
        append(markup.substr(pos, open - pos));
        const std::size_t close = markup.find(']', open);
        bool tag = false;
        if (close != std::string_view::npos) {
            const std::string_view body = markup.substr(open + 1, close - open - 1);
            if (body == "b") {
                ++bold;
                tag = true;
            } else if (body == "/b" && bold > 0) {
                --bold;
                tag = true;
            } else if (body == "/color" && !colors.empty()) {
                colors.pop_back();
                tag = true;
            } else if (body.starts_with("color=")) {
                if (const auto c = parse_hex_color(body.substr(6))) {
                    colors.push_back(*c);
                    tag = true;
                }
            }
        }
        if (tag) {
            pos = close + 1;
        } else {
            // Not a tag: the bracket is text, and scanning goes on after it.
            append("[");
            // Only the bracket is passed over, not the whole would-be tag, so a real tag inside it
            // is still found: "[[b]x" gives a plain "[" and a bold "x".
            pos = open + 1;
        }
    }
    return runs;
}

RichText::RichText(std::string name, std::string markup) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::ignore);
    set_markup(std::move(markup));
}

void RichText::set_markup(std::string markup) {
    markup_ = std::move(markup);
    // Parsed once here; drawing and measuring work from the runs, so markup_ must not change
    // without them.
    runs_ = parse_rich_text(markup_);
    minimum_size_changed();
}

std::string RichText::plain_text() const {
    std::string out;
    for (const TextRun& r : runs_)
        out += r.text;
    return out;
}

Point RichText::content_minimum_size() const {
    const TextSize s = metrics().measure(plain_text());
    return {s.width, s.height};
}

// Runs follow each other on a line: x carries over from one to the next and returns to the left
// edge only at a newline. There is no wrapping.
void RichText::draw(Canvas& canvas) const {
    const TextMetrics m = metrics();
    if (!m.font) return;
    const Color mod = effective_modulate();
    float x = rect().left();
    float baseline = rect().top() + m.ascent();
    for (const TextRun& run : runs_) {
        const Color c = run.color.value_or(color_) * mod;
        const Font& f = (run.bold && bold_font_) ? *bold_font_ : *m.font;
        TextOutline outline;
        // Without a bold font, an outline in the text's own colour thickens the strokes: 2 wide at
        // size 48, 1 at size 24 and never below 0.5.
        if (run.bold && !bold_font_) outline = {std::max(0.5F, m.size / 24.0F), c};
        std::size_t start = 0;
        // A run may hold several lines. After a trailing newline the last segment is empty, and
        // the next run starts on the new line.
        while (start <= run.text.size()) {
            std::size_t nl = run.text.find('\n', start);
            const bool last = nl == std::string::npos;
            if (last) nl = run.text.size();
            const std::string_view segment = std::string_view(run.text).substr(start, nl - start);
            if (!segment.empty()) {
                canvas.draw_string(f, {x, baseline}, segment, m.size, c, outline);
                x += f.line_width(segment, m.size);
            }
            if (last) break;
            x = rect().left();
            baseline += m.line_height();
            start = nl + 1;
        }
    }
}

Button::Button(std::string name, std::string caption)
    : Control(std::move(name)), caption_(std::move(caption)) {
    set_focus_mode(FocusMode::all);
}

void Button::set_caption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    minimum_size_changed();
}

void Button::set_disabled(bool disabled) {
    disabled_ = disabled;
    // Disabling between press and release drops the click for good, even if the button is enabled
    // again before the release.
    if (disabled) held_ = false;
}

Point Button::content_minimum_size() const {
    const TextSize s = metrics().measure(caption_);
    return {s.width + 2.0F * PADDING_X, s.height + 2.0F * PADDING_Y};
}

// Runs the subclass hook before the signal, so listeners to pressed find a check box already
// flipped or an option already changed. Calling it from code acts like a click, and false means
// disabled.
bool Button::press() {
    if (disabled_) return false;
    on_pressed();
    pressed.emit();
    return true;
}

bool Button::gui_input(const InputEvent& event) {
    if (is_left_click(event, true)) {
        // A disabled button still takes the press but does not arm, so the release after it does
        // nothing.
        held_ = !disabled_;
        return true;
    }
    if (is_left_click(event, false)) {
        // A click needs a press that began on this button. held_ is cleared before press() so that
        // the button is at rest when callbacks run.
        const bool click = held_ && !disabled_;
        held_ = false;
        // Last: the callback may free this button's screen (deferred, so `this` stays valid).
        if (click) press();
        return true;
    }
    return false;
}

Color Button::face_color() const {
    return (disabled_ ? FACE_DISABLED : FACE) * tint_ * effective_modulate();
}

void Button::draw(Canvas& canvas) const {
    canvas.draw_rect(rect(), face_color());
    const Color text = (disabled_ ? TEXT_DISABLED : Color::white()) * effective_modulate();
    const TextMetrics m = metrics();
    if (!m.font || caption_.empty()) return;
    // Each line centred on its own, the block centred in the box; a line wider than the box
    // is cut with an ellipsis rather than drawn past its edge.
    std::vector<std::string_view> lines;
    // Without a further newline nl is npos, and substr() limits the huge count to the rest of the
    // caption. "A\nB" gives two lines, and a trailing newline gives a last empty one.
    for (std::size_t start = 0;;) {
        const std::size_t nl = caption_.find('\n', start);
        lines.push_back(std::string_view(caption_).substr(start, nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    const float room = std::max(0.0F, rect().size.x - 2.0F * PADDING_X);
    const float block = m.measure(caption_).height;
    float baseline = rect().top() + (rect().size.y - block) / 2.0F + m.ascent();
    for (const std::string_view line : lines) {
        // Measured and cut per line, so one long line does not shorten the others.
        const std::string shown = elided(m, std::string(line), room);
        if (!shown.empty()) {
            const float x = aligned_x(rect(), m.line_width(shown), HAlign::center);
            canvas.draw_string(*m.font, {x, baseline}, shown, m.size, text);
        }
        baseline += m.line_height();
    }
}

CheckBox::CheckBox(std::string name, std::string caption)
    : Button(std::move(name), std::move(caption)) {}

Point CheckBox::content_minimum_size() const {
    const Point b = Button::content_minimum_size();
    // The extra line height makes room for the mark, which is 0.8 of it.
    return {b.x + metrics().line_height(), b.y};
}

// Called from press(), so toggled comes before pressed, and both see the new value.
void CheckBox::on_pressed() {
    checked_ = !checked_;
    toggled.emit(checked_);
}

void CheckBox::draw(Canvas& canvas) const {
    const TextMetrics m = metrics();
    const float box = m.line_height() * 0.8F;
    const Rect r = rect();
    // With a line height of 20 the box is 16 wide, and the checked square inside it is 8 wide, 4
    // in from each side.
    const Rect mark{{r.left() + PADDING_X / 2.0F, r.top() + (r.size.y - box) / 2.0F}, {box, box}};
    const Color mod = effective_modulate();
    canvas.draw_rect(mark, FIELD * mod);
    if (checked_) {
        const Rect inner{{mark.left() + box / 4.0F, mark.top() + box / 4.0F},
                         {box / 2.0F, box / 2.0F}};
        canvas.draw_rect(inner, Color::white() * mod);
    }
    const Rect text{{mark.right(), r.top()}, {std::max(0.0F, r.right() - mark.right()), r.size.y}};
    draw_centered_text(canvas, m, text, caption(),
                       (is_disabled() ? TEXT_DISABLED : Color::white()) * mod, HAlign::left);
}

int ItemRows::add(std::string text, Value metadata) {
    rows_.push_back({std::move(text), std::move(metadata)});
    return count() - 1;
}

const std::string& ItemRows::text(int index) const {
    // Gives an index out of range something to refer to, so callers need no check of their own.
    static const std::string none;
    return (index >= 0 && index < count()) ? rows_[static_cast<std::size_t>(index)].text : none;
}

const Value& ItemRows::metadata(int index) const {
    return (index >= 0 && index < count()) ? rows_[static_cast<std::size_t>(index)].metadata
                                           : NO_METADATA;
}

OptionButton::OptionButton(std::string name) : Button(std::move(name)) {}

void OptionButton::add_item(std::string text, Value metadata) {
    items_.add(std::move(text), std::move(metadata));
    // The first item becomes the choice by itself, without item_selected; from then on selected_
    // is valid until clear_items().
    if (selected_ < 0) select(0);
    minimum_size_changed();
}

void OptionButton::clear_items() {
    items_.clear();
    selected_ = -1;
    set_caption({});
}

// Changes the choice without a signal, for setting it from code. A bad index leaves everything as
// it was.
bool OptionButton::select(int index) {
    if (index < 0 || index >= item_count()) return false;
    selected_ = index;
    set_caption(item_text(index));
    return true;
}

// The user's path: emits item_selected only when the index really changes. Choosing the current
// item again returns true without a signal.
bool OptionButton::choose(int index) {
    const int before = selected_;
    if (!select(index)) return false;
    if (selected_ != before) item_selected.emit(selected_);
    return true;
}

Point OptionButton::content_minimum_size() const {
    // As wide as the widest item, so choosing one does not move the layout.
    const TextMetrics m = metrics();
    float w = m.measure(caption()).width;
    for (int i = 0; i < items_.count(); ++i)
        w = std::max(w, m.measure(items_.text(i)).width);
    const Point b = Button::content_minimum_size();
    return {w + 2.0F * PADDING_X, b.y};
}

void OptionButton::on_pressed() {
    if (items_.count() == 0) return;
    // A press moves on to the next item and wraps: with three items, 2 goes to (2 + 1) % 3 = 0.
    // The check above keeps an empty list from dividing by zero.
    choose((selected_ + 1) % item_count());
}

// A max below min is raised to min, and a step that is not positive becomes 0, which turns
// snapping off. The value starts at min.
SpinBox::SpinBox(std::string name, double min, double max, double step)
    : Control(std::move(name)),
      min_(min),
      max_(std::max(min, max)),
      step_(step > 0.0 ? step : 0.0),
      value_(min) {
    set_focus_mode(FocusMode::all);
}

double SpinBox::snapped(double v) const {
    // Caught first, because clamp() would let a NaN through: its comparisons are all false.
    if (!std::isfinite(v)) v = min_;
    v = std::clamp(v, min_, max_);
    // Steps count from min, not from 0, and max can be reached off the grid. With 0 to 10 in steps
    // of 4, 9 becomes 8, while 10 rounds to 12 and is held at 10.
    if (step_ > 0.0) v = std::min(max_, min_ + std::round((v - min_) / step_) * step_);
    return v;
}

void SpinBox::set_range(double min, double max) {
    min_ = min;
    max_ = std::max(min, max);
    // The old value is fitted to the new range, which may emit value_changed; set_step() does the
    // same.
    set_value(value_);
}

void SpinBox::set_step(double step) {
    step_ = step > 0.0 ? step : 0.0;
    set_value(value_);
}

void SpinBox::set_value(double value) {
    const double v = snapped(value);
    // Compared after snapping, so an input that lands on the current step emits nothing, nor does
    // a further step at the end of the range.
    if (v == value_) return;
    value_ = v;
    value_changed.emit(value_);
}

std::string SpinBox::display_text() const {
    char buf[64];
    const bool whole = std::floor(step_) == step_ && std::floor(min_) == min_;
    std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%.2f", value_);
    return buf;
}

Point SpinBox::content_minimum_size() const {
    const TextMetrics m = metrics();
    char buf[64];
    // Measured from the larger end of the range with a minus sign, not from the value, so the box
    // keeps its width while the value changes: -5 to 120 is measured as "-120".
    std::snprintf(buf, sizeof buf, "%.0f", std::max(std::fabs(min_), std::fabs(max_)));
    const float digits = m.measure(std::string("-") + buf).width;
    return {digits + 2.0F * Button::PADDING_X + m.line_height(),
            m.measure("0").height + 2.0F * Button::PADDING_Y};
}

bool SpinBox::gui_input(const InputEvent& event) {
    if (const auto* w = event.as<MouseWheelEvent>()) {
        // Only the sign of the wheel movement counts: one event is one step, however far it
        // turned. Unlike the arrow keys, the wheel needs no focus.
        set_value(value_ + (w->delta.y > 0.0F ? step_ : w->delta.y < 0.0F ? -step_ : 0.0));
        return true;
    }
    if (const auto* k = event.as<KeyEvent>(); k && k->pressed && has_focus()) {
        if (k->key == KeyCode::up) {
            set_value(value_ + step_);
            return true;
        }
        if (k->key == KeyCode::down) {
            set_value(value_ - step_);
            return true;
        }
    }
    return false;
}

void SpinBox::draw(Canvas& canvas) const {
    canvas.draw_rect(rect(), FIELD * effective_modulate());
    draw_centered_text(canvas, metrics(), rect(), display_text(),
                       Color::white() * effective_modulate());
}

void ProgressBar::set_range(double min, double max) {
    min_ = min;
    max_ = max;
}

double ProgressBar::ratio() const {
    // Written as a negation so that a NaN bound also ends here; an empty range gives 0 instead of
    // a division by zero.
    if (!(max_ > min_)) return 0.0;
    // Values outside the range are kept in value_ but drawn at the ends: 30 in 20 to 60 gives
    // 0.25, and 70 gives 1.
    return std::clamp((value_ - min_) / (max_ - min_), 0.0, 1.0);
}

Point ProgressBar::content_minimum_size() const {
    return {0.0F, metrics().line_height()};
}

void ProgressBar::draw(Canvas& canvas) const {
    const Color mod = effective_modulate();
    canvas.draw_rect(rect(), FIELD * mod);
    Rect fill = rect();
    fill.size.x = static_cast<float>(static_cast<double>(fill.size.x) * ratio());
    if (!fill.empty()) canvas.draw_rect(fill, fill_ * mod);
}

ItemList::ItemList(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::all);
}

int ItemList::add_item(std::string text, Value metadata) {
    const int index = items_.add(std::move(text), std::move(metadata));
    minimum_size_changed();
    return index;
}

void ItemList::clear() {
    items_.clear();
    selected_ = -1;
    minimum_size_changed();
}

bool ItemList::select(int index) {
    // -1 is allowed and clears the selection. No signal is sent from here.
    if (index < -1 || index >= item_count()) return false;
    selected_ = index;
    return true;
}

float ItemList::row_height() const {
    return metrics().line_height() + 2.0F * Button::PADDING_Y;
}

// The row under p, or -1 outside the list or below its last row. With the top at 100 and rows of
// 20, y = 145 is row 2, which needs at least three items. The contains() check keeps the division
// from going negative.
int ItemList::row_at(Point p) const {
    if (!rect().contains(p)) return -1;
    const auto row = static_cast<int>(std::floor((p.y - rect().top()) / row_height()));
    return row < item_count() ? row : -1;
}

Point ItemList::content_minimum_size() const {
    const TextMetrics m = metrics();
    float w = 0.0F;
    for (int i = 0; i < items_.count(); ++i)
        w = std::max(w, m.line_width(items_.text(i)));
    return {w + 2.0F * Button::PADDING_X, row_height() * static_cast<float>(items_.count())};
}

bool ItemList::gui_input(const InputEvent& event) {
    if (!is_left_click(event, true)) return false;
    // position() can be read without a check because is_left_click() has already made this a mouse
    // button event.
    const int row = row_at(*event.position());
    // A press on the selected row is taken but sends no signal; one on the empty space below the
    // rows is not taken.
    if (row >= 0 && row != selected_) {
        selected_ = row;
        item_selected.emit(row);
    }
    return row >= 0;
}

void ItemList::draw(Canvas& canvas) const {
    const Color mod = effective_modulate();
    canvas.draw_rect(rect(), FIELD * mod);
    const TextMetrics m = metrics();
    const float h = row_height();
    // A long row, or rows past the bottom, stay inside the list.
    canvas.push_clip_rect(rect());
    for (int i = 0; i < item_count(); ++i) {
        const Rect row{{rect().left(), rect().top() + h * static_cast<float>(i)},
                       {rect().size.x, h}};
        if (i == selected_) canvas.draw_rect(row, SELECTED * mod);
        const Rect text{{row.left() + Button::PADDING_X, row.top()}, {row.size.x, h}};
        // The text starts one padding in, and the cut leaves another on the right; the clip then
        // only has to hold back rows past the edge.
        const float room = std::max(0.0F, row.size.x - 2.0F * Button::PADDING_X);
        draw_centered_text(canvas, m, text, elided(m, item_text(i), room), Color::white() * mod,
                           HAlign::left);
    }
    // Must match the push above on every path, or the clip would stay on for what is drawn next.
    canvas.pop_clip_rect();
}

TextField::TextField(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::click);
}

// Keeps at most max_length_ code points, where 0 means no limit. With a limit of 2, "ñab" keeps
// "ña", which is 3 bytes. Does not emit text_changed; that is for typing.
void TextField::set_text(std::string text) {
    text_ = std::move(text);
    if (max_length_ > 0 && code_point_count(text_) > max_length_) {
        std::size_t pos = 0;
        for (std::size_t i = 0; i < max_length_; ++i)
            next_code_point(text_, pos);
        text_.resize(pos);
    }
}

void TextField::set_secret(bool on) {
    secret_ = on;
    // Room for the longest text up front, so typing never moves it and leaves a copy behind.
    if (on && max_length_ > 0) text_.reserve(max_length_ * 4);
}

void TextField::wipe() {
    // Written through volatile, since the compiler could otherwise drop writes to bytes that are
    // not read again.
    volatile char* bytes = text_.data();
    for (std::size_t i = 0; i < text_.size(); ++i)
        bytes[i] = '\0';
    text_.clear();
}

void TextField::set_max_length(std::size_t n) {
    max_length_ = n;
    // Passes the text through set_text() once more, so a lower limit cuts what is already there.
    set_text(std::move(text_));
}

std::string TextField::display_text() const {
    if (!secret_) return text_;
    // One star per code point, not per byte, so an accented letter does not show as two.
    return std::string(code_point_count(text_), '*');
}

Point TextField::content_minimum_size() const {
    const TextMetrics m = metrics();
    return {m.size * 4.0F, m.measure("0").height + 2.0F * Button::PADDING_Y};
}

bool TextField::gui_input(const InputEvent& event) {
    if (is_left_click(event, true)) return true;  // the base has focused it
    if (!has_focus()) return false;
    if (const auto* t = event.as<TextEvent>()) {
        std::string typed;
        // The inner min keeps the unsigned subtraction from wrapping when the text is at its
        // limit: 6 of 8 leaves 2. Without a limit the byte count serves, as a code point takes at
        // least one byte.
        std::size_t room = max_length_ > 0
                               ? max_length_ - std::min(max_length_, code_point_count(text_))
                               : t->text.size();
        std::size_t pos = 0;
        while (pos < t->text.size() && room > 0) {
            const char32_t cp = next_code_point(t->text, pos);
            // Tabs and newlines are skipped without using up room.
            if (cp < 0x20) continue;  // a line field
            append_utf8(typed, cp);
            --room;
        }
        if (!typed.empty()) {
            text_ += typed;
            text_changed.emit(text_);
        }
        return true;
    }
    if (const auto* k = event.as<KeyEvent>(); k && k->pressed) {
        if (k->key == KeyCode::backspace) {
            if (!text_.empty()) {
                // Back to the start of the last code point.
                std::size_t cut = text_.size() - 1;
                // Continuation bytes have the form 10xxxxxx. For "é", the bytes C3 A9, the cut
                // moves from A9 back to C3 and both go.
                while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0U) == 0x80U)
                    --cut;
                text_.resize(cut);
                text_changed.emit(text_);
            }
            return true;
        }
        if (k->key == KeyCode::enter || k->key == KeyCode::kp_enter) {
            // The text stays in the field; clearing it is up to the listener.
            submitted.emit(text_);
            return true;
        }
    }
    return false;
}

void TextField::draw(Canvas& canvas) const {
    const Color mod = effective_modulate();
    canvas.draw_rect(rect(), FIELD * mod);
    const Rect inner{{rect().left() + Button::PADDING_X, rect().top()}, rect().size};
    if (text_.empty()) {
        draw_centered_text(canvas, metrics(), inner, placeholder_, TEXT_DISABLED * mod,
                           HAlign::left);
    } else {
        draw_centered_text(canvas, metrics(), inner, display_text(), Color::white() * mod,
                           HAlign::left);
    }
}

// Builds its own fixed tree: a margin around a column of title, text and a row of two buttons. The
// children belong to the tree, and the pointers kept here only refer to them. It starts hidden
// until popup().
Dialog::Dialog(std::string name) : Panel(std::move(name)) {
    set_visible(false);
    margin_ = &emplace_child<MarginContainer>("Margin", 12.0F);
    auto& column = margin_->emplace_child<VBox>("Column");
    column.set_separation(8.0F);
    title_ = &column.emplace_child<Label>("Title");
    text_ = &column.emplace_child<Label>("Text");
    auto& actions = column.emplace_child<HBox>("Actions");
    ok_ = &actions.emplace_child<Button>("Ok", tr("Tamam"));
    cancel_ = &actions.emplace_child<Button>("Cancel", tr("İptal"));
    // Tied to lifetime() because the lambda holds this.
    ok_->pressed.connect(lifetime(), [this] { confirm(); });
    cancel_->pressed.connect(lifetime(), [this] { cancel(); });
}

void Dialog::set_title(std::string text) {
    title_->set_text(std::move(text));
}

void Dialog::set_text(std::string text) {
    text_->set_text(std::move(text));
}

Point Dialog::content_minimum_size() const {
    return margin_->minimum_size();
}

void Dialog::layout() {
    // The margin must have its rectangle before the base lays out what is inside it.
    margin_->set_rect(rect());
    Control::layout();
}

// Shows the dialog at its minimum size, centred: in an area of 800 by 600, one of 300 by 200
// starts 250 in and 200 down. The OK button gets the focus.
void Dialog::popup(const Rect& area) {
    set_visible(true);
    const Point m = minimum_size();
    set_rect(
        {{area.left() + (area.size.x - m.x) / 2.0F, area.top() + (area.size.y - m.y) / 2.0F}, m});
    layout();
    ok_->grab_focus();
}

// Hides first, so a listener may call popup() again without having it undone; cancel() keeps the
// same order.
void Dialog::confirm() {
    set_visible(false);
    confirmed.emit();
}

void Dialog::cancel() {
    set_visible(false);
    cancelled.emit();
}

bool Dialog::gui_input(const InputEvent& event) {
    const auto* k = event.as<KeyEvent>();
    if (!k || !k->pressed || !is_shown_in_tree()) return false;
    // Escape works only while the cancel button is visible, so a dialog with OK alone has to be
    // confirmed.
    if (k->key == KeyCode::escape && cancel_->is_visible()) {
        cancel();
        return true;
    }
    if (k->key == KeyCode::enter || k->key == KeyCode::kp_enter) {
        confirm();
        return true;
    }
    return false;
}

namespace {
// Shared by all tweens and off at first: until it is switched on, a tween jumps straight to its
// end value.
bool& animations_flag() {
    static bool on = false;
    return on;
}
}  // namespace

void Tween::set_animations_enabled(bool on) {
    animations_flag() = on;
}

bool Tween::animations_enabled() {
    return animations_flag();
}

// Replaces a run in progress without emitting finished for it. With animations off or no positive
// duration, the end value is applied and finished emitted before this returns, so connect
// listeners first.
void Tween::start(std::function<void(double)> apply, double from, double to, double duration) {
    apply_ = std::move(apply);
    from_ = from;
    to_ = to;
    duration_ = duration;
    elapsed_ = 0.0;
    running_ = true;
    if (!animations_enabled() || !(duration > 0.0)) {
        process(0.0);
        return;
    }
    if (apply_) apply_(from_);
}

void Tween::process(double dt) {
    if (!running_) return;
    elapsed_ += dt;
    // From 10 to 20 over 2 seconds, 0.5 elapsed gives t = 0.25 and 12.5. A late frame is held at t
    // = 1 and does not overshoot. Switching animations off in mid-run ends it at the next call.
    const bool done = !animations_enabled() || !(duration_ > 0.0) || elapsed_ >= duration_;
    const double t = done ? 1.0 : elapsed_ / duration_;
    if (apply_) apply_(from_ + (to_ - from_) * t);
    if (done) {
        // Cleared before the signal, so a listener can call start() for the next run without
        // having it stopped here.
        running_ = false;
        finished.emit();
    }
}

}  // namespace vortana
