// One HTTPS request through the game's own HTTP layer, for scripts that test the local stack
// with the transport the client uses: verification on, the CA given, no redirects.
//
// Usage: http_probe CA_FILE METHOD URL [HEADER: VALUE ...]   (the body, if any, on stdin)
// Prints the status on the first line and the body after it; a transport failure prints
// "error <name>" and exits 1.
#include <chrono>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/net/curl_http.hpp"

int main(int argc, char** argv) {
    using namespace vortana;
    if (argc < 4) {
        std::cerr << "usage: http_probe CA_FILE METHOD URL [HEADER: VALUE ...]\n";
        return 2;
    }
    HttpRequest request;
    const std::string method = argv[2];
    request.method = method == "POST" ? HttpMethod::post : HttpMethod::get;
    request.url = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string line = argv[i];
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto value = line.find_first_not_of(' ', colon + 1);
        request.headers.emplace_back(line.substr(0, colon),
                                     value == std::string::npos ? "" : line.substr(value));
    }
    if (request.method == HttpMethod::post) {
        request.body.assign(std::istreambuf_iterator<char>(std::cin), {});
    }

    CurlHttpClient client(HttpTransportSettings{argv[1], false});
    std::optional<HttpReply> reply;
    client.start(std::move(request), [&reply](HttpReply r) { reply = std::move(r); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reply && std::chrono::steady_clock::now() < give_up) {
        client.wait(10);
        client.poll();
    }
    if (!reply || !reply->ok()) {
        std::cout << "error " << (reply ? http_error_name(reply->error) : "stuck") << "\n";
        return 1;
    }
    std::cout << reply->status << "\n" << reply->body;
    return 0;
}
