// Keeps every D-Bus signal it is connected to, in order of arrival.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <vector>

class SignalRecorder : public QObject {
    Q_OBJECT
  public:
    std::vector<QDBusMessage> messages;
  public Q_SLOTS:
    void record(const QDBusMessage& message) { messages.push_back(message); }
};
