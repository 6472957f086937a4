// The player without its window: the list and the sequencer with the media component MP, the
// transport, the volume, the channel and sample-rate marks, the broadcast and the exchange's
// effects. The window, the keyboard, the desktop's remote control and a later start send their
// commands here; the engine tells what changed in domain values (milliseconds, rows, marks,
// notices) through its signals, and the window turns them into texts, pixels and pictures.
//
// Runs on the GUI thread, except TcpSAccept, which runs on a connection thread of the server and
// carries its effect over. No widgets: it is tested against a recording media layer alone, with
// timers the test steps.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/MediaPlayer.h"
#include "media/MediaSystem.h"
#include "platform/tags/TrackTags.h"
#include "player/BeatTimer.h"
#include "player/PlayerCommands.h"

class WaveOutVolume;
class ShareService;
class TTcpClient;
class TTcpServer;
class TCustomIpClient;
class ExchangeLink;
class TagReader;
struct PlaylistRead;

// The channel chosen in the pop-up menu; every device the sequencer opens plays it.
enum class AudioChannel { Stereo, Left, Right };
// The sample-rate mark of the pop-up menu: a mark only, nothing plays differently.
enum class SampleRateMark { Hz44100, Hz22050 };

// Something the user is told in a box, after the change that caused it is shown.
struct Notice {
    enum class Kind {
        OpenFailed,        // the sequencer could not open the entry
        NoRemoteFile,      // a peer asked has nothing on offer
        GuestCannotReach,  // broadcast refused: `path` cannot be found
        GuestCannotRead,  // broadcast refused: `path` not readable by guests; `detail`: chmod words
        ShareFailed,      // the folder `path` could not be shared; `count`: the service's status
        PlaylistCut,      // the playlist `path` had more than the entries the list takes
        PlaylistLinesLost,  // `count` lines of the playlist `path` were too long to be paths
    };
    Kind kind;
    std::string path;
    std::string detail;
    int64_t count = 0;
};

// What the engine is given rather than reaching for it itself, so tests can hand it fakes.
struct EngineServices {
    MediaSystem& media;
    WaveOutVolume& volume;
    ShareService& share;
    std::string programPath;  // absolute path of the running program file
    BeatTimerFactory timers = makeEventLoopTimer;
};

class PlayerEngine : public QObject {
    Q_OBJECT
  public:
    explicit PlayerEngine(EngineServices services);
    ~PlayerEngine() override;

    // The media component, as designed.
    TMediaPlayer MP;

    // ---- State --------------------------------------------------------------------------------
    const std::vector<std::string>& entries() const { return entries_; }
    int trackNo() const { return trackno_; }
    bool trackOpen() const { return trackopen_; }  // open and not yet seen at its end
    // The sequencer's open of entry trackNo() is under way; the transport commands given
    // meanwhile wait for it and then act, in order, on the track it opened.
    bool trackOpening() const { return opening_; }
    bool looping() const { return looping_; }  // after the last entry comes the first
    int stepDir() const { return stepdir_; }   // added to trackNo() at a track's end
    bool playing() const { return playing_; }  // the sequencer's timer Tm1 runs
    bool Tm1Enabled() const { return Tm1_->isActive(); }
    bool TM2Enabled() const { return TM2_->isActive(); }
    bool dragging() const { return moving_; }
    bool volumeDragging() const { return volumeDragging_; }
    int volumeLevel() const { return volume_; }  // 0..kVolumeMax, the left channel's high byte
    AudioChannel channel() const { return channel_; }
    SampleRateMark sampleRate() const { return rate_; }
    bool broadcasting() const { return broadcasting_; }
    // The folder is being shared for the broadcast mark just set; netPath() follows.
    bool sharing() const { return sharing_; }
    const std::string& netPath() const { return netpath_; }  // offered to peers; empty: none
    const std::string& appPath() const { return apppath_; }  // the program's folder, with "/"
    const std::string& programPath() const { return programPath_; }
    // What the tags of the track last shown say: its file name alone until they are read.
    const TrackTags& currentTags() const { return currentTags_; }
    const std::string& shownTrack() const { return shownTrack_; }  // the path those tags are of
    // The entry the sequencer opens after the open track, when it ends as things stand now;
    // -1: none (nothing open, or the list ends).
    int nextEntry() const;

