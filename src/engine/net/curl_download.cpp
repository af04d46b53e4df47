/*
 * Downloads a URL to disk on a worker thread and reports the end on the thread that calls poll().
 * start() retires any current download, creates a Job and gives it a thread; run() drives the
 * transfer, on_body() writes and hashes the bytes, and the `finished` flag hands the result back.
 * poll() then moves the part file to its target and calls the callback. A retired download is not
 * waited for: its worker stays in workers_ until it has finished, while the next one may already
 * be running.
 */
#include "engine/net/curl_download.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "core/files.hpp"
#include "core/sha256.hpp"

namespace vortana {

// Shared by the main thread and one worker. The worker owns `result` until it sets `finished`;
// the main thread reads it only afterwards.
struct CurlFileDownloader::Job {
    std::uint64_t generation = 0;
    DownloadRequest request;
    std::string part;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::atomic<std::uint64_t> received{0};
    CURLM* multi = nullptr;  // lives as long as the job, so a cancel may always wake it
    DownloadResult result;

    // Worker side.
    std::FILE* file = nullptr;
    Sha256Stream digest;
    CURL* easy = nullptr;
    // Why our own code ended the transfer; libcurl itself would report just a write error.
    HttpError stopped = HttpError::none;

    ~Job() {
        if (multi) curl_multi_cleanup(multi);
    }
};

namespace {

using Job = CurlFileDownloader::Job;

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const std::size_t length = size * count;
    if (job->cancel.load(std::memory_order_relaxed)) {
        job->stopped = HttpError::cancelled;
        return CURL_WRITEFUNC_ERROR;
    }
    if (curl_transfer::is_redirect(curl_transfer::status_of(job->easy))) {
        job->stopped = HttpError::redirect;
        return CURL_WRITEFUNC_ERROR;
    }
    // The worker is the sole writer of `received`, so a separate load and store lose nothing; the
    // main thread reads it as progress.
    const std::uint64_t have = job->received.load(std::memory_order_relaxed);
    const std::uint64_t limit = job->request.size_limit;
    // `have` does not exceed a set limit, so the subtraction cannot wrap, whereas have + length
    // might. With a limit of 1000 and 900 received, 100 more bytes pass and 101 stop the transfer.
    // A limit of 0 means none.
    if (limit > 0 && length > limit - have) {
        job->stopped = HttpError::body_too_large;
        return CURL_WRITEFUNC_ERROR;
    }
    if (std::fwrite(data, 1, length, job->file) != length || !job->digest.update({data, length})) {
        job->stopped = HttpError::transfer;
        return CURL_WRITEFUNC_ERROR;
    }
    job->received.store(have + length, std::memory_order_relaxed);
    return length;
}

// The data is forced to disk before poll() renames the file, so a crash cannot leave the target
// name on a half-written file. fclose comes first in the last line so that the file is closed even
// when the flush failed.
bool close_synced(std::FILE* file) {
    bool ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    return std::fclose(file) == 0 && ok;
}

void run(Job& job, const HttpTransportSettings& settings) {
    DownloadResult& r = job.result;
    r.generation = job.generation;
    // Stands unless the transfer gets going: a missing file, multi handle or option falls through
    // to the common end below.
    r.error = HttpError::cannot_start;
    job.file = std::fopen(job.part.c_str(), "wb");
    CurlEasy easy(job.file && job.multi ? curl_easy_init() : nullptr);
    job.easy = easy.get();
    CurlHeaderList headers;
    const bool ready =
        easy &&
        curl_transfer::configure(easy.get(), settings, job.request.url, job.request.headers,
                                 job.request.timeout_ms, job.request.size_limit, headers) &&
        curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L) == CURLE_OK &&
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &job) == CURLE_OK &&
        curl_multi_add_handle(job.multi, easy.get()) == CURLM_OK;
    if (ready) {
        CURLcode code = CURLE_OK;
        for (;;) {
            int running = 0;
            curl_multi_perform(job.multi, &running);
            int queued = 0;
            bool done = false;
            while (CURLMsg* msg = curl_multi_info_read(job.multi, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    code = msg->data.result;
                    done = true;
                }
            }
            if (done) break;
            // Looked at after the messages, so a transfer that ended in this round keeps its own
            // result; the check before remove_file still discards its file.
            if (job.cancel.load()) {
                job.stopped = HttpError::cancelled;
                break;
            }
            // Waits up to a second for network activity; curl_multi_wakeup() from retire_current()
            // cuts the wait short, also when it comes just before the wait begins.
            curl_multi_poll(job.multi, nullptr, 0, 1000, nullptr);
        }
        const long status = curl_transfer::status_of(easy.get());
        r.status = static_cast<int>(status);
        r.error = curl_transfer::error_of(code, status, job.stopped);
        curl_multi_remove_handle(job.multi, easy.get());
    }
    r.bytes = job.received.load();
    // close_synced() stands before the error test so that the file is closed after a failed
    // transfer too.
    if (job.file && !close_synced(job.file) && r.error == HttpError::none)
        r.error = HttpError::transfer;
    job.file = nullptr;
    job.easy = nullptr;
    if (r.error == HttpError::none) r.sha256 = job.digest.finish_hex();
    // Only a whole body with status 200 goes on to its place; the rest leave nothing behind.
    if (r.error != HttpError::none || r.status != 200 || job.cancel.load()) remove_file(job.part);
    // Must be the worker's last use of the job: the release pairs with the acquire loads in poll()
    // and reap_finished(), which then read the result and touch the part file.
    job.finished.store(true, std::memory_order_release);
}

}  // namespace

