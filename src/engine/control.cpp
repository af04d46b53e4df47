/*
 * Measures and wraps text, and runs the layout, drawing and input passes that controls share.
 * Setters that affect size, visibility or spare room call queue_layout, which marks the control
 * and the controls above it; layout_queued later finds the topmost marked ones and their layout()
 * works down through the shown children. draw_tree and wants_mouse then read the rects this left
 * behind, so layout has to run before them. Text is measured with the control's own font, else the
 * shared default, else fixed proportions of the size.
 */
#include "engine/control.hpp"

#include <algorithm>

#include "engine/font_utf8.hpp"
#include "engine/input_event.hpp"
#include "engine/scene_tree.hpp"

namespace vortana {

namespace {

// Holds a share of the default font for the whole program; null until set_default_font is called.
std::shared_ptr<const Font>& default_font_slot() {
    static std::shared_ptr<const Font> font;
    return font;
}

// The views point into `text`, which must outlive them. The result has at least one entry, so
// measure can subtract 1 from its size: "" gives one empty line, "a\n" gives "a" and "".
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

}  // namespace

float TextMetrics::line_width(std::string_view line) const {
    if (font) return font->line_width(line, size);
    float count = 0.0F;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // Control characters take no room: "ab\tc" at size 16 counts 3 and is 24 pixels wide.
        if (next_code_point(line, pos) >= 0x20) count += 1.0F;
    }
    return size > 0.0F ? count * size * APPROX_ADVANCE : 0.0F;
}

float TextMetrics::ascent() const {
    if (font) return font->ascent(size);
    return std::max(0.0F, size) * APPROX_ASCENT;
}

float TextMetrics::line_height() const {
    if (font) return font->line_height(size);
    return std::max(0.0F, size) * APPROX_LINE;
}

// Without a font, "ab\nabcd" at size 10 is 20 wide (4 * 10 * 0.5) and 22 high (10 for one line
// plus 12 for the second).
TextSize TextMetrics::measure(std::string_view text) const {
    if (font) return font->measure(text, size);
    const std::vector<std::string_view> lines = split_lines(text);
    TextSize out;
    for (std::string_view line : lines)
        out.width = std::max(out.width, line_width(line));
    const float s = std::max(0.0F, size);
    out.height =
        s * (APPROX_ASCENT + APPROX_DESCENT) + line_height() * static_cast<float>(lines.size() - 1);
    return out;
}

std::vector<std::string> TextMetrics::wrap(std::string_view text, float max_width) const {
    if (font) return font->wrap(text, size, max_width);
    std::vector<std::string> out;
    for (std::string_view para : split_lines(text)) {
        // No usable width means no wrapping, only the split at '\n'.
        if (max_width <= 0.0F) {
            out.emplace_back(para);
            continue;
        }
        std::string line;
        std::size_t pos = 0;
        while (pos <= para.size()) {
            std::size_t end = para.find(' ', pos);
            if (end == std::string_view::npos) end = para.size();
            std::string_view word = para.substr(pos, end - pos);
            const std::string candidate =
                line.empty() ? std::string(word) : line + " " + std::string(word);
            // An empty line takes the word whatever its width; the loop below then cuts it to
            // size.
            if (line_width(candidate) <= max_width || line.empty()) {
                line = candidate;
            } else {
                out.push_back(line);
                line = std::string(word);
            }
            // A word wider than a line by itself is split between code points.
            while (line_width(line) > max_width) {
                std::string head;
                std::size_t p = 0;
                while (p < line.size()) {
                    const std::size_t before = p;
                    std::string next = head;
                    append_utf8(next, next_code_point(line, p));
                    // Each piece takes at least one code point, even one too wide by itself, or
                    // the rest would never get shorter and the loop would not end. At size 10 and
                    // width 12, "abcde" gives "ab" and "cd", and "e" stays open for the next word.
                    if (!head.empty() && line_width(next) > max_width) {
                        p = before;
                        break;
                    }
                    head = std::move(next);
                }
                out.push_back(head);
                line = line.substr(p);
            }
            pos = end + 1;
        }
        out.push_back(line);
    }
    return out;
}

Control::Control(std::string name) : Node(std::move(name)) {}

Point Control::minimum_size() const {
    const Point content = content_minimum_size();
    return {std::max(content.x, custom_minimum_.x), std::max(content.y, custom_minimum_.y)};
}

