// The desktop's backends of the client: SDL's audio device, libcurl and Boost.Beast over
// verified TLS, and the QA pages' parameters from the environment.
#include <cstdlib>
#include <string>

#include "apps/client.hpp"
#include "core/log.hpp"
#include "engine/net/beast_websocket.hpp"
#include "engine/net/curl_http.hpp"
#include "engine/sdl/sdl_audio.hpp"
#include "qa/page_params.hpp"

namespace vortana {

std::unique_ptr<ClientPlatform> make_client_platform(const ClientOptions& options) {
    auto out = std::make_unique<ClientPlatform>();
    auto device = std::make_unique<SdlAudioBackend>();
    if (device->has_device()) {
        out->audio = std::move(device);
    } else {
        log_info("no audio device: the game runs silent");
    }
    // Tokens travel over verified TLS only: the transport never allows plain http here.
    HttpTransportSettings transport;
    transport.ca_file =
        options.service_ca_file.empty() ? local_service_ca_file() : options.service_ca_file;
    out->http = std::make_unique<CurlHttpClient>(transport);
    // QA builds also reach a room on this machine over plain ws:// (the local room page); the
    // room service's admissions are wss:// whatever the build.
    out->sockets = beast_websocket_factory(WebSocketTlsSettings{
        .ca_file = transport.ca_file, .clock = options.clock, .loopback_plain = options.tags.qa()});
    // Desktop QA builds have no page: its parameters and address come from the environment.
    if (const char* query = std::getenv(std::string(page_params::ENVIRONMENT).c_str())) {
        out->page_query = query;
        out->has_page_query = true;
    }
    if (const char* address = std::getenv(std::string(page_params::ADDRESS_ENVIRONMENT).c_str()))
        out->page_address = address;
    return out;
}

}  // namespace vortana
