// The updater's one dialog: a title, a column of content (a wrapped text line, and for a
// download a progress bar) and a row of buttons that can change while it shows.
#pragma once

#include <string>
#include <vector>

#include "engine/containers.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class UpdateDialog : public Panel {
  public:
    static constexpr float TOUCH_BUTTON_HEIGHT = 52.0F;
    static constexpr float CONTENT_SEPARATION = 18.0F;

    UpdateDialog(std::string title, Point size);

    Label& title() { return *title_; }
    Label& text() { return *text_; }
    // Added once, under the text; null until then.
    ProgressBar& add_progress(Point minimum);
    ProgressBar* progress() { return progress_; }
    // Buttons sit left to right in the order added.
    Button& add_button(std::string name, std::string caption);
    // The button of that name, null when there is none.
    Button* button(std::string_view name) const;
    std::vector<Button*> buttons() const;
    // Every button gets the touch height and lets pointer input pass on to what lies beneath.
    void touch_buttons();
    // Shows it centred over `area` at its size and lays it out.
    void popup(const Rect& area);
    void layout() override;

  protected:
    Point content_minimum_size() const override;

  private:
    MarginContainer* margin_;
    VBox* content_;
    HBox* actions_;
    Label* title_;
    Label* text_;
    ProgressBar* progress_ = nullptr;
};

}  // namespace vortana
