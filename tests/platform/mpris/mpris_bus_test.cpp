// The adaptor on a real (private) session bus, driven by playerctl and watched by a second
// connection, as the desktop's panels and media keys would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <limits>
#include <thread>

#include "FakePlayer.h"
#include "PrivateBus.h"
#include "SignalRecorder.h"
#include "platform/mpris/MprisService.h"

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// PrintTo sits in Qt's namespace so that googletest finds it by argument-dependent lookup and
// prints a QString as quoted text in a failed check.
QT_END_NAMESPACE

namespace {

const QString path = QString::fromLatin1(mprisObjectPath);
const QString playerInterface = "org.mpris.MediaPlayer2.Player";
const QString propertiesInterface = "org.freedesktop.DBus.Properties";

// Output and errors are merged, so a failing command's message ends up in the returned text; a
// timeout or a nonzero exit is recorded as a failure, but the text is still returned.
QString playerctl(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("playerctl", args);
    // The service answers from this thread's event loop, so wait while running it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
        << args.join(' ').toStdString();
    EXPECT_EQ(process.exitCode(), 0) << args.join(' ').toStdString();
    // Trimming drops playerctl's trailing newline, so the output compares directly with words such
    // as "Stopped".
    return QString::fromUtf8(process.readAll()).trimmed();
}

// playerctl names a player by its bus name without the "org.mpris.MediaPlayer2." prefix, as the
// instance name in ASecondPlayerTakesAnInstanceName shows.
QString vuro(const QStringList& args) { return playerctl(QStringList{"-p", "vuro"} + args); }

// The reply is awaited with qWaitFor rather than by blocking, so this thread's loop keeps running
// and the service on the same thread can answer; the 6 s wait outlasts the 5 s call timeout.
QDBusMessage callAndWait(QDBusConnection& bus, const QDBusMessage& message) {
    QDBusPendingCall pending = bus.asyncCall(message, 5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 6000));
    return pending.reply();
}

// A map inside a reply may arrive as a QDBusArgument holding a{sv}, which needs qdbus_cast; an
// already decoded variant converts with toMap.
QVariantMap asMap(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value);
    return value.toMap();
}

// Keys become a set, so checks do not depend on key order.
QSet<QString> keysOf(const QVariantMap& map) {
    const QStringList keys = map.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// Each test gets a fresh FakePlayer, client connection and service, so state and call logs never
// carry over between tests.
class MprisBus : public ::testing::Test {
  protected:
    void SetUp() override {
        // connectToBus returns an existing connection when the name is already in use, so the
        // serial gives each test a new one.
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("client%1").arg(serial_++)));
        ASSERT_TRUE(client_->isConnected());
        service_ = std::make_unique<MprisService>(player_, mimeTypes_);
        // On the private bus no other player holds the plain name, so the service must take it.
        ASSERT_EQ(service_->busName(), QString::fromLatin1(mprisBusName));
    }
    void TearDown() override {
        // The service goes first, while the player it was built on is still alive.
        service_.reset();
        QDBusConnection::disconnectFromBus(client_->name());
    }

    QVariantMap getAll(const QString& interface) {
        QDBusMessage get =
            QDBusMessage::createMethodCall(mprisBusName, path, propertiesInterface, "GetAll");
        get << interface;
        const QDBusMessage reply = callAndWait(*client_, get);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // After an error reply an empty map is returned, so the checks that follow fail instead of
        // crashing.
        return reply.arguments().isEmpty() ? QVariantMap{} : asMap(reply.arguments().first());
    }

    void listen(const QString& interface, const QString& name, SignalRecorder& recorder) {
        // The empty service string matches any sender, so signals are recorded whatever unique
        // name the service has.
        ASSERT_TRUE(client_->connect(QString(), path, interface, name, &recorder,
                                     SLOT(record(QDBusMessage))));
    }

    static inline int serial_ = 0;
    std::vector<std::string> mimeTypes_ = {"audio/mpeg", "audio/x-wav"};
    FakePlayer player_;
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<MprisService> service_;
};

}  // namespace

