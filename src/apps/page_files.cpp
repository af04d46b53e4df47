#include "apps/page_files.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/files.hpp"

namespace vortana {
namespace {

constexpr std::string_view FILE_SCHEME = "file://";
// Ids of file replies, far from the network transport's own.
constexpr HttpRequestId FILE_IDS = HttpRequestId{1} << 62;

}  // namespace

page_files::page_files(HttpClient& network) : network_(network) {
    files_.request_override = [](const HttpRequest& r) { return read(r); };
}

HttpReply page_files::read(const HttpRequest& request) {
    HttpReply reply;
    const std::string_view url = request.url;
    if (!url.starts_with(FILE_SCHEME) || !url.substr(FILE_SCHEME.size()).starts_with('/')) {
        reply.error = HttpError::cannot_start;
        return reply;
    }
    const std::optional<std::string> body = read_file(std::string(url.substr(FILE_SCHEME.size())));
    if (!body) {
        reply.status = 404;
        return reply;
    }
    // A limit of 0 means none; a body exactly at the limit passes.
    if (request.body_limit > 0 && body->size() > request.body_limit) {
        reply.error = HttpError::body_too_large;
        return reply;
    }
    reply.status = 200;
    reply.body = *body;
    return reply;
}

HttpRequestId page_files::start(HttpRequest request, HttpCallback done) {
    if (!std::string_view(request.url).starts_with(FILE_SCHEME))
        return network_.start(std::move(request), std::move(done));
    // Inner id 5 leaves as FILE_IDS + 5, and cancel() subtracts the offset again.
    return FILE_IDS + files_.start(std::move(request), std::move(done));
}

void page_files::cancel(HttpRequestId id) {
    if (id >= FILE_IDS)
        files_.cancel(id - FILE_IDS);
    else
        network_.cancel(id);
}

void page_files::poll() {
    files_.poll();
}

// Counts everything active on the shared network client, including requests not started through
// this object.
std::size_t page_files::active() const {
    return files_.active() + network_.active();
}

}  // namespace vortana
