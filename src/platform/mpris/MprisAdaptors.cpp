/*
 * Turns D-Bus calls on the two MPRIS interfaces into calls on the MprisPlayer reached through the
 * service, and each property read into a fresh read of the player's state. Player-interface
 * commands first check held(), so while a box of the player waits they are dropped. After each
 * command the adaptor calls refresh, or seeked for Seek and SetPosition, so the service signals
 * what changed. Raise, Quit and OpenUri go through later, so the caller is answered before the
 * player comes to the front, ends or opens a file.
 */
#include "platform/mpris/MprisAdaptors.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/mpris/MprisProperties.h"
#include "platform/mpris/MprisService.h"
#include "platform/mpris/MprisUri.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {}

QString MprisRootAdaptor::identity() const {
    // Translated at each read in the "Mpris" context where mprisIdentity is marked, so Identity
    // follows whichever translator is installed at that moment.
    return QCoreApplication::translate("Mpris", mprisIdentity);
}

QString MprisRootAdaptor::desktopEntry() const { return QString::fromUtf8(mprisDesktopEntry); }

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {QStringLiteral("file"), QStringLiteral("smb")};
}

// service_.mimeTypes() finds the list on its first call only; every later read converts the same
// cached list.
QStringList MprisRootAdaptor::supportedMimeTypes() const {
    QStringList types;
    for (const std::string& type : service_.mimeTypes()) types << QString::fromStdString(type);
    return types;
}

void MprisRootAdaptor::Raise() {
    // Unlike the commands below, Raise is not dropped while a box is open. The service is the
    // context of the queued call, so the reference it captures is only used while the service
    // exists.
    service_.later([&service = service_] { service.player().mprisRaise(); });
}

void MprisRootAdaptor::Quit() {
    // While a box waits, Quit does nothing at all; otherwise the player ends only after the reply
    // to this call has gone out.
    if (service_.player().mprisBoxOpen()) return;
    service_.later([&service = service_] { service.player().mprisQuit(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {}

// A box of the player waits for the user: what the bus asks now is dropped, as clicks are.
bool MprisPlayerAdaptor::held() const { return service_.player().mprisBoxOpen(); }

MprisState MprisPlayerAdaptor::state() const { return service_.player().mprisState(); }

QString MprisPlayerAdaptor::playbackStatus() const { return playbackStatusName(state().status); }

QString MprisPlayerAdaptor::loopStatus() const { return loopStatusName(state().looping); }

void MprisPlayerAdaptor::setLoopStatus(const QString& status) {
    if (held()) return;
    // "Track" also turns looping on, and an unknown name changes nothing and sends no signal.
    if (const std::optional<bool> looping = loopingForStatusName(status)) {
        service_.player().mprisSetLooping(*looping);
        service_.refresh();
    }
}

QVariantMap MprisPlayerAdaptor::metadata() const { return mprisMetadata(state().track); }

double MprisPlayerAdaptor::volume() const { return state().volume; }

void MprisPlayerAdaptor::setVolume(double volume) {
    // NaN is rejected first because std::clamp would pass it through unchanged; other values are
    // clamped, e.g. 1.5 becomes 1.0 and -0.2 becomes 0.0.
    if (std::isnan(volume) || held()) return;
    service_.player().mprisSetVolume(std::clamp(volume, 0.0, 1.0));
    service_.refresh();
}

// Read at each Get only: the service never puts Position into PropertiesChanged, so clients rely
// on Seeked for jumps.
qlonglong MprisPlayerAdaptor::position() const { return state().positionUs; }

bool MprisPlayerAdaptor::canGoNext() const { return state().canGoNext; }
bool MprisPlayerAdaptor::canGoPrevious() const { return state().canGoPrevious; }
bool MprisPlayerAdaptor::canPlay() const { return state().canPlay; }
bool MprisPlayerAdaptor::canPause() const { return state().canPause; }
bool MprisPlayerAdaptor::canSeek() const { return state().canSeek; }

void MprisPlayerAdaptor::Next() {
    if (held()) return;
    service_.player().mprisNext();
    service_.refresh();
}

void MprisPlayerAdaptor::Previous() {
    if (held()) return;
    service_.player().mprisPrevious();
    service_.refresh();
}

void MprisPlayerAdaptor::Pause() {
    if (held()) return;
    service_.player().mprisPause();
    service_.refresh();
}

void MprisPlayerAdaptor::PlayPause() {
    if (held()) return;
    service_.player().mprisPlayPause();
    service_.refresh();
}

void MprisPlayerAdaptor::Stop() {
    if (held()) return;
    service_.player().mprisStop();
    service_.refresh();
}

void MprisPlayerAdaptor::Play() {
    if (held()) return;
    service_.player().mprisPlay();
    service_.refresh();
}

namespace {

// The player moves in 32-bit milliseconds; an offset beyond that range (any client may send one)
// means "to the start" or "past the end" and must not wrap into a jump the other way.
constexpr qlonglong kLargestOffsetUs = qlonglong{std::numeric_limits<int32_t>::max()} * 1000;

}  // namespace

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    if (held()) return;
    // For example, an offset of 5,000,000,000,000 µs is cut to 2,147,483,647,000 µs, which the
    // player takes as past the end, that is, as Next. seeked() then sends Seeked with whatever
    // position results.
    service_.player().mprisSeekBy(std::clamp(offset, -kLargestOffsetUs, kLargestOffsetUs));
    service_.seeked();
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    if (held()) return;
    // A position for a track that is no longer current is stale: ignored, as is one outside it.
    const MprisState now = state();
    // The given id must match the path built from the current track's index, e.g.
    // /org/vuro/track/3; with no track, every request is ignored.
    if (!now.track || trackId.path() != mprisTrackId(now.track)) return;
    // A length of 0 means unknown, so then any position of 0 or more passes.
    if (position < 0 || (now.track->lengthUs > 0 && position > now.track->lengthUs)) return;
    service_.player().mprisSetPosition(position);
    service_.seeked();
}

void MprisPlayerAdaptor::OpenUri(const QString& uri) {
    // toStdString gives UTF-8; percent escapes carry any other bytes of the path.
    const std::optional<std::string> path = pathForUri(uri.toStdString());
    // A URI that pathForUri cannot turn into a path is dropped without an error reply.
    if (!path) return;
    // The path is copied into the queued call. Opening is not dropped while a box is open:
    // openWhenNoBox waits for the box to close.
    service_.later([&service = service_, file = *path] { service.openWhenNoBox(file); });
}