    static constexpr int kVolumeMax = 255;

    // ---- Start-up and the sequencer's handlers ----------------------------------------------
    // Reads the volume; the files named on the command line become the list and play.
    void start(const std::vector<std::string>& arguments);
    void Tm1Timer();  // opens entry trackNo(), follows it while it plays, moves on at its end
    void TM2Timer();  // follows the system volume, except while the volume bar is dragged
    void MPNotify();  // the media component reported; a successful report gives the times

    // ---- Commands ------------------------------------------------------------------------------
    void run(PlayerCommand command);
    // Within the open track: to a fraction of its length (the seek bar), and plays from there.
    void seekToFraction(double fraction);
    // Within the open track, clamped to it; the sound follows at once. With pastEndIsNext a
    // position at or past the end counts as the next track (the remote control's convention).
    void seekBy(int32_t ms, bool pastEndIsNext = false);
    void seekTo(int32_t ms);
    void setLooping(bool looping);
    void setChannel(AudioChannel channel);
    // The volume bar: while it is dragged the system volume is not followed; its release sets it.
    void beginVolumeDrag();
    void endVolumeDrag(int level);
    void setVolume(int level);  // 0..kVolumeMax, both channels

    // ---- The list ----------------------------------------------------------------------------
    // The user chose a row: it plays next (at once when nothing plays).
    void selectRow(int row);
    // Replaces the entries (a drop, the add region); what plays and trackNo() stay.
    void replaceList(std::vector<std::string> entries);
    // The open dialog's choice: replaces the list, the next track to open is the first.
    void openFiles(std::vector<std::string> files);
    // Files handed over: the list, and the first plays at once.
    void playFiles(std::vector<std::string> files);
    // Files named at start or handed over by a later start, in order: media files replace the
    // list and play from the first at once; .VPL playlists among them add their entries in
    // their place. Playlists alone load as the choose region loads one. Nothing: no change.
    void openNamedFiles(const std::vector<std::string>& files);
    // A .VPL file replaces the list (throws when it cannot be read; the list stays).
    void loadPlaylist(const std::string& path);
    // Writes the list as the playlist `name` in the program's playlist folder (throws on failure).
    void savePlaylist(const std::string& name);
    // A typed network path: the list, the first entry next, the title cleared.
    void openNetworkPath(const std::string& path);
    // Deletes that entry (-1: none); nothing is selected afterwards.
    void deleteRow(int row);

    // ---- Window drag -------------------------------------------------------------------------
    void beginDrag(int x, int y);  // nothing while a drag runs
    void endDrag();
    // How far the window moves for the pointer at (x, y) of the picture; (0, 0) with no drag.
    std::pair<int, int> dragOffset(int x, int y) const;

    // ---- The broadcast exchange --------------------------------------------------------------
    // Asks `host` for its file, off the GUI thread; the answer arrives on the server.
    void receiveFrom(const std::string& host);
    // Removes the share a player of this computer left behind (see removeLeftoverShare), among
    // the share calls, off the GUI thread.
    void removeLeftoverShare();
    // Waits until the share calls asked for so far are done and their outcome is shown: for a
    // test, or a caller that must know the share is in place before it goes on.
    void settleShareCalls();
    // On a connection thread of the server: answers a request, or carries an answer over.
    void TcpSAccept(TTcpServer& Sender, TCustomIpClient& ClientSocket);
    // A peer's answer from `peer`, on the GUI thread: its path becomes the list and plays, or
    // "NoneFile" gives a notice.
    void receiveAnswer(const std::string& line, const std::string& peer);
    TTcpClient& TcpC() { return *tcpC_; }
    TTcpServer& TcpS() { return *tcpS_; }

  signals:
    void listChanged();  // entries() changed: show them again
    void entryDeleted(int row);
    void selectionChanged(int row);  // -1: nothing selected
    // A tick of the open track: where it stands; lengthMs 0 for a device that reports none.
    void progressChanged(int32_t positionMs, int32_t lengthMs);
    void listEnded();  // the sequencer stopped after the last entry
    void timesReported(int32_t positionMs, int32_t lengthMs);  // the device reported success
    void titleChanged(const std::string& title);               // bytes
    void trackShown(const std::string& path);                  // bytes; tags follow
    void tagsChanged();
    void volumeChanged(int level);
    void channelChanged(AudioChannel channel);
    void sampleRateChanged(SampleRateMark rate);
    void broadcastChanged(bool on);
    void seeked();
    // Anything the remote control shows changed (not a tick that only moved the position).
    void stateChanged();
    void noticed(const Notice& notice);

