#include "platform/tags/TagReader.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// How long closing waits for a read under way before it lets the worker finish alone.
constexpr auto kCloseWait = std::chrono::seconds(1);

}  // namespace

struct TagReaderState {
    std::mutex lock;
    std::condition_variable changed;
    TagReader::Read read;
    TagReader::Deliver deliver;  // empty once closing
    std::optional<std::pair<uint64_t, std::string>> pending;
    uint64_t lastTicket = 0;
    bool closing = false;
    bool finished = false;
};

namespace {

// The worker holds the shared state itself, so that it may outlive the reader.
void work(const std::shared_ptr<TagReaderState>& shared) {
    std::unique_lock guard(shared->lock);
    while (true) {
        shared->changed.wait(guard, [&] { return shared->closing || shared->pending; });
        if (shared->closing) break;
        auto [ticket, path] = std::move(*shared->pending);
        shared->pending.reset();
        guard.unlock();
        TrackTags tags = shared->read(path);
        guard.lock();
        // Delivered under the lock: once closing has begun, nothing more reaches the caller.
        if (!shared->closing) shared->deliver(ticket, std::move(tags));
    }
    shared->finished = true;
    shared->changed.notify_all();
}

}  // namespace

TagReader::TagReader(Read read, Deliver deliver) : shared_(std::make_shared<TagReaderState>()) {
    shared_->read = std::move(read);
    shared_->deliver = std::move(deliver);
    std::thread([shared = shared_] { work(shared); }).detach();
}

TagReader::~TagReader() {
    std::unique_lock guard(shared_->lock);
    shared_->closing = true;
    shared_->deliver = nullptr;
    shared_->changed.notify_all();
    shared_->changed.wait_for(guard, kCloseWait, [&] { return shared_->finished; });
}

uint64_t TagReader::request(const std::string& path) {
    std::lock_guard guard(shared_->lock);
    const uint64_t ticket = ++shared_->lastTicket;
    shared_->pending.emplace(ticket, path);
    shared_->changed.notify_all();
    return ticket;
}
