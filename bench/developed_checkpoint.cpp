// Writes the room checkpoint of a developed five-seat match, for load runs that start every room
// from a developed match: the room restores it at start-up as after a restart. Accounts 1 to
// --humans hold the human seats; the other seats are AI.
//   vortana-developed-checkpoint --humans 5 --out checkpoint.json
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"
#include "developed_match.hpp"
#include "online/online_server.hpp"

namespace {

constexpr std::int64_t SEATS = 5;

int usage() {
    std::fputs("usage: vortana-developed-checkpoint --humans 1..5 --out <path>\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vortana;
    std::int64_t humans = 0;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const std::string_view value = argv[i + 1];
        if (flag == "--humans") {
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), humans);
            if (ec != std::errc() || end != value.data() + value.size()) return usage();
        } else if (flag == "--out") {
            out = value;
        } else {
            return usage();
        }
    }
    if (humans < 1 || humans > SEATS || out.empty()) return usage();
    std::vector<online_match::Seat> seats;
    for (std::int64_t a = 1; a <= humans; ++a)
        seats.push_back({a, "Oyuncu " + std::to_string(a)});
    const auto match = bench::developed_match(seats, SEATS - humans, SystemClock::instance());
    Dict state = match->checkpoint();
    state.insert_or_assign(std::string(online_server::SEQUENCES_KEY), Dict{});
    state.insert_or_assign(std::string(online_server::PAUSED_KEY), false);
    const std::string text = to_json(state);
    if (!write_file_atomic(out, text)) {
        std::fprintf(stderr, "vortana-developed-checkpoint: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu KiB, %lld humans + %lld AI seats\n", out.c_str(), text.size() / 1024,
                static_cast<long long>(humans), static_cast<long long>(SEATS - humans));
    return 0;
}
