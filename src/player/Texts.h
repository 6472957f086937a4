// Texts the window shows, in one place. They are the source texts of the translation catalogue
// (context "Texts"): shownText() gives them in the face chosen at start.
#pragma once

#include <QCoreApplication>
#include <QString>

inline constexpr const char* kApplicationTitle =
    QT_TRANSLATE_NOOP("Texts", "VURO媒体播放器--新生版");
inline constexpr const char* kWindowCaption =
    QT_TRANSLATE_NOOP("Texts", "VURO媒体播放器--复活 v0.26版");
inline constexpr const char* kVersionLine = QT_TRANSLATE_NOOP("Texts", "VURO媒体播放器Ⅱv0.26");
inline constexpr const char* kOpenDialogTitle = QT_TRANSLATE_NOOP("Texts", "选择媒体文件...");
inline constexpr const char* kAllFilesFilter = QT_TRANSLATE_NOOP("Texts", "所有文件|*.*");
inline constexpr const char* kVideoFilter = QT_TRANSLATE_NOOP(
    "Texts",
    "视频文件(*.mpg;*.mpeg;*.dat;*.avi;*.mp3)|*.mpg;*.mpeg;*.dat;*.avi;*.mp3|所有文件|*.*");
inline constexpr const char* kPlaylistFilter =
    QT_TRANSLATE_NOOP("Texts", "VURO媒体播放列表文件|*.VPL");
inline constexpr const char* kIdleHint = "VARIVARODO";
inline constexpr const char* kOpenFailedMessage =
    QT_TRANSLATE_NOOP("Texts", "有错误，媒体格式不对或路径不对");
inline constexpr const char* kNoRemoteFileMessage =
    QT_TRANSLATE_NOOP("Texts", "远程没有设置网络播放!");
inline constexpr const char* kLoopOnHint = QT_TRANSLATE_NOOP("Texts", "停止循环");
inline constexpr const char* kStatusTip =
    QT_TRANSLATE_NOOP("Texts",
                      "VURO多媒体播放器 重生版\n按住面板拖动窗口，右键打开功能菜单\n"
                      "按键: 空格 播放/暂停  Z 上一曲  X 播放  C 暂停  V 停止  B 下一曲\n"
                      "      ← → 后退/前进5秒  L 循环播放  以及键盘上的媒体键");
// Broadcasting is refused when no guest of the LAN could read the file; %1 is the folder or file
// in the way, %2 the chmod words that would let guests through.
inline constexpr const char* kGuestCannotReadMessage = QT_TRANSLATE_NOOP(
    "Texts",
    "无法广播：局域网上的其他电脑读不到 \"%1\"。\r请给其他用户加上权限（例如 chmod %2 "
    "\"%1\"）后再广播。");
inline constexpr const char* kGuestCannotReachMessage =
    QT_TRANSLATE_NOOP("Texts", "无法广播：找不到 \"%1\"。");
// %1 the folder, %2 what the share service said.
inline constexpr const char* kShareFailedMessage = QT_TRANSLATE_NOOP(
    "Texts",
    "无法共享文件夹 \"%1\"（错误 %2）。\r请确认已安装 Samba，且当前用户可以建立共享（sambashare "
    "组）。");

// The text in the face the user chose: the catalogue's translation, or the source text itself.
inline QString shownText(const char* source) {
    return QCoreApplication::translate("Texts", source);
}
// A hint or caption of the skin table, in the chosen face (context "Skin").
inline QString skinText(const char* source) { return QCoreApplication::translate("Skin", source); }