TEST_F(MprisBus, PlayerctlDrivesThePlayer) {
    // The service on the private bus must be listed under the plain name.
    EXPECT_TRUE(playerctl({"-l"}).split('\n').contains("vuro"));
    EXPECT_EQ(vuro({"status"}), "Stopped");
    // From Stopped with track 0 current, play-pause starts playing.
    vuro({"play-pause"});
    EXPECT_EQ(vuro({"status"}), "Playing");

    const QStringList format = {"metadata", "--format",
                                "{{mpris:trackid}}|{{xesam:title}}|{{xesam:artist}}|"
                                "{{xesam:album}}|{{mpris:length}}|{{xesam:url}}"};
    // The track id comes from the track's index, the length is in microseconds (180 s), and the
    // url is the path as a file URI.
    EXPECT_EQ(vuro(format),
              "'/org/vuro/track/0'|One|First Artist|Album|180000000|"
              "file:///music/one.mp3");
    vuro({"next"});
    // Title, artist and album keep their text, but the url percent-encodes the path's UTF-8 bytes.
    EXPECT_EQ(vuro(format), QString::fromUtf8("'/org/vuro/track/1'|七里香|周杰伦|七里香|299000000|"
                                              "file:///music/%E4%B8%83%E9%87%8C%E9%A6%99.mp3"));
    vuro({"previous"});
    EXPECT_EQ(player_.current, 0);

    EXPECT_DOUBLE_EQ(vuro({"volume"}).toDouble(), 0.5);
    vuro({"volume", "0.25"});
    EXPECT_DOUBLE_EQ(player_.volume, 0.25);
    // 1.5 reaches the player as 1.0, as the call log below shows: volume is clamped before the
    // player sees it.
    vuro({"volume", "1.5"});
    EXPECT_DOUBLE_EQ(player_.volume, 1.0);

    player_.positionUs = 12'500'000;
    // playerctl adds the time since it read the position, the track playing.
    EXPECT_NEAR(vuro({"position"}).toDouble(), 12.5, 0.5);
    // An absolute position becomes SetPosition for the current track: 30 s is 30'000'000 µs.
    vuro({"position", "30"});
    EXPECT_EQ(player_.positionUs, 30'000'000);
    // "5+" is a relative Seek of 5 s, so 30 s becomes 35 s.
    vuro({"position", "5+"});
    EXPECT_EQ(player_.positionUs, 35'000'000);

    EXPECT_EQ(vuro({"loop"}), "None");
    // "Playlist" turns looping on and "None" turns it off; with looping off, the status reads
    // "None".
    vuro({"loop", "Playlist"});
    EXPECT_TRUE(player_.looping);
    EXPECT_EQ(vuro({"loop"}), "Playlist");
    vuro({"loop", "None"});
    EXPECT_FALSE(player_.looping);

    vuro({"pause"});
    EXPECT_EQ(vuro({"status"}), "Paused");
    vuro({"play"});
    vuro({"stop"});
    EXPECT_EQ(vuro({"status"}), "Stopped");

    // The file URI is percent-decoded into a path, and the smb URI becomes a UNC path; http is not
    // a supported scheme, so it never reaches the player.
    vuro({"open", "file:///music/new%20song.mp3"});
    vuro({"open", "smb://pc/share/dir/x.mp3"});
    vuro({"open", "http://example.org/x.mp3"});
    // Fourteen entries: only commands are logged, and reading status, metadata, volume, position
    // or loop adds nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player_.calls.size() >= 14; }, 5000));
    QTest::qWait(50);  // a third, wrong, open would have been queued by now
    EXPECT_EQ(player_.calls,
              (std::vector<std::string>{
                  "play-pause", "next", "previous", "volume 0.250000", "volume 1.000000",
                  "set-position 30000000", "seek-by 5000000", "loop on", "loop off", "pause",
                  "play", "stop", "open /music/new song.mp3", "open \\\\pc\\share\\dir\\x.mp3"}));
}

