// The client's start screen: a full-screen panel with one centred, scrolling column (the
// account block, title, language, version, update check, and, signed in, the tutorial, online
// play, saved and new ranked bot matches and exit). It holds no game logic: every choice leaves
// as an event, and the main scene and the account portal fill its fields and ask for a rebuild.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/signal.hpp"
#include "engine/containers.hpp"
#include "engine/widgets.hpp"
#include "shell/build_tags.hpp"

namespace vortana {

class Localization;

// What the menu needs of the account portal: its account block and whether it is signed in.
class MenuPortal {
  public:
    virtual ~MenuPortal() = default;
    // The sign-in fields and buttons, or the account line and sign-out, and the status line.
    virtual void add_controls(VBox& column) = 0;
    virtual bool authenticated() const = 0;
};

// What the menu needs of the updater: a check started by hand.
class MenuUpdater {
  public:
    virtual ~MenuUpdater() = default;
    virtual void check_updates(bool manual) = 0;
};

// One saved ranked bot match of the account, as the game service lists it.
struct SavedSoloMatch {
    std::string code;
    std::int64_t bots = 1;
};

// The on-screen keyboard as the platform reports it each frame, in pixels.
struct ScreenKeyboard {
    float height = 0.0F;
    float screen_height = 0.0F;
    float window_height = 0.0F;
};

class main_menu : public Panel {
  public:
    static constexpr float MARGIN = 16.0F;
    static constexpr float COLUMN_WIDTH = 460.0F;
    static constexpr float SPACING = 10.0F;
    static constexpr float BUTTON_HEIGHT = 44.0F;
    static constexpr float TALL_BUTTON_HEIGHT = 46.0F;
    static constexpr float BOT_LIST_HEIGHT = 40.0F;
    static constexpr float TITLE_SIZE = 40.0F;
    static constexpr int MAX_BOTS = 4;
    // At least this much of the menu stays above an on-screen keyboard.
    static constexpr float KEYBOARD_KEEP = 96.0F;

    // Connects the language switch to rebuild and builds the column.
    main_menu(Localization& localization, BuildTags tags);

    // Null until the main scene makes them (outside testing sessions; in Android builds).
    MenuPortal* portal = nullptr;
    MenuUpdater* updater = nullptr;
    int selected_bots = 1;
    std::string error_text;
    std::vector<SavedSoloMatch> saved_ranked_games;
    bool ranked_saves_loading = false;
    float keyboard_inset = 0.0F;
    // The viewport's vertical screen-transform scale (content scaling on phones).
    float viewport_scale = 1.0F;
    // The platform's keyboard; null on desktop.
    std::function<ScreenKeyboard()> screen_keyboard;

    Signal<> tutorial_requested;
    Signal<> online_requested;
    Signal<std::string> ranked_resume_requested;
    Signal<int> ranked_bots_requested;
    Signal<> exit_requested;

    // Throws every control away and builds the column again from the fields above.
    void rebuild();
    // Fits the menu above the on-screen keyboard.
    void update_keyboard_space(float height_pixels, float screen_height, float window_height);

    // The current column and its scroll box (replaced by every rebuild).
    VBox* content() const { return content_; }
    ScrollBox* scroll() const { return scroll_; }

    void process(double dt) override;
    void layout() override;
    void on_enter_tree() override;

  private:
    Button& add_button(const std::string& caption, float height, const char* name = "");
    Label& add_label(const std::string& text, bool centered, bool wrapped);
    void ensure_login_focus();
    void scroll_into_view(const Control& control);

    Localization& localization_;
    BuildTags tags_;
    MarginContainer* menu_style_ = nullptr;
    ScrollBox* scroll_ = nullptr;
    VBox* content_ = nullptr;
    Point scroll_size_{};
    // The column a rebuild replaced while the menu was outside any tree.
    std::unique_ptr<Node> retired_;
    ScopedConnection focus_watch_;
};

}  // namespace vortana
