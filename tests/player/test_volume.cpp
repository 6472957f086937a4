// The volume bar through real mouse events: rows to positions, the drag state, and the system
// volume of a real PulseAudio server (a private one with a null sink).
#include <QElapsedTimer>
#include <QProcess>
#include <regex>

#include "PlayerHarness.h"
#include "platform/volume/PulseWaveOutVolume.h"
#include "platform/volume/VolumeMapping.h"

namespace {

// Builds one mouse event at x = 2 and row y of the bar, with its global point mapped from the bar,
// and sends it straight to the bar, so it is handled before the call returns.
void barEvent(QWidget* bar, QEvent::Type type, int y, Qt::MouseButton button,
              Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(2, y), bar->mapToGlobal(QPointF(2, y)), button, held, {});
    QApplication::sendEvent(bar, &e);
}
void barPress(QWidget* bar, int y) {
    barEvent(bar, QEvent::MouseButtonPress, y, Qt::LeftButton, Qt::LeftButton);
}
void barDrag(QWidget* bar, int y) {
    barEvent(bar, QEvent::MouseMove, y, Qt::NoButton, Qt::LeftButton);
}
void barRelease(QWidget* bar, int y) {
    barEvent(bar, QEvent::MouseButtonRelease, y, Qt::LeftButton, Qt::NoButton);
}

// pactl's raw volumes of the default sink, as wave halves.
std::pair<uint16_t, uint16_t> pactlVolume() {
    // Waits up to five seconds for pactl; when its output has no front-left and front-right
    // numbers, both halves come back as 0xDEAD.
    QProcess p;
    p.start("pactl", {"get-sink-volume", "@DEFAULT_SINK@"});
    p.waitForFinished(5000);
    const std::string out = p.readAllStandardOutput().toStdString();
    std::smatch m;
    static const std::regex two("front-left: (\\d+) .*front-right: (\\d+) ");
    if (!std::regex_search(out, m, two)) return {0xDEAD, 0xDEAD};
    return {waveVolumeFromPa(std::stoul(m[1])), waveVolumeFromPa(std::stoul(m[2]))};
}

void pactlSet(const char* left, const char* right) {
    QProcess::execute("pactl", {"set-sink-volume", "@DEFAULT_SINK@", left, right});
}

class VolumeBarTest : public PlayerTest {
  protected:
    void SetUp() override { start(); }
};

// Each round presses at row 30 and drags to the row; the position must then be the same after a
// fresh press on that row. Rows above the top keep 255, and rows from 60 down give 0. The write
// after each release holds the position in the upper byte of each 16-bit half, so 127 becomes
// 0x7F007F00.
TEST_F(VolumeBarTest, RowsGivePositionsOnPressAndDrag) {
    const std::pair<int, int> rows[] = {{-1, 255}, {0, 255}, {1, 251}, {2, 247}, {6, 229},
                                        {30, 127}, {59, 4},  {60, 0},  {61, 0}};
    for (const auto& [y, position] : rows) {
        SCOPED_TRACE(y);
        barPress(window->ProgressBar1, 30);
        barDrag(window->ProgressBar1, y);
        EXPECT_EQ(window->ProgressBar1->Position(), position);
        barRelease(window->ProgressBar1, y);
        barPress(window->ProgressBar1, y);
        EXPECT_EQ(window->ProgressBar1->Position(), position);
        barRelease(window->ProgressBar1, y);
        EXPECT_EQ(volume.writes.back(), (uint32_t(position) << 8) | (uint32_t(position) << 24));
    }
}

// A press stops the poll timer, so the device's value cannot move the bar during a drag; only the
// release writes and starts the timer again.
TEST_F(VolumeBarTest, DragStateLivesInTheTimerAndWritesOnlyOnRelease) {
    volume.value = 0x00004000;
    barPress(window->ProgressBar1, 6);
    EXPECT_FALSE(engine->TM2Enabled());
    barDrag(window->ProgressBar1, 30);
    // If the timer were running, this tick would show 64 from the stored 0x00004000 instead of the
    // dragged 127.
    if (engine->TM2Enabled()) engine->TM2Timer();  // none comes during the drag
    EXPECT_EQ(window->ProgressBar1->Position(), 127);
    EXPECT_TRUE(volume.writes.empty());
    barRelease(window->ProgressBar1, 30);
    EXPECT_TRUE(engine->TM2Enabled());
    ASSERT_EQ(volume.writes.size(), 1u);
    EXPECT_EQ(volume.writes[0], 0x7F007F00u);
    // Moves without a press change nothing while polling.
    barEvent(window->ProgressBar1, QEvent::MouseMove, 50, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window->ProgressBar1->Position(), 127);
}