TEST_F(MprisBus, ShowsEveryPropertyOfBothInterfaces) {
    const QVariantMap root = getAll("org.mpris.MediaPlayer2");
    // The sets must match exactly, so a property added or dropped on either interface fails here.
    EXPECT_EQ(keysOf(root), (QSet<QString>{"CanQuit", "CanRaise", "CanSetFullscreen", "Fullscreen",
                                           "HasTrackList", "Identity", "DesktopEntry",
                                           "SupportedUriSchemes", "SupportedMimeTypes"}));
    EXPECT_EQ(root["DesktopEntry"].toString(), "vuro");
    EXPECT_EQ(root["Identity"].toString(), QString::fromUtf8(mprisIdentity));
    // Only file and smb are offered, matching the http open that PlayerctlDrivesThePlayer sees
    // dropped.
    EXPECT_EQ(root["SupportedUriSchemes"].toStringList(), (QStringList{"file", "smb"}));
    EXPECT_EQ(root["SupportedMimeTypes"].toStringList(),
              (QStringList{"audio/mpeg", "audio/x-wav"}));
    EXPECT_TRUE(root["CanQuit"].toBool() && root["CanRaise"].toBool());
    EXPECT_FALSE(root["HasTrackList"].toBool() || root["Fullscreen"].toBool() ||
                 root["CanSetFullscreen"].toBool());

    const QVariantMap player = getAll(playerInterface);
    EXPECT_EQ(keysOf(player),
              (QSet<QString>{"PlaybackStatus", "LoopStatus", "Rate", "Shuffle", "Metadata",
                             "Volume", "Position", "MinimumRate", "MaximumRate", "CanGoNext",
                             "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"}));
    EXPECT_EQ(player["Rate"].toDouble(), 1.0);
    EXPECT_EQ(player["MinimumRate"].toDouble(), 1.0);
    EXPECT_EQ(player["MaximumRate"].toDouble(), 1.0);
    EXPECT_FALSE(player["Shuffle"].toBool());
    EXPECT_TRUE(player["CanControl"].toBool());
    const QVariantMap metadata = asMap(player["Metadata"]);
    // With track 0 current, the track id ends in 0, and the length is that track's 180 s in
    // microseconds.
    EXPECT_EQ(metadata["mpris:trackid"].value<QDBusObjectPath>().path(), "/org/vuro/track/0");
    EXPECT_EQ(metadata["mpris:length"].toLongLong(), 180'000'000);

    // The methods and the signal with the argument types that clients marshal.
    const QDBusMessage introspect = callAndWait(
        *client_, QDBusMessage::createMethodCall(
                      mprisBusName, path, "org.freedesktop.DBus.Introspectable", "Introspect"));
    // simplified collapses the XML's line breaks and indentation into single spaces, so a fragment
    // spanning several elements matches as written below.
    const QString xml = introspect.arguments().value(0).toString().simplified();
    for (const char* part :
         {"<method name=\"Raise\">", "<method name=\"Quit\">", "<method name=\"Play\">",
          "<method name=\"Pause\">", "<method name=\"PlayPause\">", "<method name=\"Stop\">",
          "<method name=\"Next\">", "<method name=\"Previous\">",
          "<method name=\"Seek\"> <arg name=\"Offset\" type=\"x\" direction=\"in\"/>",
          "<method name=\"SetPosition\"> <arg name=\"TrackId\" type=\"o\" direction=\"in\"/> "
          "<arg name=\"Position\" type=\"x\" direction=\"in\"/>",
          "<method name=\"OpenUri\"> <arg name=\"Uri\" type=\"s\" direction=\"in\"/>",
          "<signal name=\"Seeked\"> <arg name=\"Position\" type=\"x\" direction=\"out\"/>",
          "<property name=\"Metadata\" type=\"a{sv}\" access=\"read\">",
          "<property name=\"Position\" type=\"x\" access=\"read\"/>",
          "<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>",
          "<property name=\"LoopStatus\" type=\"s\" access=\"readwrite\"/>"})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(part))) << part;
}

TEST_F(MprisBus, SetPositionOnlyForTheCurrentTrackAndWithinIt) {
    struct Case {
        QString trackId;
        qlonglong position;
        bool applies;
    } cases[] = {
        {"/org/vuro/track/1", 1'000'000, false},  // a track that is no longer current
        {"/org/vuro/track/0", -1, false},
        {"/org/vuro/track/0", 180'000'001, false},
        {"/org/vuro/track/0", 60'000'000, true},
    };
    // Every call gets a normal reply, so whether it applied shows only in the player's call log.
    for (const Case& c : cases) {
        player_.calls.clear();
        QDBusMessage set =
            QDBusMessage::createMethodCall(mprisBusName, path, playerInterface, "SetPosition");
        // The track id goes as a D-Bus object path and the position as a 64-bit integer, the types
        // SetPosition declares.
        set << QVariant::fromValue(QDBusObjectPath(c.trackId)) << c.position;
        EXPECT_EQ(callAndWait(*client_, set).type(), QDBusMessage::ReplyMessage);
        // Track 0 is 180'000'000 µs long, so one microsecond past the end is refused, as is any
        // negative position.
        EXPECT_EQ(player_.calls.size(), c.applies ? 1u : 0u) << c.trackId.toStdString();
    }
}

