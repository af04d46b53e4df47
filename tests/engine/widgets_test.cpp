/*
 * Drives widgets the way a running scene would and checks what they signal, measure and draw. The
 * input tests put a widget into a SceneTree, give it a rectangle by hand, push mouse, text or key
 * events into the tree and read counters or vectors filled by connected slots. The size tests use
 * free-standing widgets without a font, where a letter measures half the font size and the
 * expected numbers stay round. The drawing tests load a real font in a fixture and read the
 * commands kept by a RecordingCanvas, so no window or pixels are involved.
 */
#include "engine/widgets.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input_event.hpp"
#include "engine/recording_canvas.hpp"
#include "engine/scene_tree.hpp"

namespace vortana {
namespace {

// An absolute path: the ScreenDrawing tests need the font installed here, while the tests outside
// that fixture never load it.
const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A full left click takes two events at one point, because a button emits on the release and needs
// the press before it. The results of push_input are dropped, so a click that hits nothing goes
// unnoticed here; callers have to check the effect.
void click(SceneTree& tree, Point p) {
    tree.push_input(mouse_press(p));
    tree.push_input(mouse_release(p));
}

// One enabled button in a panel, with each emission counted in presses_. The raw pointers borrow
// nodes that live in tree_, so they are good only as long as the test frees neither node.
class ButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        panel_ = &tree_.root().emplace_child<VBox>("Panel");
        button_ = &panel_->emplace_child<Button>("Build", "İnşa et");
        // Position, then size: the button covers x 10 to 90 and y 10 to 40. The tests rely on (20,
        // 20) lying inside and (200, 200) outside. No layout pass runs afterwards that could let
        // the VBox move it.
        button_->set_rect({{10, 10}, {80, 30}});
        button_->pressed.connect([this] { ++presses_; });
    }
    SceneTree tree_;
    VBox* panel_ = nullptr;
    Button* button_ = nullptr;
    int presses_ = 0;
};

TEST_F(ButtonTest, ClickEmitsOnceOnReleaseInside) {
    tree_.push_input(mouse_press({20, 20}));
    EXPECT_EQ(presses_, 0);
    tree_.push_input(mouse_release({20, 20}));
    EXPECT_EQ(presses_, 1);
    // A release without a press, a right click, and a press dragged off before release.
    tree_.push_input(mouse_release({20, 20}));
    // The single complete left click of this sequence, which takes the count from 1 to 2.
    // Everything before and after it must leave the count alone, hence the final 2.
    click(tree_, {20, 20});
    tree_.push_input(mouse_press({20, 20}, MouseButton::right));
    tree_.push_input(mouse_release({20, 20}, MouseButton::right));
    tree_.push_input(mouse_press({20, 20}));
    tree_.push_input(mouse_release({200, 200}));
    tree_.push_input(mouse_release({200, 200}));
    EXPECT_EQ(presses_, 2);
}

TEST_F(ButtonTest, DisabledDoesNothingButStillStopsTheMouse) {
    button_->set_disabled(true);
    auto& behind = tree_.root().emplace_child<Button>("Behind");
    behind.set_rect({{0, 0}, {200, 200}});
    // Both buttons cover (20, 20). Drawing this one behind the disabled button makes it the next
    // candidate for the click, so its zero count proves that the disabled button swallows the
    // event instead of letting it fall through.
    behind.set_draw_order(-1);
    int behind_presses = 0;
    behind.pressed.connect([&] { ++behind_presses; });
    click(tree_, {20, 20});
    EXPECT_EQ(presses_, 0);
    EXPECT_EQ(behind_presses, 0);
    // Pressing from code is refused as well, and the return value tells the caller so.
    EXPECT_FALSE(button_->press());
    // Pressed while disabled, enabled before release: no click either.
    tree_.push_input(mouse_press({20, 20}));
    button_->set_disabled(false);
    tree_.push_input(mouse_release({20, 20}));
    EXPECT_EQ(presses_, 0);
}

