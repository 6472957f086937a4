// The worker that reads tags off the caller's thread, with a read that the test holds up: which
// requests are read, which results are delivered, and nothing after the reader has gone.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/tags/TagReader.h"

namespace {

// Reads a path's tags as its title; a read of "hold" waits until released. Shared with the
// worker, which may outlive a reader.
class HeldReads : public std::enable_shared_from_this<HeldReads> {
  public:
    TagReader::Read read() {
        return [this, self = shared_from_this()](const std::string& path) {
            std::unique_lock guard(lock_);
            started_.push_back(path);
            changed_.notify_all();
            if (path == "hold") changed_.wait(guard, [&] { return released_; });
            TrackTags tags;
            tags.title = path;
            return tags;
        };
    }
    TagReader::Deliver deliver() {
        return [this, self = shared_from_this()](uint64_t ticket, TrackTags tags) {
            std::lock_guard guard(lock_);
            delivered_.emplace_back(ticket, tags.title);
            changed_.notify_all();
        };
    }
    void waitUntilStarted(size_t count) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return started_.size() >= count; });
    }
    void waitUntilDelivered(size_t count) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return delivered_.size() >= count; });
    }
    void release() {
        std::lock_guard guard(lock_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> started() {
        std::lock_guard guard(lock_);
        return started_;
    }
    std::vector<std::pair<uint64_t, std::string>> delivered() {
        std::lock_guard guard(lock_);
        return delivered_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool released_ = false;
    std::vector<std::string> started_;
    std::vector<std::pair<uint64_t, std::string>> delivered_;
};

}  // namespace

TEST(TagReader, RequestsThatWaitedBehindANewerOneAreNeverRead) {
    auto reads = std::make_shared<HeldReads>();
    TagReader reader(reads->read(), reads->deliver());
    const uint64_t held = reader.request("hold");
    reads->waitUntilStarted(1);
    const uint64_t skipped = reader.request("skipped");
    const uint64_t newest = reader.request("newest");
    EXPECT_LT(held, skipped);
    EXPECT_LT(skipped, newest);
    reads->release();
    reads->waitUntilDelivered(2);
    const std::vector<std::pair<uint64_t, std::string>> expected{{held, "hold"},
                                                                 {newest, "newest"}};
    EXPECT_EQ(reads->delivered(), expected);
    EXPECT_EQ(reads->started(), (std::vector<std::string>{"hold", "newest"}));
}

TEST(TagReader, NothingIsDeliveredOnceTheReaderHasGone) {
    auto reads = std::make_shared<HeldReads>();
    {
        TagReader reader(reads->read(), reads->deliver());
        reader.request("hold");
        reads->waitUntilStarted(1);
        reads->release();  // the read may finish before or during the close: never delivered after
    }
    const size_t atClose = reads->delivered().size();
    // A reader whose read is still held when it goes waits a moment, then leaves the worker to
    // finish alone; the result is thrown away.
    auto stuck = std::make_shared<HeldReads>();
    {
        TagReader reader(stuck->read(), stuck->deliver());
        reader.request("hold");
        stuck->waitUntilStarted(1);
    }
    stuck->release();
    TagReader later(stuck->read(), stuck->deliver());
    later.request("after");
    stuck->waitUntilDelivered(1);
    EXPECT_EQ(stuck->delivered(), (std::vector<std::pair<uint64_t, std::string>>{{1, "after"}}));
    EXPECT_EQ(reads->delivered().size(), atClose);
}
