/*
 * Builds the dialog as a fixed tree, a margin around a column of title, content and button row,
 * which callers can fill before or while it shows. The member pointers only refer to nodes the
 * tree owns. Additions queue a layout, while popup() sizes the dialog and lays it out at once.
 */
#include "services/update_dialog.hpp"

namespace vortana {

UpdateDialog::UpdateDialog(std::string title, Point size) : Panel("UpdateDialog") {
    set_custom_minimum_size(size);
    margin_ = &emplace_child<MarginContainer>("Margin", 16.0F);
    auto& column = margin_->emplace_child<VBox>("Column");
    column.set_separation(12.0F);
    title_ = &column.emplace_child<Label>("Title", std::move(title));
    title_->set_font_size(20.0F);
    title_->set_color({1.0F, 0.85F, 0.45F, 1.0F});
    content_ = &column.emplace_child<VBox>("Content");
    content_->set_separation(CONTENT_SEPARATION);
    content_->set_expand(true);
    text_ = &content_->emplace_child<Label>("Text");
    text_->set_wrap(true);
    actions_ = &column.emplace_child<HBox>("Actions");
    actions_->set_separation(12.0F);
}

ProgressBar& UpdateDialog::add_progress(Point minimum) {
    // Later calls return the same bar and ignore their minimum; the bar runs from 0 to 100.
    if (!progress_) {
        progress_ = &content_->emplace_child<ProgressBar>("Progress");
        progress_->set_custom_minimum_size(minimum);
        progress_->set_range(0.0, 100.0);
        queue_layout();
    }
    return *progress_;
}

Button& UpdateDialog::add_button(std::string name, std::string caption) {
    auto& b = actions_->emplace_child<Button>(std::move(name), std::move(caption));
    b.set_expand(true);
    queue_layout();
    return b;
}

Button* UpdateDialog::button(std::string_view name) const {
    return actions_->find_child_as<Button>(name);
}

std::vector<Button*> UpdateDialog::buttons() const {
    std::vector<Button*> found;
    for (Node* child : actions_->children())
        if (auto* b = dynamic_cast<Button*>(child)) found.push_back(b);
    return found;
}

void UpdateDialog::touch_buttons() {
    for (Button* b : buttons()) {
        b->set_custom_minimum_size({b->custom_minimum_size().x, TOUCH_BUTTON_HEIGHT});
        b->set_mouse_filter(MouseFilter::pass);
    }
    queue_layout();
}

void UpdateDialog::popup(const Rect& area) {
    set_visible(true);
    const Point m = minimum_size();
    // A minimum of 650 by 230 in a 1280 by 720 area at the origin lands at (315, 245). A dialog
    // larger than the area hangs over equally on both sides.
    set_rect(
        {{area.left() + (area.size.x - m.x) / 2.0F, area.top() + (area.size.y - m.y) / 2.0F}, m});
    layout();
    // A wrapping text settles one layout after its width is known.
    layout();
}

// Title, content and buttons all sit inside the margin, so its minimum covers them.
Point UpdateDialog::content_minimum_size() const {
    return margin_->minimum_size();
}

void UpdateDialog::layout() {
    // The margin takes the dialog's current rect before the base layout runs, which would
    // otherwise work with the old one.
    margin_->set_rect(rect());
    Control::layout();
}

}  // namespace vortana
