/*
 * Turns the campaign's research queue into captions and bars by polling it, with no signal
 * involved. Entering the tree makes row 0 directly in the view; a refresh then filters the queue,
 * adds stacked rows when the tasks outnumber them and fills the rows by position, so a row belongs
 * to no particular task. Surplus rows are hidden and kept for reuse. Until the tree is entered and
 * a campaign is set, a refresh does nothing.
 */
#include "colony_screen/research_progress.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/progress_text.hpp"
#include "core/format.hpp"
#include "core/translation.hpp"

namespace vortana {

namespace {

constexpr float CAPTION_SIZE = 12.0F;
constexpr float OUTLINE_WIDTH = 4.0F;
constexpr float BAR_HEIGHT = 12.0F;
constexpr double BASE_DURATION = 90.0, LEVEL_DURATION = 30.0;

// Without a worlds object, the campaign's own location stands in for the view.
std::int64_t world_in_view(const campaign& c) {
    return c.worlds ? c.worlds->current : c.current_location;
}

// Row 0 has no stack of its own, so its two parts are switched one by one; hiding their parent
// would hide the whole view.
void show_row(const ProgressRow& row, bool on) {
    if (row.holder) {
        row.holder->set_visible(on);
    } else {
        row.label->set_visible(on);
        row.bar->set_visible(on);
    }
}

}  // namespace

research_progress::research_progress() : VBox("research_progress") {
    set_mouse_filter(MouseFilter::ignore);
}

ProgressRow research_progress::make_row(Control& parent) {
    ProgressRow row;
    row.label = &parent.emplace_child<Label>("label");
    row.label->set_wrap(true);
    row.label->set_font_size(CAPTION_SIZE);
    row.label->set_color(CAPTION_COLOR);
    row.label->set_outline({OUTLINE_WIDTH, Color::black()});
    row.label->set_mouse_filter(MouseFilter::ignore);
    row.bar = &parent.emplace_child<ProgressBar>("bar");
    row.bar->set_custom_minimum_size({0.0F, BAR_HEIGHT});
    row.bar->set_fill_color(FILL_COLOR);
    row.bar->set_mouse_filter(MouseFilter::ignore);
    return row;
}

void research_progress::on_enter_tree() {
    // Entering the tree again must not add a second row 0.
    if (built_) return;
    built_ = true;
    rows_.push_back(make_row(*this));
    refresh();
}

void research_progress::process(double dt) {
    (void)dt;
    if (built_) refresh();
}

std::size_t research_progress::shown_rows() const {
    return static_cast<std::size_t>(std::count_if(rows_.begin(), rows_.end(), [](const auto& r) {
        return r.holder ? r.holder->is_visible() : r.label->is_visible();
    }));
}

void research_progress::refresh() {
    if (!built_ || !campaign_ref) return;
    campaign& c = *campaign_ref;
    c.bind_research_centers();
    const std::int64_t view = world_in_view(c);

    std::vector<Dict> tasks;
    for (const Value& v : c.research_queue) {
        const Dict* task = v.dict_ptr();
        if (!task) continue;
        if (center_id != ALL_TASKS) {
            const std::int64_t planet = get_int(*task, "planet", view);
            const std::int64_t wanted = planet_id == WORLD_IN_VIEW ? view : planet_id;
            // A missing centre reads -1, which cannot match here because -1 is ALL_TASKS and skips
            // this filter. A missing planet counts as the world in view.
            if (get_int(*task, "center", -1) != center_id || planet != wanted) continue;
        }
        tasks.push_back(*task);
    }
    set_visible(!tasks.empty());

    // Three tasks with only row 0 present add two stacks.
    while (rows_.size() < tasks.size()) {
        auto& stack = emplace_child<VBox>("row");
        stack.set_mouse_filter(MouseFilter::ignore);
        ProgressRow row = make_row(stack);
        row.holder = &stack;
        rows_.push_back(row);
    }
    for (std::size_t i = tasks.size(); i < rows_.size(); ++i)
        show_row(rows_[i], false);

    const bool prefixed = center_id == ALL_TASKS && tasks.size() > 1;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        Dict& task = tasks[i];
        const std::string key = get_string(task, "key", "");
        const double remaining = get_float(task, "remaining", 0.0);
        const double level = c.field(key).value_or(0.0);
        // At level 2 the fallback is 90 + 30 × 2 = 150 seconds, so 60 seconds remaining gives 60
        // percent.
        const double duration = get_float(task, "duration", BASE_DURATION + LEVEL_DURATION * level);
        const double percent = progress_percent(remaining, duration);
        // The percentage is cut and the seconds are rounded up: 99.9 reads as 99 and 0.2 seconds
        // as 1, so the caption does not announce the end early.
        std::string caption =
            trf("ARAŞTIRILIYOR: %s • %d%% • %d sn kaldı", campaign::tech_name(key),
                static_cast<std::int64_t>(percent), seconds_left(remaining));
        if (prefixed) {
            const std::int64_t world = get_int(task, "planet", view);
            caption = format("%s #%d • %s", sector::short_name(world), get_int(task, "center", -1),
                             caption);
        }
        // A pause state stored in the task wins; the local rule is asked only when the key is
        // absent.
        const bool paused = has(task, "server_paused") ? get_bool(task, "server_paused", false)
                                                       : !c.research_can_continue(task);
        if (paused) caption += "\n" + tr("DURAKLATILDI: eksik elit insanları tamamlayınız.");
        const ProgressRow& row = rows_[i];
        show_row(row, true);
        row.label->set_text(std::move(caption));
        row.bar->set_value(percent);
    }
}

}  // namespace vortana
