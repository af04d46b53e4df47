// The browser page's backends of the client: fetch and WebSocket of the page, Web Audio, the
// page's globals for the service calls, its visibility hook, and the QA pages' parameters from
// its address. The service is the page's own host.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "apps/client.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "engine/web/web_audio.hpp"
#include "engine/web/web_http.hpp"
#include "engine/web/web_page.hpp"
#include "engine/web/web_websocket.hpp"
#include "online/page_host.hpp"
#include "services/browser_session.hpp"

namespace vortana {

namespace {

class PageBridge final : public BrowserBridge {
  public:
    void run_script(const std::string& script) override { web_page::run_script(script); }
    std::optional<std::string> read_global(const std::string& name) override {
        return web_page::read_global(name);
    }
    void delete_global(const std::string& name) override { web_page::delete_global(name); }
};

class PageVisibility final : public PageHost {
  public:
    ~PageVisibility() override { stop(); }
    void start(std::function<void(bool hidden)> tick) override {
        web_page::start_visibility(std::move(tick), HIDDEN_POLL_MS);
    }
    void stop() override { web_page::stop_visibility(); }
};

struct WebPlatform final : ClientPlatform {
    PageBridge bridge;
    PageVisibility visibility;
};

}  // namespace

std::unique_ptr<ClientPlatform> make_client_platform(const ClientOptions&) {
    auto out = std::make_unique<WebPlatform>();
    auto audio = std::make_unique<WebAudioBackend>();
    if (audio->has_device()) {
        out->audio = std::move(audio);
    } else {
        log_info("no Web Audio in this browser: the game runs silent");
    }
    out->http = std::make_unique<WebHttpClient>();
    out->sockets = browser_websocket_factory();
    out->browser = &out->bridge;
    out->page = &out->visibility;
    out->service_host = web_page::origin();
    out->page_query = web_page::location_search();
    out->page_address = web_page::location_href();
    out->has_page_query = true;
    // Saves land in the browser's storage, which follows every change.
    if (user_data_dir() != web_page::DATA_MOUNT)
        log_warning("the data folder " + user_data_dir() + " is not the page's persistent storage");
    set_files_changed_listener([] { web_page::persist_files(); });
    return out;
}

}  // namespace vortana
