// The banner that flashes over the colony screen for three seconds when the player has newly
// taken a colony or a colony centre. It watches a list of ownership events (the campaign's
// ledger, or the room's conquests online); events there when watching began never show it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/value.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class capture_notice : public Control {
  public:
    static constexpr std::array<std::string_view, 4> KINDS = {
        "bot_conquest", "human_conquest", "colony_reclaimed", "center_captured"};
    static constexpr double SHOW_SECONDS = 3.0;
    static constexpr double FADE_SECONDS = 0.3;
    // Before the first frame the text has this size.
    static constexpr float FIRST_TEXT_SIZE = 36.0F;

    capture_notice();

    // The keys of the relevant events met so far.
    std::unordered_set<std::string> seen;
    double remaining = 0.0;
    bool initialized = false;

    // A capture of the player's: owner 0 (missing counts as 0) and one of KINDS.
    static bool relevant(const Dict& event);
    // Starts watching: everything relevant in the list counts as seen, nothing shows.
    void reset_to(const Array& events);
    // Shows the banner for an unseen relevant event; before reset_to, acts as it.
    void observe(const Array& events);
    // The countdown, fade and text size of one frame.
    void process(double dt) override;
    void layout() override;

    // The text size for a banner of that width: width / 24, within 20 to 48.
    static float text_size_for(float width);
    float opacity() const;
    const Label& text() const { return *text_; }

  private:
    Label* text_ = nullptr;
};

}  // namespace vortana
