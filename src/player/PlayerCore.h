// The player without its window: the list, the sequencer, the transport commands, the drag and
// volume-drag states, and the exchange's effects. The window, the keyboard and the desktop's
// remote control all send their commands here and paint what each command returns.
//
// Runs on the GUI thread. No widgets: sequencing is tested against a recording media layer alone.
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/MediaPlayer.h"
#include "media/MediaSystem.h"

// What the window must show after a command; what is unset stays as it is.
struct PlayerView {
    struct Marker {
        std::string caption;      // the percentage, or "<" when the list has ended
        std::optional<int> left;  // the marker's new left edge on the seek bar, when it moves
    };
    std::optional<std::string> currentTime;  // UTF-8
    std::optional<std::string> totalTime;    // UTF-8
    std::optional<Marker> marker;
    bool listChanged = false;             // entries() changed: show them again
    std::optional<int> deletedRow;        // this one row went from entries()
    std::optional<int> selectedRow;       // -1 or past the end: nothing selected
    std::optional<std::string> title;     // the file-name part, bytes
    std::optional<std::string> titleTip;  // the whole path, bytes
    std::optional<std::string> message;   // UTF-8, a message box shown after the rest

    // Adds what a later command showed; the later value wins.
    void merge(const PlayerView& later);
    // Only a playing track's progress moved (a tick's time and marker): nothing a listener to the
    // player's state needs to hear of.
    bool progressOnly() const;
};

// The channel chosen in the pop-up menu; every device the sequencer opens plays it.
enum class AudioChannel { Stereo, Left, Right };

class PlayerCore : public QObject {
    Q_OBJECT
  public:
    // `media` is the media layer `player` is built on: command strings go there.
    PlayerCore(TMediaPlayer& player, MediaSystem& media, const std::string& programPath);
    ~PlayerCore() override;

    // ---- State --------------------------------------------------------------------------------
    const std::vector<std::string>& entries() const { return entries_; }
    int trackNo() const { return trackno_; }
    bool trackOpen() const { return trackopen_; }  // open and not yet seen at its end
    // The sequencer's open of entry trackNo() is under way; the transport commands given
    // meanwhile wait for it and then act, in order, on the track it opened.
    bool trackOpening() const { return opening_; }
    bool looping() const { return looping_; }  // after the last entry comes the first
    int stepDir() const { return stepdir_; }   // added to trackNo() at a track's end
    bool playing() const { return playing_; }  // the sequencer's tick runs
    bool dragging() const { return moving_; }
    bool volumeDragging() const { return volumeDragging_; }
    AudioChannel channel() const { return channel_; }
    const std::string& netPath() const { return netpath_; }  // offered to peers; empty: none
    const std::string& appPath() const { return apppath_; }  // the program's folder, with "/"
    TMediaPlayer& player() { return player_; }

    // ---- Start-up and the sequencer ----------------------------------------------------------
    // The files named on the command line become the list, and playing starts from the first.
    PlayerView start(const std::vector<std::string>& arguments);
    // Opens entry trackNo(), shows its progress while it plays, notices its end and moves on.
    PlayerView tick();
    // The media component reported; a successful report fills the times.
    PlayerView notified();
    // The user chose a row: it plays next (at once when nothing plays).
    PlayerView selectRow(int row);

    // ---- The list ----------------------------------------------------------------------------
    // Replaces the entries; what plays and trackNo() stay (the sequencer finds them next time).
    PlayerView replaceList(std::vector<std::string> entries);
    // The open dialog's choice: replaces the list, the next track to open is the first.
    PlayerView openFiles(std::vector<std::string> files);
    // A file the desktop hands over: the list, and it plays at once, as one named at start-up.
    PlayerView openUri(const std::string& path);
    // Files handed over: the list, and the first plays at once.
    PlayerView playFiles(std::vector<std::string> files);
    // A typed network path: the list, the first entry next, the title cleared.
    PlayerView openNetworkPath(const std::string& path);
    // Deletes the entry the list shows selected (-1: none); nothing is selected afterwards.
    PlayerView deleteRow(int row);

