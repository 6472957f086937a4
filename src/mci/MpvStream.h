// The element's bytes served to libmpv through a stream callback protocol of our own, so that
// libmpv never opens a path or URL by itself.
#pragma once

#include <mpv/client.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mci/ElementReader.h"

namespace mci {

// One element, shared by the device and every stream libmpv opens on it.
class StreamSource {
  public:
    StreamSource(std::unique_ptr<ElementReader> reader, std::string uri);
    // The reader is opened by the first read or size asked, on that caller's thread.
    StreamSource(std::function<std::unique_ptr<ElementReader>()> openReader, std::string uri);
    const std::string& uri() const { return uri_; }
    // Makes every later read fail at once (close, open timeout). Thread-safe.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

    // Reads at `offset` on behalf of one stream; thread-safe.
    int64_t readAt(int64_t offset, char* buffer, uint64_t size);
    int64_t size();

  private:
    bool haveReader();  // under lock_

    std::mutex lock_;
    std::function<std::unique_ptr<ElementReader>()> openReader_;
    std::unique_ptr<ElementReader> reader_;
    int64_t readerOffset_ = 0;
    std::string uri_;
    std::atomic<bool> cancelled_{false};
};

// The elements one handle may read: the one it opened, and the one cued to play on after it.
// Thread-safe; kept alive until the handle is destroyed.
class ElementStreams {
  public:
    void add(std::shared_ptr<StreamSource> source);
    std::shared_ptr<StreamSource> find(const std::string& uri);
    void remove(const std::string& uri);
    // Makes every read of every element fail at once (close, open timeout).
    void cancelAll();

  private:
    std::mutex lock_;
    std::vector<std::shared_ptr<StreamSource>> sources_;
};

// Registers the "vuro" protocol on `ctx`, serving the URIs of `streams` only; any other URI (a
// reference inside the media, a playlist entry) fails to open. `streams` must stay alive until
// the handle is destroyed. Returns an mpv error code (0 on success).
int addElementStreams(mpv_handle* ctx, ElementStreams* streams);

// A URI for an element whose extension is `extension` ("vuro://3/element.mp3"), unique in the
// program; the extension helps the demuxers probe, and is reduced to letters and digits.
std::string elementUri(const std::string& extension);

}  // namespace mci
