#include "player/PlayerEngine.h"

#include <QMetaObject>

#include "net/Sockets.h"
#include "platform/tags/CoverFile.h"
#include "platform/tags/TagReader.h"
#include "platform/volume/WaveOutVolume.h"
#include "player/EngineChanges.h"
#include "player/ExchangeRules.h"
#include "player/Logging.h"

namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(100);
constexpr auto kVolumePollInterval = std::chrono::milliseconds(400);

template <class T>
void take(std::optional<T>& into, const std::optional<T>& later) {
    if (later) into = later;
}

}  // namespace

void PlayerEngine::Changes::merge(const Changes& later) {
    listChanged = listChanged || later.listChanged;
    take(deletedRow, later.deletedRow);
    take(selectedRow, later.selectedRow);
    take(progress, later.progress);
    listEnded = listEnded || later.listEnded;
    take(times, later.times);
    take(title, later.title);
    take(track, later.track);
    seeked = seeked || later.seeked;
    notices.insert(notices.end(), later.notices.begin(), later.notices.end());
}

bool PlayerEngine::Changes::progressOnly() const {
    return progress && !listEnded && !times && !listChanged && !deletedRow && !selectedRow &&
           !title && !track && !seeked && notices.empty();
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

PlayerEngine::PlayerEngine(EngineServices services)
    : MP(services.media),
      services_(std::move(services)),
      Tm1_(services_.timers(kTickInterval)),
      TM2_(services_.timers(kVolumePollInterval)),
      apppath_(programFolder(services_.programPath)),
      programPath_(services_.programPath) {
    Tm1_->onBeat = [this] { Tm1Timer(); };
    TM2_->onBeat = [this] { TM2Timer(); };
    MP.OnNotify = [this](TMediaPlayer&) { MPNotify(); };
    TM2_->start();
    tagReader_ = std::make_unique<TagReader>(
        [covers = defaultCoverFolder()](const std::string& path) {
            return readTrackTags(path, covers);
        },
        [this](uint64_t ticket, TrackTags tags) {
            QMetaObject::invokeMethod(
                this, [this, ticket, tags = std::move(tags)]() mutable { tagsRead(ticket, tags); },
                Qt::QueuedConnection);
        });
    shareCalls_.setMaxThreadCount(1);
    buildNetwork();
}

PlayerEngine::~PlayerEngine() {
    tagReader_.reset();  // from here no read is posted to the engine
    Tm1_->stop();
    TM2_->stop();
    // An open still under way would answer to an engine that is gone.
    if (opening_) MP.CancelOpen();
    // From here no connection thread posts to the engine, and answers being sent are cut.
    exchange_->detach();
    // A share still being made lands first; one left behind would stay readable by every guest
    // of the LAN.
    shareCalls_.waitForDone();
    if (broadcasting_) removeShare();
    tcpS_.reset();  // returns once every handler has returned
    tcpC_.reset();
}

void PlayerEngine::apply(const std::function<void(Changes&)>& part) {
    Changes changes;
    try {
        part(changes);
    } catch (...) {
        syncTimers();  // what the command changed before it failed still counts
        throw;
    }
    publish(changes);
}

void PlayerEngine::publish(const Changes& changes) {
    if (changes.listChanged) emit listChanged();
    if (changes.deletedRow) emit entryDeleted(*changes.deletedRow);
    if (changes.selectedRow) emit selectionChanged(*changes.selectedRow);
    if (changes.progress) emit progressChanged(changes.progress->first, changes.progress->second);
    if (changes.listEnded) emit listEnded();
    if (changes.times) emit timesReported(changes.times->first, changes.times->second);
    if (changes.title) emit titleChanged(*changes.title);
    if (changes.track) {
        shownTrack_ = *changes.track;
        currentTags_ = TrackTags{};
        currentTags_.title = trackFileName(*changes.track);
        tagsTicket_ = tagReader_->request(*changes.track);
        emit trackShown(*changes.track);
    }
    syncTimers();
    if (changes.seeked) emit seeked();
    if (!changes.progressOnly()) emit stateChanged();
    for (const Notice& notice : changes.notices) emit noticed(notice);
}

// Tm1 runs exactly while the sequencer plays; TM2 except while the volume bar is dragged.
void PlayerEngine::syncTimers() {
    playing_ ? Tm1_->start() : Tm1_->stop();
    volumeDragging_ ? TM2_->stop() : TM2_->start();
}

// A read for a track no longer shown comes too late: dropped (its cover file goes with it).
void PlayerEngine::tagsRead(uint64_t ticket, TrackTags tags) {
    if (ticket != tagsTicket_) return;
    currentTags_ = std::move(tags);
    emit tagsChanged();
    emit stateChanged();
}

void PlayerEngine::start(const std::vector<std::string>& arguments) {
    apply([&](Changes& changes) {
        // Asked of no device at all, so refused; the devices count in milliseconds anyway.
        MP.SetTimeFormat(tfHMS);
        if (MP.Error()) {
            qCInfo(lcPlayer, "start-up time format ignored: MCI error %u",
                   static_cast<unsigned>(MP.Error()));
        }
        moving_ = false;
        playing_ = false;
        MP.SetNotify(true);
        trackopen_ = false;
        looping_ = false;
        stepdir_ = 1;
        volume_ = static_cast<int>((services_.volume.waveOutGetVolume() >> 8) & 0xFF);
        emit volumeChanged(volume_);
        if (!arguments.empty()) {
            entries_ = arguments;
            changes.listChanged = true;
            trackno_ = 0;
            changes.title = MP.FileName;
            playing_ = true;
        }
    });
}

void PlayerEngine::beginDrag(int x, int y) {
    if (moving_) return;
    moving_ = true;
    downX_ = x;
    downY_ = y;
}

void PlayerEngine::endDrag() { moving_ = false; }

std::pair<int, int> PlayerEngine::dragOffset(int x, int y) const {
    if (!moving_) return {0, 0};
    return {x - downX_, y - downY_};
}