CurlFileDownloader::CurlFileDownloader(HttpTransportSettings settings)
    : settings_(std::move(settings)) {
    curl_transfer::global_init();
}

CurlFileDownloader::~CurlFileDownloader() {
    // Cancelling comes before joining, or the join would last as long as the download. The
    // callback is dropped without being called.
    retire_current();
    for (Worker& w : workers_) {
        if (w.thread.joinable()) w.thread.join();
        remove_file(w.job->part);
    }
}

// The generation keeps a retired worker that is still writing apart from a new download to the
// same path: "map.bin" with generation 7 gives "map.bin.7.part". Being in the target's directory,
// the file can be moved by a plain rename.
std::string CurlFileDownloader::part_path(const std::string& path, std::uint64_t generation) {
    return path + "." + std::to_string(generation) + ".part";
}

std::uint64_t CurlFileDownloader::start(DownloadRequest request, DownloadCallback done) {
    retire_current();
    reap_finished();
    auto job = std::make_shared<Job>();
    job->generation = ++generation_;
    job->part = part_path(request.path, job->generation);
    job->request = std::move(request);
    // Created before the thread starts, so retire_current() can read the pointer without a race.
    job->multi = curl_multi_init();
    current_ = job;
    current_done_ = std::move(done);
    // The worker gets its own copy and does not reach into the downloader.
    const HttpTransportSettings settings = settings_;
    try {
        workers_.push_back({std::thread([job, settings] { run(*job, settings); }), job});
    } catch (const std::system_error&) {
        // No thread: the download ends at once as one that could not start.
        job->result.generation = job->generation;
        job->result.error = HttpError::cannot_start;
        job->finished.store(true, std::memory_order_release);
        // An entry without a thread lets poll() and reap_finished() treat this like any other
        // ended download, so the callback comes from poll() and not from inside start().
        workers_.push_back({std::thread(), job});
    }
    return job->generation;
}

void CurlFileDownloader::retire_current() {
    if (!current_) return;
    // The flag is set before the wakeup; the other way round the worker could wake, see no cancel
    // and wait again.
    current_->cancel.store(true);
    if (current_->multi) curl_multi_wakeup(current_->multi);
    current_.reset();
    current_done_ = nullptr;
}

void CurlFileDownloader::cancel() {
    retire_current();
}

std::uint64_t CurlFileDownloader::received() const {
    return current_ ? current_->received.load(std::memory_order_relaxed) : 0;
}

// The current job can finish between poll()'s check and this call. Its thread is then joined here,
// but its part file is kept, because the next poll() still has to move it.
void CurlFileDownloader::reap_finished() {
    std::erase_if(workers_, [this](Worker& w) {
        if (!w.job->finished.load(std::memory_order_acquire)) return false;
        if (w.thread.joinable()) w.thread.join();
        // A retired download that ended whole before it saw its cancel leaves its part file.
        if (w.job != current_) remove_file(w.job->part);
        return true;
    });
}

void CurlFileDownloader::poll() {
    std::shared_ptr<Job> job = current_;
    if (job && job->finished.load(std::memory_order_acquire)) {
        DownloadResult result = job->result;
        if (result.error == HttpError::none && result.status == 200) {
            // The move has to come before reap_finished() below: with current_ reset, that call
            // removes the part file.
            result.file_written = rename_file(job->part, job->request.path);
            if (!result.file_written) {
                remove_file(job->part);
                result.error = HttpError::transfer;
            }
        }
        // The callback is taken out and the state cleared first, so it may call start() for the
        // next download.
        DownloadCallback done = std::move(current_done_);
        current_.reset();
        current_done_ = nullptr;
        reap_finished();
        if (done) done(std::move(result));
        return;
    }
    reap_finished();
}

}  // namespace vortana
