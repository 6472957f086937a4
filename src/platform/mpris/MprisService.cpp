/*
 * Owns both adaptors, exports them at mprisObjectPath and takes either the shared MPRIS name or a
 * pid-suffixed one. It keeps the last state read from the player and when it was read. Each
 * refresh or seeked reads the state again, signals the difference from last_ and then replaces
 * last_, so every signal compares against the previous update. Without a bus or a name, updates
 * still track state but send nothing, and the MIME types are found at most once, on first request.
 */
#include "platform/mpris/MprisService.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include "platform/mpris/MprisAdaptors.h"
#include "platform/mpris/MprisProperties.h"

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

}  // namespace

MprisService::MprisService(MprisPlayer& player, std::vector<std::string> mimeTypes,
                           QDBusConnection bus, QObject* parent)
    : MprisService(
          player, [types = std::move(mimeTypes)] { return types; }, std::move(bus), parent) {}

MprisService::MprisService(MprisPlayer& player, MimeTypeSource mimeTypes, QDBusConnection bus,
                           QObject* parent)
    : QObject(parent),
      player_(player),
      mimeTypeSource_(std::move(mimeTypes)),
      bus_(std::move(bus)) {
    // The adaptors are created as children of this object before registerObject, so ExportAdaptors
    // exports both interfaces at once.
    rootAdaptor_ = new MprisRootAdaptor(*this);
    playerAdaptor_ = new MprisPlayerAdaptor(*this);
    // A first snapshot, so the first refresh signals only what changed after construction.
    last_ = player_.mprisState();
    lastTime_ = std::chrono::steady_clock::now();
    // Without a bus, busName_ stays empty, so update sends nothing and the destructor does
    // nothing.
    if (!bus_.isConnected()) return;
    if (!bus_.registerObject(QString::fromLatin1(mprisObjectPath), this,
                             QDBusConnection::ExportAdaptors))
        return;
    const QString name = QString::fromLatin1(mprisBusName);
    // If the shared name is taken, pid 4321 would give org.mpris.MediaPlayer2.vuro.instance4321.
    if (registerName(name) ||
        registerName(name + QStringLiteral(".instance%1").arg(static_cast<qint64>(getpid()))))
        return;
    // When neither name could be had, the object path is released so nothing stays exported
    // without a name.
    bus_.unregisterObject(QString::fromLatin1(mprisObjectPath));
}

MprisService::~MprisService() {
    if (busName_.isEmpty()) return;
    bus_.unregisterService(busName_);
    bus_.unregisterObject(QString::fromLatin1(mprisObjectPath));
}

bool MprisService::registerName(const QString& name) {
    QDBusConnectionInterface* daemon = bus_.interface();
    if (!daemon) return false;
    // Never queue for the name nor let a later player take it: each player keeps the name it
    // got, and a second one falls back to its instance name.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        daemon->registerService(name, QDBusConnectionInterface::DontQueueService,
                                QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply, or any result other than ServiceRegistered (a name that is already owned),
    // counts as failure and leaves busName_ empty.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return false;
    busName_ = name;
    return true;
}

const std::vector<std::string>& MprisService::mimeTypes() {
    // An empty source gives an empty list. Either result is cached, so the source runs at most
    // once.
    if (!mimeTypes_) mimeTypes_ = mimeTypeSource_ ? mimeTypeSource_() : std::vector<std::string>{};
    return *mimeTypes_;
}

void MprisService::refresh() { update(false); }

void MprisService::seeked() { update(true); }

void MprisService::later(std::function<void()> fn) {
    // Queued on this object: fn runs on a later turn of the event loop, after the current D-Bus
    // call has returned, and is dropped if the service is deleted first.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void MprisService::openWhenNoBox(const std::string& localOrUncPath) {
    if (player_.mprisBoxOpen()) {
        // Checks again every 100 ms with its own copy of the path, for as long as a box stays
        // open. The retry stops if the service, as the timer's context, is deleted.
        QTimer::singleShot(100, this, [this, localOrUncPath] { openWhenNoBox(localOrUncPath); });
        return;
    }
    player_.mprisOpenUri(localOrUncPath);
    refresh();
}

void MprisService::update(bool forceSeeked) {
    const MprisState now = player_.mprisState();
    const auto time = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(time - lastTime_);
    // Playing at either reading counts, so starting or pausing between two reads still allows for
    // the time elapsed.
    const bool played = last_.status == MprisStatus::Playing || now.status == MprisStatus::Playing;
    const bool jumped =
        forceSeeked || (now.track == last_.track &&
                        positionJumped(last_.positionUs, played, elapsed, now.positionUs));
    if (!busName_.isEmpty()) {
        sendPropertiesChanged(now);
        // Seeked is sent after PropertiesChanged, so a client sees new metadata before the new
        // position.
        if (jumped) emit playerAdaptor_->Seeked(now.positionUs);
    }
    // last_ moves on even without a bus name, so a name gained later would not replay old changes.
    last_ = now;
    lastTime_ = time;
}

void MprisService::sendPropertiesChanged(const MprisState& now) {
    QVariantMap changed;
    const auto note = [&changed](bool differs, const char* name, const auto& value) {
        if (differs) changed.insert(QString::fromLatin1(name), QVariant::fromValue(value));
    };
    note(now.status != last_.status, "PlaybackStatus", playbackStatusName(now.status));
    note(now.looping != last_.looping, "LoopStatus", loopStatusName(now.looping));
    note(now.track != last_.track, "Metadata", mprisMetadata(now.track));
    // Compared exactly, so any change of volume, however small, is sent.
    note(now.volume != last_.volume, "Volume", now.volume);
    note(now.canGoNext != last_.canGoNext, "CanGoNext", now.canGoNext);
    note(now.canGoPrevious != last_.canGoPrevious, "CanGoPrevious", now.canGoPrevious);
    note(now.canPlay != last_.canPlay, "CanPlay", now.canPlay);
    note(now.canPause != last_.canPause, "CanPause", now.canPause);
    note(now.canSeek != last_.canSeek, "CanSeek", now.canSeek);
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(mprisObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values and an empty list of invalidated names;
    // Position is never among them.
    signal << playerInterface << changed << QStringList();
    bus_.send(signal);
}
