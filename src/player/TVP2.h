// The main window VP2: the skinned panels and their handlers. The player's state and logic live
// in PlayerCore; each handler keeps the name of the event it serves, asks the core and paints the
// answer. Handlers live in one file per concern:
//   TVP2.cpp            layout, FormCreate, FormShow, painting the core's answers
//   Panel.cpp           main panel hot regions, drag, transport buttons
//   Sequencer.cpp       Tm1Timer, MPNotify, ListBoxClick
//   VolumeControl.cpp   ProgressBar1 and TM2
//   PlaylistPanel.cpp   playlist panel regions, add and delete
//   PlaylistFiles.cpp   .VPL files and dropped files
//   AudioOptions.cpp    CD door, sample-rate marks, channels
//   FormatRegistration.cpp  N_setClick, WriteMciConfig
//   FileAssociations.cpp    N_filelinkClick
//   NetworkExchange.cpp N_SendClick, N_ReceiveClick, N_netfileClick, TcpSAccept, the share helpers
// Every handler runs on the GUI thread, except TcpSAccept, which only reads its line and posts
// the effect to the GUI thread.
#pragma once

#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "media/MediaPlayer.h"
#include "platform/skin/SkinLayout.h"
#include "platform/tags/TagReader.h"
#include "platform/tags/TrackTags.h"
#include "player/Dialogs.h"
#include "player/PlayerCore.h"
#include "player/SkinWidgets.h"

class QAction;
class QLabel;
class WaveOutVolume;
class ShareService;
class TTcpClient;
class TTcpServer;
class TCustomIpClient;
class ExchangeLink;
struct PlaylistRead;

// What a key does: the button it presses, or a seek within the open track.
enum class KeyAction { PlayPause, Play, Pause, Stop, Previous, Next, Loop, SeekBack, SeekForward };
struct KeyBinding {
    Qt::Key key;
    KeyAction action;
};
std::span<const KeyBinding> keyBindings();

// What the window is given rather than reaching for it itself, so tests can hand it fakes.
struct TVP2Services {
    MediaSystem& media;
    WaveOutVolume& volume;
    ShareService& share;
    Dialogs& dialogs;
    std::string programPath;             // absolute path of the running program file
    std::vector<std::string> arguments;  // the media files named at start, in order, as bytes
};

// The open dialog object shared by the open region and the playlist panel.
struct TOpenDialog {
    QString Title;
    QString Filter;
    unsigned Options = kStandardOpenOptions;
    std::string FileName;            // the first file of the last confirmed choice
    std::vector<std::string> Files;  // the last confirmed choice, in the dialog's order
};

class TVP2 : public QWidget {
    Q_OBJECT
  public:
    explicit TVP2(TVP2Services services);
    ~TVP2() override;

    // Components, named as designed.
    SkinImage* mainboard = nullptr;
    QLabel* Abar = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* showname = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    ClickLabel* showmini = nullptr;
    TMediaPlayer MP;
    QWidget* listpan = nullptr;
    SkinImage* playlist = nullptr;
    TListBox* ListBox = nullptr;
    ClickLabel* showhint = nullptr;
    VolumeBar* ProgressBar1 = nullptr;
    TOpenDialog OD;
    QTimer Tm1;
    QTimer TM2;
    QMenu PM;
    std::unique_ptr<TTcpClient> TcpC;
    std::unique_ptr<TTcpServer> TcpS;

    // Pop-up menu items.
    QAction* N1 = nullptr;
    QAction* N_opencdrom = nullptr;
    QAction* N_closecdrom = nullptr;
    QAction* N_44100 = nullptr;
    QAction* N_22050 = nullptr;
    QAction* N_Stereo = nullptr;
    QAction* N_Left = nullptr;
    QAction* N_Right = nullptr;
    QAction* N_Send = nullptr;
    QAction* N_Receive = nullptr;
    QAction* N_netfile = nullptr;
    QAction* N_set = nullptr;
    QAction* N_filelink = nullptr;

    // Start-up.
    void FormCreate();
    void FormShow();

    // Main panel.
    void mainboardMouseMove(int X, int Y);
    void mainboardMouseDown(Qt::MouseButton Button, int X, int Y);
    void mainboardMouseUp();
    void showminiMouseMove();
    void showminiClick();
    void showhintClick();

    // Sequencer.
    void Tm1Timer();
    void MPNotify();
    void ListBoxClick();

