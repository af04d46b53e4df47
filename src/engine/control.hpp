// The base of every UI control: a screen rectangle given by its container, a minimum size from
// its content, visibility, modulate colour, mouse filter, tooltip, focus and drawing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas.hpp"
#include "engine/color.hpp"
#include "engine/font.hpp"
#include "engine/node.hpp"

namespace vortana {

// What a control does with a mouse event over it: stop handles it (nothing below sees it;
// an unused wheel event still goes on),
// pass lets it go on to the nodes below when the control does not use it, ignore never takes
// mouse events at all (they reach what is below as if the control were not there).
enum class MouseFilter { stop, pass, ignore };

// Which input gives a control the keyboard focus.
enum class FocusMode { none, click, all };

// Text measurement with a control's font, or without one an approximation (every code point
// advances APPROX_ADVANCE em, lines are APPROX_LINE em apart) so that layout works headless
// without a font file; screens set a real font through Control::set_default_font.
struct TextMetrics {
    static constexpr float APPROX_ADVANCE = 0.5F;
    static constexpr float APPROX_ASCENT = 0.8F;
    static constexpr float APPROX_DESCENT = 0.2F;
    static constexpr float APPROX_LINE = 1.2F;

    const Font* font = nullptr;
    float size = 16.0F;

    float line_width(std::string_view line) const;
    float ascent() const;
    float line_height() const;
    // Lines split at '\n': the widest line; one line's height plus a line height per further line.
    TextSize measure(std::string_view text) const;
    // As Font::wrap (at '\n', then at spaces; an overlong word is split between code points).
    std::vector<std::string> wrap(std::string_view text, float max_width) const;
};

class Control : public Node {
  public:
    explicit Control(std::string name = {});

    // In screen pixels. Containers set their children's rects in layout(); a control never
    // changes its own rect. A control outside any container is placed by hand.
    const Rect& rect() const { return rect_; }
    void set_rect(const Rect& rect) { rect_ = rect; }
    Point position() const { return rect_.position; }
    Point size() const { return rect_.size; }

    // The larger, per axis, of the custom minimum and the content's minimum.
    Point minimum_size() const;
    void set_custom_minimum_size(Point size);
    Point custom_minimum_size() const { return custom_minimum_; }

    // Containers give the spare room of their main axis to children that expand.
    void set_expand(bool on);
    bool expands() const { return expand_; }

    void set_visible(bool visible);
    bool is_visible() const { return visible_; }
    bool is_shown() const override { return visible_; }

    // Multiplies every colour the control and its subtree draw.
    void set_modulate(Color c) { modulate_ = c; }
    Color modulate() const { return modulate_; }
    // This control's modulate times its control ancestors'.
    Color effective_modulate() const;

    void set_mouse_filter(MouseFilter f) { mouse_filter_ = f; }
    MouseFilter mouse_filter() const { return mouse_filter_; }

    void set_tooltip(std::string text) { tooltip_ = std::move(text); }
    const std::string& tooltip() const { return tooltip_; }

    void set_focus_mode(FocusMode m) { focus_mode_ = m; }
    FocusMode focus_mode() const { return focus_mode_; }
    // False outside a tree or with focus mode none.
    bool grab_focus();

    // The font for text; null falls back to the default font, then to the approximation.
    void set_font(std::shared_ptr<const Font> font);
    void set_font_size(float size);
    float font_size() const { return font_size_; }
    const Font* font() const;
    TextMetrics metrics() const { return {font(), font_size_}; }
    static void set_default_font(std::shared_ptr<const Font> font);
    static const Font* default_font();

    // Layout: assigns the children's rects from their minimum sizes and lays them out in turn.
    // The base places nothing (children keep the rects they were given) but still recurses.
    virtual void layout();
    // Marks this control and its control ancestors for layout; layout_queued() runs it.
    void queue_layout();
    bool is_layout_queued() const { return layout_queued_; }
    // Lays out every control under `root` that is queued (topmost first), e.g. once a frame
    // before drawing.
    static void layout_queued(Node& root);

    // Draws the control itself (not its children) in screen coordinates.
    virtual void draw(Canvas& canvas) const { (void)canvas; }
    // Children are drawn and hit only inside the rect.
    virtual bool clips_contents() const { return false; }
    // Draws the shown controls under `root` (and root itself when a control), parents before
    // children in tree order (draw_order and screen layers are not consulted), clipping where
    // a control clips its contents.
    static void draw_tree(Canvas& canvas, Node& root);

    // Inside the rect, shown, mouse filter not ignore, and not clipped out by an ancestor.
    bool wants_mouse(Point position) const override;
    // Runs gui_input; an unused mouse event is then taken when the filter is stop, except the
    // wheel, which goes on to the scroll box below.
    bool handle_input(const InputEvent& event) final;

  protected:
    // The minimum size the content needs (text, children).
    virtual Point content_minimum_size() const { return {}; }
    // The control's own input handling; true when it used the event.
    virtual bool gui_input(const InputEvent& event) {
        (void)event;
        return false;
    }
    // For content changes that alter the minimum size.
    void minimum_size_changed() { queue_layout(); }
    // The shown control children, in order.
    std::vector<Control*> shown_controls() const;
    void layout_children();

  private:
    Rect rect_{};
    Point custom_minimum_{};
    Color modulate_ = Color::white();
    std::string tooltip_;
    std::shared_ptr<const Font> font_;
    float font_size_ = 16.0F;
    MouseFilter mouse_filter_ = MouseFilter::stop;
    FocusMode focus_mode_ = FocusMode::none;
    bool visible_ = true;
    bool expand_ = false;
    bool layout_queued_ = false;
};

}  // namespace vortana
