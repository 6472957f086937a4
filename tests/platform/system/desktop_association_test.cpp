// With temporary XDG folders, the real xdg-mime, GLib's launcher (gio) and xdg-open.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "TestSupport.h"
#include "platform/system/DesktopAssociation.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A square PNG encoded in memory. Its side decides the hicolor size folder the icon lands in, as
// the 48, 32 and 16 px checks show.
std::string pngOfSize(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The keys of a desktop entry's one group.
std::map<std::string, std::string> desktopKeys(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(fileText(path));
    // Splits each line at its first '=', so the group header and blank lines are skipped and a
    // later duplicate key overwrites an earlier one.
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    return keys;
}

// Stands in for the player: records the arguments it is started with beside itself.
void makeStandIn(const fs::path& path) {
    // The script writes each argument with a NUL after it, so names with blanks, quotes or
    // newlines come back exactly. It writes to a temporary name and renames it, so the poller
    // never sees a half-written record.
    writeText(path,
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args.tmp\"\n"
              "mv \"$0.args.tmp\" \"$0.args\"\n");
    // Mode 0755, so the launchers can execute it.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

std::optional<std::vector<std::string>> recordedArguments(const fs::path& standIn) {
    const fs::path record = standIn.string() + ".args";
    // Launchers may start the program in the background and return first, so this polls every 10
    // ms for up to 10 s; nullopt means the program never ran.
    for (auto giveUp = std::chrono::steady_clock::now() + 10s;
         !fs::exists(record) && std::chrono::steady_clock::now() < giveUp;)
        std::this_thread::sleep_for(10ms);
    if (!fs::exists(record)) return std::nullopt;
    std::vector<std::string> args;
    const std::string text = fileText(record);
    // Each argument ends with a NUL; any text after the last NUL is dropped.
    for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
         start = end + 1)
        args.push_back(text.substr(start, end - start));
    // Removing the record makes the next launch wait for a fresh one.
    fs::remove(record);
    return args;
}

class DesktopAssociationTest : public testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vuro-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        data_ = root_ / "data";
        config_ = root_ / "config";
        // setenv changes the process environment, so both the library and the commands run by
        // runCommand use these folders.
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // Nothing of the machine's own applications or desktop session takes part.
        fs::create_directories(root_ / "system");
        setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root_ / "system").c_str(), 1);
        // DISPLAY and WAYLAND_DISPLAY are cleared here; the xdg-open cases set WAYLAND_DISPLAY for
        // their one command only.
        for (const char* v :
             {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
              "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY",
              "DBUS_SESSION_BUS_ADDRESS", "BROWSER"})
            unsetenv(v);
        program_ = root_ / "bin" / "vuro";
        makeStandIn(program_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path entryPath() const { return data_ / "applications" / "vuro.desktop"; }
    fs::path listPath() const { return config_ / "mimeapps.list"; }

    fs::path root_, data_, config_, program_;
};

}  // namespace