// The slot destroys the button whose signal is still being emitted, once through an immediate
// detach and once through a queued free. Emission must therefore not depend on the node or its
// slot list staying in place, and the slots that have not run yet must still get their turn.
TEST(ButtonFree, CallbackMayFreeTheContainerOfItsOwnButton) {
    for (const bool detach : {false, true}) {
        SceneTree tree;
        auto& panel = tree.root().emplace_child<VBox>("Panel");
        auto& button = panel.emplace_child<Button>("Close", "Kapat");
        button.set_rect({{10, 10}, {80, 30}});
        // The reference to the button may dangle after the click, so the test asks the handle
        // instead. usable() must turn null as soon as the node is being freed, even when its
        // removal is only queued; expired() is checked after the step, by when both variants must
        // have let the node go.
        const NodeHandle<Button> handle = handle_of(button);
        int presses = 0;
        button.pressed.connect([&] {
            ++presses;
            if (detach) {
                panel.detach_and_free();
            } else {
                panel.queue_free();
            }
        });
        // A later slot still runs after the freeing one.
        int later = 0;
        button.pressed.connect([&] { ++later; });
        click(tree, {20, 20});
        EXPECT_EQ(presses, 1) << detach;
        EXPECT_EQ(later, 1) << detach;
        EXPECT_EQ(handle.usable(), nullptr) << detach;
        click(tree, {20, 20});  // being freed: no longer receives input
        // Gives the queued variant its chance to carry out the free; the immediate variant must
        // come through the same step unharmed.
        tree.step(0.016);
        EXPECT_TRUE(handle.expired()) << detach;
        click(tree, {20, 20});
        EXPECT_EQ(presses, 1) << detach;
    }
}

TEST(ButtonSize, MinimumSizeFromCaptionWithPadding) {
    Button b("B", "abcd");
    b.set_font_size(10.0F);
    // Without a font, four letters at size 10 measure 4 × 5 = 20 wide and 10 high. The padding is
    // added twice on each axis, once for each side.
    EXPECT_EQ(b.minimum_size(),
              (Point{20.0F + 2 * Button::PADDING_X, 10.0F + 2 * Button::PADDING_Y}));
    b.set_action_kind(ActionKind::ship_build);
    EXPECT_EQ(b.action_kind(), ActionKind::ship_build);
}

TEST(CheckBox, ClickTogglesAndEmits) {
    SceneTree tree;
    auto& box = tree.root().emplace_child<CheckBox>("C", "Otomatik");
    box.set_rect({{0, 0}, {100, 20}});
    std::vector<bool> seen;
    box.toggled.connect([&](bool on) { seen.push_back(on); });
    click(tree, {5, 5});
    click(tree, {5, 5});
    // The slot gets the state after the toggle. The box starts unchecked, so the first click
    // reports true and the second false.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(TextField, MaxLengthBackspaceAndSecret) {
    SceneTree tree;
    auto& field = tree.root().emplace_child<TextField>("Password");
    field.set_rect({{0, 0}, {100, 20}});
    // The limit counts code points and applies both to typed text and to set_text.
    field.set_max_length(4);
    std::vector<std::string> changes;
    field.text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    // Not focused yet: typing goes nowhere.
    EXPECT_FALSE(tree.push_input(text_input("x")));
    click(tree, {5, 5});
    ASSERT_EQ(tree.focus_owner(), &field);
    tree.push_input(text_input("şi"));
    // Two of the four places are taken, so "fr" still fits and "e12" is dropped. Input that is too
    // long is cut to the room left, not refused as a whole.
    tree.push_input(text_input("fre12"));
    EXPECT_EQ(field.text(), "şifr");  // four code points, not four bytes
    // The field is full, so this changes nothing and must not emit text_changed; that is why four
    // inputs leave three entries in changes.
    tree.push_input(text_input("z"));
    tree.push_input(key_press(KeyCode::backspace));
    EXPECT_EQ(field.text(), "şif");
    field.set_secret(true);
    // One star for each code point: "şif" is four bytes long but shows three stars.
    EXPECT_EQ(field.display_text(), "***");
    EXPECT_EQ(changes, (std::vector<std::string>{"şi", "şifr", "şif"}));
    field.set_text("abcdef");
    EXPECT_EQ(field.text(), "abcd");
    // Six presses against four letters: the last two meet an empty field and must do no harm.
    for (int i = 0; i < 6; ++i)
        tree.push_input(key_press(KeyCode::backspace));
    EXPECT_EQ(field.text(), "");
    // Starts as "-" so that submitting an empty text can be told apart from no signal at all.
    std::string submitted = "-";
    field.submitted.connect([&](const std::string& t) { submitted = t; });
    tree.push_input(key_press(KeyCode::enter));
    EXPECT_EQ(submitted, "");
}

