// The client program: the desktop frame loop over the main scene until the player leaves.
#include <string>
#include <vector>

#include "apps/client.hpp"
#include "core/log.hpp"

int main(int argc, char** argv) {
    vortana::ClientOptions options;
    options.args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    options.tags = vortana::BuildTags::of_this_build();
#ifdef VORTANA_APP_TAGS
    options.tags.add_list(VORTANA_APP_TAGS);
#endif
    std::string error;
    auto game = vortana::client::start(std::move(options), &error);
    if (!game) {
        vortana::log_error("VORTANA cannot start: " + error);
        return vortana::client::START_FAILED;
    }
    return game->run();
}
