// One player per session: a player starting while another runs in the same session hands its
// files to that one and ends.
//
// The hand-over is a call of its own beside MPRIS (OpenUri takes one URI and no time): it carries
// every file, and the moment the new start began to wait together with how long it waits. The
// running player takes it only within that wait, so that a player that was stopped (SIGSTOP, a
// debugger, a hung disk) and resumes later does not replace its list with files that the new
// start, having given up, already plays in a window of its own.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* handOverObjectPath = "/io/github/vuro/HandOver";
inline constexpr const char* handOverInterface = "io.github.vuro.HandOver1";

// How much longer than its wait a new start listens for the answer: a hand-over taken at the
// last moment of the wait still has its answer to send.
inline constexpr std::chrono::milliseconds handOverAnswerGrace{50};

// When org.mpris.MediaPlayer2.vuro is owned on the session bus: asks its owner to take files (in
// order; paths, absolute or relative to the working folder, \\host\share\... paths, or file:// or
// smb:// URIs) and come to the front, and returns true once it has taken them (no files: it came
// to the front). Returns false, so that the caller starts as usual, when there is no session
// bus, no owner, or no answer within wait (plus handOverAnswerGrace); past that the running
// player no longer takes this hand-over, so the caller may open its own window at once.
//
// Threads: any, once a QCoreApplication exists. Blocks for at most wait + handOverAnswerGrace.
bool handOverToRunningPlayer(const std::vector<std::string>& files,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(250));

// The clock both sides read: the boot clock in microseconds, which counts suspended time and is
// the same for every process of the machine.
int64_t handOverClockUs();

// Whether a hand-over that began at sentAtUs and waits waitUs may still be taken at nowUs.
bool handOverStillWanted(int64_t sentAtUs, int64_t waitUs, int64_t nowUs);

// The running player's side, at handOverObjectPath. Register it on the connection that owns
// (or is about to own) the MPRIS name, before the name is taken, so that no new start finds the
// name without the receiver behind it.
//
// Threads: the GUI thread, which runs a Qt event loop.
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
