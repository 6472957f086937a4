// Menu commands: audio options, format registration and file associations, with the real
// profile files, the real MCI library and the real desktop files in private XDG folders.
#include <QProcess>
#include <filesystem>
#include <fstream>

#include "PlayerHarness.h"
#include "mci/MciProfile.h"
#include "media/Formats.h"
#include "platform/profile/ProfileFile.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Reads the whole file as raw bytes, so CR LF pairs come back exactly as written. A file that
// cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates any missing parent folders first, because SetUp has just removed the profile folder. The
// bytes are written in binary mode, so the CR LF ends in the test text reach the file unchanged.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The test run must set VURO_TEST_MEDIA to the folder of sample clips.
std::string clip(const char* name) {
    return std::string(std::getenv("VURO_TEST_MEDIA")) + "/" + name;
}

// Starts the player binary, then removes the MCI profile folder, the user's mimeapps.list and the
// data applications folder. Each test therefore reads only what its own commands write. remove_all
// on a path that does not exist is not an error.
class MenuTest : public PlayerTest {
  protected:
    void SetUp() override {
        // The same binary path is what the desktop entry's Exec line must name in the association
        // test.
        start({}, VURO_PLAYER_BINARY);
        fs::remove_all(mciProfileDirectory());
        fs::remove_all(fs::path(std::getenv("XDG_CONFIG_HOME")) / "mimeapps.list");
        fs::remove_all(fs::path(std::getenv("XDG_DATA_HOME")) / "applications");
    }
};

