// The FileDownloader over libcurl: one download at a time on a worker thread of its own,
// written to a part file beside the target with a streamed SHA-256 and moved into place by the
// main thread once it has ended with status 200.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "engine/http.hpp"
#include "engine/net/curl_transfer.hpp"

namespace vortana {

class CurlFileDownloader final : public FileDownloader {
  public:
    explicit CurlFileDownloader(HttpTransportSettings settings = {});
    // Cancels the running download and waits for the workers to stop (promptly: a cancel
    // wakes a waiting worker at once).
    ~CurlFileDownloader() override;
    CurlFileDownloader(const CurlFileDownloader&) = delete;
    CurlFileDownloader& operator=(const CurlFileDownloader&) = delete;

    std::uint64_t start(DownloadRequest request, DownloadCallback done) override;
    void cancel() override;
    std::uint64_t received() const override;
    bool running() const override { return current_ != nullptr; }
    void poll() override;

    // The part file a download of the given generation writes before it is moved to `path`.
    static std::string part_path(const std::string& path, std::uint64_t generation);

    struct Job;

  private:
    void retire_current();
    void reap_finished();

    HttpTransportSettings settings_;
    std::shared_ptr<Job> current_;
    DownloadCallback current_done_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<Job> job;
    };
    std::vector<Worker> workers_;
    std::uint64_t generation_ = 0;
};

}  // namespace vortana
