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

#include "net/Sockets.h"
#include "platform/volume/WaveOutVolume.h"
#include "player/ExchangeRules.h"
#include "player/FileNames.h"
#include "player/SkinPictures.h"
#include "player/Texts.h"
#include "player/TitleLabel.h"
#include "player/VuroApplication.h"
#include "share/ShareService.h"

namespace {

QFont pixelFont(const char* family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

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
void showMarker(QLabel* marker, const PlayerView::Marker& mark) {
    const QString caption = QString::fromStdString(mark.caption);
    if (marker->text() != caption) {
        marker->setText(caption);
        marker->adjustSize();
    }
    if (mark.left && *mark.left != marker->x()) marker->move(*mark.left, marker->y());
}

}  // namespace

// The skins are compiled into the player's library; an archive member nobody calls would be left
// out of the program, so ask for it by name.
static void initSkinResources() { Q_INIT_RESOURCE(skins); }

TVP2::TVP2(TVP2Services services)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      MP(services.media),
      services_(std::move(services)),
      core_(MP, services_.media, services_.programPath) {
    initSkinResources();
    tagReader_ = std::make_unique<TagReader>(
        [covers = defaultCoverFolder()](const std::string& path) {
            return readTrackTags(path, covers);
        },
        [this](uint64_t ticket, TrackTags tags) {
            QMetaObject::invokeMethod(
                this,
                [this, ticket, tags = std::move(tags)]() mutable {
                    runHandler([&] { showTags(ticket, std::move(tags)); });
                },
                Qt::QueuedConnection);
        });
    core_.onChange = [this](const PlayerView& view) { runHandler([&] { paint(view); }); };
    buildLayout();
    buildMenu();
    buildNetwork();
    buildKeys();
    FormCreate();
}

TVP2::~TVP2() {
    tagReader_.reset();  // from here no read is posted to the window
    Tm1.stop();
    TM2.stop();
    // From here no connection thread posts to the window, and answers being sent are cut.
    exchange_->detach();
    // A broadcast share left behind would stay readable by every guest of the LAN.
    if (N_Send->isChecked()) removeShare();
    TcpS.reset();  // returns once every handler has returned
    TcpC.reset();
}

void TVP2::buildLayout() {
    setWindowTitle(shownText(kWindowCaption));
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
    Abar = placeLabel(new QLabel(this),
                      {{travel.topLeft(), QSize(6, 13)}, ">", "MS Sans Serif", 11, Qt::white});
    Abar->adjustSize();
    Abar->setCursor(Qt::PointingHandCursor);
    Label1 = placeLabel(new QLabel(this), {{48, 8, 36, 11}, "Label1", "黑体", 11, Qt::black});
    Label2 = placeLabel(new QLabel(this), {{88, 8, 36, 11}, "Label2", "黑体", 11, Qt::black});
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

    MP.OnNotify = [this](TMediaPlayer&) { runHandler([&] { MPNotify(); }); };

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
    const PixelRect& field = overlayRect(SkinPicture::Playlist, "ListBox");
    ListBox->setGeometry(field.left, field.top, field.width(), field.height());
    ListBox->setFont(pixelFont("宋体", 12));
    ListBox->setFrameShape(QFrame::Panel);
    ListBox->setFrameShadow(QFrame::Sunken);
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

    Tm1.setInterval(100);
    connect(&Tm1, &QTimer::timeout, this, [this] { runHandler([&] { Tm1Timer(); }); });
    TM2.setInterval(400);
    connect(&TM2, &QTimer::timeout, this, [this] { runHandler([&] { TM2Timer(); }); });
    TM2.start();

    fitToVisibleChildren();
}

void TVP2::buildMenu() {
    // The handlers set every check mark themselves; undo the toolkit's own toggle first.
    auto item = [this](const char* caption, void (TVP2::*handler)()) {
        QAction* action = PM.addAction(tr(caption));
        if (handler) {
            connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
                if (action->isCheckable()) action->setChecked(!checked);
                runHandler([&] { (this->*handler)(); });
            });
        }
        return action;
    };
    auto checkable = [](QAction* action) {
        action->setCheckable(true);
        return action;
    };
    N1 = item(QT_TR_NOOP("功能菜单"), nullptr);
    N1->setEnabled(false);
    PM.addSeparator();  // N2
    N_opencdrom = item(QT_TR_NOOP("弹出光驱"), &TVP2::N_opencdromClick);
    N_closecdrom = item(QT_TR_NOOP("关上光驱"), &TVP2::N_closecdromClick);
    PM.addSeparator();  // N5
    N_44100 = checkable(item(QT_TR_NOOP("精密44100赫兹"), &TVP2::N_44100Click));
    N_22050 = checkable(item(QT_TR_NOOP("正常22050赫兹"), &TVP2::N_22050Click));
    PM.addSeparator();  // N6
    N_Stereo = checkable(item(QT_TR_NOOP("立体声"), &TVP2::N_StereoClick));
    N_Left = checkable(item(QT_TR_NOOP("左声道"), &TVP2::N_LeftClick));
    N_Right = checkable(item(QT_TR_NOOP("右声道"), &TVP2::N_RightClick));
    PM.addSeparator();  // N7
    N_Send = checkable(item(QT_TR_NOOP("广播"), &TVP2::N_SendClick));
    N_Receive = item(QT_TR_NOOP("接收"), &TVP2::N_ReceiveClick);
    PM.addSeparator();  // N8
    N_netfile = item(QT_TR_NOOP("打开远程文件"), &TVP2::N_netfileClick);
    N_netfile->setEnabled(false);
    PM.addSeparator();  // N3
    N_set = item(QT_TR_NOOP("格式支持设置"), &TVP2::N_setClick);
    N_filelink = item(QT_TR_NOOP("设置文件关联"), &TVP2::N_filelinkClick);
    // The release of a right click that opened the menu goes to the menu, not the picture:
    // end the drag the press started once the menu closes.
    connect(&PM, &QMenu::aboutToHide, this, [this] { runHandler([&] { mainboardMouseUp(); }); });
}

