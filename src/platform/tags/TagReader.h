// Reads tracks' tags on a worker thread of its own, so that a slow or strange file (a network
// mount, a gigabyte of zeros) never holds up the caller. Only the newest request matters: one
// still waiting when a newer one comes is dropped, and a read under way is finished but its
// result is the caller's to drop by its ticket.
//
// Threads: request() and the destructor from one thread (the GUI thread); `deliver` is called on
// the worker thread, never after the destructor has begun, and must return quickly (post the
// result to the caller's thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/tags/TrackTags.h"

struct TagReaderState;

class TagReader {
  public:
    using Read = std::function<TrackTags(const std::string& path)>;
    using Deliver = std::function<void(uint64_t ticket, TrackTags tags)>;

    // read: how a path's tags are read (readTrackTags with a cover folder, or a test's own).
    TagReader(Read read, Deliver deliver);
    // Stops delivering at once; waits a moment for a read under way, then leaves it to finish
    // on its own (its result is thrown away).
    ~TagReader();
    TagReader(const TagReader&) = delete;
    TagReader& operator=(const TagReader&) = delete;

    // Asks for path's tags; returns the ticket its result will carry, higher for each request.
    uint64_t request(const std::string& path);

  private:
    std::shared_ptr<TagReaderState> shared_;
};
