// The captions a user sees, read where the window manager reads them (the X windows' names on a
// private Xvfb): the main window's and every box's read exactly as designed, with nothing the
// toolkit appends, and the file dialog lists its filters by their names alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <set>

#include "XvfbDisplay.h"
#include "player/Dialogs.h"
#include "player/Texts.h"
#include "player/VuroApplication.h"

namespace {

QProcessEnvironment utf8Environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    return env;
}

// The names of the top-level X windows of class "vuro", as xwininfo reads them.
std::multiset<std::string> programWindowNames() {
    QProcess xwininfo;
    xwininfo.setProcessEnvironment(utf8Environment());
    xwininfo.start("xwininfo", {"-root", "-children"});
    xwininfo.waitForFinished(5000);
    // A line reads:      0x200006 "the name": ("vuro" "vuro")  303x93+198+105  +198+105
    static const QRegularExpression line(R"re(^\s+0x[0-9a-f]+ "(.*)": \("vuro" "vuro"\))re");
    std::multiset<std::string> names;
    for (const QString& text : QString::fromUtf8(xwininfo.readAllStandardOutput()).split('\n')) {
        const auto match = line.match(text);
        if (match.hasMatch()) names.insert(match.captured(1).toStdString());
    }
    return names;
}

// The name the window manager shows for X window `id`; empty while it has none.
std::string windowName(WId id) {
    QProcess xprop;
    xprop.setProcessEnvironment(utf8Environment());
    xprop.start("xprop", {"-id", QString::number(id), "-notype", "_NET_WM_NAME"});
    xprop.waitForFinished(5000);
    static const QRegularExpression value(R"re(^_NET_WM_NAME = "(.*)"\s*$)re");
    const auto match = value.match(QString::fromUtf8(xprop.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

struct Shown {
    std::string caption;
    std::vector<std::string> filters;  // what the file dialog's type list offers
};

// Runs `show`, which opens a modal box, and reads the box as it is shown; then closes it.
Shown whileShown(const std::function<void()>& show) {
    Shown shown;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        shown.caption = windowName(box->winId());
        if (shown.caption.empty() && clock.elapsed() < 5000) return;  // not yet named
        if (auto* types = box->findChild<QComboBox*>("fileTypeCombo")) {
            for (int i = 0; i < types->count(); ++i)
                shown.filters.push_back(types->itemText(i).toStdString());
        }
        box->done(QDialog::Rejected);
    });
    poll.start(20);
    show();
    return shown;
}

// The real program with a file that is not there: its window, and the box telling so, in the
// face that the environment chooses. Read until they are the names expected or 10 s have gone:
// on a busy machine a window may be seen before its name is set.
std::multiset<std::string> namesShownByTheProgram(const QStringList& variables,
                                                  const std::multiset<std::string>& expected) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "VURO_LANG"})
        env.remove(name);
    for (const QString& variable : variables)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vuro-no-bus");
    env.insert("VURO_SMB_CONF", "/nonexistent/smb.conf");  // no share of the machine is looked at
    QProcess player;
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(VURO_PLAYER_BINARY, {"--new-instance", "/nonexistent/没有的.mp3"});
    if (!player.waitForStarted(5000)) {
        ADD_FAILURE() << "the player did not start";
        return {};
    }
    std::multiset<std::string> names;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && player.state() == QProcess::Running) {
        names = programWindowNames();
        if (names == expected) break;
        player.waitForFinished(50);
    }
    player.terminate();
    if (!player.waitForFinished(5000)) player.kill();
    player.waitForFinished(2000);
    return names;
}

TEST(Captions, TheProgramsWindowAndItsMessageBoxReadAsDesigned) {
    struct Case {
        QStringList variables;
        std::multiset<std::string> names;
    };
    const Case cases[] = {
        {{"LANG=C.UTF-8"}, {kWindowCaption, kApplicationTitle}},
        {{"LANG=zh_CN.UTF-8"}, {kWindowCaption, kApplicationTitle}},
        {{"LANG=de_DE.UTF-8"},
         {"VURO Media Player -- Revived, v0.26", "VURO Media Player -- New Life Edition"}},
        {{"LANG=C.UTF-8", "VURO_LANG=en"},
         {"VURO Media Player -- Revived, v0.26", "VURO Media Player -- New Life Edition"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variables.join(" ").toStdString());
        EXPECT_EQ(namesShownByTheProgram(c.variables, c.names), c.names);
    }
}

TEST(Captions, EveryBoxReadsAsDesigned) {
    QtDialogs dialogs;
    QWidget owner;
    owner.setWindowTitle(kWindowCaption);
    owner.show();
    struct Case {
        const char* what;
        std::function<void()> show;
        std::string caption;
    };
    const Case cases[] = {
        {"message", [&] { dialogs.messageDialog(kOpenFailedMessage); }, kApplicationTitle},
        {"error", [&] { dialogs.errorBox("Unknown error."); }, kApplicationTitle},
        {"information", [&] { dialogs.informationBox(&owner, "文件关联", "关联好了"); },
         "文件关联"},
        {"about", [&] { dialogs.informationBox(&owner, kApplicationTitle, kVersionLine); },
         kApplicationTitle},
        {"input", [&] { dialogs.inputBox("请输入对方IP地址", "IP地址:", ""); }, "请输入对方IP地址"},
        {"file",
         [&] {
             dialogs.openFiles(&owner,
                               {kOpenDialogTitle, kAllFilesFilter, kStandardOpenOptions, {}});
         },
         kOpenDialogTitle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(whileShown(c.show).caption, c.caption);
    }
}

// Each description is shown as it is written: one that names its patterns keeps them in its
// own words, and no pattern list is appended.
TEST(Captions, TheFileDialogListsFiltersByTheirNames) {
    QtDialogs dialogs;
    struct Case {
        const char* filter;
        unsigned options;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {kAllFilesFilter, kStandardOpenOptions, {"所有文件"}},
        {kVideoFilter,
         kStandardOpenOptions,
         {"视频文件(*.mpg;*.mpeg;*.dat;*.avi;*.mp3)", "所有文件"}},
        {kPlaylistFilter, kChooserOpenOptions, {"VURO媒体播放列表文件"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(whileShown([&] {
                      dialogs.openFiles(nullptr, {kOpenDialogTitle, c.filter, c.options, {}});
                  }).filters,
                  c.shown);
    }
}

}  // namespace

int main(int argc, char** argv) {
    XvfbDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The toolkit's own dialogs, not a desktop's, whatever desktop the tests were started from.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    VuroApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