// Associates once for each way of giving the icon. Each time it checks the entry's keys, that
// desktop-file-validate passes it without errors, the exact mimeapps.list, what xdg-mime reports,
// and whether a 48x48 icon was installed.
TEST_F(DesktopAssociationTest, MakesThePlayerTheDefaultForItsTypes) {
    const std::string png = pngOfSize(48);
    writeText(root_ / "vuro.png", png);
    struct Case {
        const char* name;
        std::string iconPng;
        fs::path iconFile;
        bool iconInstalled;
    } cases[] = {
        {"icon as bytes", png, {}, true},
        {"icon as a file", {}, root_ / "vuro.png", true},
        {"icon file not made yet", {}, root_ / "missing.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both XDG folders are cleared, so each case starts with no entry, no list and no icon.
        fs::remove_all(data_);
        fs::remove_all(config_);
        // The fields are given in order: program, name, icon bytes and icon file. The result is an
        // error text, or nothing on success.
        const auto error = associateMediaFiles({program_, "vuro", c.iconPng, c.iconFile});
        ASSERT_FALSE(error) << *error;

        const auto keys = desktopKeys(entryPath());
        EXPECT_EQ(keys.at("Type"), "Application");
        EXPECT_EQ(keys.at("Name"), "VURO Media Player");
        EXPECT_EQ(keys.at("Name[zh_CN]"), "VURO媒体播放器");
        EXPECT_EQ(keys.at("Name[zh_TW]"), "VURO媒体播放器");
        EXPECT_EQ(keys.at("Icon"), "vuro");
        // Exec is the absolute program path followed by %f, one file per start.
        EXPECT_EQ(keys.at("Exec"), program_.string() + " %f");
        EXPECT_EQ(keys.at("MimeType"), "audio/mpeg;video/mpeg;audio/x-ms-wma;");
        EXPECT_EQ(keys.at("Terminal"), "false");
        EXPECT_EQ(keys.at("Categories"), "AudioVideo;Player;");
        const CommandResult valid = runCommand("desktop-file-validate " + shellQuoted(entryPath()));
        EXPECT_EQ(valid.status, 0) << valid.output;
        EXPECT_EQ(valid.output.find("error"), std::string::npos) << valid.output;

        // A list that did not exist is created with only the default-applications group, in the
        // same order as the MimeType key.
        EXPECT_EQ(fileText(listPath()),
                  "[Default Applications]\naudio/mpeg=vuro.desktop\nvideo/mpeg=vuro.desktop\n"
                  "audio/x-ms-wma=vuro.desktop\n");
        // xdg-mime reads the isolated mimeapps.list, so every associated type must report
        // vuro.desktop.
        for (const AssociatedType& type : associatedTypes) {
            const CommandResult query =
                runCommand(std::string("xdg-mime query default ") + type.mimeType);
            EXPECT_EQ(query.output, "vuro.desktop\n") << type.mimeType;
        }

        // The icon goes to the per-user hicolor theme, under the size folder that matches the 48
        // px PNG.
        const fs::path icon = data_ / "icons" / "hicolor" / "48x48" / "apps" / "vuro.png";
        // A missing icon file is no error: the association succeeds and simply installs no icon.
        EXPECT_EQ(fs::exists(icon), c.iconInstalled);
        if (c.iconInstalled) {
            EXPECT_EQ(fileText(icon), png);
        }
    }
}

TEST_F(DesktopAssociationTest, OpeningAFileStartsTheProgramWithItsPath) {
    const fs::path media = root_ / "我的 音乐" / "第 1 首 (live) 'x'.mp3";
    // An MPEG audio frame header, so that the file's type is found from its content.
    writeText(media, std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0'));
    // Everything below depends on the file being typed audio/mpeg, a type the association covers.
    ASSERT_EQ(runCommand("xdg-mime query filetype " + shellQuoted(media)).output, "audio/mpeg\n");

    struct Case {
        const char* name;
        fs::path program;
        bool byGio;
        bool byXdgOpen;
    } cases[] = {
        {"plain path", program_, true, true},
        // xdg-open's generic parser takes the first word of Exec as the program, unquoted.
        {"blanks and Chinese", root_ / "播放 器" / "vuro", true, false},
        {"reserved characters", root_ / "a \"b\" 'c' $HOME `d` \\e ; & | < > ~ * ? # ()" / "vuro",
         true, false},
        // GLib looks for the program before it undoes the %% of a literal percent sign, and so
        // finds none; desktop-file-validate and other launchers take the entry as it is.
        {"percent signs", root_ / "100% sure %f" / "vuro", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeStandIn(c.program);
        const auto error = associateMediaFiles({c.program, "vuro", {}, {}});
        ASSERT_FALSE(error) << *error;
        const CommandResult valid = runCommand("desktop-file-validate " + shellQuoted(entryPath()));
        EXPECT_EQ(valid.status, 0) << valid.output;

        if (c.byGio) {
            const CommandResult launch =
                runCommand("gio launch " + shellQuoted(entryPath()) + " " + shellQuoted(media));
            EXPECT_EQ(launch.status, 0) << launch.output;
            // The program must receive the media path as exactly one argument, with its blanks,
            // quotes and Chinese characters intact.
            EXPECT_EQ(recordedArguments(c.program), std::vector<std::string>{media.string()});
        }
        if (c.byXdgOpen) {
            // xdg-open asks the desktop's defaults only when there is a display to show on.
            const CommandResult open =
                runCommand("WAYLAND_DISPLAY=vuro-test xdg-open " + shellQuoted(media));
            EXPECT_EQ(open.status, 0) << open.output;
            EXPECT_EQ(recordedArguments(c.program), std::vector<std::string>{media.string()});
        }
    }
}

// Besides the new defaults, the list holds a comment, added and removed associations, a default
// for another type, and a different default for audio/mpeg. Only the default-applications group
// may change: the audio/mpeg line is replaced in place, and the two missing types are appended at
// the group's end, before its blank line.
TEST_F(DesktopAssociationTest, KeepsTheRestOfMimeAppsListAndRepeatsExactly) {
    const std::string before =
        "# my associations\n[Added Associations]\naudio/mpeg=mpv.desktop;\n\n"
        "[Default Applications]\ntext/plain=org.gnome.TextEditor.desktop\naudio/mpeg=mpv.desktop\n"
        "\n[Removed Associations]\nvideo/mpeg=totem.desktop;\n";
    const std::string after =
        "# my associations\n[Added Associations]\naudio/mpeg=mpv.desktop;\n\n"
        "[Default Applications]\ntext/plain=org.gnome.TextEditor.desktop\naudio/mpeg=vuro.desktop\n"
        "video/mpeg=vuro.desktop\naudio/x-ms-wma=vuro.desktop\n"
        "\n[Removed Associations]\nvideo/mpeg=totem.desktop;\n";
    // Kept in a dotfiles folder and linked in, as many users do: the link stays a link.
    const fs::path kept = root_ / "dotfiles" / "mimeapps.list";
    writeText(kept, before);
    // 0600 lets the test tell keeping the target's mode apart from a fresh file's default mode.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(config_);
    fs::create_symlink(kept, listPath());

    // The same association is used for both runs; the 32 px icon goes under 32x32.
    const DesktopAssociation association{program_, "vuro", pngOfSize(32), {}};
    const fs::path icon = data_ / "icons" / "hicolor" / "32x32" / "apps" / "vuro.png";
    // Nothing returned means success.
    ASSERT_FALSE(associateMediaFiles(association));
    EXPECT_TRUE(fs::is_symlink(listPath()));
    EXPECT_EQ(fileText(kept), after);
    // fs::status follows the link, so this is the mode of the target.
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string entry = fileText(entryPath()), iconBytes = fileText(icon);
    // The second run must leave every file byte for byte as the first run wrote it.
    ASSERT_FALSE(associateMediaFiles(association));
    EXPECT_EQ(fileText(kept), after);
    EXPECT_EQ(fileText(entryPath()), entry);
    EXPECT_EQ(fileText(icon), iconBytes);
    // No temporary file is left behind.
    for (const fs::path& folder :
         {kept.parent_path(), entryPath().parent_path(), icon.parent_path()})
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << folder;
}

// Each case makes one target unwritable. The error must quote the failing path and carry the
// system's message for the expected errno. Whatever was written before the failure must stay.
TEST_F(DesktopAssociationTest, StopsAtAFileThatCannotBeWrittenAndKeepsWhatWasWritten) {
    const std::string earlierList = "[Default Applications]\naudio/mpeg=mpv.desktop\n";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        fs::path failing;     // the file the error names
        int reason;           // errno of the system's reason
        bool entryWritten;    // the desktop entry, written before the list
        bool readOnlyConfig;  // the configuration folder is mounted read-only
    } cases[] = {
        {"configuration folder under a regular file",
         [&] {
             writeText(root_ / "plain-file", "x");
             // Creating the configuration folders under a regular file fails with ENOTDIR.
             setenv("XDG_CONFIG_HOME", (root_ / "plain-file" / "config").c_str(), 1);
         },
         root_ / "plain-file" / "config" / "mimeapps.list", ENOTDIR, true, false},
        {"mimeapps.list is a folder", [&] { fs::create_directories(listPath()); }, listPath(),
         EISDIR, true, false},
        {"applications folder is a regular file", [&] { writeText(data_ / "applications", "x"); },
         entryPath(), ENOTDIR, false, false},
        // Last: without a mount namespace the test ends there.
        {"read-only configuration folder", [&] { writeText(listPath(), earlierList); }, listPath(),
         EROFS, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data_);
        fs::remove_all(config_);
        // Reset before prepare, because the first case points XDG_CONFIG_HOME elsewhere and later
        // cases must not inherit that.
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        c.prepare();
        const DesktopAssociation association{program_, "vuro", pngOfSize(16), {}};

        std::optional<std::string> error;
        if (c.readOnlyConfig) {
            // Runs in a child with its own mount namespace. Propagation is made private so that
            // nothing reaches the host. Then the configuration folder is bind-mounted on itself
            // and remounted read-only. Success comes back as an empty string, so an empty result
            // still shows the child ran.
            const auto text = inChildProcess([&]() -> std::optional<std::string> {
                if (unshare(CLONE_NEWNS) != 0 ||
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount(config_.c_str(), config_.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                    mount(nullptr, config_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                          nullptr) != 0)
                    return std::nullopt;
                return associateMediaFiles(association).value_or("");
            });
            if (!text) GTEST_SKIP() << "no mount namespace here";
            if (!text->empty()) error = *text;
        } else {
            error = associateMediaFiles(association);
        }
        ASSERT_TRUE(error);
        // The path must appear in single quotes, and the system's message text must appear too.
        EXPECT_NE(error->find("'" + c.failing.string() + "'"), std::string::npos) << *error;
        EXPECT_NE(error->find(std::strerror(c.reason)), std::string::npos) << *error;

        // The icon comes first and stays; the entry stays when it came before the failure.
        EXPECT_TRUE(fs::exists(data_ / "icons" / "hicolor" / "16x16" / "apps" / "vuro.png"));
        EXPECT_EQ(fs::is_regular_file(entryPath()), c.entryWritten);
        if (c.readOnlyConfig) {
            // The read-only folder leaves the earlier list byte for byte.
            EXPECT_EQ(fileText(listPath()), earlierList);
        }
        if (!c.entryWritten) {
            EXPECT_FALSE(fs::exists(listPath()));
        }
    }
}

// Anything may lie at the list's path. Reading a FIFO would wait for a writer for ever, and a
// huge sparse file would be taken whole into memory; neither is a list the user keeps, so the
// command stops with an error naming it and leaves it as it was.
TEST_F(DesktopAssociationTest, AListThatIsNoSmallRegularFileIsRefusedAndKeptAsItIs) {
    // Each case puts an object at the list path. The error must name the list in quotes and give
    // the reason text, and kept confirms the object is unchanged.
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
        // The link case uses symlink_status, so a link replaced by a file would fail the check.
        bool (*kept)(const fs::path&);
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(listPath().c_str(), 0600), 0); }, "not a regular file",
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"a link to a character device", [&] { fs::create_symlink("/dev/zero", listPath()); },
         "not a regular file",
         [](const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }},
        {"a 512 MB sparse file",
         [&] {
             writeText(listPath(), "[Default Applications]\n");
             fs::resize_file(listPath(), std::uintmax_t{512} << 20);
         },
         "larger than",
         [](const fs::path& p) { return fs::file_size(p) == (std::uintmax_t{512} << 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The configuration folder is made again, empty, so make can place its object at the list
        // path.
        fs::remove_all(config_);
        fs::create_directories(config_);
        c.make();
        const auto error = associateMediaFiles({program_, "vuro", pngOfSize(16), {}});
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("'" + listPath().string() + "'"), std::string::npos) << *error;
        EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
        EXPECT_TRUE(c.kept(listPath()));
    }
}

// An unset XDG_DATA_HOME and a relative XDG_CONFIG_HOME both fall back to $HOME/.local/share and
// $HOME/.config, as the XDG base directory rules treat relative values as invalid.
TEST_F(DesktopAssociationTest, WithoutValidXdgFoldersUsesTheHomeFolder) {
    const fs::path home = root_ / "home";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute, so not valid
    ASSERT_FALSE(associateMediaFiles({program_, "vuro", {}, {}}));
    EXPECT_TRUE(fs::is_regular_file(home / ".local/share/applications/vuro.desktop"));
    EXPECT_NE(fileText(home / ".config/mimeapps.list").find("audio/mpeg=vuro.desktop\n"),
              std::string::npos);
    // No folder named relative appears in the working directory, so the invalid value was never
    // used as a path.
    EXPECT_FALSE(fs::exists("relative"));
}

// Installed like a package installs it: the program in <prefix>/bin, found on $PATH, and the
// project's own desktop entry in <prefix>/share/applications, a folder the desktop reads.
class InstalledAssociationTest : public DesktopAssociationTest {
  protected:
    void SetUp() override {
        DesktopAssociationTest::SetUp();
        prefix_ = root_ / "prefix";
        installed_ = prefix_ / "bin" / "vuro";
        makeStandIn(installed_);
        // The project's desktop entry file is copied unchanged into the prefix.
        writeText(installedEntry(), fileText(VURO_INSTALLED_ENTRY));
        setenv("XDG_DATA_DIRS",
               (root_ / "system").string().append(":").append(prefix_ / "share").c_str(), 1);
        setenv("PATH", (prefix_ / "bin").string().append(":").append(savedPath_).c_str(), 1);
    }
    // PATH is restored here because the base TearDown only removes the folders.
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        DesktopAssociationTest::TearDown();
    }
    fs::path installedEntry() const { return prefix_ / "share" / "applications" / "vuro.desktop"; }

    // Captured when the fixture is constructed, before SetUp changes PATH; a fallback stands in
    // when PATH is unset.
    const std::string savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    fs::path prefix_, installed_;
};

