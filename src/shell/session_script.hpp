// The testing session's own script: a few lines that drive the main scene (enter the local
// campaign or start a new one, wait, switch the language, take a screenshot, quit), so that a
// run can be played unattended. The format is described in docs/session-scripts.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vortana {

class ClientHost;
class Localization;
class main;

class session_script {
  public:
    // Includes nest at most this deep, so a script that includes itself is refused.
    static constexpr int MAX_INCLUDE_DEPTH = 8;
    static constexpr std::int64_t MAX_FRAMES = 1'000'000;
    static constexpr double MAX_SECONDS = 86'400.0;

    enum class Op {
        enter_game,
        new_campaign,
        frames,
        seconds,
        language,
        screenshot,
        quit,
        orbit_fight
    };
    // How the scripted pilot flies: the mouse moves at most AIM_SPEED pixels per second toward
    // the nearest enemy; without one the view sweeps at SWEEP_SPEED, turning back every
    // SWEEP_PERIOD seconds.
    static constexpr double AIM_SPEED = 900.0;
    static constexpr double SWEEP_SPEED = 240.0;
    static constexpr double SWEEP_PERIOD = 1.5;
    struct Command {
        Op op = Op::quit;
        std::int64_t number = 0;  // bots, frames or the exit code
        double seconds = 0.0;
        std::string text;  // the language, or the screenshot's path
        int line = 0;
    };

    struct Parsed {
        std::vector<Command> commands;
        std::string error;  // "file:line: why"; empty when the script is sound
        bool ok() const { return error.empty(); }
    };

    // Reads a script file; includes are found beside the file that names them.
    static Parsed load(const std::string& path);
    // The text of one script; `origin` names it in errors and is the folder includes start from.
    static Parsed parse(std::string_view text, const std::string& origin, int depth = 0);

    explicit session_script(std::vector<Command> commands) : commands_(std::move(commands)) {}

    // Runs after a frame has been drawn, with that frame's time: every command up to the next
    // wait, or the wait itself. A failed screenshot ends the run with exit code 1.
    void after_frame(main& scene, Localization& localization, ClientHost& host, double dt);
    bool finished() const { return next_ >= commands_.size() && !waiting_; }

  private:
    // True while the current wait holds.
    bool wait(main& scene, double dt);
    // The ship in the home world's orbit, the fight started and its keys pressed.
    void start_orbit_fight(main& scene);
    void fly(main& scene, double dt);
    void stop_flying(main& scene);

    std::vector<Command> commands_;
    std::size_t next_ = 0;
    bool waiting_ = false;
    std::int64_t frames_left_ = 0;
    double seconds_left_ = 0.0;
    bool flying_ = false;
    double flown_ = 0.0;
};

}  // namespace vortana
