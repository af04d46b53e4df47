// The touch flight controls over the arena: a motion pad, fire, landing, refuel and menu
// buttons, and a look finger dragged across the middle band of the screen. They keep no game
// state: they feed the arena's touch inputs and turn the pilot. Each finger remembers what it
// holds, so its release (also one the system cancels on focus loss) always lets go.
#pragma once

#include <array>
#include <functional>
#include <map>

#include "engine/control.hpp"
#include "shell/orbit_combat.hpp"

namespace vortana {

class Button;

class mobile_flight_controls : public Control {
  public:
    struct Hooks {
        std::function<bool()> active;  // the host is playing and the colony screen hidden
        std::function<void()> land;
        std::function<void()> pause;
    };
    struct Pad {
        const char* caption;
        Vec3 vector;
    };
    static constexpr std::array<Pad, 6> PAD{{{"↖", {0, 1, 0}},
                                             {"▲", {0, 0, -1}},
                                             {"↗", {0, -1, 0}},
                                             {"◀", {-1, 0, 0}},
                                             {"▼", {0, 0, 1}},
                                             {"▶", {1, 0, 0}}}};
    static constexpr float PAD_BUTTON = 68.0F;
    static constexpr float LOOK_TURN = 0.004F;
    static constexpr float RIGHT_COLUMN = 190.0F;

    mobile_flight_controls();
    void initialize(OrbitArena& arena, Hooks hooks, Point screen);
    void place(Point screen);

    // Shows the controls while the host plays; clears every touch input while hidden.
    void process(double dt) override;

    // The action buttons' captions in the current language.
    void retranslate();
    // Lets go of every finger and clears the arena's touch inputs (focus loss).
    void release_all() { clear_inputs(); }

    int look_finger = -1;
    bool shown() const { return is_visible(); }

  protected:
    bool gui_input(const InputEvent& event) override;

  private:
    enum class Hold { none, pad, fire, refuel };
    struct Finger {
        Hold hold = Hold::none;
        std::size_t pad = 0;
    };
    // The button under a point: 0-5 the pad, 6 fire, 7 land, 8 refuel, 9 menu; -1 none.
    int button_at(Point p) const;
    void press(int finger, int button);
    void release(int finger);
    void clear_inputs();

    OrbitArena* arena_ = nullptr;
    Hooks hooks_;
    std::vector<Button*> buttons_;
    std::map<int, Finger> fingers_;
};

}  // namespace vortana
