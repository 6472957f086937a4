// The running player's side of the hand-over (HandOver.h), at handOverObjectPath. Register it on
// the connection that owns (or is about to own) the MPRIS name, before the name is taken, so that
// no new start finds the name without the receiver behind it.
//
// Threads: the GUI thread, which runs a Qt event loop.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/mpris/HandOver.h"

class HandOverReceiver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.vuro.HandOver1")
  public:
    // take runs from the event loop once the call has been answered, with the files as local or
    // \\host\share\... paths in order (empty: only come to the front). URIs of other schemes are
    // left out.
    using Take = std::function<void(std::vector<std::string> files)>;
    explicit HandOverReceiver(Take take, QObject* parent = nullptr);
    ~HandOverReceiver() override;

    // false without a bus or when the object path is taken on it.
    bool listen(QDBusConnection bus = QDBusConnection::sessionBus());

  public slots:
    // The call: true when taken; false for a hand-over whose wait has passed (then nothing
    // happens) or a wait that is negative or longer than a minute.
    Q_SCRIPTABLE bool Open(const QStringList& uris, qlonglong sentAtUs, qlonglong waitUs);

  private:
    Take take_;
    std::optional<QDBusConnection> bus_;
};
