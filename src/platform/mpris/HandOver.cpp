#include "platform/mpris/HandOver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <atomic>
#include <filesystem>

#include "platform/mpris/MprisService.h"
#include "platform/mpris/MprisUri.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string uriForArgument(const std::string& file) {
    if (file.rfind("file://", 0) == 0 || file.rfind("smb://", 0) == 0) return file;
    if (isUncPath(file)) return uriForPath(file);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return uriForPath(error ? file : absolute.lexically_normal().string());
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

bool callPlayer(QDBusConnection& bus, const QString& owner, const char* interface,
                const char* method, const QVariantList& arguments, Clock::time_point deadline) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(owner, QString::fromLatin1(mprisObjectPath),
                                       QString::fromLatin1(interface), QString::fromLatin1(method));
    call.setArguments(arguments);
    return callBefore(bus, call, deadline).has_value();
}

}  // namespace

bool handOverToRunningPlayer(const std::optional<std::string>& file,
                             std::chrono::milliseconds budget) {
    const Clock::time_point deadline = Clock::now() + budget;
    // A connection of its own, closed again: the caller's session connection stays untouched
    // for the player it may yet become.
    static std::atomic<int> serial{0};
    const QString connectionName = QStringLiteral("vuro-hand-over-%1").arg(serial++);
    bool handedOver = false;
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        // The owner's unique name, so that both calls reach the same player.
        if (const std::optional<QString> owner =
                bus.isConnected() ? nameOwner(bus, deadline) : std::nullopt) {
            if (file) {
                const QString uri = QString::fromStdString(uriForArgument(*file));
                handedOver = callPlayer(bus, *owner, "org.mpris.MediaPlayer2.Player", "OpenUri",
                                        {uri}, deadline);
                if (handedOver)
                    callPlayer(bus, *owner, "org.mpris.MediaPlayer2", "Raise", {}, deadline);
            } else {
                handedOver =
                    callPlayer(bus, *owner, "org.mpris.MediaPlayer2", "Raise", {}, deadline);
            }
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return handedOver;
}
