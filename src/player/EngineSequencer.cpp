// The sequencer: Tm1's tick opens entry trackno, follows it while it plays and moves on at its
// end; the media component's reports; a click in the list.
#include <algorithm>

#include "player/EngineChanges.h"
#include "player/Logging.h"
#include "player/PlayerEngine.h"
#include "player/Rounding.h"

void PlayerEngine::Tm1Timer() {
    apply([this](Changes& changes) { tick(changes); });
}

void PlayerEngine::MPNotify() {
    apply([this](Changes& changes) { notified(changes); });
}

void PlayerEngine::selectRow(int row) {
    apply([&](Changes& changes) { selectRow(row, changes); });
}

void PlayerEngine::tick(Changes& changes) {
    if (!playing_ || opening_) return;
    if (trackopen_) {
        showProgress(changes);
        // The next entry already sounds, right after the end: it is shown now, not a tick later.
        if (!trackopen_ && trackno_ <= static_cast<int>(entries_.size()) - 1 && MP.CueTaken()) {
            openTrack(changes);
        }
        return;
    }
    if (trackno_ > static_cast<int>(entries_.size()) - 1) return endList(changes);
    openTrack(changes);
}

int PlayerEngine::nextEntry() const {
    if (!trackopen_) return -1;
    // What the tick that sees the end does with trackno and stepdir.
    const int count = static_cast<int>(entries_.size());
    int next = std::max(0, trackno_ + stepdir_);
    if (looping_ && next > count - 1) next = 0;
    return next <= count - 1 ? next : -1;
}

// The media layer plays the next entry on from the end of this one without a pause; whatever
// changes which entry that is tells it again.
void PlayerEngine::cueNext() {
    const int next = nextEntry();
    MP.Cue(next < 0 ? std::string() : entries_[static_cast<size_t>(next)]);
}

void PlayerEngine::showProgress(Changes& changes) {
    const int32_t position = MP.Position();
    const int32_t length = MP.Length();
    changes.progress = Changes::Times{position, std::max(length, 0)};
    // A device that reports no length (a stream) has no percentage, and its track ends when
    // its device stops by itself rather than at position == length, which such a device would
    // report at its very start.
    bool atEnd;
    if (length > 0) {
        atEnd = MP.Position() == MP.Length();
    } else {
        atEnd = MP.Mode() == mpStopped;
    }
    if (atEnd) {
        trackno_ += stepdir_;
        stepdir_ = 1;
        if (trackno_ < 0) trackno_ = 0;
        if (looping_ && trackno_ > static_cast<int>(entries_.size()) - 1) trackno_ = 0;
        trackopen_ = false;
        select(changes, trackno_);
    }
}

void PlayerEngine::endList(Changes& changes) {
    trackno_ = 0;
    playing_ = false;
    changes.listEnded = true;
}

// The device opens on a thread of the media layer's, so that a slow share or a large file never
// holds the window; what the open decides is shown when it is done.
void PlayerEngine::openTrack(Changes& changes) {
    MP.Close();
    MP.FileName = entries_[static_cast<size_t>(trackno_)];
    opening_ = true;
    openingRow_ = trackno_;
    openingListVersion_ = listVersion_;
    openAnswer_.reset();
    openAnsweredAtOnce_ = true;
    MP.BeginOpen([this](std::exception_ptr failure) {
        auto opened = std::make_unique<Changes>();
        trackOpened(failure, *opened);
        if (openAnsweredAtOnce_) {
            openAnswer_ = std::move(opened);
        } else {
            publish(*opened);
        }
    });
    openAnsweredAtOnce_ = false;
    if (openAnswer_) changes.merge(*openAnswer_);
    openAnswer_.reset();
}

void PlayerEngine::trackOpened(std::exception_ptr failure, Changes& changes) {
    opening_ = false;
    try {
        if (failure) std::rethrow_exception(failure);
        // A track that took over the sound already playing has the channels it played with.
        if (channel_ != AudioChannel::Stereo && !MP.OpenedPlaying()) applyChannel();
        MP.Play();
        trackopen_ = true;
        cueNext();
    } catch (...) {
        MP.Close();
        playing_ = false;
        changes.notices.push_back({Notice::Kind::OpenFailed, MP.FileName, {}, 0});
    }
    // The row that was opened, unless the list changed under it meanwhile.
    if (openingListVersion_ == listVersion_) select(changes, openingRow_);
    changes.title = fileNamePart(MP.FileName);
    changes.track = MP.FileName;
    // What the user asked for meanwhile acts now, on this track, in the order asked.
    std::vector<std::function<void(Changes&)>> held;
    held.swap(heldCommands_);
    for (auto& command : held) {
        // This runs from the event loop, outside any handler: nothing may escape.
        try {
            Changes later;
            command(later);
            later.notices.clear();  // the transport commands tell nothing; the open's notice stays
            changes.merge(later);
        } catch (const std::exception& error) {
            qCWarning(lcPlayer, "a command given while a track opened failed: %s", error.what());
        }
    }
}

bool PlayerEngine::heldForOpen(std::function<void(Changes&)> command) {
    if (!opening_) return false;
    heldCommands_.push_back(std::move(command));
    return true;
}

void PlayerEngine::notified(Changes& changes) {
    // A successful report can come from the close that preceded an open that failed; with no
    // device open there is no position or length to show, so the labels keep their text.
    if (MP.NotifyValue() == nvSuccessful && MP.IsOpen()) {
        const int32_t position = MP.Position();
        changes.times = Changes::Times{position, MP.Length()};
    }
    MP.SetNotify(true);
}

void PlayerEngine::selectRow(int row, Changes&) {
    if (heldForOpen([this, row](Changes& later) { selectRow(row, later); })) {
        playing_ = true;
        return;
    }
    if (trackopen_) {
        // The tick that sees the end steps one on, onto the chosen row.
        trackno_ = row - 1;
        cueNext();
        MP.SetPosition(MP.Length());
    } else {
        trackno_ = row;
    }
    playing_ = true;
}

void PlayerEngine::select(Changes& changes, int row) {
    changes.selectedRow = row >= 0 && row < static_cast<int>(entries_.size()) ? row : -1;
}
