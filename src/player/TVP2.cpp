/*
 * Builds the main window's widgets over the skin pictures and routes each widget's mouse callbacks
 * through runHandler to the named handlers. The engine's signals are connected to slots that turn
 * its reports into label texts, marker positions, list contents and menu marks. The constructor
 * runs layout, menu, keys and engine connections, then FormCreate, which copies the engine's
 * current state into the widgets; the first show adds the screen-change hook and runs FormShow.
 * The window's fixed size is recomputed from its visible children whenever the playlist panel is
 * shown or hidden.
 */
#include "player/TVP2.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "player/FileNames.h"
#include "player/PlaylistFormat.h"
#include "player/Rounding.h"
#include "player/SkinPictures.h"
#include "player/Texts.h"
#include "player/TitleLabel.h"
#include "player/VuroApplication.h"

namespace {

// The size is set in pixels rather than points, so text matches the skin's pixel layout whatever
// the screen's font DPI.
QFont pixelFont(const char* family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// Only the WindowText role changes, in a copy of the widget's palette; the other roles keep what
// the widget had.
void setTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

// Where a widget lies over the main picture: the skin table's rectangle of that name.
QRect overMain(std::string_view name) {
    const PixelRect& r = overlayRect(SkinPicture::Main, name);
    return {r.left, r.top, r.width(), r.height()};
}

struct LabelSpec {
    QRect geometry;
    const char* caption;
    const char* family;  // null: the window font
    int pixels;
    QColor colour;
};

// The caption is read as UTF-8. With a null family the label keeps the inherited window font and
// pixels is ignored. Returning the label lets creation and placement fit in one expression.
QLabel* placeLabel(QLabel* label, const LabelSpec& s) {
    label->setGeometry(s.geometry);
    label->setText(QString::fromUtf8(s.caption));
    if (s.family) label->setFont(pixelFont(s.family, s.pixels));
    setTextColour(label, s.colour);
    return label;
}

// Nine ticks in ten bring the text already shown; only a change lays the label out again.
void showText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// The marker is measured again only when its caption changes, about once a percent.
void showMarker(QLabel* marker, const QString& caption, std::optional<int64_t> left) {
    if (marker->text() != caption) {
        marker->setText(caption);
        // adjustSize refits the width to the new caption, so going from "9%" to "10%" widens the
        // marker.
        marker->adjustSize();
    }
    // nullopt leaves the marker where it stands; otherwise it moves only when its left edge
    // actually differs.
    if (left && *left != marker->x()) marker->move(static_cast<int>(*left), marker->y());
}

// The prefix goes through the "TVP2" translation context; TimeText supplies the h:m:s part.
QString currentTimeText(int32_t ms) {
    return QCoreApplication::translate("TVP2", "当前 ") + QString::fromStdString(TimeText(ms));
}

QString totalTimeText(int32_t ms) {
    return QCoreApplication::translate("TVP2", "总时 ") + QString::fromStdString(TimeText(ms));
}

}  // namespace

// The skins are compiled into the player's library; an archive member nobody calls would be left
// out of the program, so ask for it by name.
static void initSkinResources() { Q_INIT_RESOURCE(skins); }

std::string TimeText(int32_t ms) {
    // Integer division drops the milliseconds: 3725999 ms gives s = 3725, then 3725 / 3600 = 1
    // hour, 125 / 60 = 2 minutes and 5 seconds, "1:2:5". Hours are not wrapped at 24.
    const int32_t s = ms / 1000;
    return std::to_string(s / 3600) + ":" + std::to_string((s % 3600) / 60) + ":" +
           std::to_string(s % 60);
}

ProgressMark progressMark(double f) {
    // Both numbers are rounded half to even: f = 0.125 gives 12.5 and so a caption of 12, while f
    // = 0.375 gives 37.5 and so 38.
    return {roundHalfEven(f * 100), roundHalfEven(kSeekLeft + kSeekWidth * f)};
}

TVP2::TVP2(PlayerEngine& engine, Dialogs& dialogs)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), engine_(engine), dialogs_(dialogs) {
    // The resources are registered before buildLayout loads the pictures, and FormCreate runs last
    // because it fills widgets that buildLayout creates.
    initSkinResources();
    buildLayout();
    buildMenu();
    buildKeys();
    showEngine();
    FormCreate();
}

