// The widgets screens are built from: panel, label, rich text, buttons, check box, option
// button, spin box, progress bar, item list, text field, dialog and tween.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "core/value.hpp"

#include "core/signal.hpp"
#include "engine/containers.hpp"
#include "engine/control.hpp"

namespace vortana {

// A filled rectangle behind other controls. It is a surface: a wheel that nothing on it used
// (a scroll box at its end) stops here instead of reaching what lies below (a map's zoom).
class Panel : public Control {
  public:
    explicit Panel(std::string name = {}, Color color = {0.1F, 0.1F, 0.15F, 0.9F})
        : Control(std::move(name)), color_(color) {}
    void set_color(Color c) { color_ = c; }
    Color color() const { return color_; }
    void draw(Canvas& canvas) const override;

  protected:
    bool gui_input(const InputEvent& event) override;

  private:
    Color color_;
};

enum class HAlign { left, center, right };

// Text, one line per '\n'; with wrap on, also broken to the rect's width (its minimum width
// is then 0 and its minimum height that of the lines at the current width, so a wrapping
// label settles one layout after its width changes). Without any font (none set, no default)
// text is measured approximately and not drawn; the same holds for every widget's text.
class Label : public Control {
  public:
    explicit Label(std::string name = {}, std::string text = {});
    void set_text(std::string text);
    const std::string& text() const { return text_; }
    void set_wrap(bool on);
    bool wraps() const { return wrap_; }
    void set_align(HAlign a) { align_ = a; }
    HAlign align() const { return align_; }
    void set_color(Color c) { color_ = c; }
    Color color() const { return color_; }
    void set_outline(TextOutline o) { outline_ = o; }
    const TextOutline& outline() const { return outline_; }
    // The lines as drawn.
    std::vector<std::string> lines() const;
    void draw(Canvas& canvas) const override;

  protected:
    Point content_minimum_size() const override;

