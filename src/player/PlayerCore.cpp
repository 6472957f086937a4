#include "player/PlayerCore.h"

#include <algorithm>

#include "platform/skin/SkinLayout.h"
#include "player/ExchangeRules.h"
#include "player/Logging.h"
#include "player/Rounding.h"
#include "player/Texts.h"

namespace {

std::string currentTimeText(int32_t ms) {
    return QCoreApplication::translate("PlayerCore", "当前 ").toStdString() + TimeText(ms);
}
std::string totalTimeText(int32_t ms) {
    return QCoreApplication::translate("PlayerCore", "总时 ").toStdString() + TimeText(ms);
}

template <class T>
void take(std::optional<T>& into, const std::optional<T>& later) {
    if (later) into = later;
}

}  // namespace

void PlayerView::merge(const PlayerView& later) {
    take(currentTime, later.currentTime);
    take(totalTime, later.totalTime);
    take(marker, later.marker);
    listChanged = listChanged || later.listChanged;
    take(deletedRow, later.deletedRow);
    take(selectedRow, later.selectedRow);
    take(title, later.title);
    take(titleTip, later.titleTip);
    take(message, later.message);
}

bool PlayerView::progressOnly() const {
    const bool progress = currentTime || (marker && marker->left);
    const bool markerEnded = marker && !marker->left;
    return progress && !markerEnded && !totalTime && !listChanged && !deletedRow && !selectedRow &&
           !title && !titleTip && !message;
}

std::string TimeText(int32_t ms) {
    const int32_t s = ms / 1000;
    return std::to_string(s / 3600) + ":" + std::to_string((s % 3600) / 60) + ":" +
           std::to_string(s % 60);
}

ProgressMark progressMark(double f) {
    return {roundHalfEven(f * 100), roundHalfEven(kSeekLeft + kSeekWidth * f)};
}