// The child widgets go before QObject's own destructor would cut the connections: a report that
// came meanwhile would reach widgets that are gone.
TVP2::~TVP2() { disconnect(&engine_, nullptr, this, nullptr); }

// Every report of the engine reaches the widget that shows it.
void TVP2::showEngine() {
    // Each connection uses the window as its context object, so a lambda runs on this window's
    // thread and is dropped with the window.
    PlayerEngine* e = &engine_;
    // A list change replaces the whole list through a model reset rather than row by row.
    connect(e, &PlayerEngine::listChanged, this,
            [this] { ListBox->SetEntries(engine_.entries()); });
    connect(e, &PlayerEngine::entryDeleted, this, [this](int row) { ListBox->Delete(row); });
    // SetItemIndex does not call onClick, so a selection made by the engine is not sent back to it
    // as a click.
    connect(e, &PlayerEngine::selectionChanged, this,
            [this](int row) { ListBox->SetItemIndex(row); });
    connect(e, &PlayerEngine::progressChanged, this, &TVP2::showProgress);
    connect(e, &PlayerEngine::listEnded, this, &TVP2::showListEnded);
    connect(e, &PlayerEngine::timesReported, this, &TVP2::showTimes);
    connect(e, &PlayerEngine::titleChanged, this,
            [this](const std::string& title) { showText(showname, displayName(title)); });
    connect(e, &PlayerEngine::trackShown, this, &TVP2::showTrack);
    connect(e, &PlayerEngine::tagsChanged, this, &TVP2::showTags);
    connect(e, &PlayerEngine::volumeChanged, this,
            [this](int level) { ProgressBar1->SetPosition(level); });
    connect(e, &PlayerEngine::channelChanged, this, &TVP2::showChannel);
    connect(e, &PlayerEngine::sampleRateChanged, this, &TVP2::showSampleRate);
    // Setting the mark here is the only way it changes, because the menu handler undoes the
    // toolkit's own toggle.
    connect(e, &PlayerEngine::broadcastChanged, this, [this](bool on) { N_Send->setChecked(on); });
    connect(e, &PlayerEngine::noticed, this, &TVP2::showNotice);
}

