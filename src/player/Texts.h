// Texts the window shows, in one place.
#pragma once

inline constexpr const char* kApplicationTitle = "VURO媒体播放器--新生版";
inline constexpr const char* kWindowCaption = "VURO媒体播放器--复活 v0.26版";
inline constexpr const char* kVersionLine = "VURO媒体播放器Ⅱv0.26";
inline constexpr const char* kOpenDialogTitle = "选择媒体文件...";
inline constexpr const char* kAllFilesFilter = "所有文件|*.*";
inline constexpr const char* kVideoFilter =
    "视频文件(*.mpg;*.mpeg;*.dat;*.avi;*.mp3)|*.mpg;*.mpeg;*.dat;*.avi;*.mp3|所有文件|*.*";
inline constexpr const char* kPlaylistFilter = "VURO媒体播放列表文件|*.VPL";
inline constexpr const char* kIdleHint = "VARIVARODO";
inline constexpr const char* kOpenFailedMessage = "有错误，媒体格式不对或路径不对";
inline constexpr const char* kNoRemoteFileMessage = "远程没有设置网络播放!";
inline constexpr const char* kNoFileAnswer = "NoneFile";
inline constexpr const char* kLoopOnHint = "停止循环";