    // ---- Transport (the buttons' conditions are kept here) ------------------------------------
    PlayerView seekTo(double fraction);  // of the open track's length; plays from there
    void toggleLoop();
    void previous();  // while a track is open: to its end, then one back
    void next();      // while a track is open: to its end, then on
    void stop();      // while playing
    void play();
    void pause();  // while playing
    // Moves by `ms` within the open track, clamped to it; the sound follows at once.
    void seekBy(int32_t ms);
    void setChannel(AudioChannel channel);

    // ---- Window drag and volume drag ---------------------------------------------------------
    void beginDrag(int x, int y);  // nothing while a drag runs
    void endDrag();
    // How far the window moves for the pointer at (x, y) of the picture; (0, 0) with no drag.
    std::pair<int, int> dragOffset(int x, int y) const;
    void setVolumeDragging(bool dragging) { volumeDragging_ = dragging; }

    // ---- The broadcast exchange --------------------------------------------------------------
    void setNetPath(std::string path) { netpath_ = std::move(path); }
    // A peer's answer from `peer`, on the GUI thread: its path becomes the list and plays, or
    // "NoneFile" gives a message.
    PlayerView receiveAnswer(const std::string& line, const std::string& peer);
    // The same, for an answer the window did not ask the core about: it reaches onChange.
    void answerArrived(const std::string& line, const std::string& peer);

    // Changes no call of the window asked for (answers from peers). Painted by the window.
    std::function<void(const PlayerView&)> onChange;

    // The entry the sequencer opens after the open track, when it ends as things stand now;
    // -1: none (nothing open, or the list ends).
    int nextEntry() const;

  private:
    // While a track opens, `command` is kept for when it has opened (true); else false.
    bool heldForOpen(std::function<PlayerView()> command);
    bool heldForOpen(void (PlayerCore::*command)());  // a transport command that shows nothing
    PlayerView trackOpened(std::exception_ptr failure);
    void cueNext();
    void setEntries(std::vector<std::string> entries);
    PlayerView openTrack();
    PlayerView showProgress();
    PlayerView listEnded();
    void applyChannel();
    void moveToEnd(int step);
    void select(PlayerView& view, int row);

    TMediaPlayer& player_;
    MediaSystem& media_;
    std::vector<std::string> entries_;
    int trackno_ = 0;
    bool trackopen_ = false;
    bool looping_ = false;
    int stepdir_ = 1;
    bool playing_ = false;
    bool moving_ = false;
    int downX_ = 0, downY_ = 0;
    bool volumeDragging_ = false;
    AudioChannel channel_ = AudioChannel::Stereo;
    std::string netpath_;
    std::string apppath_;
    bool opening_ = false;
    bool openAnsweredAtOnce_ = false;  // inside openTrack: its answer is tick()'s
    std::optional<PlayerView> openAnswer_;
    std::vector<std::function<PlayerView()>> heldCommands_;
    int openingRow_ = 0;
    uint64_t listVersion_ = 0;  // changes with every change of the entries
    uint64_t openingListVersion_ = 0;
};

// Milliseconds as h:m:s, each number plain decimal without leading zeros ("1:2:5").
std::string TimeText(int32_t ms);

// Where the progress marker stands for a fraction f of the track played.
struct ProgressMark {
    int64_t percent;  // the caption's number
    int64_t left;     // the marker's left edge on the seek bar
};
ProgressMark progressMark(double f);

// The text after the path's last separator, "/" or "\" (a UNC path from a peer uses "\").
std::string fileNamePart(const std::string& path);
// The path up to and including its last separator.
std::string folderPart(const std::string& path);
// The program's folder with one separator at its end; the root keeps its single "/".
std::string programFolder(const std::string& programPath);