TEST(RichText, MarkupParsedIntoRuns) {
    const Color red = Color::from_rgba8({255, 0, 0, 255});
    const Color green = Color::from_rgba8({0, 0x80, 0, 255});
    EXPECT_EQ(parse_rich_text("a [color=#ff0000]red [b]bold[/b][/color] z"),
              (std::vector<TextRun>{{"a ", std::nullopt, false},
                                    {"red ", red, false},
                                    {"bold", red, true},
                                    {" z", std::nullopt, false}}));
    // Colours nest. Closing the inner tag returns to the outer red, not to no colour, so "w" is
    // red again. Hex digits are accepted in either case, and the outer tag may stay open to the
    // end.
    EXPECT_EQ(parse_rich_text("[color=#FF0000]x[color=#008000]y[/color]w"),
              (std::vector<TextRun>{{"x", red, false}, {"y", green, false}, {"w", red, false}}));
    EXPECT_EQ(parse_rich_text("[b]open to the end"),
              (std::vector<TextRun>{{"open to the end", std::nullopt, true}}));
}

// Tags that cannot be understood must reach the reader as typed. The texts are joined before
// comparing, so for most inputs the parser may split them into runs as it likes.
TEST(RichText, MalformedTagsStayText) {
    for (const char* text : {"[color=#ff00]x[/color]", "[color=red]x", "[i]x[/i]", "x[/b]y",
                             "x[/color]", "a [b", "[]", "[[b]"}) {
        const std::vector<TextRun> runs = parse_rich_text(text);
        std::string all;
        for (const TextRun& r : runs)
            all += r.text;
        // The first bracket is plain text, but the "[b]" after it is a valid tag. It opens bold
        // with nothing behind it, so no empty run may appear and the one run left is not bold.
        if (std::string(text) == "[[b]") {
            EXPECT_EQ(runs, (std::vector<TextRun>{{"[", std::nullopt, false}})) << text;
        } else if (std::string(text) == "[color=#ff00]x[/color]") {
            // A colour of four digits is rejected, so the tag opens nothing and its "[/color]" has
            // nothing to close. Both stay in the text.
            EXPECT_EQ(all, text) << "the unmatched close is text too";
        } else {
            EXPECT_EQ(all, text);
            for (const TextRun& r : runs)
                EXPECT_FALSE(r.bold || r.color) << text;
        }
    }
    RichText rich("R", "[b]Hi[/b] [u]x");
    EXPECT_EQ(rich.plain_text(), "Hi [u]x");
}

TEST(OptionButton, ClickCyclesAndEmits) {
    SceneTree tree;
    auto& option = tree.root().emplace_child<OptionButton>("Speed");
    option.set_rect({{0, 0}, {100, 20}});
    option.add_item("Yavaş", 1);
    option.add_item("Hızlı", std::string("fast"));
    // Nobody has chosen yet: adding the first item to an empty list already makes it the selected
    // one.
    EXPECT_EQ(option.selected(), 0);
    EXPECT_EQ(option.caption(), "Yavaş");
    std::vector<int> seen;
    option.item_selected.connect([&](int i) { seen.push_back(i); });
    click(tree, {5, 5});
    EXPECT_EQ(option.caption(), "Hızlı");
    EXPECT_EQ(option.item_metadata(1).as_string(""), "fast");
    click(tree, {5, 5});
    // The second click wrapped round to item 0, so this call does change the selection, yet
    // select() does not signal. choose() then finds 1 already selected and succeeds without a
    // signal, while index 5 is out of range and fails. The two clicks therefore stay the only
    // entries in seen.
    EXPECT_TRUE(option.select(1));  // silent
    EXPECT_TRUE(option.choose(1));  // no change: silent too
    EXPECT_FALSE(option.choose(5));
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_TRUE(option.item_metadata(9).is_null());
}