void TVP2::FormCreate() {
    setAcceptDrops(true);
    N_44100->setChecked(true);
    N_Stereo->setChecked(true);
    ProgressBar1->SetPosition((services_.volume.waveOutGetVolume() >> 8) & 0xFF);
    ask([&](PlayerCore& core) { return core.start(services_.arguments); });
}

void TVP2::FormShow() { listpan->hide(); }

void TVP2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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

// Starting a running timer would restart its interval: the beat goes on instead.
void TVP2::syncTimers() {
    if (core_.playing() && !Tm1.isActive()) Tm1.start();
    if (!core_.playing()) Tm1.stop();
    if (core_.volumeDragging()) TM2.stop();
    if (!core_.volumeDragging() && !TM2.isActive()) TM2.start();
}

void TVP2::paint(const PlayerView& view) {
    if (view.listChanged) {
        ListBox->SetEntries(core_.entries());
    }
    if (view.deletedRow) ListBox->Delete(*view.deletedRow);
    if (view.selectedRow) ListBox->SetItemIndex(*view.selectedRow);
    if (view.currentTime) showText(Label3, QString::fromStdString(*view.currentTime));
    if (view.totalTime) showText(Label4, QString::fromStdString(*view.totalTime));
    if (view.marker) showMarker(Abar, *view.marker);
    if (view.title) showText(showname, displayName(*view.title));
    if (view.titleTip) showTrackTip(*view.titleTip);
    syncTimers();
    // The remote control reads the position when asked; a tick that only moved it is not news.
    if (onStateShown && !view.progressOnly()) onStateShown();
    if (view.message) dialogs().messageDialog(QString::fromStdString(*view.message));
}

// The path at once, and below it what the track's tags say once they are read (showTags).
void TVP2::showTrackTip(const std::string& path) {
    tagsPath_ = path;
    currentTags_ = TrackTags{};
    currentTags_.title = trackFileName(path);
    showname->setToolTip(displayName(path));
    tagsTicket_ = tagReader_->request(path);
}

// A read for a track no longer shown comes too late: dropped (its cover file goes with it).
void TVP2::showTags(uint64_t ticket, TrackTags tags) {
    if (ticket != tagsTicket_) return;
    currentTags_ = std::move(tags);
    QStringList about;
    for (const std::string* part :
         {&currentTags_.title, &currentTags_.artist, &currentTags_.album}) {
        if (!part->empty()) about << QString::fromStdString(*part);
    }
    showname->setToolTip(displayName(tagsPath_) + "\n" + about.join(" - "));
    if (onStateShown) onStateShown();
}

void TVP2::openUri(const std::string& path) {
    ask([&](PlayerCore& core) { return core.openUri(path); });
}

void TVP2::setVolume(double volume) {
    const int position =
        static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * ProgressBar1->Max()));
    ProgressBar1->SetPosition(position);
    ProgressBar1MouseUp(0, 0);
}

void TVP2::raiseWindow() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void TVP2::replaceList(const std::vector<std::string>& entries) {
    ask([&](PlayerCore& core) { return core.replaceList(entries); });
}

// The window always fits its visible parts exactly, as an auto-sized form does.
void TVP2::fitToVisibleChildren() {
    QRect area;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow() && !w->isHidden()) area |= w->geometry();
    }
    setFixedSize(area.right() + 1, area.bottom() + 1);
}

bool TVP2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == listpan &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        fitToVisibleChildren();
    }
    return QWidget::eventFilter(watched, event);
}

void TVP2::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Paths are taken from the URLs' bytes, so names that are not valid UTF-8 survive.
void TVP2::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
        paths.push_back(QByteArray::fromPercentEncoding(encoded).toStdString());
    }
    event->acceptProposedAction();
    runHandler([&] { FormDropFiles(paths); });
}