std::string fileNamePart(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderPart(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string programFolder(const std::string& programPath) {
    std::string folder = folderPart(programPath);
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    return folder;
}

PlayerCore::PlayerCore(TMediaPlayer& player, MediaSystem& media, const std::string& programPath)
    : player_(player), media_(media), apppath_(programFolder(programPath)) {}

PlayerCore::~PlayerCore() {
    // An open still under way would answer to a core that is gone.
    if (opening_) player_.CancelOpen();
}

PlayerView PlayerCore::start(const std::vector<std::string>& arguments) {
    // Asked of no device at all, so refused; the devices count in milliseconds anyway.
    player_.SetTimeFormat(tfHMS);
    if (player_.Error()) {
        qCInfo(lcPlayer, "start-up time format ignored: MCI error %u",
               static_cast<unsigned>(player_.Error()));
    }
    moving_ = false;
    playing_ = false;
    player_.SetNotify(true);
    trackopen_ = false;
    looping_ = false;
    stepdir_ = 1;
    PlayerView view;
    if (!arguments.empty()) {
        entries_ = arguments;
        view.listChanged = true;
        trackno_ = 0;
        view.title = player_.FileName;
        playing_ = true;
    }
    return view;
}

PlayerView PlayerCore::tick() {
    if (!playing_ || opening_) return {};
    if (trackopen_) {
        PlayerView view = showProgress();
        // The next entry already sounds, right after the end: it is shown now, not a tick later.
        if (!trackopen_ && trackno_ <= static_cast<int>(entries_.size()) - 1 &&
            player_.CueTaken()) {
            view.merge(openTrack());
        }
        return view;
    }
    if (trackno_ > static_cast<int>(entries_.size()) - 1) return listEnded();
    return openTrack();
}

int PlayerCore::nextEntry() const {
    if (!trackopen_) return -1;
    // What the tick that sees the end does with trackno and stepdir.
    const int count = static_cast<int>(entries_.size());
    int next = std::max(0, trackno_ + stepdir_);
    if (looping_ && next > count - 1) next = 0;
    return next <= count - 1 ? next : -1;
}

// The media layer plays the next entry on from the end of this one without a pause; whatever
// changes which entry that is tells it again.
void PlayerCore::cueNext() {
    const int next = nextEntry();
    player_.Cue(next < 0 ? std::string() : entries_[static_cast<size_t>(next)]);
}

PlayerView PlayerCore::showProgress() {
    PlayerView view;
    view.currentTime = currentTimeText(player_.Position());
    const int32_t position = player_.Position();
    const int32_t length = player_.Length();
    // A device that reports no length (a stream) has no percentage: the marker stays, and the
    // track ends when its device stops by itself rather than at position == length, which such
    // a device would report at its very start.
    bool atEnd;
    if (length > 0) {
        const ProgressMark mark = progressMark(divide(position, length));
        view.marker =
            PlayerView::Marker{std::to_string(mark.percent) + "%", static_cast<int>(mark.left)};
        atEnd = player_.Position() == player_.Length();
    } else {
        atEnd = player_.Mode() == mpStopped;
    }
    if (atEnd) {
        trackno_ += stepdir_;
        stepdir_ = 1;
        if (trackno_ < 0) trackno_ = 0;
        if (looping_ && trackno_ > static_cast<int>(entries_.size()) - 1) trackno_ = 0;
        trackopen_ = false;
        select(view, trackno_);
    }
    return view;
}

PlayerView PlayerCore::listEnded() {
    trackno_ = 0;
    playing_ = false;
    PlayerView view;
    view.currentTime = currentTimeText(0);
    view.marker = PlayerView::Marker{"<", std::nullopt};
    return view;
}

// The device opens on a thread of the media layer's, so that a slow share or a large file never
// holds the window; what the open decides is shown when it is done.
PlayerView PlayerCore::openTrack() {
    player_.Close();
    player_.FileName = entries_[static_cast<size_t>(trackno_)];
    opening_ = true;
    openingRow_ = trackno_;
    openingListVersion_ = listVersion_;
    openAnswer_.reset();
    openAnsweredAtOnce_ = true;
    player_.BeginOpen([this](std::exception_ptr failure) {
        PlayerView view = trackOpened(failure);
        if (openAnsweredAtOnce_) {
            openAnswer_ = view;
        } else if (onChange) {
            onChange(view);
        }
    });
    openAnsweredAtOnce_ = false;
    return openAnswer_.value_or(PlayerView{});
}

PlayerView PlayerCore::trackOpened(std::exception_ptr failure) {
    opening_ = false;
    PlayerView view;
    try {
        if (failure) std::rethrow_exception(failure);
        // A track that took over the sound already playing has the channels it played with.
        if (channel_ != AudioChannel::Stereo && !player_.OpenedPlaying()) applyChannel();
        player_.Play();
        trackopen_ = true;
        cueNext();
    } catch (...) {
        player_.Close();
        playing_ = false;
        view.message = shownText(kOpenFailedMessage).toStdString();
    }
    // The row that was opened, unless the list changed under it meanwhile.
    if (openingListVersion_ == listVersion_) select(view, openingRow_);
    view.title = fileNamePart(player_.FileName);
    view.titleTip = player_.FileName;
    // What the user asked for meanwhile acts now, on this track, in the order asked.
    std::vector<std::function<PlayerView()>> held;
    held.swap(heldCommands_);
    for (auto& command : held) {
        // This runs from the event loop, outside the window's handlers: nothing may escape.
        try {
            PlayerView later = command();
            later.message.reset();  // the transport commands show none; the open's stays
            view.merge(later);
        } catch (const std::exception& error) {
            qCWarning(lcPlayer, "a command given while a track opened failed: %s", error.what());
        }
    }
    return view;
}

bool PlayerCore::heldForOpen(void (PlayerCore::*command)()) {
    return heldForOpen([this, command] {
        (this->*command)();
        return PlayerView{};
    });
}

bool PlayerCore::heldForOpen(std::function<PlayerView()> command) {
    if (!opening_) return false;
    heldCommands_.push_back(std::move(command));
    return true;
}

PlayerView PlayerCore::notified() {
    PlayerView view;
    // A successful report can come from the close that preceded an open that failed; with no
    // device open there is no position or length to show, so the labels keep their text.
    if (player_.NotifyValue() == nvSuccessful && player_.IsOpen()) {
        view.currentTime = currentTimeText(player_.Position());
        view.totalTime = totalTimeText(player_.Length());
    }
    player_.SetNotify(true);
    return view;
}

PlayerView PlayerCore::selectRow(int row) {
    if (heldForOpen([this, row] { return selectRow(row); })) {
        playing_ = true;
        return {};
    }
    if (trackopen_) {
        // The tick that sees the end steps one on, onto the chosen row.
        trackno_ = row - 1;
        cueNext();
        player_.SetPosition(player_.Length());
    } else {
        trackno_ = row;
    }
    playing_ = true;
    return {};
}

void PlayerCore::setEntries(std::vector<std::string> entries) {
    entries_ = std::move(entries);
    ++listVersion_;
}

PlayerView PlayerCore::replaceList(std::vector<std::string> entries) {
    setEntries(std::move(entries));
    cueNext();
    PlayerView view;
    view.listChanged = true;
    return view;
}

PlayerView PlayerCore::openFiles(std::vector<std::string> files) {
    setEntries(std::move(files));
    trackno_ = 0;
    cueNext();
    PlayerView view;
    view.listChanged = true;
    view.title = player_.FileName;
    return view;
}

PlayerView PlayerCore::openUri(const std::string& path) { return playFiles({path}); }

PlayerView PlayerCore::playFiles(std::vector<std::string> files) {
    PlayerView view = openFiles(std::move(files));
    view.merge(selectRow(0));  // a track playing now ends at once
    return view;
}

PlayerView PlayerCore::openNetworkPath(const std::string& path) {
    setEntries({path});
    trackno_ = 0;
    cueNext();
    PlayerView view;
    view.listChanged = true;
    view.title = std::string();
    return view;
}

PlayerView PlayerCore::deleteRow(int row) {
    PlayerView view;
    if (row < 0 || row >= static_cast<int>(entries_.size())) return view;
    entries_.erase(entries_.begin() + row);
    ++listVersion_;
    cueNext();
    view.deletedRow = row;
    // A list box would select the next entry; a second press must not delete it unseen.
    select(view, -1);
    return view;
}

void PlayerCore::select(PlayerView& view, int row) {
    view.selectedRow = row >= 0 && row < static_cast<int>(entries_.size()) ? row : -1;
}

PlayerView PlayerCore::seekTo(double fraction) {
    if (heldForOpen([this, fraction] { return seekTo(fraction); })) return {};
    if (!trackopen_) return {};
    const double position = fraction * player_.Length();
    player_.SetPosition(static_cast<int32_t>(roundHalfEven(position)));
    player_.Play();
    return {};
}

void PlayerCore::toggleLoop() {
    looping_ = !looping_;
    cueNext();
}

void PlayerCore::moveToEnd(int step) {
    if (heldForOpen([this, step] {
            moveToEnd(step);
            return PlayerView{};
        }))
        return;
    if (!trackopen_) return;
    // The step is known before the seek, so that the entry it leads to sounds at once.
    stepdir_ = step;
    cueNext();
    player_.SetPosition(player_.Length());
}

void PlayerCore::previous() { moveToEnd(-1); }

void PlayerCore::next() { moveToEnd(1); }

void PlayerCore::stop() {
    if (heldForOpen(&PlayerCore::stop)) return;
    if (!playing_) return;
    player_.Stop();
    player_.SetPosition(0);
    playing_ = false;
}

void PlayerCore::play() {
    if (heldForOpen(&PlayerCore::play)) return;
    if (trackopen_) player_.Play();
    playing_ = true;
}

void PlayerCore::pause() {
    if (heldForOpen(&PlayerCore::pause)) return;
    if (!playing_) return;
    player_.Pause();
    // A track at its end no longer plays, but the next entry may already sound on after it.
    if (trackopen_ && player_.CueTaken()) player_.Stop();
    playing_ = false;
}

void PlayerCore::seekBy(int32_t ms) {
    if (heldForOpen([this, ms] {
            seekBy(ms);
            return PlayerView{};
        }))
        return;
    if (!trackopen_) return;
    const int32_t length = player_.Length();
    // Short of the end: a seek onto it would count as the track's end and move on.
    const int32_t last = std::max(0, length - 1);
    const int32_t to = std::clamp(player_.Position() + ms, 0, last);
    const bool wasPlaying = player_.Mode() == mpPlaying;
    player_.SetPosition(to);
    if (wasPlaying) player_.Play();
}

void PlayerCore::setChannel(AudioChannel channel) {
    channel_ = channel;
    applyChannel();
}

// The command strings reach every open device; a device opened later starts in stereo, so the
// sequencer calls this after each open. Their results are ignored: without a device the mark
// alone moves.
void PlayerCore::applyChannel() {
    const auto send = [this](const char* command) {
        if (const uint32_t error = media_.sendString(command)) {
            qCInfo(lcPlayer, "\"%s\" ignored: MCI error %u", command, static_cast<unsigned>(error));
        }
    };
    switch (channel_) {
        case AudioChannel::Stereo:
            send("set all audio all on");
            break;
        case AudioChannel::Left:
            send("set all audio all off");
            send("set all audio left on");
            break;
        case AudioChannel::Right:
            send("set all audio all off");
            send("set all audio right on");
            break;
    }
}

void PlayerCore::beginDrag(int x, int y) {
    if (moving_) return;
    moving_ = true;
    downX_ = x;
    downY_ = y;
}

void PlayerCore::endDrag() { moving_ = false; }

std::pair<int, int> PlayerCore::dragOffset(int x, int y) const {
    if (!moving_) return {0, 0};
    return {x - downX_, y - downY_};
}

PlayerView PlayerCore::receiveAnswer(const std::string& line, const std::string& peer) {
    PlayerView view;
    if (line == kNoFileLine) {
        view.message = shownText(kNoRemoteFileMessage).toStdString();
        return view;
    }
    // The broadcaster names itself by its computer name, which this machine may not resolve;
    // the address it answered from reaches the same share.
    media_.setUncPathSource(line, peer);
    setEntries({line});
    trackno_ = 0;
    cueNext();
    view.listChanged = true;
    view.title = player_.FileName;  // the new title comes when the path opens
    playing_ = true;
    return view;
}

void PlayerCore::answerArrived(const std::string& line, const std::string& peer) {
    const PlayerView view = receiveAnswer(line, peer);
    if (onChange) onChange(view);
}