// When the installed entry can be used, the association writes no per-user entry and no icons; it
// only points mimeapps.list at vuro.desktop. Per-user entries of the command's own making,
// including one with only the Chinese name, are removed, while a hand-made entry is left alone.
TEST_F(InstalledAssociationTest, TheInstalledEntryIsReusedAndOpensFiles) {
    const std::string handMade = "[Desktop Entry]\nType=Application\nName=my own\nExec=mpv %f\n";
    struct Case {
        const char* name;
        std::string userEntryBefore;  // empty: none
        bool userEntryKept;
    } cases[] = {
        {"no per-user entry", "", false},
        {"the command's own earlier entry", desktopEntryText({program_, "vuro", {}, {}}), false},
        {"an entry of a version before the English name",
         "[Desktop Entry]\nType=Application\nName=VURO媒体播放器\nIcon=vuro\nExec=/opt/vuro %f\n",
         false},
        {"the user's own entry", handMade, true},
    };
    const fs::path media = root_ / "song.mp3";
    writeText(media, std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data_);
        fs::remove_all(config_);
        if (!c.userEntryBefore.empty()) writeText(entryPath(), c.userEntryBefore);

        // installedDesktopEntry must find the copied entry for the program reached through PATH.
        ASSERT_EQ(installedDesktopEntry(installed_), installedEntry());
        const auto error = associateMediaFiles({installed_, "vuro", pngOfSize(48), {}});
        ASSERT_FALSE(error) << *error;

        // A per-user vuro.desktop would shadow the installed one, because XDG_DATA_HOME is
        // searched before XDG_DATA_DIRS.
        EXPECT_EQ(fs::exists(entryPath()), c.userEntryKept);
        if (c.userEntryKept) {
            EXPECT_EQ(fileText(entryPath()), handMade);
        }
        EXPECT_FALSE(fs::exists(data_ / "icons")) << "the installed icons serve";
        EXPECT_EQ(fileText(listPath()),
                  "[Default Applications]\naudio/mpeg=vuro.desktop\nvideo/mpeg=vuro.desktop\n"
                  "audio/x-ms-wma=vuro.desktop\n");
        // With the hand-made entry in front, opening would run its own Exec, so the launch check
        // is skipped.
        if (c.userEntryKept) continue;
        // The desktop now opens the file with the installed entry, which starts the installed
        // program with the file's path.
        const CommandResult open =
            runCommand("WAYLAND_DISPLAY=vuro-test xdg-open " + shellQuoted(media));
        EXPECT_EQ(open.status, 0) << open.output;
        EXPECT_EQ(recordedArguments(installed_), std::vector<std::string>{media.string()});
    }
}