void Control::set_custom_minimum_size(Point size) {
    custom_minimum_ = size;
    minimum_size_changed();
}

void Control::set_expand(bool on) {
    expand_ = on;
    queue_layout();
}

void Control::set_visible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    queue_layout();
}

Color Control::effective_modulate() const {
    Color c = modulate_;
    // Plain nodes in between are skipped, not taken as the end of the chain as in queue_layout.
    for (const Node* n = parent(); n; n = n->parent()) {
        if (const auto* ctl = dynamic_cast<const Control*>(n)) c = c * ctl->modulate_;
    }
    return c;
}

bool Control::grab_focus() {
    if (focus_mode_ == FocusMode::none || !tree()) return false;
    return tree()->set_focus_owner(this);
}

void Control::set_font(std::shared_ptr<const Font> font) {
    font_ = std::move(font);
    minimum_size_changed();
}

void Control::set_font_size(float size) {
    font_size_ = size;
    minimum_size_changed();
}

// The pointer owns nothing: it, and the TextMetrics made from it, last only as long as something
// still holds that font.
const Font* Control::font() const {
    return font_ ? font_.get() : default_font();
}

void Control::set_default_font(std::shared_ptr<const Font> font) {
    default_font_slot() = std::move(font);
}

const Font* Control::default_font() {
    return default_font_slot().get();
}

// Direct children only; a control below a plain node is not found here.
std::vector<Control*> Control::shown_controls() const {
    std::vector<Control*> out;
    for (Node* n : children()) {
        auto* c = dynamic_cast<Control*>(n);
        if (c && c->is_visible() && !c->is_queued_for_deletion()) out.push_back(c);
    }
    return out;
}

void Control::layout_children() {
    for (Control* c : shown_controls())
        c->layout();
}

void Control::layout() {
    // Cleared first, so a child that queues layout during the pass leaves its mark for the next
    // one. The flag is private: an override has to call this base version, or the control is laid
    // out again on each layout_queued.
    layout_queued_ = false;
    layout_children();
}

void Control::queue_layout() {
    // The whole chain: a child's new minimum size can change every container above it.
    for (Node* n = this; n; n = n->parent()) {
        auto* c = dynamic_cast<Control*>(n);
        // A control under a plain node starts a chain of its own, which layout_queued reaches by
        // walking through plain nodes.
        if (!c) break;
        c->layout_queued_ = true;
    }
}

void Control::layout_queued(Node& root) {
    if (auto* c = dynamic_cast<Control*>(&root); c && c->layout_queued_) {
        c->layout();
        // layout() has already gone down to the shown children, so their own marks need no second
        // visit.
        return;
    }
    for (Node* n : root.children())
        layout_queued(*n);
}

void Control::draw_tree(Canvas& canvas, Node& root) {
    // Leaves out the whole subtree, not just this node.
    if (!root.is_shown() || root.is_queued_for_deletion()) return;
    const auto* c = dynamic_cast<const Control*>(&root);
    if (c) c->draw(canvas);
    const bool clip = c && c->clips_contents();
    // Pushed after the control's own draw, so its clip holds for the children alone; each push
    // needs the pop below.
    if (clip) canvas.push_clip_rect(c->rect());
    for (Node* n : root.children())
        draw_tree(canvas, *n);
    if (clip) canvas.pop_clip_rect();
}

bool Control::wants_mouse(Point position) const {
    if (mouse_filter_ == MouseFilter::ignore || !is_shown_in_tree()) return false;
    if (!rect_.contains(position)) return false;
    for (const Node* n = parent(); n; n = n->parent()) {
        const auto* c = dynamic_cast<const Control*>(n);
        // A button scrolled to y 300 in a box that ends at y 200 still has its rect there, but
        // must not be hit.
        if (c && c->clips_contents() && !c->rect().contains(position)) return false;
    }
    return true;
}

bool Control::handle_input(const InputEvent& event) {
    if (event.is_mouse()) {
        if (const auto* b = event.as<MouseButtonEvent>();
            b && b->pressed && focus_mode_ != FocusMode::none) {
            // Before gui_input, so the control's handler already runs with the focus if it was
            // granted.
            grab_focus();
        }
    }
    const bool used = gui_input(event);
    if (used) return true;
    // An unused wheel goes on to what is below, so a scroll box scrolls over its buttons.
    return event.is_mouse() && !event.is<MouseWheelEvent>() && mouse_filter_ == MouseFilter::stop;
}

}  // namespace vortana