  private:
    std::string text_;
    Color color_ = Color::white();
    TextOutline outline_;
    HAlign align_ = HAlign::left;
    bool wrap_ = false;
};

// One styled run of rich text; no colour means the control's colour.
struct TextRun {
    std::string text;
    std::optional<Color> color;
    bool bold = false;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Markup "[color=#rrggbb]…[/color]" and "[b]…[/b]", nestable. Anything else in brackets (an
// unknown tag, a bad colour, a closing tag with nothing open) stays as text; a tag left open
// lasts to the end. Neighbouring runs of the same style are merged.
std::vector<TextRun> parse_rich_text(std::string_view markup);

// Text with colour and bold runs on lines split at '\n'. Bold is drawn with `bold_font` when
// set, else with a thin outline in the run's own colour.
class RichText : public Control {
  public:
    explicit RichText(std::string name = {}, std::string markup = {});
    void set_markup(std::string markup);
    const std::string& markup() const { return markup_; }
    const std::vector<TextRun>& runs() const { return runs_; }
    // The text without markup.
    std::string plain_text() const;
    void set_color(Color c) { color_ = c; }
    void set_bold_font(std::shared_ptr<const Font> font) { bold_font_ = std::move(font); }
    void draw(Canvas& canvas) const override;

  protected:
    Point content_minimum_size() const override;

  private:
    std::string markup_;
    std::vector<TextRun> runs_;
    std::shared_ptr<const Font> bold_font_;
    Color color_ = Color::white();
};

// What a button's callback does, for rules that treat some choices apart (the network
// button rule tells building and ship-build choices and the flight planner from the rest).
enum class ActionKind { none, building_choice, ship_build, flight_planner };

// A caption in a box; emits `pressed` when the left button is released over it after being
// pressed over it, while it is enabled. Disabled buttons still stop the mouse (so clicks do
// not fall through to what is below) but do nothing.
class Button : public Control {
  public:
    static constexpr float PADDING_X = 8.0F;
    static constexpr float PADDING_Y = 4.0F;

    explicit Button(std::string name = {}, std::string caption = {});
    Signal<> pressed;

    void set_caption(std::string caption);
    const std::string& caption() const { return caption_; }
    void set_disabled(bool disabled);
    bool is_disabled() const { return disabled_; }
    // Multiplies the face colour (team colours, highlighted choices).
    void set_tint(Color c) { tint_ = c; }
    Color tint() const { return tint_; }
    void set_action_kind(ActionKind k) { action_kind_ = k; }
    ActionKind action_kind() const { return action_kind_; }
    // Emits `pressed` as a click would; false (nothing emitted) when disabled.
    bool press();
    void draw(Canvas& canvas) const override;

  protected:
    Point content_minimum_size() const override;
    bool gui_input(const InputEvent& event) override;
    // Runs before `pressed` is emitted.
    virtual void on_pressed() {}
    Color face_color() const;

  private:
    std::string caption_;
    Color tint_ = Color::white();
    ActionKind action_kind_ = ActionKind::none;
    bool disabled_ = false;
    bool held_ = false;
};

// A button that toggles `checked`; emits `toggled` with the new state, then `pressed`.
class CheckBox : public Button {
  public:
    explicit CheckBox(std::string name = {}, std::string caption = {});
    Signal<bool> toggled;
    // Silent: no signal.
    void set_checked(bool on) { checked_ = on; }
    bool is_checked() const { return checked_; }
    void draw(Canvas& canvas) const override;

  protected:
    Point content_minimum_size() const override;
    void on_pressed() override;

  private:
    bool checked_ = false;
};

// The rows of an option button or item list: a text and metadata each.
class ItemRows {
  public:
    int add(std::string text, Value metadata);
    void clear() { rows_.clear(); }
    int count() const { return static_cast<int>(rows_.size()); }
    // An empty text and null metadata out of range.
    const std::string& text(int index) const;
    const Value& metadata(int index) const;

  private:
    struct Row {
        std::string text;
        Value metadata;
    };
    std::vector<Row> rows_;
};

// A button showing one of its items; a click selects the next one (wrapping) and emits
// `item_selected` with its index. The caption is the selected item's text.
class OptionButton : public Button {
  public:
    explicit OptionButton(std::string name = {});
    Signal<int> item_selected;
    void add_item(std::string text, Value metadata = {});
    void clear_items();
    int item_count() const { return items_.count(); }
    const std::string& item_text(int index) const { return items_.text(index); }
    const Value& item_metadata(int index) const { return items_.metadata(index); }
    // -1 when there are no items.
    int selected() const { return selected_; }
    // Silent; out of range is refused (false).
    bool select(int index);
    // As a user's choice: emits item_selected when the selection changes.
    bool choose(int index);

  protected:
    Point content_minimum_size() const override;
    void on_pressed() override;

  private:
    ItemRows items_;
    int selected_ = -1;
};

// A number between min and max in steps of `step` from min; emits `value_changed` when a set
// changes it. The wheel and the up/down keys (when focused) step it.
class SpinBox : public Control {
  public:
    explicit SpinBox(std::string name = {}, double min = 0.0, double max = 100.0,
                     double step = 1.0);
    Signal<double> value_changed;
    // Keeps the value inside the new range (emitting when it moves).
    void set_range(double min, double max);
    void set_step(double step);
    double min() const { return min_; }
    double max() const { return max_; }
    double step() const { return step_; }
    double value() const { return value_; }
    // Clamped and snapped to the nearest step; emits when it changed.
    void set_value(double value);
    // The value as shown (no decimals for whole steps).
    std::string display_text() const;
    void draw(Canvas& canvas) const override;

  protected:
    Point content_minimum_size() const override;
    bool gui_input(const InputEvent& event) override;

  private:
    double snapped(double v) const;
    double min_;
    double max_;
    double step_;
    double value_;
};

// A bar filled by (value - min) / (max - min).
class ProgressBar : public Control {
  public:
    explicit ProgressBar(std::string name = {}) : Control(std::move(name)) {}
    void set_range(double min, double max);
    void set_value(double value) { value_ = value; }
    double value() const { return value_; }
    // 0..1; 0 for an empty range.
    double ratio() const;
    void set_fill_color(Color c) { fill_ = c; }
    void draw(Canvas& canvas) const override;

  protected:
    Point content_minimum_size() const override;

  private:
    double min_ = 0.0;
    double max_ = 100.0;
    double value_ = 0.0;
    Color fill_ = {0.2F, 0.7F, 0.3F, 1.0F};
};

// Rows of text, each with metadata; a click on a row selects it and emits `item_selected`.
class ItemList : public Control {
  public:
    explicit ItemList(std::string name = {});
    Signal<int> item_selected;
    int add_item(std::string text, Value metadata = {});
    void clear();
    int item_count() const { return items_.count(); }
    const std::string& item_text(int index) const { return items_.text(index); }
    const Value& item_metadata(int index) const { return items_.metadata(index); }
    int selected() const { return selected_; }
    // Silent; -1 clears, other values out of range are refused.
    bool select(int index);
    float row_height() const;
    // The row under a screen point; -1 when none.
    int row_at(Point p) const;
    void draw(Canvas& canvas) const override;

  protected:
    Point content_minimum_size() const override;
    bool gui_input(const InputEvent& event) override;

  private:
    ItemRows items_;
    int selected_ = -1;
};

// One line of typed text while focused (a click focuses it): text events insert up to
// `max_length` code points (0: no limit), backspace removes the last one, enter emits
// `submitted`. In secret mode it shows one '*' per code point.
class TextField : public Control {
  public:
    explicit TextField(std::string name = {});
    Signal<const std::string&> text_changed;
    Signal<const std::string&> submitted;
    // Cut to max_length; silent.
    void set_text(std::string text);
    const std::string& text() const { return text_; }
    void set_max_length(std::size_t n);
    std::size_t max_length() const { return max_length_; }
    // A secret field shows stars and keeps its text in one buffer that wipe() overwrites.
    void set_secret(bool on);
    // Overwrites the text's bytes, then empties it; silent.
    void wipe();
    bool is_secret() const { return secret_; }
    void set_placeholder(std::string text) { placeholder_ = std::move(text); }
    std::string display_text() const;
    void draw(Canvas& canvas) const override;

  protected:
    Point content_minimum_size() const override;
    bool gui_input(const InputEvent& event) override;

  private:
    std::string text_;
    std::string placeholder_;
    std::size_t max_length_ = 0;
    bool secret_ = false;
};

// A modal message: title, text and OK / cancel buttons on a panel. Either button (or enter /
// escape while it is shown) hides it and emits `confirmed` or `cancelled`.
class Dialog : public Panel {
  public:
    explicit Dialog(std::string name = {});
    Signal<> confirmed;
    Signal<> cancelled;
    void set_title(std::string text);
    void set_text(std::string text);
    Label& title_label() { return *title_; }
    Label& text_label() { return *text_; }
    Button& ok_button() { return *ok_; }
    Button& cancel_button() { return *cancel_; }
    void set_cancel_shown(bool on) { cancel_->set_visible(on); }
    // Shows it over `area` (centred at its minimum size) and lays it out.
    void popup(const Rect& area);
    void confirm();
    void cancel();
    void layout() override;

  protected:
    Point content_minimum_size() const override;
    bool gui_input(const InputEvent& event) override;

  private:
    MarginContainer* margin_;
    Label* title_;
    Label* text_;
    Button* ok_;
    Button* cancel_;
};

// Moves a value from `from` to `to` over `duration` seconds through `apply`, then emits
// `finished`. Animation is off by default (headless: the room, tests), and then start() applies
// the end value and finishes at once; the window backend turns it on.
class Tween : public Node {
  public:
    explicit Tween(std::string name = {}) : Node(std::move(name)) {}
    static void set_animations_enabled(bool on);
    static bool animations_enabled();
    Signal<> finished;
    void start(std::function<void(double)> apply, double from, double to, double duration);
    bool is_running() const { return running_; }
    void process(double dt) override;

  private:
    std::function<void(double)> apply_;
    double from_ = 0.0;
    double to_ = 0.0;
    double duration_ = 0.0;
    double elapsed_ = 0.0;
    bool running_ = false;
};

}  // namespace vortana
