// The tutorial: fourteen lesson pages, each with a title, an explanation, a live demonstration
// on the real colony map of a throw-away campaign, and a hint; the player pages through them
// and may hide the tutorial for the signed-in account, whose choice the game service stores.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/signal.hpp"
#include "core/value.hpp"
#include "engine/control.hpp"
#include "shell/tutorial_scenes.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class Button;
class CheckBox;
class Clock;
class Label;
class campaign;
class colony_art;
class colony_map;

// What the tutorial needs of the account portal. A reply is a record with "ok" and, for a
// read, "tutorial_hidden"; it may arrive after the panel is gone.
class TutorialPortal {
  public:
    virtual ~TutorialPortal() = default;
    virtual bool authenticated() const = 0;
    // The signed-in user's "id", 0 when missing.
    virtual std::int64_t user_id() const = 0;
    // Without a flag it reads the stored choice, with one it stores it.
    virtual void tutorial_preference(std::optional<bool> hidden,
                                     std::function<void(const Dict&)> reply) = 0;
};

class tutorial : public Control {
  public:
    static constexpr int PAGE_COUNT = 14;
    static constexpr std::int64_t DEMO_SEED = 81021;
    static constexpr float MIN_STAGE_HEIGHT = 150.0F;
    static constexpr double ZOOM_SPAN = 1100.0;
    static constexpr double MIN_DEMO_ZOOM = 1.4;
    static constexpr double MAX_DEMO_ZOOM = 4.5;

    // One lesson's Turkish source texts.
    struct Lesson {
        const char* title;
        const char* explanation;
        const char* hint;
    };
    static const Lesson LESSONS[PAGE_COUNT];

    // Null art draws the map's fall-back figures.
    tutorial(std::shared_ptr<const colony_art> art, const Clock& clock);
    ~tutorial() override;

    // Set by the opener before open(); none in testing sessions and the QA runtime.
    TutorialPortal* portal = nullptr;

    // Builds the panel and its demo, shows the first page and, with a portal, reads the stored
    // choice.
    void open();

    void show_page(int index);
    void center_demo();
    void draw_demo(Canvas& canvas) const;
    void save_choice(bool hidden);
    void close_tutorial();

    Signal<> closed;

    int page = 0;
    std::shared_ptr<vortana::campaign> demo;
    colony_map* map = nullptr;
    Control* stage = nullptr;
    Control* cursor = nullptr;
    Vec2 start{7.0, 18.0};
    Vec2 goal{13.0, 18.0};
    Dict actor;
    std::int64_t account_id = 0;
    bool save_failed = false;
    tutorial_scenes scenes;

    Label* title = nullptr;
    Label* explanation = nullptr;
    Label* hint = nullptr;
    CheckBox* no_again = nullptr;
    Button* previous = nullptr;
    Button* next = nullptr;
    Button* finish = nullptr;

    void process(double dt) override;
    void layout() override;
    void draw(Canvas& canvas) const override;

  private:
    void finish_close();
    bool may_store() const;

    std::shared_ptr<const colony_art> art_;
    const Clock* clock_;
};

}  // namespace vortana