// In each case the installed entry cannot be used. installedDesktopEntry must report nothing, and
// the player writes its own entry and installs the icon.
TEST_F(InstalledAssociationTest, AnywhereElseThePlayerWritesItsOwnEntry) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        fs::path program;
    } cases[] = {
        {"a program outside the prefix", [] {}, program_},
        {"the prefix's share folder is not read by the desktop",
         [&] { setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1); }, installed_},
        {"another vuro comes first on $PATH",
         [&] {
             makeStandIn(root_ / "other" / "vuro");
             // Another vuro earlier on PATH means starting vuro by name would reach that one.
             setenv("PATH", (root_ / "other").string().append(":").append(prefix_ / "bin").c_str(),
                    1);
         },
         installed_},
        {"no installed entry", [&] { fs::remove(installedEntry()); }, installed_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data_);
        fs::remove_all(config_);
        c.prepare();
        EXPECT_FALSE(installedDesktopEntry(c.program));
        const auto error = associateMediaFiles({c.program, "vuro", pngOfSize(48), {}});
        ASSERT_FALSE(error) << *error;
        // The player's own entry carries this program's absolute path, not a name looked up on
        // PATH.
        EXPECT_EQ(desktopKeys(entryPath()).at("Exec"), c.program.string() + " %f");
        EXPECT_TRUE(fs::exists(data_ / "icons" / "hicolor" / "48x48" / "apps" / "vuro.png"));
    }
}