void TVP2::buildLayout() {
    setWindowTitle(shownText(kWindowCaption));
    // Fixed starting position; the background takes the palette's Button colour.
    setGeometry(198, 105, kMainWidth, kMainHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(pixelFont("黑体", 11));
    setTextColour(this, Qt::white);
    setCursor(Qt::ArrowCursor);

    mainboard = new SkinImage(this);
    mainboard->setGeometry(0, 0, kMainWidth, kMainHeight);
    showSkinPicture(mainboard, SkinPicture::Main);
    // Each press reaches mainboardMouseDown first; a right press then opens PM at the press point
    // mapped to screen coordinates.
    mainboard->onMouseDown = [this](Qt::MouseButton b, int x, int y) {
        runHandler([&] { mainboardMouseDown(b, x, y); });
        if (b == Qt::RightButton) {
            PM.popup(mainboard->mapToGlobal(QPoint(x, y)));
        }
    };
    mainboard->onMouseMove = [this](int x, int y) {
        runHandler([&] { mainboardMouseMove(x, y); });
    };
    mainboard->onMouseUp = [this](Qt::MouseButton, int, int) {
        runHandler([&] { mainboardMouseUp(); });
    };

    // The marker's row of the table is its whole travel: it starts at the travel's left end.
    const QRect travel = overMain("Abar");
    // The marker starts at the travel's top-left as a 6 x 13 label, and adjustSize then fits it to
    // its caption.
    Abar = placeLabel(new QLabel(this),
                      {{travel.topLeft(), QSize(6, 13)}, ">", "MS Sans Serif", 11, Qt::white});
    Abar->adjustSize();
    Abar->setCursor(Qt::PointingHandCursor);
    Label1 = placeLabel(new QLabel(this), {{48, 8, 36, 11}, "Label1", "黑体", 11, Qt::black});
    Label2 = placeLabel(new QLabel(this), {{88, 8, 36, 11}, "Label2", "黑体", 11, Qt::black});
    // Both labels stay hidden, so fitToVisibleChildren leaves them out of the window's size.
    for (QLabel* echo : {Label1, Label2}) {
        echo->setAutoFillBackground(true);
        echo->hide();
    }
    showname = placeLabel(new TitleLabel(this), {overMain("showname"), "", "宋体", 12, Qt::white});
    showname->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showname->setToolTip(tr("VURO多媒体播放器"));
    Label3 = placeLabel(new QLabel(this), {overMain("Label3"), "", nullptr, 11, Qt::white});
    Label4 = placeLabel(new QLabel(this), {overMain("Label4"), "", nullptr, 11, Qt::white});

    showmini = new ClickLabel(this);
    placeLabel(showmini, {overMain("showmini"), "  ", nullptr, 11, Qt::white});
    showmini->setCursor(Qt::PointingHandCursor);
    showmini->onClick = [this] { runHandler([&] { showminiClick(); }); };
    showmini->onMouseMove = [this] { runHandler([&] { showminiMouseMove(); }); };

    // The panel sits one pixel below the main picture; the event filter refits the window whenever
    // it is shown or hidden.
    listpan = new QWidget(this);
    listpan->setGeometry(0, kMainHeight + 1, kPlaylistWidth, kPlaylistHeight);
    listpan->installEventFilter(this);
    playlist = new SkinImage(listpan);
    playlist->setGeometry(0, 0, kPlaylistWidth, kPlaylistHeight);
    showSkinPicture(playlist, SkinPicture::Playlist);
    playlist->onMouseDown = [this](Qt::MouseButton b, int x, int y) {
        runHandler([&] { playlistMouseDown(b, x, y); });
    };
    playlist->onMouseMove = [this](int x, int y) { runHandler([&] { playlistMouseMove(x, y); }); };
    ListBox = new TListBox(listpan);
    // The list's rectangle comes from the playlist picture's table, so its coordinates are
    // relative to listpan.
    const PixelRect& field = overlayRect(SkinPicture::Playlist, "ListBox");
    ListBox->setGeometry(field.left, field.top, field.width(), field.height());
    ListBox->setFont(pixelFont("宋体", 12));
    ListBox->setFrameShape(QFrame::Panel);
    ListBox->setFrameShadow(QFrame::Sunken);
    // The item height matches EntryModel's 12-pixel size hint, which the view uses for every row
    // because item sizes are uniform.
    ListBox->setStyleSheet(
        "QListView { color: black; background: white; }"
        "QListView::item { height: 12px; padding: 0px; }");
    ListBox->onClick = [this] { runHandler([&] { ListBoxClick(); }); };

    showhint = new ClickLabel(this);
    placeLabel(showhint, {overMain("showhint"), "rarivadari.26", "黑体", 11, Qt::white});
    showhint->setAlignment(Qt::AlignCenter);
    showhint->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    showhint->setLineWidth(1);
    showhint->setAutoFillBackground(true);
    QPalette hintPal = showhint->palette();
    hintPal.setColor(QPalette::Window, QColor(64, 0, 64));
    showhint->setPalette(hintPal);
    showhint->setCursor(Qt::PointingHandCursor);
    showhint->setToolTip(shownText(kStatusTip));
    showhint->onClick = [this] { runHandler([&] { showhintClick(); }); };

    // The bar starts at 50 here; FormCreate then sets the engine's volume level. The lambdas drop
    // the button, so any button drives the bar.
    ProgressBar1 = new VolumeBar(this);
    ProgressBar1->setGeometry(overMain("ProgressBar1"));
    ProgressBar1->SetPosition(50);
    ProgressBar1->setCursor(Qt::PointingHandCursor);
    ProgressBar1->setToolTip(tr("调节音量"));
    ProgressBar1->onMouseDown = [this](Qt::MouseButton, int x, int y) {
        runHandler([&] { ProgressBar1MouseDown(x, y); });
    };
    ProgressBar1->onMouseMove = [this](int x, int y) {
        runHandler([&] { ProgressBar1MouseMove(x, y); });
    };
    ProgressBar1->onMouseUp = [this](Qt::MouseButton, int x, int y) {
        runHandler([&] { ProgressBar1MouseUp(x, y); });
    };

    OD.Title = shownText(kOpenDialogTitle);
    OD.Filter = shownText(kAllFilesFilter);
    OD.Options = kStandardOpenOptions;

    // Label1 and Label2 were hidden above and do not count in the window's size.
    fitToVisibleChildren();
}

void TVP2::buildMenu() {
    // The marks follow the engine; undo the toolkit's own toggle first.
    auto added = [this](const char* caption, std::function<void()> handler) {
        // The caption is translated in the window's context; a null handler gives a plain action
        // with no connection.
        QAction* action = PM.addAction(tr(caption));
        if (handler) {
            connect(action, &QAction::triggered, this, [action, handler](bool checked) {
                // checked is already the toggled state, so setting !checked restores the previous
                // mark; only the engine's report changes it afterwards.
                if (action->isCheckable()) action->setChecked(!checked);
                runHandler(handler);
            });
        }
        return action;
    };
    auto item = [&](const char* caption, void (TVP2::*handler)()) {
        // Handlers given as member functions run on this window.
        return added(caption, [this, handler] { (this->*handler)(); });
    };
    auto command = [&](const char* caption, PlayerCommand sent) {
        // A command item sends its PlayerCommand straight to the engine inside runHandler.
        return added(caption, [this, sent] { engine_.run(sent); });
    };
    auto checkable = [](QAction* action) {
        action->setCheckable(true);
        return action;
    };
    // N1 is a disabled heading with no handler.
    N1 = added(QT_TR_NOOP("功能菜单"), nullptr);
    N1->setEnabled(false);
    PM.addSeparator();  // N2
    N_opencdrom = command(QT_TR_NOOP("弹出光驱"), PlayerCommand::OpenCdDoor);
    N_closecdrom = command(QT_TR_NOOP("关上光驱"), PlayerCommand::CloseCdDoor);
    PM.addSeparator();  // N5
    N_44100 = checkable(command(QT_TR_NOOP("精密44100赫兹"), PlayerCommand::Rate44100));
    N_22050 = checkable(command(QT_TR_NOOP("正常22050赫兹"), PlayerCommand::Rate22050));
    PM.addSeparator();  // N6
    N_Stereo = checkable(command(QT_TR_NOOP("立体声"), PlayerCommand::Stereo));
    N_Left = checkable(command(QT_TR_NOOP("左声道"), PlayerCommand::LeftChannel));
    N_Right = checkable(command(QT_TR_NOOP("右声道"), PlayerCommand::RightChannel));
    PM.addSeparator();  // N7
    N_Send = checkable(item(QT_TR_NOOP("广播"), &TVP2::N_SendClick));
    N_Receive = item(QT_TR_NOOP("接收"), &TVP2::N_ReceiveClick);
    PM.addSeparator();  // N8
    N_netfile = item(QT_TR_NOOP("打开远程文件"), &TVP2::N_netfileClick);
    // The remote-file item starts disabled.
    N_netfile->setEnabled(false);
    PM.addSeparator();  // N3
    N_set = item(QT_TR_NOOP("格式支持设置"), &TVP2::N_setClick);
    N_filelink = item(QT_TR_NOOP("设置文件关联"), &TVP2::N_filelinkClick);
    // The release of a right click that opened the menu goes to the menu, not the picture:
    // end the drag the press started once the menu closes.
    connect(&PM, &QMenu::aboutToHide, this, [this] { runHandler([&] { mainboardMouseUp(); }); });
}

// The engine has set up the player's state; the window shows it as it stands.
void TVP2::FormCreate() {
    setAcceptDrops(true);
    // The window shows the engine's state as it stands; no command is sent to it.
    showSampleRate(engine_.sampleRate());
    showChannel(engine_.channel());
    ProgressBar1->SetPosition(engine_.volumeLevel());
    ListBox->SetEntries(engine_.entries());
}

// Hiding listpan raises HideToParent, so the event filter shrinks the window to the main panel.
void TVP2::FormShow() { listpan->hide(); }

void TVP2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first show is the point where windowHandle exists; the flag keeps later shows from
    // stacking more connections or running FormShow again.
    if (!shown_) {
        shown_ = true;
        // A window moved to a screen of another pixel ratio takes the pictures drawn for it.
        connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            showSkinPicture(mainboard, SkinPicture::Main);
            showSkinPicture(playlist, SkinPicture::Playlist);
        });
        runHandler([&] { FormShow(); });
    }
}

