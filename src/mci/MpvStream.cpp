/*
 * Serves each element's bytes to libmpv through the "vuro" stream callback protocol. openFn looks
 * the URI up in the handle's ElementStreams and gives libmpv a cookie that holds the shared
 * StreamSource and that stream's own offset. readFn, seekFn and sizeFn work through that cookie,
 * and closeFn deletes it. StreamSource serializes reads under its lock and seeks its reader only
 * when a read asks for an offset other than where the last one ended, so several streams can share
 * one reader.
 */
#include "mci/MpvStream.h"

#include <mpv/stream_cb.h>

#include <cctype>

namespace mci {
namespace {

// One open stream's state: the shared source and this stream's position, which readFn moves
// forward and seekFn sets.
struct OpenStream {
    std::shared_ptr<StreamSource> source;
    int64_t offset = 0;
};

// Advances the offset only by bytes actually read; an end (0) or an error (negative) leaves it in
// place.
int64_t readFn(void* cookie, char* buffer, uint64_t size) {
    auto* s = static_cast<OpenStream*>(cookie);
    const int64_t n = s->source->readAt(s->offset, buffer, size);
    if (n > 0) s->offset += n;
    return n;
}

int64_t seekFn(void* cookie, int64_t offset) {
    auto* s = static_cast<OpenStream*>(cookie);
    if (offset < 0 || s->source->cancelled()) return MPV_ERROR_GENERIC;
    const int64_t size = s->source->size();
    // With a known size, an offset past it is refused but one exactly at the end is allowed; with
    // an unknown size (-1), any non-negative offset is accepted.
    if (size >= 0 && offset > size) return MPV_ERROR_GENERIC;
    s->offset = offset;
    return offset;
}

int64_t sizeFn(void* cookie) {
    const int64_t size = static_cast<OpenStream*>(cookie)->source->size();
    // An unknown size (-1) is reported to libmpv as unsupported.
    return size >= 0 ? size : static_cast<int64_t>(MPV_ERROR_UNSUPPORTED);
}

void closeFn(void* cookie) { delete static_cast<OpenStream*>(cookie); }

int openFn(void* userData, char* uri, mpv_stream_cb_info* info) {
    std::shared_ptr<StreamSource> source = static_cast<ElementStreams*>(userData)->find(uri);
    if (!source || source->cancelled()) return MPV_ERROR_LOADING_FAILED;
    // libmpv's stream owns the cookie until closeFn deletes it; its shared_ptr keeps the source
    // alive even if remove() drops it from ElementStreams meanwhile.
    info->cookie = new OpenStream{source};
    info->read_fn = readFn;
    info->seek_fn = seekFn;
    info->size_fn = sizeFn;
    info->close_fn = closeFn;
    info->cancel_fn = nullptr;
    return 0;
}

}  // namespace

StreamSource::StreamSource(std::unique_ptr<ElementReader> reader, std::string uri)
    : reader_(std::move(reader)), uri_(std::move(uri)) {}

StreamSource::StreamSource(std::function<std::unique_ptr<ElementReader>()> openReader,
                           std::string uri)
    : openReader_(std::move(openReader)), uri_(std::move(uri)) {}

bool StreamSource::haveReader() {
    // Once cancelled, a deferred reader is never opened.
    if (!reader_ && openReader_ && !cancelled_) {
        reader_ = openReader_();
        openReader_ = nullptr;  // tried once: a share that refused is not asked again
    }
    return reader_ != nullptr;
}

int64_t StreamSource::readAt(int64_t offset, char* buffer, uint64_t size) {
    // Checked before locking, so a read after a cancel returns at once instead of waiting behind a
    // read in progress.
    if (cancelled_) return -1;
    std::lock_guard guard(lock_);
    if (!haveReader()) return -1;
    // Seeks only on a jump. Example: a 4096-byte read at 0 leaves readerOffset_ at 4096, so a next
    // read at 4096 goes straight to read().
    if (offset != readerOffset_) {
        if (reader_->seek(offset) != offset) return -1;
        readerOffset_ = offset;
    }
    const int64_t n = reader_->read(buffer, size);
    readerOffset_ = n >= 0 ? readerOffset_ + n : -1;  // after an error, seek before reading
    // A cancel that arrives during the read discards its bytes.
    return cancelled_ ? -1 : n;
}

int64_t StreamSource::size() {
    if (cancelled_) return -1;
    std::lock_guard guard(lock_);
    return haveReader() ? reader_->size() : -1;
}

void ElementStreams::add(std::shared_ptr<StreamSource> source) {
    std::lock_guard guard(lock_);
    sources_.push_back(std::move(source));
}

std::shared_ptr<StreamSource> ElementStreams::find(const std::string& uri) {
    std::lock_guard guard(lock_);
    for (const auto& source : sources_) {
        if (source->uri() == uri) return source;
    }
    return nullptr;
}

void ElementStreams::remove(const std::string& uri) {
    std::lock_guard guard(lock_);
    // Drops every source with that URI; streams already open keep theirs through their cookies.
    std::erase_if(sources_, [&](const auto& source) { return source->uri() == uri; });
}

void ElementStreams::cancelAll() {
    std::lock_guard guard(lock_);
    for (const auto& source : sources_) source->cancel();
}

int addElementStreams(mpv_handle* ctx, ElementStreams* streams) {
    // openFn receives `streams` as its user data on every open of a "vuro" URI.
    return mpv_stream_cb_add_ro(ctx, "vuro", streams, openFn);
}

std::string elementUri(const std::string& extension) {
    static std::atomic<uint64_t> counter{0};
    std::string ext;
    for (char c : extension) {
        // Keeps at most 16 letters or digits; for example, "m p3!" becomes "mp3".
        if (std::isalnum(static_cast<unsigned char>(c)) && ext.size() < 16) ext += c;
    }
    const std::string base = "vuro://" + std::to_string(++counter) + "/element";
    return ext.empty() ? base : base + "." + ext;
}

}  // namespace mci