// The two rate items form one exclusive group and the three channel items form another. After
// every trigger all five marks are compared, so a handler that sets its own mark but leaves
// another one set fails.
TEST_F(MenuTest, AudioOptionMarks) {
    struct Case {
        // Pointer to a QAction* member of TVP2, so one table row can name the item it triggers.
        QAction* TVP2::*item;
        bool k44100, k22050, stereo, left, right;
    };
    // Rows run in order and each starts from the marks the previous row left. For example, the
    // N_Right row starts with Left checked and must clear it. The two drive rows must leave both
    // groups as they were.
    const Case cases[] = {
        {&TVP2::N_22050, false, true, true, false, false},
        {&TVP2::N_44100, true, false, true, false, false},
        {&TVP2::N_Left, true, false, false, true, false},
        {&TVP2::N_Left, true, false, false, true, false},  // again: the same marks
        {&TVP2::N_Right, true, false, false, false, true},
        {&TVP2::N_Stereo, true, false, true, false, false},
        {&TVP2::N_opencdrom, true, false, true, false, false},  // no drive: nothing shown
        {&TVP2::N_closecdrom, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        (window.get()->*c.item)->trigger();
        EXPECT_EQ(window->N_44100->isChecked(), c.k44100);
        EXPECT_EQ(window->N_22050->isChecked(), c.k22050);
        EXPECT_EQ(window->N_Stereo->isChecked(), c.stereo);
        EXPECT_EQ(window->N_Left->isChecked(), c.left);
        EXPECT_EQ(window->N_Right->isChecked(), c.right);
    }
    // No row may show a box, including the drive rows when there is no drive.
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

// Triggering a checkable QAction flips its check before the handler runs. A second trigger of the
// checked item would therefore uncheck it unless the handler's own marks win.
TEST_F(MenuTest, MenuTriggerKeepsTheMarksTheHandlerSets) {
    window->N_Left->trigger();
    EXPECT_TRUE(window->N_Left->isChecked());
    window->N_Left->trigger();  // choosing the checked item again keeps it checked
    EXPECT_TRUE(window->N_Left->isChecked());
    EXPECT_FALSE(window->N_Stereo->isChecked());
    window->N_Send->trigger();  // no file set: the broadcast mark does not move
    EXPECT_FALSE(window->N_Send->isChecked());
}

TEST_F(MenuTest, FormatRegistrationWritesTheEntriesAndShowsTheList) {
    const fs::path win = mciProfilePath("win.ini"), system = mciProfilePath("system.ini");
    // A user win.ini with a comment, an unrelated section, an mp3 line naming another device and
    // an ogg line. Registration must keep every part it does not write.
    writeFile(
        win,
        "; the user's own\r\n[fonts]\r\nx=1\r\n[mci extensions]\r\nmp3=Other\r\nogg=MPEGVideo\r\n");
    // The slot is called directly, not through the menu action.
    window->N_setClick();
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_EQ(dialogs.informations[0].first.toStdString(), "格式支持");
    EXPECT_EQ(dialogs.informations[0].second.toStdString(),
              "VURO媒体播放器Ⅱv0.26\r"
              "mid,midi,rmi,wav,avi,cda,aif,aifc,aiff,au,snd\r"
              "m3u,mp3,mp2,mpa,mpe,mpeg,mpg,mpv2,mp2v,m1v,cjt\r"
              "asf,asx,ivf,wax,wvx,wm,wmx,wma,wmp,wmv,dat");
    // Every table entry must read back from its file, section and key with its value, so any key
    // that was already present has been overwritten.
    for (const FormatRegistrationEntry& e : formatRegistration()) {
        EXPECT_EQ(profile::readProfileString(mciProfilePath(e.file), e.section, e.key), e.value)
            << e.key;
    }
    // The table's size is fixed here; adding or removing an entry needs this count changed.
    EXPECT_EQ(formatRegistration().size(), 41u);
    const std::string first = readFile(win) + readFile(system);
    EXPECT_NE(first.find("; the user's own"), std::string::npos);
    EXPECT_EQ(profile::readProfileString(win, "fonts", "x"), "1");
    // ogg is not among the names in the box text above; the user's value for it must survive.
    EXPECT_EQ(profile::readProfileString(win, "mci extensions", "ogg"), "MPEGVideo");
    // A second registration must not change a single byte: no duplicated lines, no reordering and
    // no rewritten line ends.
    window->N_setClick();
    EXPECT_EQ(readFile(win) + readFile(system), first);
}

// win.ini is made a folder so that writing it fails. The box still appears, no error box is shown,
// and system.ini is still written, so the two files do not depend on each other.
TEST_F(MenuTest, FormatRegistrationShowsTheBoxWhenTheFilesCannotBeWritten) {
    fs::create_directories(mciProfileDirectory());
    fs::create_directories(mciProfilePath("win.ini"));  // a folder where the file should be
    window->N_setClick();
    EXPECT_EQ(dialogs.informations.size(), 1u);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(profile::readProfileString(mciProfilePath("system.ini"), "mci", "MPEGVideo2"),
              "mciqtz.drv");
}

// Opens each win.ini extension through the real MCI library by file name alone, so the library
// must find the device from the entries WriteMciConfig wrote. Sequencer and CDAudio entries are
// skipped.
TEST_F(MenuTest, RegisteredExtensionsOpenThroughTheirDevice) {
    window->WriteMciConfig();
    const fs::path dir = fs::path(std::getenv("HOME")) / "formats";
    fs::create_directories(dir);
    int opened = 0;
    for (const FormatRegistrationEntry& e : formatRegistration()) {
        const std::string type = e.value;
        if (std::string(e.file) != "win.ini" || type == "Sequencer" || type == "CDAudio") continue;
        SCOPED_TRACE(e.key);
        const fs::path file = dir / (std::string("clip.") + e.key);
        // Every copy holds the same WAV data and only the extension differs, so each open depends
        // on the extension lookup.
        fs::copy_file(clip("tone2s.wav"), file, fs::copy_options::overwrite_existing);
        // Value-initialised so that every field the open does not set is zero.
        MCI_OPEN_PARMS open{};
        const std::string name = file.string();
        open.lpstrElementName = name.c_str();
        ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT,
                                 reinterpret_cast<DWORD_PTR>(&open)),
                  0u);
        MCI_GENERIC_PARMS close{};
        // The device is closed after each open so the loop does not leave devices open; the close
        // result is not checked.
        mciSendCommand(open.wDeviceID, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
        ++opened;
    }
    EXPECT_EQ(opened, 29);  // all but the three MIDI names and cda
}

// Same setup as MenuTest; a separate name for the association tests.
class AssociationTest : public MenuTest {};

TEST_F(AssociationTest, WritesTheDesktopFilesAndConfirms) {
    window->N_filelinkClick();
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_EQ(dialogs.informations[0].first.toStdString(), "文件关联");
    EXPECT_EQ(dialogs.informations[0].second.toStdString(),
              "VURO媒体播放器Ⅱv0.26\r与MP3、MPG、WMA格式文件关联");
    const fs::path data = std::getenv("XDG_DATA_HOME"), config = std::getenv("XDG_CONFIG_HOME");
    const std::string entry = readFile(data / "applications/vuro.desktop");
    // %f makes the desktop pass a single local file path as the player's argument.
    EXPECT_NE(entry.find(std::string("Exec=") + VURO_PLAYER_BINARY + " %f"), std::string::npos);
    EXPECT_TRUE(fs::exists(data / "icons/hicolor/256x256/apps/vuro.png"));
    // Snapshot of the desktop entry and the MIME list; a second association must reproduce both
    // byte for byte.
    const std::string once = entry + readFile(config / "mimeapps.list");
    window->N_filelinkClick();
    EXPECT_EQ(readFile(data / "applications/vuro.desktop") + readFile(config / "mimeapps.list"),
              once);
}

// The command goes through the menu action here, so its connection to the handler is covered too.
// The error text must name the list that could not be written.
TEST_F(AssociationTest, AnUnwritableListGivesTheErrorBoxAndNoConfirmation) {
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    fs::create_directories(config / "mimeapps.list");  // a folder: the file cannot be written
    window->N_filelink->trigger();
    EXPECT_TRUE(dialogs.informations.empty());
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(dialogs.errors[0].toStdString().find("mimeapps.list"), std::string::npos);
    fs::remove_all(config / "mimeapps.list");
}

// The desktop opens a file with blanks and Chinese characters in its name: the player starts
// with it as its argument and plays it (its sound reaches the WAV output).
TEST_F(AssociationTest, OpeningAnAssociatedFileStartsThePlayerWithIt) {
    // The association must exist first, because gio launches the desktop entry it writes.
    window->N_filelinkClick();
    const fs::path home = std::getenv("HOME");
    // A blank and non-ASCII characters in both the folder and the file name test how %f passes the
    // path.
    const fs::path media = home / "我的 音乐" / "第 1 首.mp3";
    fs::create_directories(media.parent_path());
    fs::copy_file(clip("tone2s.mp3"), media, fs::copy_options::overwrite_existing);
    const fs::path out = home / "desktop-open.wav";
    // A WAV file left from an earlier run would satisfy the wait below at once.
    fs::remove(out);

    QProcess launch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The player's sound goes to this WAV file instead of a device. The offscreen platform lets it
    // start without a display.
    env.insert("VURO_MCI_AO", QString::fromStdString("pcm:" + out.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    launch.setProcessEnvironment(env);
    const fs::path entry = fs::path(std::getenv("XDG_DATA_HOME")) / "applications/vuro.desktop";
    // The wait covers gio itself, not the player it starts.
    launch.start("gio", {"launch", QString::fromStdString(entry.string()),
                         QString::fromStdString(media.string())});
    ASSERT_TRUE(launch.waitForFinished(10000));

    // The size is checked after the cleanup below, so the player is stopped even when this wait
    // runs out.
    testwait::runUntil([&] { return fs::exists(out) && fs::file_size(out) >= 100000; }, 10s);
    // The player holds the fixed ports: it must be gone before the next test starts.
    const QString pattern = QString::fromStdString(media.filename().string());
    // -f matches the whole command line, so the media file name selects only this player. pgrep
    // exits non-zero once none is left, and SIGKILL then ends any that ignored the first signal.
    QProcess::execute("pkill", {"-f", pattern});
    testwait::runUntil([&] { return QProcess::execute("pgrep", {"-f", pattern}) != 0; }, 5s);
    QProcess::execute("pkill", {"-9", "-f", pattern});
    ASSERT_TRUE(fs::exists(out));
    EXPECT_GT(fs::file_size(out), 100000u);
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