void TVP2::showProgress(int32_t positionMs, int32_t lengthMs) {
    showText(Label3, currentTimeText(positionMs));
    // A device that reports no length (a stream) has no percentage: the marker stays.
    if (lengthMs <= 0) return;
    // lengthMs is positive here, so divide cannot throw: 30000 ms of 240000 gives 0.125, which the
    // marker captions "12%".
    const ProgressMark mark = progressMark(divide(positionMs, lengthMs));
    showMarker(Abar, QString::number(mark.percent) + "%", mark.left);
}

void TVP2::showListEnded() {
    showText(Label3, currentTimeText(0));
    // The marker shows "<" and stays where it was.
    showMarker(Abar, "<", std::nullopt);
}

void TVP2::showTimes(int32_t positionMs, int32_t lengthMs) {
    showText(Label3, currentTimeText(positionMs));
    showText(Label4, totalTimeText(lengthMs));
}

// The path at once, and below it what the track's tags say once they are read (showTags).
void TVP2::showTrack(const std::string& path) { showname->setToolTip(displayName(path)); }

void TVP2::showTags() {
    const TrackTags& tags = engine_.currentTags();
    QStringList about;
    // Empty parts are skipped: a title and an album with no artist give "title - album".
    for (const std::string* part : {&tags.title, &tags.artist, &tags.album}) {
        if (!part->empty()) about << QString::fromStdString(*part);
    }
    // With no tags at all the tooltip is the path followed by an empty line.
    showname->setToolTip(displayName(engine_.shownTrack()) + "\n" + about.join(" - "));
}

