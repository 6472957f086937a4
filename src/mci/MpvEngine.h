// Making and retiring libmpv handles for the libmpv driver.
#pragma once

#include <mpv/client.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "mci/MpvStream.h"

namespace mci {

// A handle set up for one element: no configuration files, scripts or hooks, no automatic
// loading of other files, no reference following, paused, kept open at the end, the audio and
// video outputs of VURO_MCI_AO / VURO_MCI_VO (none at all when `silent`), `title` for its video
// window. Initialized; null when libmpv refuses.
mpv_handle* createEngine(const std::string& title, bool silent = false);

// Destroys the handle on a thread of its own (libmpv may take a while to close its outputs),
// keeping `streams` alive until it is gone. With `wait`, returns when it is gone or after
// `limit`. Call on the GUI thread after the last use of the handle.
void retireEngine(mpv_handle* ctx, std::shared_ptr<ElementStreams> streams, bool wait,
                  std::chrono::milliseconds limit = std::chrono::seconds(3));

// Whether the sound goes to a file (VURO_MCI_AO=pcm:...), which is complete only once its
// handle is gone.
bool outputIsFile();

// Waits, at most `limit`, until every retired handle is gone and every check of an element has
// ended.
void waitForRetiredEngines(std::chrono::milliseconds limit);

// Whether libmpv can play `source` as sound alone (no picture, not a playlist), found out on a
// thread of its own with a silent handle, so that an element cued to follow another is known to
// open before the playing one gives way to it. Bounded in time; false when it is not known.
// `done` runs on that thread once the answer is known.
std::future<bool> checkPlayableSound(std::shared_ptr<StreamSource> source,
                                     std::function<void()> done);

}  // namespace mci