TEST(SpinBox, ClampsSnapsAndEmitsOnChange) {
    SceneTree tree;
    // Minimum 0, maximum 10, step 2.
    auto& spin = tree.root().emplace_child<SpinBox>("Count", 0.0, 10.0, 2.0);
    spin.set_rect({{0, 0}, {60, 20}});
    std::vector<double> seen;
    spin.value_changed.connect([&](double v) { seen.push_back(v); });
    spin.set_value(3.2);   // snapped to 4
    spin.set_value(4.0);   // same: silent
    spin.set_value(99.0);  // 10
    spin.set_value(-5.0);  // 0
    // The wheel acts on the widget under the pointer without focus, one step up for a delta of 1:
    // 0 becomes 2. The arrow keys go to the focus owner, so focus has to be taken before them.
    tree.push_input(MouseWheelEvent{.position = {5, 5}, .delta = {0, 1}});
    spin.grab_focus();
    tree.push_input(key_press(KeyCode::up));
    tree.push_input(key_press(KeyCode::down));
    // The value 2 lies below the new minimum, so it is raised to 5 and that counts as a change.
    // Since 5 is no multiple of the step 2, steps have to count from the minimum, not from zero.
    spin.set_range(5.0, 8.0);
    EXPECT_EQ(seen, (std::vector<double>{4.0, 10.0, 0.0, 2.0, 4.0, 2.0, 5.0}));
    EXPECT_EQ(spin.display_text(), "5");
}

TEST(ItemList, ClickSelectsARowWithItsMetadata) {
    SceneTree tree;
    auto& list = tree.root().emplace_child<ItemList>("Ships");
    list.set_font_size(10.0F);
    list.add_item("Avcı", 7);
    list.add_item("Nakliye", 9);
    list.set_rect({{0, 0}, {100, 100}});
    std::vector<int> seen;
    list.item_selected.connect([&](int i) { seen.push_back(i); });
    const float h = list.row_height();
    // The middle of the second row: 1.5 row heights down falls into index 1. Asking for the row
    // height keeps the test free of the list's padding. A row is selected by the press alone,
    // without a release.
    tree.push_input(mouse_press({5, h * 1.5F}));
    tree.push_input(mouse_press({5, h * 1.5F}));  // already selected
    tree.push_input(mouse_press({5, h * 5.0F}));  // below the rows
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_EQ(list.item_metadata(list.selected()).as_int(-1), 9);
}

TEST(ProgressBar, RatioIsClampedAndSafeOnAnEmptyRange) {
    ProgressBar bar;
    bar.set_range(10.0, 20.0);
    bar.set_value(15.0);
    EXPECT_DOUBLE_EQ(bar.ratio(), 0.5);
    bar.set_value(40.0);
    EXPECT_DOUBLE_EQ(bar.ratio(), 1.0);
    // An empty range would mean dividing by zero; the ratio is defined as 0 there.
    bar.set_range(5.0, 5.0);
    EXPECT_DOUBLE_EQ(bar.ratio(), 0.0);
}

TEST(Dialog, ButtonsAndKeysConfirmOrCancel) {
    SceneTree tree;
    auto& dialog = tree.root().emplace_child<Dialog>("Ask");
    dialog.set_title("Soru");
    dialog.set_text("Emin misiniz?");
    int ok = 0;
    int cancel = 0;
    dialog.confirmed.connect([&] { ++ok; });
    dialog.cancelled.connect([&] { ++cancel; });
    EXPECT_FALSE(dialog.is_visible());
    dialog.popup({{0, 0}, {800, 600}});
    EXPECT_TRUE(dialog.is_visible());
    // Read after popup() and without any layout call in between, so popup() itself must have
    // placed the buttons. One unit in from the corner is enough to hit.
    const Rect ok_rect = dialog.ok_button().rect();
    EXPECT_FALSE(ok_rect.empty());
    click(tree, ok_rect.position + Point{1, 1});
    EXPECT_EQ(ok, 1);
    EXPECT_FALSE(dialog.is_visible());
    // Confirming has closed the dialog, so this key must not count as a cancel. The later check
    // for exactly one cancel covers it.
    tree.push_input(key_press(KeyCode::escape));  // hidden: ignored
    dialog.popup({{0, 0}, {800, 600}});
    tree.push_input(key_press(KeyCode::escape));
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(ok, 1);
}

