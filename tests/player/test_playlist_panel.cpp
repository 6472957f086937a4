// The playlist panel through real mouse and drop events on the real window: region bounds,
// hints and cursors, list editing, playlist files in a temporary program folder, dropped files,
// and names that are not UTF-8 from the dialog to the device.
#define QTEST_QPA_MOUSE_HANDLING  // mouse events enter through the window, as the user's do

#include <signal.h>
#include <sys/resource.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileSizeLimit.h"
#include "PlayerHarness.h"
#include "player/PlaylistFormat.h"
#include "player/Texts.h"

namespace fs = std::filesystem;

namespace {

// Records what the input box was shown with, beside what FakeDialogs records.
class PromptDialogs : public FakeDialogs {
  public:
    // Filled in call order, one pair per input box, so prompts[i] lines up with the
    // inputCaptions[i] that FakeDialogs keeps.
    std::vector<std::pair<QString, QString>> prompts;  // prompt, default
    // Records first, then delegates, so the answers queued in FakeDialogs and its caption record
    // still apply.
    QString inputBox(const QString& caption, const QString& prompt, const QString& def) override {
        prompts.emplace_back(prompt, def);
        return FakeDialogs::inputBox(caption, prompt, def);
    }
};

// Binary mode keeps "\r\n" pairs as they are on disk, so saved playlists can be compared byte for
// byte.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The five clickable places of the panel, plus None for everywhere else; the region test works out
// which one a click hit from what the click changed.
enum class Region { None, Close, Add, Delete, Choose, Save };

// Hint text the panel shows while the pointer is over each region; None leaves the switch and gets
// the fallback text, which is what the hint line must read outside every region.
const char* hintOf(Region r) {
    switch (r) {
        case Region::Close:
            return "关闭曲目列表";
        case Region::Add:
            return "添加曲目";
        case Region::Delete:
            return "删除当前曲目";
        case Region::Choose:
            return "选择播放列表";
        case Region::Save:
            return "存储播放列表";
        case Region::None:
            break;
    }
    return "VARIVARODO";
}

// Each test gets a new window and engine on a fresh temporary program folder, with the playlist
// panel already shown.
class PlaylistPanelTest : public PlayerTest {
  protected:
    // Answers and records every dialog the window opens; tests queue answers before a click and
    // read the records after it.
    PromptDialogs ui;
    std::string root;     // a fresh temporary folder
    std::string program;  // the program's folder inside it, ending in "/"

    // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer that
    // pattern.data() gives. The program folder is created before startAt, so saves beside the
    // program can succeed, and every file a test makes stays under root.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vuro-panel-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        program = root + "/app/";
        fs::create_directory(program);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        // XDG_DATA_HOME was pointed inside root just above, so a save that falls back to the
        // user's data folder also lands in the temporary tree and is removed with it.
        startAt(program + "vuro");
        // Each track of the usual three-entry list lasts 5000, so advancing the fake device by
        // 5000 ends it and the next ticks move the sequencer on.
        mci.lengths = {{"/m/a.mp3", 5000}, {"/m/b.mp3", 5000}, {"/m/c.mp3", 5000}};
    }
    // The base teardown runs first, so the window and engine are gone before their folder is
    // removed; the error_code form keeps a failed removal from throwing.
    void TearDown() override {
        PlayerTest::TearDown();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The harness's start, with dialogs that also keep the input box's prompt.
    void startAt(const std::string& programPath) {
        // The window is built on *engine, so it is released before the engine it refers to.
        window.reset();
        engine.reset();
        auto* app = qobject_cast<VuroApplication*>(QCoreApplication::instance());
        // Errors the application reports go to the same errorBox record, so the ui.errors checks
        // also cover them.
        app->errorReporter = [this](const QString& text) { ui.errorBox(text); };
        engine = std::make_unique<PlayerEngine>(
            EngineServices{*media, volume, share, programPath, steppedTimer});
        window = std::make_unique<TVP2>(*engine, ui);
        engine->start({});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        showPanel();
    }
    // The window grows when the panel shows; events must not arrive before it has.
    void showPanel() {
        window->listpan->show();
        // 293 is the window height with the panel shown (93 without it), as the close test checks;
        // until the resize lands, clicks at panel coordinates would miss.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowHandle()->height() == 293; }));
    }

    // A press and release at one point is a click; settle() lets the queued work it starts finish
    // before the test looks.
    void press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(window->playlist, button, {}, QPoint(x, y));
        QTest::mouseRelease(window->playlist, button, {}, QPoint(x, y));
        settle();
    }
    // A move with no button held; with QPA mouse handling it reaches the widget through the
    // window, so hover hints and cursors update as for a user.
    void hover(int x, int y) { QTest::mouseMove(window->playlist, QPoint(x, y)); }
    // Entries in display order, read straight from the list box.
    std::vector<std::string> entries() const {
        std::vector<std::string> all;
        for (int i = 0; i < window->ListBox->Count(); ++i) all.push_back(window->ListBox->Entry(i));
        return all;
    }
    std::string hint() const { return window->showhint->text().toStdString(); }
    // Play opens entry 0 on the first tick; the asserts stop the helper's caller from going on if
    // nothing plays.
    void playFirst() {
        setList({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
        engine->run(PlayerCommand::Play);
        tick();
        ASSERT_TRUE(engine->trackOpen());
        ASSERT_EQ(mci.current()->mode, MCI_MODE_PLAY);
    }
    // Sorted by bytes, so comparisons do not depend on directory order; for example "empty.VPL"
    // sorts before a name whose first byte is not ASCII.
    std::vector<std::string> folderNames(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Enter, move and drop in that order, as a drag from another program sends them; at is in
    // window coordinates, and mime lives on the stack for all three events.
    void dropOnWindow(const QList<QUrl>& urls, QPoint at) {
        QMimeData mime;
        mime.setUrls(urls);
        QWindow* target = window->windowHandle();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        settle();
    }
};

TEST_F(PlaylistPanelTest, RegionBoundsHintsCursorsAndEveryButton) {
    struct Case {
        int x, y;
        Region region;
    };
    // Each region is probed on its edges and one past them; close spans columns 287 to 297 and
    // rows 6 to 13, so 286, 298, row 5 and row 14 must hit nothing.
    const Case cases[] = {
        // close: rows 6 to 13, columns 287 to 297
        {286, 10, Region::None},
        {287, 10, Region::Close},
        {297, 10, Region::Close},
        {298, 10, Region::None},
        {292, 5, Region::None},
        {292, 6, Region::Close},
        {292, 13, Region::Close},
        {292, 14, Region::None},
        // the button row: rows 181 to 186 only
        {70, 180, Region::None},
        {70, 181, Region::Delete},
        {70, 186, Region::Delete},
        {70, 187, Region::None},
        {42, 180, Region::None},
        {100, 187, Region::None},
        {130, 180, Region::None},
        // columns of add, delete, choose, save
        {34, 183, Region::None},
        {35, 183, Region::Add},
        {49, 183, Region::Add},
        {50, 183, Region::None},
        {63, 183, Region::None},
        {64, 183, Region::Delete},
        {77, 183, Region::Delete},
        {78, 183, Region::None},
        {92, 183, Region::None},
        {93, 183, Region::Choose},
        {109, 183, Region::Choose},
        {110, 183, Region::None},
        {122, 183, Region::None},
        {123, 183, Region::Save},
        {138, 183, Region::Save},
        {139, 183, Region::None},
        // plain places
        {5, 5, Region::None},
        {150, 175, Region::None},
        {200, 195, Region::None},
    };
    const std::vector<std::string> three = {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"};
    // For each point, the hover checks run once, then one click per mouse button; the panel, list
    // and selection are reset before every click, because the one before may have hidden the panel
    // or deleted an entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        showPanel();
        hover(c.x, c.y);
        EXPECT_EQ(hint(), hintOf(c.region));
        EXPECT_EQ(window->playlist->cursor().shape(),
                  c.region == Region::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // Label1 and Label2 echo the hovered coordinates as plain integers.
        EXPECT_EQ(window->Label1->text().toInt(), c.x);
        EXPECT_EQ(window->Label2->text().toInt(), c.y);
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            SCOPED_TRACE(button);
            showPanel();
            setList(three);
            window->ListBox->SetItemIndex(1);
            ui.openRequests.clear();
            ui.inputCaptions.clear();
            press(c.x, c.y, button);
            // Later checks win: an open request with the playlist filter means Choose, and any
            // other filter means Add, which tells the two apart although both open a file dialog.
            Region seen = Region::None;
            if (window->listpan->isHidden()) seen = Region::Close;
            if (entries() == std::vector<std::string>{"/m/a.mp3", "/m/c.mp3"})
                seen = Region::Delete;
            // Only the save button asks for a name.
            if (!ui.inputCaptions.empty()) seen = Region::Save;
            if (ui.openRequests.size() == 1) {
                seen = ui.openRequests[0].filter == kPlaylistFilter ? Region::Choose : Region::Add;
            }
            EXPECT_EQ(seen, c.region);
            // Exactly one dialog for Add, Choose and Save, and none otherwise; since every button
            // is pressed, right and middle clicks must act just as left ones do.
            EXPECT_EQ(
                ui.openRequests.size() + ui.inputCaptions.size(),
                c.region == Region::Add || c.region == Region::Choose || c.region == Region::Save
                    ? 1u
                    : 0u);
            // With entry 1 selected, Delete removes /m/b.mp3 and leaves 2 entries; every other
            // click keeps all 3.
            EXPECT_EQ(window->ListBox->Count(), c.region == Region::Delete ? 2 : 3);
        }
    }
    // ui.errors is never cleared in the loop, so this covers every hover and click above.
    EXPECT_TRUE(ui.errors.empty());
}

// 304 by 293 with the panel and 303 by 93 without it; closing leaves the list and playback as they
// were.
TEST_F(PlaylistPanelTest, CloseHidesThePanelAndTheWindowShrinks) {
    playFirst();
    EXPECT_EQ(window->size(), QSize(304, 293));
    press(292, 10);
    EXPECT_TRUE(window->listpan->isHidden());
    EXPECT_EQ(window->size(), QSize(303, 93));
    EXPECT_EQ(window->ListBox->Count(), 3);
    EXPECT_EQ(mci.current()->mode, MCI_MODE_PLAY);
}

TEST_F(PlaylistPanelTest, DeleteRemovesTheSelectedEntryAndLeavesPlaybackAlone) {
    playFirst();
    EXPECT_EQ(window->ListBox->ItemIndex(), 0);  // the sequencer selects what it opens
    // Mid-track, so deleting the playing entry is done while it really plays.
    mci.advance(1000);
    press(70, 183);
    EXPECT_EQ(entries(), (std::vector<std::string>{"/m/b.mp3", "/m/c.mp3"}));
    // The open track keeps its number and device even though its entry is gone; the deletion
    // clears the selection to -1.
    EXPECT_EQ(engine->trackNo(), 0);
    EXPECT_EQ(mci.current()->name, "/m/a.mp3");
    EXPECT_EQ(mci.current()->mode, MCI_MODE_PLAY);
    EXPECT_EQ(window->ListBox->ItemIndex(), -1);
    press(70, 183);  // nothing selected now: nothing goes
    EXPECT_EQ(window->ListBox->Count(), 2);

    // Index 1 is now /m/c.mp3, so /m/b.mp3 is left; on an empty list the button changes nothing.
    window->ListBox->SetItemIndex(1);
    press(70, 183);
    EXPECT_EQ(entries(), std::vector<std::string>{"/m/b.mp3"});
    setList({});
    press(70, 183);
    EXPECT_EQ(window->ListBox->Count(), 0);
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(PlaylistPanelTest, AddReplacesTheListInTheDialogsOrderWhileATrackPlays) {
    playFirst();
    // 5000 is a.mp3's full length; the two ticks close it and open entry 1, /m/b.mp3.
    mci.advance(5000);
    tick();
    tick();
    ASSERT_EQ(engine->trackNo(), 1);
    const std::string title = window->showname->text().toStdString();
    // The dialog's order is kept as given, not sorted.
    ui.openAnswers.push_back(std::vector<std::string>{"/m/c.mp3", "/m/a.mp3", "/m/b.mp3"});
    press(42, 183);
    ASSERT_EQ(ui.openRequests.size(), 1u);
    EXPECT_EQ(ui.openRequests[0].title.toStdString(), "选择媒体文件...");
    EXPECT_EQ(ui.openRequests[0].filter.toStdString(), "所有文件|*.*");
    EXPECT_EQ(ui.openRequests[0].options, kStandardOpenOptions);
    EXPECT_EQ(entries(), (std::vector<std::string>{"/m/c.mp3", "/m/a.mp3", "/m/b.mp3"}));
    // The new list replaces the old one without touching playback: track 1 and its title stay,
    // though entry 1 of the new list is /m/a.mp3.
    EXPECT_EQ(engine->trackNo(), 1);
    EXPECT_EQ(window->showname->text().toStdString(), title);
    EXPECT_EQ(mci.current()->name, "/m/b.mp3");
    EXPECT_EQ(mci.current()->mode, MCI_MODE_PLAY);

    // No answer queued means cancel; the dialog opens on the first name chosen last time,
    // /m/c.mp3.
    press(42, 183);  // cancelled: the last choice is offered, the list stays
    EXPECT_EQ(ui.openRequests[1].fileName, "/m/c.mp3");
    EXPECT_EQ(window->ListBox->Count(), 3);
    mci.advance(5000);
    tick();
    tick();
    // After track 1 ends, the sequencer goes to entry 2 of the replaced list [c, a, b], which is
    // /m/b.mp3 again.
    EXPECT_EQ(mci.current()->name, "/m/b.mp3");  // entry 2 of the new list
}

TEST_F(PlaylistPanelTest, ChooseLoadsOnlyExactVplAndLeavesTheVideoFilterForGood) {
    const std::string good = program + "good.VPL";
    const std::string lower = program + "lower.vpl";
    // A CRLF line, an empty LF line and a last line with no ending; loading gives three entries,
    // with the empty line kept as "".
    std::ofstream(good, std::ios::binary) << "/m/c.mp3\r\n\n/m/a.mp3";
    std::ofstream(lower, std::ios::binary) << "/m/x.mp3\r\n";
    // Its folder does not exist, so opening it fails with that reason.
    const std::string missing = root + "/gone/missing.VPL";
    struct Case {
        const char* what;
        std::optional<std::vector<std::string>> answer;
        std::vector<std::string> list;
        const char* error;
    };
    const std::vector<std::string> before = {"/m/a.mp3", "/m/b.mp3"};
    const Case cases[] = {
        {"cancelled", std::nullopt, before, nullptr},
        {"lower case", std::vector<std::string>{lower}, before, nullptr},
        {"missing", std::vector<std::string>{missing}, before,
         "Cannot open file \"<root>/gone/missing.VPL\". No such file or directory."},
        {"loaded", std::vector<std::string>{good, lower}, {"/m/c.mp3", "", "/m/a.mp3"}, nullptr},
    };
    // First name of the last answered dialog; a cancel leaves it, and each Choose dialog must open
    // on it.
    std::string lastChosen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setList(before);
        ui.openRequests.clear();
        ui.errors.clear();
        // nullopt queues a cancel.
        ui.openAnswers.push_back(c.answer);
        press(100, 183);
        ASSERT_EQ(ui.openRequests.size(), 1u);
        const OpenDialogRequest& asked = ui.openRequests[0];
        EXPECT_EQ(asked.title.toStdString(), "选择媒体文件...");
        EXPECT_EQ(asked.filter.toStdString(), "VURO媒体播放列表文件|*.VPL");
        EXPECT_EQ(asked.options, kChooserOpenOptions);
        EXPECT_EQ(asked.fileName, lastChosen);
        // A choice that did not load (lower case, missing) still becomes the dialog's next
        // starting name.
        if (c.answer) lastChosen = c.answer->front();
        EXPECT_EQ(entries(), c.list);
        if (c.error) {
            std::string text = c.error;
            // "<root>" is six characters and stands in for the temporary folder known only at run
            // time.
            text.replace(text.find("<root>"), 6, root);
            ASSERT_EQ(ui.errors.size(), 1u);
            EXPECT_EQ(ui.errors[0].toStdString(), text);
        } else {
            EXPECT_TRUE(ui.errors.empty());
        }
        // Whatever Choose did, even when cancelled, the next Add dialog has the video filter and
        // standard options back.
        press(42, 183);  // add, cancelled: shows what OD was set back to
        ASSERT_EQ(ui.openRequests.size(), 2u);
        EXPECT_EQ(
            ui.openRequests[1].filter.toStdString(),
            "视频文件(*.mpg;*.mpeg;*.dat;*.avi;*.mp3)|*.mpg;*.mpeg;*.dat;*.avi;*.mp3|所有文件|*.*");
        EXPECT_EQ(ui.openRequests[1].options, kStandardOpenOptions);
    }
}

// A list past the bound keeps its first entries and says so once, whichever way it is loaded.
TEST_F(PlaylistPanelTest, AnOverlongPlaylistKeepsTheBoundAndSaysSoOnce) {
    const std::string big = program + "big.VPL";
    {
        std::ofstream out(big, std::ios::binary);
        // i runs to kMaxPlaylistEntries inclusive, writing one line past the bound.
        for (std::size_t i = 0; i <= kMaxPlaylistEntries; ++i) out << "/m/" << i << ".mp3\r\n";
    }
    ui.messages.clear();
    ui.openAnswers.push_back(std::vector<std::string>{big});
    press(100, 183);
    // The first kMaxPlaylistEntries lines are kept, so the last entry is number
    // kMaxPlaylistEntries - 1.
    ASSERT_EQ(entries().size(), kMaxPlaylistEntries);
    EXPECT_EQ(entries().back(), "/m/" + std::to_string(kMaxPlaylistEntries - 1) + ".mp3");
    ASSERT_EQ(ui.messages.size(), 1u);
    // The message names both the bound and the file.
    EXPECT_NE(ui.messages[0].toStdString().find(std::to_string(kMaxPlaylistEntries)),
              std::string::npos);
    EXPECT_NE(ui.messages[0].toStdString().find(big), std::string::npos);

    ui.messages.clear();
    // Opening the same file by name gives the same cut and exactly one more message.
    engine->openNamedFiles({big});
    EXPECT_EQ(entries().size(), kMaxPlaylistEntries);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(PlaylistPanelTest, SaveWritesBesideTheProgramAndReplacesWithoutAsking) {
    setList({"/m/a.mp3", "/m/b.mp3"});
    // A space and non-ASCII characters in the name; the file becomes program + name + ".VPL".
    ui.inputAnswers.push_back("我的 list");
    press(130, 183);
    ASSERT_EQ(ui.inputCaptions.size(), 1u);
    EXPECT_EQ(ui.inputCaptions[0].toStdString(), "请输入列表名称");
    EXPECT_EQ(ui.prompts[0].first.toStdString(), "存储列表");
    // The input box opens with an empty default.
    EXPECT_TRUE(ui.prompts[0].second.isEmpty());
    const std::string file = program + "我的 list.VPL";
    // Every entry, the last too, ends in "\r\n".
    EXPECT_EQ(readBytes(file), "/m/a.mp3\r\n/m/b.mp3\r\n");

    setList({"/m/c.mp3"});
    ui.inputAnswers.push_back("我的 list");
    // The same name again overwrites with no confirmation dialog, since only one input answer is
    // queued.
    press(130, 183);
    EXPECT_EQ(readBytes(file), "/m/c.mp3\r\n");

    setList({});
    ui.inputAnswers.push_back("empty");
    press(130, 183);
    // An empty list still makes a file, of zero bytes.
    EXPECT_EQ(fs::file_size(program + "empty.VPL"), 0u);

    // With no second answer queued, the next input box is cancelled.
    ui.inputAnswers.push_back("");  // an empty name, then a cancelled box: nothing is written
    press(130, 183);
    press(130, 183);
    EXPECT_EQ(folderNames(program), (std::vector<std::string>{"empty.VPL", "我的 list.VPL"}));
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(PlaylistPanelTest, SaveGoesToTheUsersDataFolderWhenTheProgramFolderIsNotWritable) {
    // The program folder does not exist, so the save goes to XDG_DATA_HOME/vuro instead.
    startAt(root + "/not-installed-here/vuro");
    setList({"/m/a.mp3"});
    ui.inputAnswers.push_back("elsewhere");
    press(130, 183);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(readBytes(root + "/data/vuro/elsewhere.VPL"), "/m/a.mp3\r\n");
}

TEST_F(PlaylistPanelTest, SaveFailuresAreShownAndLoseNothing) {
    std::ofstream(program + "plain") << "a file, not a folder";
    std::ofstream(program + "kept.VPL", std::ios::binary) << "/m/old.mp3\r\n";
    // Each line is 107 bytes plus "\r\n", so the whole list is 218000 bytes, far past the 8192
    // limit of the last case.
    const std::vector<std::string> list(2000, "/m/" + std::string(100, 'x') + ".mp3");
    struct Case {
        const char* name;
        std::string error;
        rlim_t sizeLimit;  // 0: none
    };
    // A folder that does not exist, a path through a plain file, and an existing file whose
    // rewrite hits the size limit.
    const Case cases[] = {
        {"missing/x",
         "Cannot create file \"" + program + "missing/x.VPL\". No such file or directory.", 0},
        {"plain/x", "Cannot create file \"" + program + "plain/x.VPL\". Not a directory.", 0},
        {"kept", "Stream write error.", 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setList(list);
        ui.errors.clear();
        ui.inputAnswers.push_back(QString::fromUtf8(c.name));
        {
            // The limit object lives only for this block, so it is destroyed right after the
            // press; 0 means no limit object at all.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            press(130, 183);
        }
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_EQ(ui.errors[0].toStdString(), c.error);
        // After a failure, the list, the folder's names and the old contents of kept.VPL are all
        // unchanged.
        EXPECT_EQ(entries(), list);
        EXPECT_EQ(folderNames(program), (std::vector<std::string>{"kept.VPL", "plain"}));
        EXPECT_EQ(readBytes(program + "kept.VPL"), "/m/old.mp3\r\n");
    }
}

TEST_F(PlaylistPanelTest, NamesThatAreNotUtf8SurviveAddSaveLoadAndPlay) {
    // The first and last names are raw bytes that are not UTF-8; they must reach the list, file
    // and device unchanged.
    const std::vector<std::string> names = {"/m/\xB2\xE2\xCA\xD4.mp3", "/m/月亮代表我的心.mp3",
                                            "/m/\xff\xfe\x80 x.mp3"};
    // Each lasts 1000, matching the advance in the play loop below.
    for (const auto& n : names) mci.lengths[n] = 1000;
    ui.openAnswers.push_back(names);
    press(42, 183);
    ASSERT_EQ(entries(), names);

    ui.inputAnswers.push_back("bytes");
    press(130, 183);
    // Saved byte for byte, each entry followed by "\r\n".
    EXPECT_EQ(readBytes(program + "bytes.VPL"),
              names[0] + "\r\n" + names[1] + "\r\n" + names[2] + "\r\n");

    // A different list first, so the load must replace it.
    setList({"/m/a.mp3"});
    ui.openAnswers.push_back(std::vector<std::string>{program + "bytes.VPL"});
    press(100, 183);
    ASSERT_EQ(entries(), names);

    engine->run(PlayerCommand::Play);
    // Each pass: a tick opens the next entry, then advancing 1000 ends it and a tick moves on; the
    // device must be opened with the exact bytes.
    for (const auto& name : names) {
        tick();
        EXPECT_EQ(mci.opened.back(), name);
        EXPECT_EQ(mci.current()->mode, MCI_MODE_PLAY);
        mci.advance(1000);
        tick();
    }
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(PlaylistPanelTest, DroppedFilesReplaceTheListWholeAndInOrder) {
    playFirst();
    // Hidden first, so the drop must also leave the panel hidden.
    window->listpan->hide();
    const int32_t trackBefore = engine->trackNo();
    const std::string longPath = "/m/" + std::string(300, 'l') + ".mp3";
    // A UTF-8 name, percent-encoded raw bytes, a 300-character name, and a literal % with spaces
    // that fromLocalFile encodes; each must come back as the local path.
    const QList<QUrl> urls = {
        QUrl::fromLocalFile("/m/月亮.mp3"),
        QUrl::fromEncoded("file:///m/%B2%E2%CA%D4.mp3"),  // GBK bytes, not UTF-8
        QUrl::fromLocalFile(QString::fromStdString(longPath)),
        QUrl::fromLocalFile("/m/100% a b.mp3"),
    };
    // The drop point counts only for where the drop lands; the list is replaced either way.
    dropOnWindow(urls, QPoint(60, 60));  // on the main panel
    EXPECT_EQ(entries(), (std::vector<std::string>{"/m/月亮.mp3", "/m/\xB2\xE2\xCA\xD4.mp3",
                                                   longPath, "/m/100% a b.mp3"}));
    EXPECT_EQ(window->ListBox->Entry(2).size(), longPath.size());
    EXPECT_TRUE(window->listpan->isHidden());
    // The drop only edits the list: the track number stays, nothing new is opened, playback and
    // the Tm1 timer carry on.
    EXPECT_EQ(engine->trackNo(), trackBefore);
    EXPECT_EQ(mci.opened.size(), 1u);
    EXPECT_EQ(mci.current()->mode, MCI_MODE_PLAY);
    EXPECT_TRUE(engine->Tm1Enabled());

    showPanel();
    dropOnWindow({QUrl::fromLocalFile("/m/c.mp3"), QUrl::fromLocalFile("/m/b.mp3")},
                 QPoint(80, 94 + 60));  // over the list
    EXPECT_EQ(entries(), (std::vector<std::string>{"/m/c.mp3", "/m/b.mp3"}));
    EXPECT_FALSE(window->listpan->isHidden());

    // A URL that is not a local file gives nothing to add, so the list is kept and no error is
    // shown.
    dropOnWindow({QUrl("https://example.com/a.mp3")}, QPoint(60, 60));  // no file: list kept
    EXPECT_EQ(entries(), (std::vector<std::string>{"/m/c.mp3", "/m/b.mp3"}));
    EXPECT_TRUE(ui.errors.empty());
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
