#include "platform/mpris/HandOver.h"

#include <time.h>

#include <QDBusMessage>
#include <QMetaObject>
#include <atomic>
#include <filesystem>

#include "platform/mpris/MprisService.h"
#include "platform/mpris/MprisUri.h"

namespace {

using Clock = std::chrono::steady_clock;

// Longer waits are no start-up anybody waits for: a caller that says so is not believed.
constexpr int64_t kLongestWaitUs = 60'000'000;

std::string uriForArgument(const std::string& file) {
    if (file.rfind("file://", 0) == 0 || file.rfind("smb://", 0) == 0) return file;
    if (isUncPath(file)) return uriForPath(file);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return uriForPath(error ? file : absolute.string());
}

// Sends message and waits for its answer until deadline; nothing once it has passed.
std::optional<QDBusMessage> callBefore(QDBusConnection& bus, const QDBusMessage& message,
                                       Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(left.count()));
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply;
}

std::optional<QString> nameOwner(QDBusConnection& bus, Clock::time_point deadline) {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << QString::fromLatin1(mprisBusName);
    const std::optional<QDBusMessage> reply = callBefore(bus, ask, deadline);
    if (!reply || reply->arguments().isEmpty()) return std::nullopt;
    return reply->arguments().constFirst().toString();
}

bool handOver(QDBusConnection& bus, const std::vector<std::string>& files, int64_t sentAtUs,
              std::chrono::milliseconds wait) {
    const Clock::time_point waited = Clock::now() + wait;
    // The owner's unique name: the player that owns the name now, not one that may take it later.
    const std::optional<QString> owner = nameOwner(bus, waited);
    if (!owner) return false;
    QStringList uris;
    for (const std::string& file : files) uris << QString::fromStdString(uriForArgument(file));
    QDBusMessage call = QDBusMessage::createMethodCall(
        *owner, QString::fromLatin1(handOverObjectPath), QString::fromLatin1(handOverInterface),
        QStringLiteral("Open"));
    call << uris << static_cast<qlonglong>(sentAtUs)
         << static_cast<qlonglong>(std::chrono::microseconds(wait).count());
    const std::optional<QDBusMessage> reply = callBefore(bus, call, waited + handOverAnswerGrace);
    return reply && !reply->arguments().isEmpty() && reply->arguments().constFirst().toBool();
}

}  // namespace

int64_t handOverClockUs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

bool handOverStillWanted(int64_t sentAtUs, int64_t waitUs, int64_t nowUs) {
    if (waitUs < 0 || waitUs > kLongestWaitUs) return false;
    // Sent by this machine's clock, so never after now; such a time is no real hand-over.
    if (sentAtUs > nowUs) return false;
    return nowUs - sentAtUs <= waitUs;
}

bool handOverToRunningPlayer(const std::vector<std::string>& files,
                             std::chrono::milliseconds wait) {
    const int64_t sentAtUs = handOverClockUs();
    // A connection of its own, closed again: the caller's session connection stays untouched
    // for the player it may yet become.
    static std::atomic<int> serial{0};
    const QString connectionName = QStringLiteral("vuro-hand-over-%1").arg(serial++);
    bool handedOver = false;
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        handedOver = bus.isConnected() && handOver(bus, files, sentAtUs, wait);
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return handedOver;
}

HandOverReceiver::HandOverReceiver(Take take, QObject* parent)
    : QObject(parent), take_(std::move(take)) {}

HandOverReceiver::~HandOverReceiver() {
    if (bus_) bus_->unregisterObject(QString::fromLatin1(handOverObjectPath));
}

bool HandOverReceiver::listen(QDBusConnection bus) {
    if (!bus.isConnected() ||
        !bus.registerObject(QString::fromLatin1(handOverObjectPath), this,
                            QDBusConnection::ExportScriptableSlots)) {
        return false;
    }
    bus_ = std::move(bus);
    return true;
}

bool HandOverReceiver::Open(const QStringList& uris, qlonglong sentAtUs, qlonglong waitUs) {
    if (!handOverStillWanted(sentAtUs, waitUs, handOverClockUs())) return false;
    std::vector<std::string> files;
    for (const QString& uri : uris) {
        // toStdString gives UTF-8; percent escapes carry any other bytes of the path.
        if (std::optional<std::string> path = pathForUri(uri.toStdString()))
            files.push_back(std::move(*path));
    }
    // After the answer: opening may take long (over SMB, say), and the new start waits for it.
    QMetaObject::invokeMethod(
        this, [this, files = std::move(files)]() mutable { take_(std::move(files)); },
        Qt::QueuedConnection);
    return true;
}
