#include "shell/session_script.hpp"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "core/files.hpp"
#include "core/log.hpp"
#include "shell/localization.hpp"
#include "shell/main.hpp"

namespace vortana {
namespace {

using Op = session_script::Op;

struct Word {
    std::string_view name;
    Op op;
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
};
constexpr std::string_view INCLUDE = "include";

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

template <class T>
bool read_number(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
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
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        const std::size_t gap = line.find_first_of(" \t");
        const std::string_view name = line.substr(0, gap);
        const std::string_view argument =
            gap == std::string_view::npos ? std::string_view{} : trim(line.substr(gap));

        if (name == INCLUDE) {
            if (argument.empty()) return fail("include needs a file");
            if (depth + 1 >= MAX_INCLUDE_DEPTH) return fail("includes nest too deep");
            const std::string path = is_absolute(argument) ? std::string(argument)
                                                           : join_path(folder_of(origin), argument);
            const std::optional<std::string> inner = read_file(path);
            if (!inner) return fail("cannot read " + path);
            Parsed nested = parse(*inner, path, depth + 1);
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
                if (!read_number(argument, command.seconds) || !std::isfinite(command.seconds) ||
                    command.seconds < 0.0 || command.seconds > MAX_SECONDS)
                    return fail("seconds needs a number from 0 to 86400");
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
                if (!argument.empty() && (!read_number(argument, command.number) ||
                                          command.number < 0 || command.number > 255))
                    return fail("quit takes an exit code from 0 to 255");
                break;
        }
        out.commands.push_back(std::move(command));
    }
    return out;
}

bool session_script::wait(double dt) {
    if (!waiting_) return false;
    const Command& c = commands_[next_ - 1];
    if (c.op == Op::frames) {
        waiting_ = --frames_left_ > 0;
    } else {
        seconds_left_ -= dt;
        waiting_ = seconds_left_ > 0.0;
    }
    return waiting_;
}

void session_script::after_frame(main& scene, Localization& localization, ClientHost& host,
                                 double dt) {
    if (wait(dt)) return;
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
                waiting_ = frames_left_ > 0;
                break;
            case Op::seconds:
                seconds_left_ = c.seconds;
                waiting_ = seconds_left_ > 0.0;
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
