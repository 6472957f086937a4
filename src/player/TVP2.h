// The main window VP2: the skinned panels, the menu and the boxes. It holds widgets only: the
// player's state and everything that plays are the engine's (PlayerEngine). Each handler keeps
// the name of the event it serves and sends the engine its command; what the engine reports is
// turned into the designed texts, pixels and pictures here. Handlers live in one file per concern:
//   TVP2.cpp            layout, FormCreate, FormShow, showing the engine's reports
//   Panel.cpp           main panel hot regions, drag, the seek bar
//   Keys.cpp            the keys, each sending its command
//   VolumeControl.cpp   ProgressBar1
//   PlaylistPanel.cpp   playlist panel regions, add and delete, list clicks
//   PlaylistFiles.cpp   .VPL files and dropped files
//   AudioOptions.cpp    the pop-up menu's CD door, sample-rate marks, channels
//   FormatRegistration.cpp  N_setClick, WriteMciConfig
//   FileAssociations.cpp    N_filelinkClick
//   NetworkExchange.cpp N_SendClick, N_ReceiveClick, N_netfileClick
// Every handler runs on the GUI thread.
#pragma once

#include <QMenu>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/skin/SkinLayout.h"
#include "player/CommandBindings.h"
#include "player/Dialogs.h"
#include "player/PlayerEngine.h"
#include "player/SkinWidgets.h"

class QAction;
class QLabel;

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
    // The window shows `engine` and sends it the user's commands; the engine outlives it.
    TVP2(PlayerEngine& engine, Dialogs& dialogs);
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
    QWidget* listpan = nullptr;
    SkinImage* playlist = nullptr;
    TListBox* ListBox = nullptr;
    ClickLabel* showhint = nullptr;
    VolumeBar* ProgressBar1 = nullptr;
    TOpenDialog OD;
    QMenu PM;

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
    void ListBoxClick();

    // Volume bar.
    void ProgressBar1MouseDown(int X, int Y);
    void ProgressBar1MouseMove(int X, int Y);
    void ProgressBar1MouseUp(int X, int Y);

    // Playlist panel and files.
    void playlistMouseMove(int X, int Y);
    void playlistMouseDown(Qt::MouseButton Button, int X, int Y);
    void FormDropFiles(const std::vector<std::string>& paths);

    // Menu commands.
    void N_SendClick();
    void N_ReceiveClick();
    void N_netfileClick();
    void N_setClick();
    void N_filelinkClick();
    void WriteMciConfig();

    void raiseWindow();

    PlayerEngine& engine() { return engine_; }
    Dialogs& dialogs() { return dialogs_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildLayout();
    void buildMenu();
    void buildKeys();
    void showEngine();
    void fitToVisibleChildren();
    bool runOpenDialog();  // runs OD with its current settings; true when confirmed
    // Sends a command to the engine as a handler of this window: an error reaches the error box.
    void send(PlayerCommand command);
    void playlistChoose();
    void playlistSave();

    // What the engine reports, shown.
    void showProgress(int32_t positionMs, int32_t lengthMs);
    void showListEnded();
    void showTimes(int32_t positionMs, int32_t lengthMs);
    void showTrack(const std::string& path);
    void showTags();
    void showChannel(AudioChannel channel);
    void showSampleRate(SampleRateMark rate);
    void showNotice(const Notice& notice);

    PlayerEngine& engine_;
    Dialogs& dialogs_;
    bool shown_ = false;
};

// The volume bar position for a pointer row: Max x (Y / 60) rounded half to even, taken from
// Max and clamped to 0..Max.
int volumePositionForRow(int max, int y);

// Milliseconds as h:m:s, each number plain decimal without leading zeros ("1:2:5").
std::string TimeText(int32_t ms);

// Where the progress marker stands for a fraction f of the track played.
struct ProgressMark {
    int64_t percent;  // the caption's number
    int64_t left;     // the marker's left edge on the seek bar
};
ProgressMark progressMark(double f);

// The text a notice is told with, in the face the user chose.
QString noticeText(const Notice& notice);