TEST_F(MprisBus, SignalsExactlyWhatChanged) {
    SignalRecorder changes, seeks;
    listen(propertiesInterface, "PropertiesChanged", changes);
    listen(playerInterface, "Seeked", seeks);

    player_.volume = 0.3;
    service_->refresh();
    // Each refresh compares the player's state with what was last announced and sends only the
    // differences.
    service_->refresh();  // nothing new: nothing sent, so the next signal is the next change
    player_.status = MprisStatus::Playing;
    player_.positionUs += 100'000;  // playing on, not a seek
    service_->refresh();
    // Going from track 0 to track 1 changes Metadata and CanGoPrevious, while CanGoNext stays true
    // because track 1 of 3 still has a next.
    vuro({"next"});  // from outside, as media keys do
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.messages.size() >= 3; }, 5000));

    // CanPause comes with PlaybackStatus because the player allows pausing only while playing.
    const std::vector<std::pair<QSet<QString>, QVariantMap>> expected = {
        {{"Volume"}, {{"Volume", 0.3}}},
        {{"PlaybackStatus", "CanPause"}, {{"PlaybackStatus", "Playing"}, {"CanPause", true}}},
        {{"Metadata", "CanGoPrevious"}, {{"CanGoPrevious", true}}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const QList<QVariant> args = changes.messages[i].arguments();
        // PropertiesChanged carries the interface name, the map of changed values and the list of
        // invalidated names.
        ASSERT_EQ(args.size(), 3);
        EXPECT_EQ(args[0].toString(), playerInterface);
        const QVariantMap changed = asMap(args[1]);
        EXPECT_EQ(keysOf(changed), expected[i].first) << i;
        for (auto [key, value] : expected[i].second.asKeyValueRange())
            EXPECT_EQ(changed[key], value) << key.toStdString();
        // Every changed value is sent in full, so the list of invalidated names stays empty.
        EXPECT_TRUE(qdbus_cast<QStringList>(args[2]).isEmpty());
    }
    const QVariantMap metadata = asMap(asMap(changes.messages[2].arguments()[1])["Metadata"]);
    EXPECT_EQ(metadata["xesam:title"].toString(), QString::fromUtf8("七里香"));
    // The next command also reset the position to zero, yet a track change is not a seek.
    EXPECT_TRUE(seeks.messages.empty());
}

TEST_F(MprisBus, SignalsSeekedWhenThePositionJumps) {
    SignalRecorder changes, seeks;
    listen(propertiesInterface, "PropertiesChanged", changes);
    listen(playerInterface, "Seeked", seeks);
    player_.status = MprisStatus::Playing;
    // This refresh sends only the status change, the one PropertiesChanged this test expects.
    service_->refresh();

    player_.positionUs = 100'000'000;  // moved by another cause, such as the LAN exchange
    // A jump from about zero to 100 s between two refreshes is announced as Seeked with the new
    // position.
    service_->refresh();
    vuro({"position", "5-"});  // Seek through the bus: Seeked even for a small step
    player_.positionUs += 200'000;
    // The player's own report gives Seeked at 95.2 s, though the step since the bus Seek is only
    // 200 ms.
    service_->seeked();  // the player saying it sought
    ASSERT_TRUE(QTest::qWaitFor([&] { return seeks.messages.size() >= 3; }, 5000));
    const qlonglong positions[] = {100'000'000, 95'000'000, 95'200'000};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(seeks.messages[i].arguments().value(0).toLongLong(), positions[i]);
    // Only the status change: Position itself is never in PropertiesChanged.
    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_FALSE(asMap(changes.messages[0].arguments()[1]).contains("Position"));
}

TEST_F(MprisBus, ASecondPlayerTakesAnInstanceName) {
    FakePlayer second;
    const QString connection = "second-player";
    {
        // A second service on a connection of its own finds the plain name taken, so it registers
        // under an instance name.
        MprisService other(second, std::vector<std::string>{},
                           QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection));
        const QString instance = QStringLiteral("vuro.instance%1").arg(getpid());
        EXPECT_EQ(other.busName(), "org.mpris.MediaPlayer2." + instance);
        // Only the first service owns the plain player name.
        EXPECT_TRUE(service_->ownsPlayerName());
        EXPECT_FALSE(other.ownsPlayerName());
        const QStringList players = playerctl({"-l"}).split('\n');
        EXPECT_TRUE(players.contains("vuro") && players.contains(instance))
            << players.join(' ').toStdString();
        // A command sent to the instance name reaches the second player only.
        playerctl({"-p", instance, "play"});
        EXPECT_EQ(second.calls, std::vector<std::string>{"play"});
        EXPECT_TRUE(player_.calls.empty());
    }
    // The connection is dropped only after the block has destroyed the service that used it.
    QDBusConnection::disconnectFromBus(connection);
}