// The bar shows bits 8 to 15: 0xFFFF80FF gives 0x80 = 128 whatever the upper half and the low byte
// hold, and 0x1234FF00 gives 255.
TEST_F(VolumeBarTest, PollShowsTheUpperByteOfTheLeftChannel) {
    const std::pair<uint32_t, int> values[] = {
        {0x00008000, 128}, {0xFFFF80FF, 128}, {0x1234FF00, 255}, {0xFFFF0000, 0}};
    for (const auto& [value, shown] : values) {
        volume.value = value;
        engine->TM2Timer();
        EXPECT_EQ(window->ProgressBar1->Position(), shown) << std::hex << value;
    }
}

// Against the real server, with the engine's own timers.
class SystemVolumeTest : public WindowOn<FakeMci, PulseWaveOutVolume> {
  protected:
    // Real event-loop timers and the real PulseAudio volume, so polling runs on its own.
    void SetUp() override { makePlayer({}, "/opt/v/vuro", makeEventLoopTimer); }
};

TEST_F(SystemVolumeTest, ReleaseWritesBothChannelsAndAnotherProgramsChangeShows) {
    // Starting at 30% makes the full-volume write from row 0 show as a change.
    pactlSet("30%", "30%");
    barPress(window->ProgressBar1, 0);
    barRelease(window->ProgressBar1, 0);
    EXPECT_EQ(pactlVolume(), std::make_pair(uint16_t{0xFF00}, uint16_t{0xFF00}));

    // Left channel 0x8000 set elsewhere, whatever the right holds: 128 within one poll.
    const std::string left = std::to_string(paVolumeFromWave(0x8000));
    // The right channel is 0, so a bar of 128 can only come from the left channel.
    pactlSet(left.c_str(), "0");
    EXPECT_TRUE(testwait::runUntil([&] { return window->ProgressBar1->Position() == 128; },
                                   std::chrono::milliseconds(400 + 200)));

    // During a drag the device volume stays and the poll does not move the bar.
    barPress(window->ProgressBar1, 60);
    // Row 60 gives 0 while the press holds; the outside change to 100% must neither reach the bar
    // nor be overwritten until the release, which then writes 0 to both channels.
    pactlSet("100%", "100%");
    QTest::qWait(500);
    EXPECT_EQ(window->ProgressBar1->Position(), 0);
    EXPECT_EQ(pactlVolume().first, 0xFFFF);
    barRelease(window->ProgressBar1, 60);
    EXPECT_EQ(pactlVolume(), std::make_pair(uint16_t{0}, uint16_t{0}));
}

TEST(NoSoundServer, StartsShowingZeroAndStaysResponsive) {
    const QByteArray server = qgetenv("PULSE_SERVER");
    // The bogus socket path is set before the volume object is built; Restore puts the old value
    // back when the test ends, even after a failed check.
    qputenv("PULSE_SERVER", "unix:/nonexistent/vuro-test/native");
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("PULSE_SERVER", value); }
    } restore{server};
    PulseWaveOutVolume volume;
    FakeMci mci;
    FakeShare share;
    FakeDialogs dialogs;
    QElapsedTimer t;
    t.start();
    MediaSystem media{mci};
    PlayerEngine engine(EngineServices{media, volume, share, "/opt/v/vuro"});
    TVP2 window(engine, dialogs);
    engine.start({});
    window.show();
    EXPECT_EQ(window.ProgressBar1->Position(), 0);
    // A second of polling with a click handled in between: no call may block for long.
    QElapsedTimer poll;
    poll.start();
    // Each 50 ms wait must return within 400 ms, or a call against the missing server held up the
    // event loop.
    while (poll.elapsed() < 1000) {
        QElapsedTimer step;
        step.start();
        QTest::qWait(50);
        EXPECT_LT(step.elapsed(), 400);
    }
    barPress(window.ProgressBar1, 30);
    barRelease(window.ProgressBar1, 30);
    EXPECT_EQ(window.ProgressBar1->Position(), 127);
    EXPECT_LT(t.elapsed(), 3000);
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
