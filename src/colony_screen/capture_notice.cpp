/*
 * Shows a fading banner when a list of events gains a capture by the player that it did not hold
 * before. The keys already met decide what is new: reset_to fills them without showing anything,
 * and observe adds to them and starts the countdown. process then runs the countdown frame by
 * frame, fades the text and hides the banner at zero.
 */
#include "colony_screen/capture_notice.hpp"

#include <algorithm>
#include <cmath>

#include "core/translation.hpp"

namespace vortana {
namespace {

constexpr Color TEXT_GREEN{0.55F, 1.0F, 0.62F, 1.0F};
constexpr TextOutline DARK_OUTLINE{4.0F, Color{0.02F, 0.08F, 0.03F, 1.0F}};
constexpr float WIDTH_PER_SIZE = 24.0F;
constexpr float SMALLEST_TEXT = 20.0F;
constexpr float LARGEST_TEXT = 48.0F;

// Keys are text; a number read back from a save or the room counts by its whole value.
std::string key_text(const Value& key) {
    if (const std::string* text = key.string_ptr()) return *text;
    if (key.is_number()) return std::to_string(key.as_int(0));
    return {};
}

}  // namespace

capture_notice::capture_notice() {
    set_name("CaptureNotice");
    set_mouse_filter(MouseFilter::ignore);
    set_visible(false);
    text_ = &emplace_child<Label>("CaptureText");
    text_->set_mouse_filter(MouseFilter::ignore);
    text_->set_align(HAlign::center);
    text_->set_color(TEXT_GREEN);
    text_->set_outline(DARK_OUTLINE);
    text_->set_font_size(FIRST_TEXT_SIZE);
}

bool capture_notice::relevant(const Dict& event) {
    const Value* owner = event.find("owner");
    if (owner && owner->as_int(-1) != 0) return false;
    const std::string_view kind = get_string_view(event, "kind", "");
    return std::find(KINDS.begin(), KINDS.end(), kind) != KINDS.end();
}

void capture_notice::reset_to(const Array& events) {
    seen.clear();
    remaining = 0.0;
    set_visible(false);
    initialized = true;
    for (const Value& v : events) {
        const Dict* event = v.dict_ptr();
        if (event && relevant(*event)) seen.insert(key_text(event->get("key")));
    }
}

void capture_notice::observe(const Array& events) {
    if (!initialized) {
        reset_to(events);
        return;
    }
    for (const Value& v : events) {
        const Dict* event = v.dict_ptr();
        if (!event || !relevant(*event)) continue;
        // insert tells whether the key is new. A known key leaves a running countdown alone, so
        // the same list can be passed again and again.
        if (!seen.insert(key_text(event->get("key"))).second) continue;
        // A new capture during the countdown starts it over, and several in one list share one
        // showing.
        remaining = SHOW_SECONDS;
        text_->set_text(tr("BU KOLONİYİ ELE GEÇİRDİNİZ"));
        // An earlier showing may have left the banner faded.
        set_modulate(Color::white());
        set_visible(true);
    }
}

float capture_notice::text_size_for(float width) {
    // A width of 700 gives 29, 240 gives 10 and is raised to 20, 1200 gives 50 and is lowered to
    // 48.
    return std::clamp(std::trunc(width / WIDTH_PER_SIZE), SMALLEST_TEXT, LARGEST_TEXT);
}

float capture_notice::opacity() const {
    return modulate().a;
}

void capture_notice::process(double dt) {
    if (!(remaining > 0.0)) return;
    // A negative dt counts as zero, so the countdown cannot grow.
    remaining = std::max(0.0, remaining - std::max(0.0, dt));
    Color faded = Color::white();
    // Fully opaque until 0.3 seconds remain; at 0.15 the opacity is half.
    faded.a = static_cast<float>(std::min(1.0, remaining / FADE_SECONDS));
    set_modulate(faded);
    // The language may have changed while the banner shows.
    text_->set_text(tr("BU KOLONİYİ ELE GEÇİRDİNİZ"));
    text_->set_font_size(text_size_for(rect().size.x));
    if (remaining <= 0.0) set_visible(false);
    // The new text and size can change the label's height, which layout needs to centre it.
    queue_layout();
}

void capture_notice::layout() {
    const float height = text_->minimum_size().y;
    const Rect r = rect();
    text_->set_rect({{r.left(), r.top() + (r.size.y - height) / 2.0F}, {r.size.x, height}});
    Control::layout();
}

}  // namespace vortana