TEST(Tween, InstantWhenHeadless) {
    Tween tween;
    double seen = -1.0;
    int finished = 0;
    tween.finished.connect([&] { ++finished; });
    // With animations off, start() delivers the end value and emits finished before it returns,
    // and no process() call is needed.
    tween.start([&](double v) { seen = v; }, 0.0, 5.0, 2.0);
    EXPECT_DOUBLE_EQ(seen, 5.0);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tween.is_running());

    // The switch is static and so shared by every Tween in the process. It is turned off again at
    // the end so that later tests find it as this one did.
    Tween::set_animations_enabled(true);
    tween.start([&](double v) { seen = v; }, 0.0, 4.0, 2.0);
    // One of two seconds gives half of 0 to 4, so 2. Another 1.5 seconds overshoot the end and
    // must stop at 4, with finished emitted once for the run.
    tween.process(1.0);
    EXPECT_DOUBLE_EQ(seen, 2.0);
    tween.process(1.5);
    EXPECT_DOUBLE_EQ(seen, 4.0);
    EXPECT_EQ(finished, 2);
    Tween::set_animations_enabled(false);
}

TEST(Label, WrapsToItsWidth) {
    Label label("L", "aa bb cc");
    label.set_font_size(10.0F);
    EXPECT_EQ(label.minimum_size(), (Point{40, 10}));
    label.set_wrap(true);
    // At 5 units a letter "aa bb" needs 25 and does not fit into 20, so each word gets its own
    // line. The height is then 10 for the first line plus 12 for each further one. The minimum
    // width drops to 0, so a wrapping label does not hold its parent open.
    label.set_rect({{0, 0}, {20, 0}});
    EXPECT_EQ(label.lines(), (std::vector<std::string>{"aa", "bb", "cc"}));
    EXPECT_EQ(label.minimum_size(), (Point{0, 10 + 2 * 12}));
}

class ScreenDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        FontResult r = Font::load(DEJAVU);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use font_
        // without checking it.
        ASSERT_TRUE(r.ok()) << "DejaVu Sans is not installed at " << DEJAVU;
        font_ = r.font;
    }
    std::shared_ptr<const Font> font_;
};

TEST_F(ScreenDrawing, ItemListRowsDrawInsideTheList) {
    ItemList list("Buildings");
    list.set_font(font_);
    list.set_font_size(10.0F);
    list.add_item("Çift Namlulu Gemisavar ×2 İnşaat 65% ve daha uzun bir satır");
    list.add_item("Ev");
    // Too low for both rows at this font size, yet both texts are recorded. It is the clip
    // rectangle on each command that keeps them inside the list.
    list.set_rect({{20, 30}, {60, 12}});
    RecordingCanvas canvas;
    list.draw(canvas);
    // Each clip that was pushed has been popped, so whatever is drawn after the list is not cut by
    // it.
    EXPECT_EQ(canvas.clip_depth(), 0U);
    std::size_t texts = 0;
    for (const CanvasCommand& c : canvas.commands()) {
        if (c.op != CanvasOp::text) continue;
        ++texts;
        EXPECT_EQ(c.clip, (Rect2f{{20, 30}, {60, 12}}));
    }
    EXPECT_EQ(texts, 2U);
    // The long row is cut at a letter and closed by an ellipsis that fits; the short one stays.
    const std::vector<std::string> shown = canvas.texts();
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_TRUE(shown[0].starts_with("Çift"));
    EXPECT_TRUE(shown[0].ends_with("…"));
    const TextMetrics m{font_.get(), 10.0F};
    EXPECT_LE(m.line_width(shown[0]), 60.0F - 2.0F * Button::PADDING_X);
    EXPECT_EQ(shown[1], "Ev");
}