int main(int argc, char** argv) {
    // The process is run again under the private bus before Qt starts, so the QCoreApplication and
    // every connection use that bus.
    runOnPrivateSessionBus(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Offsets from a client are 64-bit; the player moves in 32-bit milliseconds. One beyond that
// range must reach the player as the farthest jump in the same direction, never wrapped round.
TEST_F(MprisBus, SeekOffsetsBeyondThePlayersRangeKeepTheirDirection) {
    // The largest 32-bit count of milliseconds, in microseconds: 2147483647 ms gives
    // 2'147'483'647'000 µs.
    constexpr qlonglong largest = qlonglong{2147483647} * 1000;
    const struct {
        qlonglong sent, received;
    } cases[] = {
        {-4'294'867'296'000, -largest},  // wraps to +100 s when cut to 32 bits
        {std::numeric_limits<qlonglong>::min(), -largest},
        {std::numeric_limits<qlonglong>::max(), largest},
        {4'294'967'296'000, largest},
        {-5'000'000, -5'000'000},
        {largest, largest},
    };
    for (const auto& c : cases) {
        player_.calls.clear();
        QDBusMessage seek =
            QDBusMessage::createMethodCall(mprisBusName, path, playerInterface, "Seek");
        seek << c.sent;
        const QDBusMessage reply = callAndWait(*client_, seek);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Each offset must reach the player as exactly one seek-by, clamped to ±largest. For
        // example, the 64-bit extremes arrive as -largest and largest, and -5 s passes unchanged.
        EXPECT_EQ(player_.calls, std::vector<std::string>{"seek-by " + std::to_string(c.received)})
            << c.sent;
    }
}

// Finding the types reads the desktop's MIME database; a start that no client asks about must not
// wait for it, and a client that asks twice gets the same answer from one reading.
TEST_F(MprisBus, TheSupportedTypesAreFoundWhenFirstAskedFor) {
    int readings = 0;
    service_.reset();
    // The source is a callable instead of a list, so the test can count how often the types are
    // read.
    service_ = std::make_unique<MprisService>(player_, MprisService::MimeTypeSource([&] {
                                                  ++readings;
                                                  return std::vector<std::string>{"audio/flac"};
                                              }));
    service_->refresh();
    vuro({"play-pause"});
    // Neither a refresh nor a command reads the types.
    EXPECT_EQ(readings, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(getAll("org.mpris.MediaPlayer2")["SupportedMimeTypes"].toStringList(),
                  QStringList{"audio/flac"});
    // Asking twice reads the source once; the second answer reuses the first reading.
    EXPECT_EQ(readings, 1);
}

// While a box of the player waits for the user, what the bus asks is dropped, as clicks on the
// window under a modal box are: a flood of commands cannot open box after box. A file handed
// over waits and opens once the box is closed.
TEST_F(MprisBus, CommandsWhileABoxIsOpenAreDroppedAndAFileWaits) {
    player_.boxOpen = true;
    for (const char* method : {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous"}) {
        const QDBusMessage call =
            QDBusMessage::createMethodCall(mprisBusName, path, playerInterface, method);
        // Commands dropped while the box is open still get a normal reply, so clients see no
        // error.
        EXPECT_EQ(callAndWait(*client_, call).type(), QDBusMessage::ReplyMessage) << method;
    }
    // Seek, setting the volume and setting the loop status are dropped in the same way.
    vuro({"position", "5+"});
    vuro({"volume", "0.1"});
    vuro({"loop", "Playlist"});
    QDBusMessage open =
        QDBusMessage::createMethodCall(mprisBusName, path, playerInterface, "OpenUri");
    open << QStringLiteral("file:///music/new.mp3");
    ASSERT_EQ(callAndWait(*client_, open).type(), QDBusMessage::ReplyMessage);
    // The loop runs for 300 ms, giving any call wrongly passed to the player time to arrive.
    QTest::qWait(300);
    // The message is streamed only when the check fails, so front() runs only on a non-empty log.
    EXPECT_TRUE(player_.calls.empty()) << player_.calls.front();

    player_.boxOpen = false;
    // Once the box closes, the held file opens without any new request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player_.calls.empty(); }, 2000));
    // Only the open arrives; the commands dropped earlier were never queued.
    EXPECT_EQ(player_.calls, std::vector<std::string>{"open /music/new.mp3"});
    vuro({"play"});
    EXPECT_EQ(player_.calls.back(), "play");
}
