// Prints a digest of a developed five-seat match after every few steps, so that a change meant
// only to make the step faster can be checked against the old binary's run line by line.
//   vortana-match-trace [--steps 300] [--every 10]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/sha256.hpp"
#include "developed_match.hpp"

namespace {

bool read_count(std::string_view text, std::int64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vortana;
    std::int64_t steps = 300;
    std::int64_t every = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        std::int64_t* target = flag == "--steps" ? &steps : flag == "--every" ? &every : nullptr;
        if (target == nullptr || !read_count(argv[i + 1], *target)) {
            std::fputs("usage: vortana-match-trace [--steps N] [--every N]\n", stderr);
            return 2;
        }
    }
    const auto match = bench::developed_match();
    for (std::int64_t step = 1; step <= steps; ++step) {
        match->tick(0.05);
        if (step % every != 0) continue;
        // Every world's live model (proxies included) and the whole checkpoint.
        std::string worlds;
        for (const auto& [team, player] : match->players) {
            for (const auto& [planet, record] : player.campaign->worlds->records) {
                if (record.model) worlds += to_json(record.model->data());
            }
        }
        const std::string state = to_json(match->checkpoint());
        std::printf("%lld %s %s\n", static_cast<long long>(step),
                    sha256_hex(worlds).substr(0, 16).c_str(),
                    sha256_hex(state).substr(0, 16).c_str());
    }
    return 0;
}
