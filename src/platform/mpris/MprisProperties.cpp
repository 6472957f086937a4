/*
 * Maps pieces of MprisState to MPRIS strings, track object paths and Metadata maps, and decides
 * whether a change of position counts as a seek. The service uses these both when answering
 * property reads and when building PropertiesChanged and Seeked, so a property reads the same in
 * both.
 */
#include "platform/mpris/MprisProperties.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <filesystem>

#include "platform/mpris/MprisUri.h"

namespace {

// One second of slack, so jitter between the timer reads and the clock does not count as a seek.
constexpr int64_t jumpToleranceUs = 1'000'000;

QString utf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QString playbackStatusName(MprisStatus status) {
    switch (status) {
        case MprisStatus::Playing:
            return QStringLiteral("Playing");
        case MprisStatus::Paused:
            return QStringLiteral("Paused");
        case MprisStatus::Stopped:
            // Falls through to the return below, which also covers any value outside the enum.
            break;
    }
    return QStringLiteral("Stopped");
}

QString loopStatusName(bool looping) {
    return looping ? QStringLiteral("Playlist") : QStringLiteral("None");
}

std::optional<bool> loopingForStatusName(const QString& name) {
    // The player loops the whole list only; "Track" asks for looping all the same, so that a
    // panel cycling None -> Track -> Playlist does not stay at None.
    if (name == QLatin1String("None")) return false;
    if (name == QLatin1String("Playlist") || name == QLatin1String("Track")) return true;
    return std::nullopt;
}

QString mprisTrackId(const std::optional<MprisTrack>& track) {
    if (!track) return QString::fromLatin1(mprisNoTrack);
    // A track with index -1, the default, gets one fixed id, so a track that is not in a list
    // still has a valid object path.
    if (track->index < 0) return QStringLiteral("/org/vuro/track/single");
    return QStringLiteral("/org/vuro/track/%1").arg(track->index);
}

QVariantMap mprisMetadata(const std::optional<MprisTrack>& track) {
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(mprisTrackId(track))));
    if (!track) return map;
    if (track->lengthUs > 0)
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(track->lengthUs));
    if (!track->path.empty()) {
        std::error_code error;
        // Relative paths are made absolute against the current working folder; UNC paths are kept
        // as they are.
        const std::string path = isUncPath(track->path)
                                     ? track->path
                                     : std::filesystem::absolute(track->path, error).string();
        map.insert(QStringLiteral("xesam:url"), QString::fromLatin1(uriForPath(path)));
    }
    map.insert(QStringLiteral("xesam:title"), utf8(track->title));
    if (!track->artist.empty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{utf8(track->artist)});
    if (!track->album.empty()) map.insert(QStringLiteral("xesam:album"), utf8(track->album));
    if (!track->albumArtist.empty())
        map.insert(QStringLiteral("xesam:albumArtist"), QStringList{utf8(track->albumArtist)});
    // Only positive numbers are inserted, since 0 means unknown.
    if (track->trackNumber > 0) map.insert(QStringLiteral("xesam:trackNumber"), track->trackNumber);
    if (!track->artPath.empty())
        map.insert(QStringLiteral("mpris:artUrl"), QString::fromLatin1(uriForPath(track->artPath)));
    return map;
}

bool positionJumped(int64_t lastUs, bool playedBetween, std::chrono::microseconds elapsed,
                    int64_t nowUs) {
    // For example, with last at 10 s, playing and 3 s elapsed, latest is 13 s: a reading from 9 s
    // to 14 s is playing on, while 8 s or 15 s is a jump. When paused, the window is 9 s to 11 s.
    const int64_t latest = lastUs + (playedBetween ? elapsed.count() : 0);
    return nowUs < lastUs - jumpToleranceUs || nowUs > latest + jumpToleranceUs;
}
