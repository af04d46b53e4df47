/*
 * Turns a script's text into a checked list of commands, then plays that list from the frame loop.
 * Parsing goes line by line, splices included files in place and stops at the first error, so
 * playback can rely on the argument ranges. Each after_frame call first counts down the current
 * wait, then runs commands until one starts a new wait, ends the run or the list is used up. An
 * orbit fight is a wait with a pilot attached: start_orbit_fight presses the inputs, fly moves the
 * mouse while the wait holds, and stop_flying releases the inputs.
 */
#include "shell/session_script.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/files.hpp"
#include "core/float_chars.hpp"
#include "core/log.hpp"
#include "engine/input_event.hpp"
#include "engine/scene_tree.hpp"
#include "shell/localization.hpp"
#include "shell/main.hpp"

namespace vortana {
namespace {

using Op = session_script::Op;

struct Word {
    std::string_view name;
    Op op;
    // True only where an argument is required; quit has false here because its exit code is
    // optional and is checked in its own case.
    bool takes_argument;
};

constexpr Word WORDS[] = {
    {"enter_game", Op::enter_game, false},
    {"new_campaign", Op::new_campaign, true},
    {"frames", Op::frames, true},
    {"seconds", Op::seconds, true},
    {"language", Op::language, true},
    {"screenshot", Op::screenshot, true},
    {"quit", Op::quit, false},
    {"orbit_fight", Op::orbit_fight, true},
};
constexpr std::string_view INCLUDE = "include";

// The carriage return is stripped too, so scripts with Windows line endings parse the same.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Succeeds only when the whole text is one number: "12" passes, while "12x" and an empty text
// fail. A failed read may still have written to `out`, so callers must look at the result first.
template <class T>
bool read_number(std::string_view text, T& out) {
    const char* const last = text.data() + text.size();
    if constexpr (std::is_same_v<T, double>) {
        const auto [end, ec] = float_chars::parse(text.data(), last, out);
        return ec == std::errc() && end == last;
    } else {
        const auto [end, ec] = std::from_chars(text.data(), last, out);
        return ec == std::errc() && end == last;
    }
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

}  // namespace

session_script::Parsed session_script::load(const std::string& path) {
    const std::optional<std::string> text = read_file(path);
    if (!text) return Parsed{{}, path + ": the script cannot be read"};
    return parse(*text, path);
}

session_script::Parsed session_script::parse(std::string_view text, const std::string& origin,
                                             int depth) {
    Parsed out;
    int line_number = 0;
    // Reads line_number by reference, so the message names the line being parsed. The commands
    // gathered so far are dropped, which keeps a failed parse from handing back half a script.
    const auto fail = [&](const std::string& why) {
        out.commands.clear();
        out.error = origin + ":" + std::to_string(line_number) + ": " + why;
        return out;
    };
    while (!text.empty()) {
        ++line_number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // A hash starts a comment anywhere in the line, even inside an argument, so a screenshot
        // path cannot contain one.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        const std::size_t gap = line.find_first_of(" \t");
        const std::string_view name = line.substr(0, gap);
        // Everything after the first gap is one argument: "screenshot my shot.png" gives "my
        // shot.png", with its inner space kept.
        const std::string_view argument =
            gap == std::string_view::npos ? std::string_view{} : trim(line.substr(gap));

        if (name == INCLUDE) {
            if (argument.empty()) return fail("include needs a file");
            // The outermost script has depth 0, so with a limit of 8 the deepest file that parses
            // has depth 7, and an include inside it is refused.
            if (depth + 1 >= MAX_INCLUDE_DEPTH) return fail("includes nest too deep");
            const std::string path = is_absolute(argument) ? std::string(argument)
                                                           : join_path(folder_of(origin), argument);
            const std::optional<std::string> inner = read_file(path);
            if (!inner) return fail("cannot read " + path);
            Parsed nested = parse(*inner, path, depth + 1);
            // The inner error already names its own file and line, so it is passed up unchanged
            // instead of going through fail, which would add this file's position.
            if (!nested.ok()) {
                out.commands.clear();
                out.error = std::move(nested.error);
                return out;
            }
            for (Command& c : nested.commands)
                out.commands.push_back(std::move(c));
            continue;
        }

        const Word* word = nullptr;
        for (const Word& w : WORDS)
            if (w.name == name) word = &w;
        if (!word) return fail("unknown command \"" + std::string(name) + "\"");
        Command command;
        command.op = word->op;
        command.line = line_number;
        if (word->takes_argument && argument.empty())
            return fail(std::string(name) + " needs an argument");
        switch (word->op) {
            case Op::enter_game:
                if (!argument.empty()) return fail("enter_game takes no argument");
                break;
            case Op::new_campaign:
                if (!read_number(argument, command.number) || command.number < 1 ||
                    command.number > 4)
                    return fail("new_campaign needs a bot count from 1 to 4");
                break;
            case Op::frames:
                if (!read_number(argument, command.number) || command.number < 0 ||
                    command.number > MAX_FRAMES)
                    return fail("frames needs a whole number from 0 to " +
                                std::to_string(MAX_FRAMES));
                break;
            case Op::seconds:
            case Op::orbit_fight:
                // The finite test is needed beside the range: NaN compares false with both limits
                // and would otherwise be accepted as a wait.
                if (!read_number(argument, command.seconds) || !std::isfinite(command.seconds) ||
                    command.seconds < 0.0 || command.seconds > MAX_SECONDS)
                    return fail(std::string(name) + " needs a number from 0 to 86400");
                break;
            case Op::language:
                if (!Localization::is_language(argument))
                    return fail("language is \"tr\" or \"en\"");
                command.text = std::string(argument);
                break;
            case Op::screenshot:
                command.text = std::string(argument);
                break;
            case Op::quit:
                // Without an argument the number keeps its default of 0, so a bare "quit" reports
                // success.
                if (!argument.empty() && (!read_number(argument, command.number) ||
                                          command.number < 0 || command.number > 255))
                    return fail("quit takes an exit code from 0 to 255");
                break;
        }
        out.commands.push_back(std::move(command));
    }
    return out;
}

bool session_script::wait(main& scene, double dt) {
    if (!waiting_) return false;
    // next_ was already advanced when the waiting command was taken, so that command sits one
    // place behind it. waiting_ is set only after a command has been taken, which keeps the index
    // from going below zero.
    const Command& c = commands_[next_ - 1];
    if (c.op == Op::frames) {
        // With "frames 3" the count goes 3, 2, 1, 0 over the next three frames, and the following
        // command runs in the call that reaches 0.
        waiting_ = --frames_left_ > 0;
    } else {
        // The wait ends on the first frame that uses up the time, so it can overrun by part of a
        // frame: 0.05 seconds at 0.02 per frame takes three frames.
        seconds_left_ -= dt;
        waiting_ = seconds_left_ > 0.0;
    }
    if (flying_) {
        if (waiting_) {
            fly(scene, dt);
        } else {
            stop_flying(scene);
        }
    }
    return waiting_;
}

namespace {

void send(main& scene, const InputEvent& event) {
    // Through the tree, as the window's events go, so the controls on screen see them first.
    if (SceneTree* tree = scene.tree()) {
        tree->push_input(event);
    } else {
        scene.handle_input(event);
    }
}

// Where the scripted pointer stays: mouse look reads only the motion.
constexpr Point POINTER{640.0F, 360.0F};

}  // namespace

void session_script::start_orbit_fight(main& scene) {
    vortana::campaign& c = *scene.campaign;
    // A mission already under way is left as it is; only without one are the mission fields filled
    // in.
    if (!c.mission_active) {
        // The active ship taken straight to the home world's orbit on an attack mission.
        c.mission_active = true;
        c.mission_target = -1;
        c.mission_mode = "attack";
        c.mission_won = false;
        c.mission_hull = c.ship_max_hull;
    }
    if (scene.main_menu) scene.main_menu->set_visible(false);
    scene._setup_orbit();
    // Whether the fight really began is read back from the scene. If it did not, no inputs are
    // pressed and the command still waits out its seconds without flying.
    flying_ = scene.playing;
    flown_ = 0.0;
    if (!flying_) {
        log_warning("the script's orbit fight did not start");
        return;
    }
    send(scene, key_press(KeyCode::w));
    send(scene, mouse_press(POINTER));
}

void session_script::fly(main& scene, double dt) {
    flown_ += dt;
    // The view turns toward the nearest enemy, as fast as a player's hand would; with none
    // in the arena it sweeps to and fro.
    const OrbitArena& a = scene.arena;
    const OrbitEnemy* nearest = nullptr;
    float best = 0.0F;
    for (const OrbitEnemy& e : a.enemies) {
        // Distances are measured from the camera, not from the ship, because the view is what gets
        // turned.
        const float d = length(e.position - a.camera_position());
        if (!nearest || d < best) {
            nearest = &e;
            best = d;
        }
    }
    // The most pixels the mouse may move in this frame: at 900 per second and a dt of 0.02 that is
    // 18.
    const auto reach = static_cast<float>(AIM_SPEED * dt);
    Point motion{0.0F, 0.0F};
    // An enemy exactly at the camera gives no direction to normalize, so that case falls to the
    // sweep as well.
    if (nearest && best > 0.0F) {
        // The inverse of the camera's rotation brings the direction into camera space, where
        // straight ahead is -z and both angles below are zero for a centred enemy.
        const Vec3 local =
            a.camera_rotation().conjugate().rotate(normalized(nearest->position - a.camera_position()));
        const auto per_pixel = static_cast<float>(orbit_combat::MOUSE_TURN);
        // The angle is divided by the turn per pixel to get the motion that would centre the
        // enemy, then cut to this frame's reach. Vertical motion has its sign flipped, since y
        // grows upward in camera space but downward on screen.
        motion.x = std::clamp(std::atan2(local.x, -local.z) / per_pixel, -reach, reach);
        motion.y = std::clamp(-std::atan2(local.y, -local.z) / per_pixel, -reach, reach);
    } else {
        // A full sweep lasts 3 seconds: the motion is positive for the first 1.5 and negative for
        // the rest, so the view comes back to about where it began.
        const bool out = std::fmod(flown_, 2.0 * SWEEP_PERIOD) < SWEEP_PERIOD;
        motion.x = (out ? 1.0F : -1.0F) * static_cast<float>(SWEEP_SPEED * dt);
    }
    send(scene, MouseMotionEvent{.position = POINTER, .relative = motion});
}

// Releases exactly what start_orbit_fight pressed; a new input added there needs its release here,
// or it stays held after the fight.
void session_script::stop_flying(main& scene) {
    flying_ = false;
    send(scene, key_release(KeyCode::w));
    send(scene, mouse_release(POINTER));
}

void session_script::after_frame(main& scene, Localization& localization, ClientHost& host,
                                 double dt) {
    if (wait(scene, dt)) return;
    while (next_ < commands_.size()) {
        const Command& c = commands_[next_++];
        switch (c.op) {
            case Op::enter_game:
                scene._enter_game();
                break;
            case Op::new_campaign:
                scene._start_new_campaign(static_cast<int>(c.number));
                break;
            case Op::frames:
                frames_left_ = c.number;
                // A wait of 0 frames does not wait at all, and the loop goes straight on to the
                // next command.
                waiting_ = frames_left_ > 0;
                break;
            case Op::seconds:
                seconds_left_ = c.seconds;
                waiting_ = seconds_left_ > 0.0;
                break;
            case Op::orbit_fight:
                start_orbit_fight(scene);
                seconds_left_ = c.seconds;
                waiting_ = seconds_left_ > 0.0;
                // With a time of 0 wait() never sees this fight, so the inputs just pressed have
                // to be released here.
                if (!waiting_ && flying_) stop_flying(scene);
                break;
            case Op::language:
                localization.set_language(c.text);
                break;
            case Op::screenshot: {
                const std::string path =
                    is_absolute(c.text) ? c.text : join_path(install_dir(), c.text);
                std::string why;
                const std::string folder = folder_of(path);
                if (!make_dirs(folder, &why) || !host.screenshot(path, &why)) {
                    log_error("the script's screenshot " + path + " failed: " + why);
                    // Skipping to the end makes finished() true and keeps later frames from
                    // running the remaining commands.
                    next_ = commands_.size();
                    host.quit(1);
                    return;
                }
                log_info("screenshot written: " + path);
                break;
            }
            case Op::quit:
                next_ = commands_.size();
                host.quit(static_cast<int>(c.number));
                return;
        }
        if (waiting_) return;
    }
}

}  // namespace vortana
