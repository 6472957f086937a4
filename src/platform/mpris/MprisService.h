// The player on the session bus as an MPRIS 2.2 media player: org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2, under the name
// org.mpris.MediaPlayer2.vuro, or org.mpris.MediaPlayer2.vuro.instance<pid> while another
// player holds that name (a player started with --new-instance stays reachable).
//
// Threads: the GUI thread only, which must run a Qt event loop. With no bus it does nothing.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/mpris/MprisPlayer.h"

class MprisRootAdaptor;
class MprisPlayerAdaptor;

inline constexpr const char* mprisBusName = "org.mpris.MediaPlayer2.vuro";
inline constexpr const char* mprisObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* mprisIdentity = QT_TRANSLATE_NOOP("Mpris", "VURO媒体播放器");
inline constexpr const char* mprisDesktopEntry = "vuro";

class MprisService : public QObject {
    Q_OBJECT
  public:
    // Registers on bus at once, asking player for its state; player must outlive the service.
    // mimeTypes are the types the player opens (see mimeTypesForExtensions).
    MprisService(MprisPlayer& player, std::vector<std::string> mimeTypes,
                 QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    // The same, with the types found only when a client first asks for them: finding them reads
    // the desktop's MIME database, which a start that nobody asks about need not wait for.
    using MimeTypeSource = std::function<std::vector<std::string>()>;
    MprisService(MprisPlayer& player, MimeTypeSource mimeTypes,
                 QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~MprisService() override;

    // The bus name owned, empty when there was no bus or no name could be had.
    QString busName() const { return busName_; }
    // Whether it owns org.mpris.MediaPlayer2.vuro itself. A player started without
    // --new-instance that finds this false lost a race with another start in the same session
    // (a file manager opening several files at once): it may hand its file over and end.
    bool ownsPlayerName() const { return busName_ == QLatin1String(mprisBusName); }

    // Re-reads the player's state and signals what changed since the last time: one
    // PropertiesChanged with exactly the changed properties (never Position), and Seeked when
    // the position moved other than by playing on. Sends nothing when nothing changed; cheap
    // enough for every tick of the player's timers.
    void refresh();
    // As refresh(), and Seeked with the new position whatever it is: for after a seek command.
    void seeked();

    // For the adaptors.
    MprisPlayer& player() { return player_; }
    const std::vector<std::string>& mimeTypes();
    // Runs fn from the event loop, after the D-Bus call that asked for it has been answered:
    // for commands that may take long (opening a file) or end the player.
    void later(std::function<void()> fn);
    // Opens the file through the player now, or, while a box of the player is open, once it has
    // closed: a file handed over is not lost, and no box opens over another.
    void openWhenNoBox(const std::string& localOrUncPath);

  private:
    void update(bool forceSeeked);
    void sendPropertiesChanged(const MprisState& now);
    bool registerName(const QString& name);

    MprisPlayer& player_;
    MimeTypeSource mimeTypeSource_;
    std::optional<std::vector<std::string>> mimeTypes_;
    QDBusConnection bus_;
    QString busName_;
    MprisRootAdaptor* rootAdaptor_ = nullptr;
    MprisPlayerAdaptor* playerAdaptor_ = nullptr;
    MprisState last_;
    std::chrono::steady_clock::time_point lastTime_;
};
