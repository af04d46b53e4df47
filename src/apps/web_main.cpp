// The web client program: the frame loop over the main scene, driven by the page's animation
// frames. The client lives on after main returns, as long as the page.
#include <memory>
#include <string>
#include <vector>

#include "apps/client.hpp"
#include "core/log.hpp"
#include "engine/web/web_page.hpp"

int main(int argc, char** argv) {
    vortana::ClientOptions options;
    options.args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    options.tags = vortana::BuildTags::of_this_build();
    options.tags.add_list("web");
#ifdef VORTANA_APP_TAGS
    options.tags.add_list(VORTANA_APP_TAGS);
#endif
    std::string error;
    static std::unique_ptr<vortana::client> game =
        vortana::client::start(std::move(options), &error);
    if (!game) {
        vortana::log_error("VORTANA cannot start: " + error);
        vortana::web_page::run_script("window.vortanaFailed && window.vortanaFailed();");
        return vortana::client::START_FAILED;
    }
    // Leaving the page saves like closing the window does.
    vortana::web_page::on_leave([] {
        if (game) game->page_leaving();
    });
    vortana::web_page::run_script("window.vortanaStarted && window.vortanaStarted();");
    vortana::web_page::run_frames([] {
        if (game && game->frame()) return true;
        vortana::web_page::run_script("window.vortanaEnded && window.vortanaEnded();");
        return false;
    });
    return 0;
}