void TVP2::showNotice(const Notice& notice) { dialogs().messageDialog(noticeText(notice)); }

QString noticeText(const Notice& notice) {
    switch (notice.kind) {
        case Notice::Kind::OpenFailed:
            return shownText(kOpenFailedMessage);
        case Notice::Kind::NoRemoteFile:
            return shownText(kNoRemoteFileMessage);
        case Notice::Kind::GuestCannotReach:
            return shownText(kGuestCannotReachMessage).arg(displayName(notice.path));
        case Notice::Kind::GuestCannotRead:
            return shownText(kGuestCannotReadMessage)
                .arg(displayName(notice.path), QString::fromStdString(notice.detail));
        case Notice::Kind::ShareFailed:
            return shownText(kShareFailedMessage)
                .arg(displayName(notice.path))
                .arg(static_cast<qint64>(notice.count));
        case Notice::Kind::PlaylistCut:
            // Both %2 markers take kMaxPlaylistEntries in one arg call, since arg replaces every
            // occurrence of the lowest-numbered marker.
            return QCoreApplication::translate("TVP2", "列表文件 \"%1\" 超过 %2 行，只读入前 %2 行")
                .arg(displayName(notice.path))
                .arg(kMaxPlaylistEntries);
        case Notice::Kind::PlaylistLinesLost:
            return QCoreApplication::translate(
                       "TVP2",
                       "列表文件 \"%1\" 中有 %2 行太长（超过 %3 字节），不是文件路径，已略去")
                .arg(displayName(notice.path))
                .arg(static_cast<qint64>(notice.count))
                .arg(kMaxPlaylistEntry);
    }
    // A kind outside the switch gives an empty message.
    return {};
}

void TVP2::raiseWindow() {
    // A minimised window is restored before it is raised and activated.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// The window always fits its visible parts exactly, as an auto-sized form does.
void TVP2::fitToVisibleChildren() {
    QRect area;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Only direct child widgets that are not windows and were not hidden count.
        if (w && !w->isWindow() && !w->isHidden()) area |= w->geometry();
    }
    // right() is left + width - 1, so adding 1 measures from the window's origin: a single child
    // at (0, 0) of 303 x 93 gives a window of 303 x 93. The fixed size also stops the user
    // resizing the window.
    setFixedSize(area.right() + 1, area.bottom() + 1);
}

bool TVP2::eventFilter(QObject* watched, QEvent* event) {
    // ShowToParent and HideToParent arrive when listpan is explicitly shown or hidden, and the
    // window is refit after each.
    if (watched == listpan &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        fitToVisibleChildren();
    }
    return QWidget::eventFilter(watched, event);
}

void TVP2::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted; a drag of plain text, for example, is refused.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Paths are taken from the URLs' bytes, so names that are not valid UTF-8 survive.
void TVP2::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        // FullyEncoded keeps every non-ASCII byte as a percent escape, so toLatin1 loses nothing
        // and fromPercentEncoding gives back the raw bytes: "%E4" becomes the byte 0xE4.
        const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
        paths.push_back(QByteArray::fromPercentEncoding(encoded).toStdString());
    }
    // The drop is accepted even when no URL was a local file; FormDropFiles then receives an empty
    // list.
    event->acceptProposedAction();
    runHandler([&] { FormDropFiles(paths); });
}