  private:
    struct Changes;
    // Runs a part of a command and shows what it changed; what changed before a failure counts.
    void apply(const std::function<void(Changes&)>& part);
    void publish(const Changes& changes);
    void syncTimers();

    // Sequencer (EngineSequencer.cpp).
    void tick(Changes& changes);
    void notified(Changes& changes);
    void selectRow(int row, Changes& changes);
    void showProgress(Changes& changes);
    void endList(Changes& changes);
    void openTrack(Changes& changes);
    void trackOpened(std::exception_ptr failure, Changes& changes);
    void cueNext();
    void select(Changes& changes, int row);
    // While a track opens, `command` is kept for when it has opened (true); else false.
    bool heldForOpen(std::function<void(Changes&)> command);

    // Transport (EngineTransport.cpp).
    void play();
    void pause();
    void stop();
    void moveToEnd(int step);
    void seekBy(int32_t ms, bool pastEndIsNext, Changes& changes);
    void seekToFraction(double fraction, Changes& changes);
    void seekTo(int32_t ms, Changes& changes);
    void applyChannel();
    void sendIgnoringError(const char* command);

    // The list (EngineList.cpp).
    void setEntries(std::vector<std::string> entries);
    void openFiles(std::vector<std::string> files, Changes& changes);
    void playFiles(std::vector<std::string> files, Changes& changes);
    void replaceList(std::vector<std::string> entries, Changes& changes);
    void noticePlaylist(const std::string& path, const PlaylistRead& read, Changes& changes);
    void requestTags(const std::string& path);
    void tagsRead(uint64_t ticket, TrackTags tags);

    // The exchange (EngineExchange.cpp).
    void buildNetwork();
    void toggleBroadcast(Changes& changes);
    void setBroadcastMark(bool on);
    void folderShared(const std::string& file, uint32_t status, const std::string& netpath);
    void removeShare();

    EngineServices services_;
    std::unique_ptr<BeatTimer> Tm1_;
    std::unique_ptr<BeatTimer> TM2_;
    std::vector<std::string> entries_;
    int trackno_ = 0;
    bool trackopen_ = false;
    bool looping_ = false;
    int stepdir_ = 0;
    bool playing_ = false;
    bool moving_ = false;
    int downX_ = 0, downY_ = 0;
    bool volumeDragging_ = false;
    int volume_ = 50;
    AudioChannel channel_ = AudioChannel::Stereo;
    SampleRateMark rate_ = SampleRateMark::Hz44100;
    bool broadcasting_ = false;
    bool sharing_ = false;
    std::string netpath_;
    std::string apppath_;
    std::string programPath_;

    bool opening_ = false;
    bool openAnsweredAtOnce_ = false;  // inside openTrack: its answer belongs to the tick
    std::unique_ptr<Changes> openAnswer_;
    std::vector<std::function<void(Changes&)>> heldCommands_;
    int openingRow_ = 0;
    uint64_t listVersion_ = 0;  // changes with every change of the entries
    uint64_t openingListVersion_ = 0;

    TrackTags currentTags_;
    std::string shownTrack_;
    uint64_t tagsTicket_ = 0;  // the read whose result is still wanted
    std::unique_ptr<TagReader> tagReader_;

    // What the server's connection threads share with the engine: what to answer, the requests
    // that may be answered, and the way to the GUI thread.
    std::shared_ptr<ExchangeLink> exchange_;
    std::unique_ptr<TTcpClient> tcpC_;
    std::unique_ptr<TTcpServer> tcpS_;
    // The share service's calls (a program each, and a pause before a name is reused), one at a
    // time and in order, off the GUI thread.
    QThreadPool shareCalls_;
};

// The text after the path's last separator, "/" or "\" (a UNC path from a peer uses "\").
std::string fileNamePart(const std::string& path);
// The path up to and including its last separator.
std::string folderPart(const std::string& path);
// The program's folder with one separator at its end; the root keeps its single "/".
std::string programFolder(const std::string& programPath);
