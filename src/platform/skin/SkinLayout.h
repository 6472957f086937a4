// Where everything on the two skin pictures lies: the one table the player's handlers test the
// pointer against, the painter draws from, and the tests check. The pictures must put each
// button wholly inside the rectangle tested for it, and must leave room for the widgets the
// player lays over them.
//
// No Qt here, so that a test can walk the tables without a GUI.
#pragma once

#include <span>
#include <string_view>

// Marks a text of the tables for the translation catalogue (context "Skin"): the player shows
// its hints, and the painter writes its captions, in the chosen face. The same definition as
// Qt's, so that either may come first.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// Inclusive pixel bounds, picture coordinates (x to the right, y downwards).
struct PixelRect {
    int left, top, right, bottom;

    constexpr int width() const { return right - left + 1; }
    constexpr int height() const { return bottom - top + 1; }
    constexpr bool contains(const PixelRect& o) const {
        return left <= o.left && o.right <= right && top <= o.top && o.bottom <= bottom;
    }
    constexpr bool intersects(const PixelRect& o) const {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
};

// after < v < before: the strict form in which the mouse handlers test a coordinate. A bound the
// handlers test with "<=" is written here as the next integer.
struct OpenSpan {
    int after, before;
    constexpr bool contains(int v) const { return after < v && v < before; }
};

struct HotRegion {
    OpenSpan x, y;
    constexpr bool contains(const PixelRect& r) const {
        return x.contains(r.left) && x.contains(r.right) && y.contains(r.top) &&
               y.contains(r.bottom);
    }
    constexpr PixelRect pixels() const {
        return {x.after + 1, y.after + 1, x.before - 1, y.before - 1};
    }
};

enum class Shape { SeekDots, Knob, RoundButton, Pill, BluePill };

// The symbol a control carries: inside a round button, above a transport pill.
enum class Mark { None, Minimise, Close, Previous, Stop, Play, Pause, Next, Open };

// Every hot region of both pictures.
enum class RegionId {
    Seek,
    Playlist,
    Minimise,
    Close,
    Loop,
    Previous,
    Stop,
    Play,
    Pause,
    Next,
    Open,
    ListClose,
    ListAdd,
    ListDelete,
    ListChoose,
    ListSave,
};

enum class SkinPicture { Main, Playlist };

// The pointer shown over a hot region.
enum class RegionCursor { Hand, SizeHorizontal };

struct Control {
    RegionId id;
    const char* name;
    HotRegion region;
    PixelRect body;  // every pixel the control paints (its symbol above it excepted)
    Shape shape;
    Mark mark;
    const char* caption;  // UTF-8, written above the control, or null; a catalogue text
    const char* hint;     // UTF-8, shown in the status box while the pointer is over the region
    RegionCursor cursor = RegionCursor::Hand;
};

// Drawn surfaces that overlays rest on.
struct Panel {
    const char* name;
    PixelRect rect;
};

// A widget the player lays over the picture. It must lie inside the panel named `within` (if
// any) and may overlap only the control named `over` (if any).
struct Overlay {
    const char* name;
    PixelRect rect;
    const char* within;
    const char* over;
};

// A knob drawn for looks only: it must not lie in any hot region.
struct Ornament {
    PixelRect rect;
};

struct Caption {
    const char* text;  // UTF-8
    PixelRect box;
    int pixelSize;
};

// ---- The main picture ----------------------------------------------------------------------

inline constexpr int kMainWidth = 303;
inline constexpr int kMainHeight = 93;

// One control a row:
// clang-format off
inline constexpr Control kMainControls[] = {
    {RegionId::Seek, "seek", {{140, 275}, {38, 47}}, {141, 42, 274, 46}, Shape::SeekDots, Mark::None, nullptr, QT_TRANSLATE_NOOP("Skin", "单击这里"), RegionCursor::SizeHorizontal},
    {RegionId::Playlist, "playlist", {{131, 141}, {52, 62}}, {132, 53, 140, 61}, Shape::Knob, Mark::None, nullptr, QT_TRANSLATE_NOOP("Skin", "打开曲目列表")},
    {RegionId::Minimise, "minimise", {{270, 280}, {5, 14}}, {271, 6, 278, 13}, Shape::RoundButton, Mark::Minimise, nullptr, QT_TRANSLATE_NOOP("Skin", "最小化")},
    {RegionId::Close, "close", {{286, 298}, {5, 14}}, {288, 6, 295, 13}, Shape::RoundButton, Mark::Close, nullptr, QT_TRANSLATE_NOOP("Skin", "关闭播放器")},
    {RegionId::Loop, "loop", {{31, 42}, {74, 82}}, {33, 75, 39, 81}, Shape::Knob, Mark::None, nullptr, QT_TRANSLATE_NOOP("Skin", "循环播放")},
    {RegionId::Previous, "previous", {{128, 142}, {74, 82}}, {130, 75, 140, 81}, Shape::Pill, Mark::Previous, nullptr, QT_TRANSLATE_NOOP("Skin", "上一曲")},
    {RegionId::Stop, "stop", {{151, 166}, {74, 82}}, {153, 75, 164, 81}, Shape::Pill, Mark::Stop, nullptr, QT_TRANSLATE_NOOP("Skin", "停止播放")},
    {RegionId::Play, "play", {{180, 211}, {74, 82}}, {182, 75, 209, 81}, Shape::Pill, Mark::Play, nullptr, QT_TRANSLATE_NOOP("Skin", "播放曲目")},
    {RegionId::Pause, "pause", {{225, 240}, {74, 82}}, {227, 75, 238, 81}, Shape::Pill, Mark::Pause, nullptr, QT_TRANSLATE_NOOP("Skin", "暂停播放")},
    {RegionId::Next, "next", {{248, 264}, {74, 82}}, {250, 75, 262, 81}, Shape::Pill, Mark::Next, nullptr, QT_TRANSLATE_NOOP("Skin", "下一曲")},
    {RegionId::Open, "open", {{272, 285}, {74, 82}}, {274, 75, 283, 81}, Shape::Pill, Mark::Open, nullptr, QT_TRANSLATE_NOOP("Skin", "选择曲目")},
};
// clang-format on

// The status box sits in a tab that rises from the title display.
inline constexpr Panel kMainPanels[] = {
    {"frame", {0, 0, kMainWidth - 1, kMainHeight - 1}},
    {"volumeWell", {11, 14, 19, 77}},
    {"timeDisplay", {27, 22, 118, 62}},
    {"titleDisplay", {130, 22, 287, 49}},
    {"hintTab", {166, 6, 251, 22}},
};

inline constexpr Overlay kMainOverlays[] = {
    {"ProgressBar1", {13, 16, 17, 75}, "volumeWell", nullptr},
    {"showhint", {168, 8, 249, 22}, "hintTab", nullptr},
    {"Label3", {32, 26, 112, 36}, "timeDisplay", nullptr},
    {"Label4", {32, 42, 112, 52}, "timeDisplay", nullptr},
    {"showname", {136, 24, 280, 34}, "titleDisplay", nullptr},
    // The marker's whole travel: its left edge runs from 134 to 275.
    {"Abar", {134, 36, 280, 48}, "titleDisplay", "seek"},
    {"showmini", {270, 5, 281, 15}, nullptr, "minimise"},
};

inline constexpr Ornament kMainOrnaments[] = {
    {{195, 53, 203, 61}},
    {{208, 53, 216, 61}},
    {{70, 75, 76, 81}},
};

inline constexpr Caption kMainCaptions[] = {
    {QT_TRANSLATE_NOOP("Skin", "曲目列表"), {145, 51, 191, 63}, 11},
    {QT_TRANSLATE_NOOP("Skin", "循环"), {43, 72, 66, 84}, 11},
};

// Rows of the symbols above the transport pills, their one-pixel highlight included.
inline constexpr PixelRect kMainMarkRow = {0, 64, 0, 71};

// ---- The playlist picture ------------------------------------------------------------------

inline constexpr int kPlaylistWidth = 304;
inline constexpr int kPlaylistHeight = 199;

// One control a row:
// clang-format off
inline constexpr Control kPlaylistControls[] = {
    {RegionId::ListClose, "close", {{286, 298}, {5, 14}}, {288, 6, 295, 13}, Shape::RoundButton, Mark::Close, nullptr, QT_TRANSLATE_NOOP("Skin", "关闭曲目列表")},
    {RegionId::ListAdd, "add", {{34, 50}, {180, 187}}, {36, 181, 48, 186}, Shape::BluePill, Mark::None, QT_TRANSLATE_NOOP("Skin", "添加"), QT_TRANSLATE_NOOP("Skin", "添加曲目")},
    {RegionId::ListDelete, "delete", {{63, 78}, {180, 187}}, {65, 181, 76, 186}, Shape::BluePill, Mark::None, QT_TRANSLATE_NOOP("Skin", "删除"), QT_TRANSLATE_NOOP("Skin", "删除当前曲目")},
    {RegionId::ListChoose, "choose", {{92, 110}, {180, 187}}, {94, 181, 108, 186}, Shape::BluePill, Mark::None, QT_TRANSLATE_NOOP("Skin", "选择"), QT_TRANSLATE_NOOP("Skin", "选择播放列表")},
    {RegionId::ListSave, "save", {{122, 139}, {180, 187}}, {124, 181, 137, 186}, Shape::BluePill, Mark::None, QT_TRANSLATE_NOOP("Skin", "列表"), QT_TRANSLATE_NOOP("Skin", "存储播放列表")},
};
// clang-format on

inline constexpr Panel kPlaylistPanels[] = {
    {"frame", {0, 0, kPlaylistWidth - 1, kPlaylistHeight - 1}},
    {"listField", {12, 20, 291, 166}},
    {"band", {0, 192, kPlaylistWidth - 1, 198}},
};

inline constexpr Overlay kPlaylistOverlays[] = {
    {"ListBox", {16, 24, 288, 160}, "listField", nullptr},
};

inline constexpr Caption kPlaylistTitle = {
    QT_TRANSLATE_NOOP("Skin", "播放列表"), {124, 3, 179, 16}, 12};

// Rows of the captions above the playlist pills, their one-pixel highlight included.
inline constexpr PixelRect kPlaylistCaptionRow = {0, 167, 0, 179};

// ---- Looking up the pointer ------------------------------------------------------------------

// The transport buttons' row: a press outside it, on no other control, drags the window.
inline constexpr OpenSpan kButtonRow = {74, 82};

// The seek bar's scale: a fraction f of the track sits at kSeekLeft + kSeekWidth * f.
inline constexpr int kSeekLeft = 140;
inline constexpr int kSeekWidth = 135;

// The volume bar's outer height: the pointer's row over it maps onto the volume.
inline constexpr int kVolumeBarHeight = 60;

// ---- The user's guide -----------------------------------------------------------------------

// What each region does, in a few English words, for the guide picture the painter draws and the
// README that explains it. The hints above are what the player itself shows; these translate
// them for a newcomer.
struct RegionLabel {
    RegionId id;
    const char* english;
};

inline constexpr RegionLabel kRegionLabels[] = {
    {RegionId::Seek, "seek bar: click to jump"},
    {RegionId::Playlist, "show the playlist panel"},
    {RegionId::Minimise, "minimise"},
    {RegionId::Close, "close the player"},
    {RegionId::Loop, "loop the list on/off"},
    {RegionId::Previous, "previous track"},
    {RegionId::Stop, "stop"},
    {RegionId::Play, "play"},
    {RegionId::Pause, "pause"},
    {RegionId::Next, "next track"},
    {RegionId::Open, "choose files to play"},
    {RegionId::ListClose, "hide the playlist panel"},
    {RegionId::ListAdd, "add: choose files (replaces the list)"},
    {RegionId::ListDelete, "delete the selected track"},
    {RegionId::ListChoose, "load a .VPL playlist"},
    {RegionId::ListSave, "save the list as .VPL"},
};

// The English label of a region (empty for none; the layout test checks there is one for each).
const char* regionLabel(RegionId id);

std::span<const Control> controls(SkinPicture picture);
const Control& control(RegionId id);

std::span<const Overlay> overlays(SkinPicture picture);
// Where the player lays the widget `name` over `picture`; throws std::out_of_range for a name the
// table does not hold (a widget placed by a name the table lacks is a fault of the program).
const PixelRect& overlayRect(SkinPicture picture, std::string_view name);

// The control whose hot region holds (x, y) on the picture, or null. Regions do not overlap.
const Control* regionAt(SkinPicture picture, int x, int y);