    // Volume bar.
    void ProgressBar1MouseDown(int X, int Y);
    void ProgressBar1MouseMove(int X, int Y);
    void ProgressBar1MouseUp(int X, int Y);
    void TM2Timer();

    // Playlist panel and files.
    void playlistMouseMove(int X, int Y);
    void playlistMouseDown(Qt::MouseButton Button, int X, int Y);
    void FormDropFiles(const std::vector<std::string>& paths);

    // Menu commands.
    void N_opencdromClick();
    void N_closecdromClick();
    void N_44100Click();
    void N_22050Click();
    void N_StereoClick();
    void N_LeftClick();
    void N_RightClick();
    void N_SendClick();
    void N_ReceiveClick();
    void N_netfileClick();
    void N_setClick();
    void N_filelinkClick();
    void WriteMciConfig();
    void sendDoorCommand(const char* command);

    // Network exchange and the media folder share.
    void TcpSAccept(TTcpServer& Sender, TCustomIpClient& ClientSocket);
    std::string ReadComputerName();
    // Shares the folder of FileName and sets netpath; false (and a message shown, nothing
    // shared, netpath empty) when no guest of the LAN could read the file there.
    bool ShareMediaFolder();

    // What a transport button does when pressed (the keyboard and the desktop press them too).
    void pressButton(RegionId button);
    // Left and Right: moves within the open track.
    void seekBy(int32_t ms);
    void keyPressed(KeyAction action);
    // Replaces the list as a drop does; what plays stays.
    void replaceList(const std::vector<std::string>& entries);
    // A file handed over by the desktop: played as a file named at start-up is, at once.
    void openUri(const std::string& path);
    // Files named at start or handed over by a later start, in order: media files replace the
    // list and play from the first at once; .VPL playlists among them add their entries in
    // their place. Playlists alone load as the choose region loads one. Nothing: no change.
    void openNamedFiles(const std::vector<std::string>& files);
    // Sets the system volume as a release of the volume bar at that height does (0..1).
    void setVolume(double volume);
    void raiseWindow();
    // What the tags of the track the title shows say about it: its file name alone until the
    // tags, read on a worker, arrive (then onStateShown is told).
    const TrackTags& currentTags() const { return currentTags_; }

    // Told after the window showed a change of state (a command, a track opened or ended, a
    // volume the bar took up; not a tick that only moved the time), and after a
    // seek command: the desktop's remote control listens here.
    std::function<void()> onStateShown;
    std::function<void()> onSeeked;

    // Tm1 runs exactly while the core plays.
    bool Tm1Enabled() const { return Tm1.isActive(); }

    PlayerCore& core() { return core_; }
    Dialogs& dialogs() { return services_.dialogs; }
    const TVP2Services& services() const { return services_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildLayout();
    void buildMenu();
    void buildNetwork();
    void buildKeys();
    void fitToVisibleChildren();
    bool runOpenDialog();  // runs OD with its current settings; true when confirmed
    // Runs one of the core's commands and paints its answer, also when the command fails.
    template <class Command>
    void ask(Command&& command);
    void paint(const PlayerView& view);
    void showTrackTip(const std::string& path);
    void showTags(uint64_t ticket, TrackTags tags);
    void syncTimers();
    void playlistChoose();
    void playlistSave();
    void loadPlaylistFile(const std::string& path);
    // What a read playlist left out (entries past the bound, lines too long), told in boxes.
    void showPlaylistNotices(const std::string& path, const PlaylistRead& read);
    void setBroadcastMark(bool on);
    void removeShare();

    TVP2Services services_;
    PlayerCore core_;
    TrackTags currentTags_;
    std::string tagsPath_;     // the track whose tags the title's tooltip shows
    uint64_t tagsTicket_ = 0;  // the read whose result is still wanted
    std::unique_ptr<TagReader> tagReader_;
    bool shown_ = false;

    // What the server's connection threads share with the window: what to answer, the
    // requests that may be answered, and the way to the GUI thread.
    std::shared_ptr<ExchangeLink> exchange_;
};

// The volume bar position for a pointer row: Max x (Y / 60) rounded half to even, taken from
// Max and clamped to 0..Max.
int volumePositionForRow(int max, int y);

template <class Command>
void TVP2::ask(Command&& command) {
    PlayerView view;
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Command, PlayerCore&>>) {
            command(core_);
        } else {
            view = command(core_);
        }
    } catch (...) {
        syncTimers();  // what the command changed before it failed still counts
        throw;
    }
    paint(view);
}