TEST_F(ScreenDrawing, RecordsPanelLabelAndCaptionInOrder) {
    SceneTree tree;
    auto& panel = tree.root().emplace_child<Panel>("Panel", Color{0.0F, 0.0F, 0.5F, 1.0F});
    panel.set_rect({{0, 0}, {300, 200}});
    auto& margin = panel.emplace_child<MarginContainer>("Margin", 10.0F);
    margin.set_rect(panel.rect());
    auto& column = margin.emplace_child<VBox>("Column");
    auto& label = column.emplace_child<Label>("Title", "Koloni");
    label.set_font(font_);
    label.set_outline({2.0F, Color::black()});
    auto& button = column.emplace_child<Button>("Build", "İnşa et");
    button.set_font(font_);
    button.set_disabled(true);
    // No tree step runs in this test, so the layout is driven by hand, and it must be done before
    // any rectangle is read or drawn.
    Control::layout_queued(tree.root());
    margin.layout();

    // The margin of 10 moves the column in from the panel's corner. The button then follows below
    // the label's height plus the column's separation.
    EXPECT_EQ(label.rect().position, (Point{10, 10}));
    EXPECT_FLOAT_EQ(button.rect().top(), 10.0F + label.minimum_size().y + column.separation());

    RecordingCanvas canvas;
    Control::draw_tree(canvas, tree.root());
    EXPECT_EQ(canvas.rejected_calls(), 0U);
    const auto rects = canvas.of(CanvasOp::rect);
    // The panel and the button each fill one rectangle and the label none. Parents come first,
    // otherwise the panel would paint over the button.
    ASSERT_EQ(rects.size(), 2U);
    EXPECT_EQ(rects[0]->rect, panel.rect());
    EXPECT_EQ(rects[0]->color, (Color{0.0F, 0.0F, 0.5F, 1.0F}));
    EXPECT_EQ(rects[1]->rect, button.rect());
    EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"Koloni", "İnşa et"}));
    const auto texts = canvas.of(CanvasOp::text);
    EXPECT_EQ(texts[0]->outline.width, 2.0F);
    EXPECT_EQ(texts[0]->font, font_.get());
    EXPECT_NE(texts[1]->color, Color::white());  // greyed while disabled
    // The caption lies inside its button.
    ASSERT_EQ(texts[1]->points.size(), 1U);
    EXPECT_TRUE(button.rect().contains(texts[1]->points[0])) << texts[1]->points[0].x;
}

TEST_F(ScreenDrawing, ButtonDrawsEachCaptionLineInsideItsBox) {
    // A build row: name over price, each line centred and stacked; a line too long for the
    // box is cut with an ellipsis.
    const struct {
        std::string caption;
        float width;
        // The expected beginning of each drawn line, so its length is also the number of lines.
        // cut_last says whether the last one must end in an ellipsis.
        std::vector<std::string> starts;
        bool cut_last;
    } cases[] = {
        {"Silah Sv.1\n60 demir · 7 uranyum", 400.0F, {"Silah Sv.1", "60 demir · 7 uranyum"}, false},
        {"Su Üretim Tesisi\n40 demir · 30 taş · 5 su · 8 oksijen · 12 besin", 150.0F,
         {"Su Üretim Tesisi", "40 demir"}, true},
        {"Tek satır", 200.0F, {"Tek satır"}, false},
    };
    for (const auto& k : cases) {
        Button b("Row", k.caption);
        b.set_font(font_);
        b.set_font_size(14.0F);
        // Exactly the minimum height, so stacked lines have no spare room and a wrong offset would
        // push one out of the box.
        b.set_rect({{10, 20}, {k.width, b.minimum_size().y}});
        RecordingCanvas canvas;
        b.draw(canvas);
        const auto texts = canvas.of(CanvasOp::text);
        ASSERT_EQ(texts.size(), k.starts.size()) << k.caption;
        const TextMetrics m{font_.get(), 14.0F};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(texts[i]->text.starts_with(k.starts[i])) << texts[i]->text;
            EXPECT_EQ(texts[i]->text.find('\n'), std::string::npos);
            // The limit holds for the text as drawn, including the ellipsis if there is one.
            EXPECT_LE(m.line_width(texts[i]->text), k.width - 2.0F * Button::PADDING_X);
            ASSERT_EQ(texts[i]->points.size(), 1U);
            EXPECT_TRUE(b.rect().contains(texts[i]->points[0])) << k.caption << " line " << i;
            if (i > 0) {
                EXPECT_NEAR(texts[i]->points[0].y - texts[i - 1]->points[0].y, m.line_height(),
                            0.01F);
            }
        }
        EXPECT_EQ(texts.back()->text.ends_with("…"), k.cut_last) << texts.back()->text;
    }
}

}  // namespace
}  // namespace vortana
