#include "platform/mpris/HandOverReceiver.h"

#include <QMetaObject>
#include <string_view>

#include "platform/mpris/MprisService.h"
#include "platform/mpris/MprisUri.h"

static_assert(std::string_view(handOverPlayerName) == mprisBusName,
              "a new start asks for the name the running player owns");

HandOverReceiver::HandOverReceiver(Take take, QObject* parent)
    : QObject(parent), take_(std::move(take)) {}

HandOverReceiver::~HandOverReceiver() {
    if (bus_) bus_->unregisterObject(QString::fromLatin1(handOverObjectPath));
}

bool HandOverReceiver::listen(QDBusConnection bus) {
    if (!bus.isConnected() || !bus.registerObject(QString::fromLatin1(handOverObjectPath), this,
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
