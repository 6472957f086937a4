// The main window VP2: the skinned panels, their handlers, the sequencer and the network
// exchange. Handlers keep the names of the events they serve and live in one file per concern:
//   TVP2.cpp            layout, FormCreate, FormShow, the list helpers
//   Panel.cpp           main panel hot regions, drag, transport buttons
//   Sequencer.cpp       Tm1Timer, MPNotify, ListBoxClick, TimeText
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
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/MediaPlayer.h"
#include "player/Dialogs.h"
#include "player/SkinWidgets.h"

class QAction;
class QLabel;
class WaveOutVolume;
class ShareService;
class TTcpClient;
class TTcpServer;
class TCustomIpClient;
class ExchangeLink;

// What the window is given rather than reaching for it itself, so tests can hand it fakes.
struct TVP2Services {
    MciLayer& mci;
    WaveOutVolume& volume;
    ShareService& share;
    Dialogs& dialogs;
    std::string programPath;  // absolute path of the running program file
    std::vector<std::string> arguments;  // command-line arguments after the program name, as bytes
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

    // Network exchange and the media folder share.
    void TcpSAccept(TTcpServer& Sender, TCustomIpClient& ClientSocket);
    std::string ReadComputerName();
    // Shares the folder of FileName and sets netpath; false (and a message shown, nothing
    // shared, netpath empty) when no guest of the LAN could read the file there.
    bool ShareMediaFolder();

    // Tm1's enabled flag, with the toolkit's meaning: enabling an enabled timer changes nothing.
    bool Tm1Enabled() const { return Tm1.isActive(); }
    void SetTm1Enabled(bool enabled);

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
    void fitToVisibleChildren();
    bool runOpenDialog();  // runs OD with its current settings; true when confirmed
    void playlistChoose();
    void playlistSave();
    void loadPlaylistFile(const std::string& path);
    void receiveLine(const std::string& line);
    void setBroadcastMark(bool on);

    TVP2Services services_;
    bool shown_ = false;

    // What the server's connection threads share with the window: what to answer, the
    // requests that may be answered, and the way to the GUI thread.
    std::shared_ptr<ExchangeLink> exchange_;
};

// The text after the path's last separator, "/" or "\" (a UNC path from a peer uses "\").
std::string fileNamePart(const std::string& path);
// The path up to and including its last separator.
std::string folderPart(const std::string& path);

// The volume bar position for a pointer row: Max x (Y / 60) rounded half to even, taken from
// Max and clamped to 0..Max.
int volumePositionForRow(int max, int y);
