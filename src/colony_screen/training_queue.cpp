/*
 * Shows one training queue, chosen by village_id and center_id, as a title, a progress bar and a
 * line of waiting roles. The three parts are made on the first entry to the tree, and process()
 * then has the queue read afresh at the refresh interval. Without the parts or a campaign,
 * refresh() returns and changes nothing.
 */
#include "colony_screen/training_queue.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign.hpp"
#include "colony_screen/counts_in_order.hpp"
#include "colony_screen/progress_text.hpp"
#include "core/translation.hpp"

namespace vortana {

namespace {

constexpr float BAR_HEIGHT = 24.0F;
constexpr double DEFAULT_DURATION = 12.0;
constexpr const char* WAITING_SEPARATOR = "  •  ";

}  // namespace

training_queue::training_queue() : VBox("training_queue") {}

void training_queue::on_enter_tree() {
    if (title_) return;
    title_ = &emplace_child<Label>("title");
    title_->set_wrap(true);
    title_->set_color(TITLE_COLOR);
    bar_ = &emplace_child<ProgressBar>("bar");
    bar_->set_custom_minimum_size({0.0F, BAR_HEIGHT});
    waiting_ = &emplace_child<Label>("waiting");
    waiting_->set_wrap(true);
    refresh();
}

void training_queue::process(double dt) {
    if (!title_) return;
    clock += dt;
    if (clock < REFRESH_INTERVAL) return;
    // Set to zero, not reduced by the interval, so a long frame causes one refresh and no catching
    // up.
    clock = 0.0;
    refresh();
}

void training_queue::refresh() {
    if (!title_ || !campaign_ref) return;
    const colony_model& model = campaign_ref->colony();
    const Array queue = model.find_queue(village_id, center_id);
    const Dict* head = queue.size() > 0 ? queue.at(0).dict_ptr() : nullptr;
    if (!head) {
        title_->set_text(tr("PERSONEL KUYRUĞU • BOŞ"));
        bar_->set_visible(false);
        waiting_->set_text("");
        return;
    }
    const double remaining = get_float(*head, "remaining", 0.0);
    const double percent =
        progress_percent(remaining, get_float(*head, "duration", DEFAULT_DURATION));
    const double speed = model.queue_speed(queue);
    bar_->set_visible(true);
    bar_->set_value(percent);
    // Remaining work divided by the queue's speed gives the time left: 12 at speed 2 passes 6 to
    // seconds_left. A speed of 0 or less uses the undivided figure and so avoids a division by
    // zero.
    title_->set_text(trf("YETİŞTİRİLİYOR: %s • %d%% • %d sn kaldı",
                         colony_model::role_name(get_string_view(*head, "role", "")),
                         static_cast<std::int64_t>(percent),
                         seconds_left(speed > 0.0 ? remaining / speed : remaining)));

    // Roles in the order they first wait.
    std::vector<std::string> roles;
    // Entry 0 is the head already named in the title, so the waiting roles start at 1.
    for (std::size_t i = 1; i < queue.size(); ++i) {
        if (const Dict* order = queue.at(i).dict_ptr())
            roles.push_back(get_string(*order, "role", ""));
    }
    const auto counts = counts_in_order(roles);
    if (counts.empty()) {
        waiting_->set_text(tr("Bekleyen başka personel yok."));
        return;
    }
    std::string line;
    // Waiting worker, soldier, worker gives two parts, 2 workers and then 1 soldier, with the
    // separator between them.
    for (const auto& [role, count] : counts) {
        if (!line.empty()) line += WAITING_SEPARATOR;
        line += trf("%d %s sırada", count, colony_model::role_name(role, count));
    }
    waiting_->set_text(std::move(line));
}

}  // namespace vortana
