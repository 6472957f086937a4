// How the player's state reads as MPRIS property values. No D-Bus traffic here.
#pragma once

#include <QString>
#include <QVariantMap>
#include <chrono>
#include <optional>

#include "platform/mpris/MprisPlayer.h"

inline constexpr const char* mprisNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

QString playbackStatusName(MprisStatus status);            // "Playing", "Paused", "Stopped"
QString loopStatusName(bool looping);                      // "Playlist" or "None"
std::optional<bool> loopingForStatusName(const QString&);  // nothing for an unknown name

// The track's object path: by its list position, or mprisNoTrack for no track.
QString mprisTrackId(const std::optional<MprisTrack>& track);

// mpris:trackid, mpris:length, xesam:url, xesam:title, xesam:artist (a list), xesam:album,
// xesam:albumArtist (a list), xesam:trackNumber, mpris:artUrl (a file:// URI); the unknown ones
// left out. Only mpris:trackid (NoTrack) without a track.
QVariantMap mprisMetadata(const std::optional<MprisTrack>& track);

// Whether the position moved other than by playing on: further than a second from where the
// last one and the time since put it. While playing at either end, anywhere from the last
// position to the last position plus the time elapsed is playing on.
bool positionJumped(int64_t lastUs, bool playedBetween, std::chrono::microseconds elapsed,
                    int64_t nowUs);
