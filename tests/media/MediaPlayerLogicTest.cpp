// The commands TMediaPlayer sends, checked against a recording MCI layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "RecordingMci.h"

namespace {

using Lines = std::vector<std::string>;

// What Open sends after a successful MCI_OPEN to device 7 of an auto-selected type.
const Lines kOpenFollowUp = {
    "7 STATUS 0x102 item=1",     "7 GETDEVCAPS 0x102 item=8", "7 GETDEVCAPS 0x102 item=1",
    "7 GETDEVCAPS 0x102 item=7", "7 GETDEVCAPS 0x102 item=3", "7 GETDEVCAPS 0x102 item=4",
    "7 WHERE 0x20000",           "7 WHERE 0x40000",           "7 STATUS 0x102 item=4",
};

// `a` is taken by value and appended to, so the caller's lists stay unchanged.
Lines concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Members are built in declaration order: the layer, then the media system that uses it, then the
// player. They are torn down in reverse, so the player's final close still reaches a live layer.
// The recording layer hands out device 7 for the first open and 8 for the next.
class MediaPlayerLogic : public ::testing::Test {
  protected:
    RecordingMci mci;
    MediaSystem media{mci};
    TMediaPlayer mp{media};

    // Opens "a.mp3" on device 7 and forgets what that sent.
    void openDevice() {
        mp.FileName = "a.mp3";
        mp.Open();
        ASSERT_EQ(mp.DeviceID(), 7);
        // `take` empties the recorded lines, so each test sees only what its own calls sent.
        mci.take();
    }

    void expectNothingSentAndNoDevice() {
        EXPECT_TRUE(mci.sent.empty());
        EXPECT_FALSE(mp.IsOpen());
        EXPECT_EQ(mp.DeviceID(), 0);
    }
};

// The player registers with the layer once when built. On destruction it sends one close with wait
// flag 0x2 alone, even though a notify request was armed, and unregisters. A player that never
// opened sends nothing yet still unregisters.
TEST_F(MediaPlayerLogic, RegistersAtConstructionAndClosesWithWaitAloneAtDestruction) {
    RecordingMci layer;
    {
        MediaSystem media(layer);
        TMediaPlayer player(media);
        EXPECT_EQ(layer.registrations, 1);
        EXPECT_NE(layer.target, nullptr);
        player.SetNotify(true);  // an armed request must not reach the final close
        player.FileName = "x.wav";
        player.Open();
        layer.take();
    }
    EXPECT_EQ(layer.take(), Lines{"7 CLOSE 0x2"});
    EXPECT_EQ(layer.unregistrations, 1);
    EXPECT_EQ(layer.target, nullptr);

    RecordingMci idle;
    {
        MediaSystem media(idle);
        TMediaPlayer player(media);
    }
    EXPECT_TRUE(idle.sent.empty());
    EXPECT_EQ(idle.unregistrations, 1);
}

TEST_F(MediaPlayerLogic, OpenSendsItsCommandsInOrderWithTheArmedRequestOnlyOnOpen) {
    struct Case {
        bool arm;
        bool request;
        const char* open;
    };
    // Comparing the cases: the open carries 0x203, one more than 0x202, only when the request is
    // armed true. An unarmed player and one armed false both send 0x202.
    for (const Case& c : {Case{false, false, "0 OPEN 0x202 type='' element='a b.mp3'"},
                          Case{true, true, "0 OPEN 0x203 type='' element='a b.mp3'"},
                          Case{true, false, "0 OPEN 0x202 type='' element='a b.mp3'"}}) {
        RecordingMci layer;
        MediaSystem media(layer);
        TMediaPlayer player(media);
        if (c.arm) player.SetNotify(c.request);
        player.FileName = "a b.mp3";
        player.Open();
        EXPECT_EQ(layer.take(), concat({c.open}, kOpenFollowUp)) << c.open;
        // Every command that carried a callback handed the layer's handle.
        for (DWORD_PTR cb : layer.callbacks) EXPECT_EQ(cb, RecordingMci::kHandle);
        EXPECT_TRUE(player.IsOpen());
        EXPECT_EQ(player.DeviceID(), 7);
        // The request is spent: the next group-W command waits only.
        player.Stop();
        EXPECT_EQ(layer.take(), Lines{"7 STOP 0x2"});
    }
}

TEST_F(MediaPlayerLogic, OpenFlagsAndTimeFormatFollowDeviceTypeAndShareable) {
    struct Case {
        TMPDeviceTypes type;
        bool shareable;
        Lines expected;
    };
    const Lines typed = {"7 STATUS 0x102 item=1",     "7 GETDEVCAPS 0x102 item=8",
                         "7 GETDEVCAPS 0x102 item=1", "7 GETDEVCAPS 0x102 item=7",
                         "7 GETDEVCAPS 0x102 item=3", "7 GETDEVCAPS 0x102 item=4",
                         "7 WHERE 0x20000",           "7 WHERE 0x40000"};
    // CD audio and videodisc open with a SET of time format 10 before the mode query; the other
    // typed devices only query the mode.
    const Lines tmsf = {"7 SET 0x401 format=10", "7 STATUS 0x102 item=4"};
    const Lines mode = {"7 STATUS 0x102 item=4"};
    // Tracing the flags: auto-select sends 0x202, and shareable adds 0x100 (0x302). A named type
    // sends 0x2000 in place of 0x200 along with its type string, and a shareable sequencer gives
    // 0x2102.
    const Case cases[] = {
        {dtAutoSelect, true, concat({"0 OPEN 0x302 type='' element='t.wav'"}, kOpenFollowUp)},
        {dtWaveAudio, false,
         concat(concat({"0 OPEN 0x2002 type='WaveAudio' element='t.wav'"}, typed), mode)},
        {dtSequencer, true,
         concat(concat({"0 OPEN 0x2102 type='Sequencer' element='t.wav'"}, typed), mode)},
        {dtCDAudio, false,
         concat(concat({"0 OPEN 0x2002 type='CDAudio' element='t.wav'"}, typed), tmsf)},
        {dtVideodisc, false,
         concat(concat({"0 OPEN 0x2002 type='Videodisc' element='t.wav'"}, typed), tmsf)},
    };
    for (const Case& c : cases) {
        RecordingMci layer;
        MediaSystem media(layer);
        TMediaPlayer player(media);
        player.DeviceType = c.type;
        player.Shareable = c.shareable;
        player.FileName = "t.wav";
        player.Open();
        EXPECT_EQ(layer.take(), c.expected) << int(c.type);
    }
}

TEST_F(MediaPlayerLogic, HasVideoLooksAtTheLowByteOnly) {
    for (auto [value, video] :
         {std::pair{0u, false}, {1u, true}, {0x100u, false}, {0x1FFu, true}}) {
        RecordingMci layer;
        layer.caps[MCI_GETDEVCAPS_HAS_VIDEO] = value;
        MediaSystem media(layer);
        TMediaPlayer player(media);
        player.Open();
        EXPECT_EQ(player.HasVideo(), video) << value;
    }
}

TEST_F(MediaPlayerLogic, OpenWhileOpenClosesFirstAndTheCloseTakesTheRequest) {
    openDevice();
    mp.SetNotify(true);
    mp.FileName = "b.mp3";
    mp.Open();
    const Lines sent = mci.take();
    ASSERT_GE(sent.size(), 2u);
    // The close that precedes the reopen takes the armed request (0x3), so the open itself goes
    // out plain at 0x202 and the new device is 8.
    EXPECT_EQ(sent[0], "7 CLOSE 0x3");
    EXPECT_EQ(sent[1], "0 OPEN 0x202 type='' element='b.mp3'");
    EXPECT_EQ(mp.DeviceID(), 8);
}

TEST_F(MediaPlayerLogic, CloseWithoutDeviceSendsNothingAndKeepsTheRequestArmed) {
    mp.SetNotify(true);
    // With no device, Close sends nothing and leaves the armed request for the next open, which
    // then carries 0x203.
    mp.Close();
    EXPECT_TRUE(mci.sent.empty());
    mp.FileName = "a.mp3";
    mp.Open();
    EXPECT_EQ(mci.take().front(), "0 OPEN 0x203 type='' element='a.mp3'");
}

TEST_F(MediaPlayerLogic, CloseSucceedsOrIsRefusedSilently) {
    openDevice();
    // The close is refused once: the error is recorded without raising, and the device stays open
    // as 7. The next close succeeds and clears the error, and a third sends nothing because no
    // device is left.
    mci.results[MCI_CLOSE] = {MCIERR_DEVICE_LOCKED};
    mp.Close();
    EXPECT_EQ(mci.take(), Lines{"7 CLOSE 0x2"});
    EXPECT_EQ(mp.Error(), MCIERR_DEVICE_LOCKED);
    EXPECT_TRUE(mp.IsOpen());
    EXPECT_EQ(mp.DeviceID(), 7);

    mp.Close();
    EXPECT_EQ(mci.take(), Lines{"7 CLOSE 0x2"});
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_FALSE(mp.IsOpen());
    EXPECT_EQ(mp.DeviceID(), 0);
    mp.Close();
    EXPECT_TRUE(mci.sent.empty());
}

TEST_F(MediaPlayerLogic, RefusedCloseThenOpenStillOpensTheNewDevice) {
    openDevice();
    // Both closes are refused: one from Close and one that Open sends before opening. The open
    // goes ahead regardless and leaves device 8 open.
    mci.results[MCI_CLOSE] = {MCIERR_DEVICE_LOCKED, MCIERR_DEVICE_LOCKED};
    mp.Close();
    mp.FileName = "b.mp3";
    mp.Open();
    const Lines sent = mci.take();
    EXPECT_EQ(sent[0], "7 CLOSE 0x2");
    EXPECT_EQ(sent[1], "7 CLOSE 0x2");
    EXPECT_EQ(sent[2], "0 OPEN 0x202 type='' element='b.mp3'");
    EXPECT_TRUE(mp.IsOpen());
    EXPECT_EQ(mp.DeviceID(), 8);
}

TEST_F(MediaPlayerLogic, RefusedOpenRaisesTheLibraryTextAndLeavesNoDevice) {
    struct Case {
        MCIERROR code;
        const char* text;  // nullptr: the library has none
        std::string message;
    };
    const std::string longText(5000, 'x');
    // The message is the library's text, cut to 4095 characters by the 4096-byte buffer (5000 'x'
    // become 4095). No text, or an empty one, gives "Unknown error code".
    const Case cases[] = {
        {MCIERR_FILE_NOT_FOUND, "The specified file cannot be found.",
         "The specified file cannot be found."},
        {MCIERR_EXTENSION_NOT_FOUND, nullptr, "Unknown error code"},
        {MCIERR_INVALID_FILE, "", "Unknown error code"},
        {MCIERR_INTERNAL, longText.c_str(), std::string(4095, 'x')},
    };
    for (const Case& c : cases) {
        RecordingMci layer;
        layer.results[MCI_OPEN] = {c.code};
        if (c.text) layer.errorTexts[c.code] = c.text;
        MediaSystem media(layer);
        TMediaPlayer player(media);
        player.SetNotify(true);
        player.FileName = "";
        try {
            player.Open();
            ADD_FAILURE() << "Open did not raise for " << c.code;
        } catch (const EMCIDeviceError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(layer.errorBufferSize, 4096u);
        // The refused open still carried the armed request, and afterwards there is no device, so
        // the Close below sends nothing.
        EXPECT_EQ(layer.take(), Lines{"0 OPEN 0x203 type='' element=''"});
        EXPECT_EQ(player.Error(), c.code);
        EXPECT_FALSE(player.IsOpen());
        EXPECT_EQ(player.DeviceID(), 0);
        player.Close();
        EXPECT_TRUE(layer.sent.empty());
    }
}

TEST_F(MediaPlayerLogic, OperationsNeedingADeviceRaiseBeforeSendingAnything) {
    // Each operation must raise "No MCI device open" before sending anything. Because nothing is
    // sent, the armed request survives all five.
    const std::pair<const char*, std::function<void()>> ops[] = {
        {"Play", [&] { mp.Play(); }},           {"Stop", [&] { mp.Stop(); }},
        {"Pause", [&] { mp.Pause(); }},         {"SetPosition", [&] { mp.SetPosition(5); }},
        {"Length", [&] { (void)mp.Length(); }},
    };
    mp.SetNotify(true);
    for (const auto& [name, op] : ops) {
        try {
            op();
            ADD_FAILURE() << name << " did not raise";
        } catch (const EMCIDeviceError& e) {
            EXPECT_STREQ(e.what(), "No MCI device open") << name;
        }
        expectNothingSentAndNoDevice();
    }
    // Nothing was spent: the request is still armed for the open.
    mp.Open();
    EXPECT_EQ(mci.take().front(), "0 OPEN 0x203 type='' element=''");
}

TEST_F(MediaPlayerLogic, PositionAndModeWithoutDeviceQueryDeviceZeroAndRaiseNothing) {
    // The layer answers device 0 with an error, so Position reads 0 despite the 1234 set here.
    // Neither read raises; they only leave MCIERR_INVALID_DEVICE_ID behind.
    mci.statusValues[MCI_STATUS_POSITION] = 1234;
    EXPECT_EQ(mp.Position(), 0);
    EXPECT_EQ(mp.Mode(), 0);
    EXPECT_EQ(mci.take(), (Lines{"0 STATUS 0x102 item=2", "0 STATUS 0x102 item=4"}));
    EXPECT_EQ(mp.Error(), MCIERR_INVALID_DEVICE_ID);
}

// Each read sends its own STATUS: position is item 2 and length item 1. A refused STATUS gives 0
// and records the error.
TEST_F(MediaPlayerLogic, StatusReadsAreFreshQueriesEachTime) {
    openDevice();
    mci.statusValues[MCI_STATUS_POSITION] = 1500;
    // Read as a signed 32-bit value, 0x80000010 comes back as -2147483632.
    mci.statusValues[MCI_STATUS_LENGTH] = 0x80000010;  // wraps like a signed 32-bit value
    EXPECT_EQ(mp.Position(), 1500);
    mci.statusValues[MCI_STATUS_POSITION] = 1600;
    EXPECT_EQ(mp.Position(), 1600);
    EXPECT_EQ(mp.Length(), static_cast<int32_t>(0x80000010));
    EXPECT_EQ(mci.take(),
              (Lines{"7 STATUS 0x102 item=2", "7 STATUS 0x102 item=2", "7 STATUS 0x102 item=1"}));
    mci.results[MCI_STATUS] = {MCIERR_HARDWARE};
    EXPECT_EQ(mp.Position(), 0);
    EXPECT_EQ(mp.Error(), MCIERR_HARDWARE);
}

TEST_F(MediaPlayerLogic, ModeIsTheStatusMinusNotReadyModulo256) {
    openDevice();
    // Not-ready is 524 here. 524+256+3 gives 259, which wraps to 3, and 520 gives -4, which wraps
    // to 252.
    const std::pair<DWORD_PTR, uint8_t> cases[] = {
        {MCI_MODE_NOT_READY, 0}, {MCI_MODE_STOP, 1}, {MCI_MODE_PLAY, 2},
        {MCI_MODE_RECORD, 3},    {MCI_MODE_SEEK, 4}, {MCI_MODE_PAUSE, 5},
        {MCI_MODE_OPEN, 6},      {524 + 256 + 3, 3}, {520, 252},
    };
    for (auto [status, mode] : cases) {
        mci.statusValues[MCI_STATUS_MODE] = status;
        EXPECT_EQ(mp.Mode(), mode) << status;
    }
}

TEST_F(MediaPlayerLogic, GroupWCommandsNotifyOnceAfterNotifyTrue) {
    const std::pair<const char*, std::function<void()>> ops[] = {
        {"STOP", [&] { mp.Stop(); }},
        {"SEEK", [&] { mp.SetPosition(700); }},
        {"PAUSE",
         [&] {
             // Pause only sends PAUSE when it finds the device playing, so the mode is set to
             // play.
             mci.statusValues[MCI_STATUS_MODE] = MCI_MODE_PLAY;
             mp.Pause();
         }},
    };
    openDevice();
    for (const auto& [name, op] : ops) {
        const std::string seek = std::string(name) == "SEEK" ? " to=700" : "";
        // Plain commands carry the wait flag 0x2, and the first one after SetNotify(true) adds
        // 0x1. SEEK adds 0x8 for its target, giving 0xa and 0xb. Pause's own mode queries are
        // removed before comparing.
        const std::string w = std::string("7 ") + name + " 0x" + (seek.empty() ? "2" : "a") + seek;
        const std::string wn = std::string("7 ") + name + " 0x" + (seek.empty() ? "3" : "b") + seek;
        mp.SetNotify(true);
        op();
        op();
        mp.SetNotify(false);
        op();
        Lines sent = mci.take();
        std::erase(sent, "7 STATUS 0x102 item=4");
        EXPECT_EQ(sent, (Lines{wn, w, w})) << name;
    }
}

TEST_F(MediaPlayerLogic, PlayNotifiesUnlessNotifyWasSetFalseAndSpendsTheRequest) {
    openDevice();
    mp.AutoRewind = false;
    mp.Play();  // nothing armed
    mp.SetNotify(true);
    mp.Play();
    mp.SetNotify(false);
    mp.Play();
    mp.Play();  // the false request was spent by the play before
    // Play carries 0x1 by default; only an armed false request drops it (0x0), and that play
    // spends the request, so the next play goes back to 0x1.
    EXPECT_EQ(mci.take(), (Lines{"7 PLAY 0x1", "7 PLAY 0x1", "7 PLAY 0x0", "7 PLAY 0x1"}));
    // The request rides on the play, so a later wait-only command does not notify.
    mp.SetNotify(true);
    mp.Play();
    mp.Stop();
    EXPECT_EQ(mci.take(), (Lines{"7 PLAY 0x1", "7 STOP 0x2"}));
}

TEST_F(MediaPlayerLogic, PlayAtTheEndRewindsFirst) {
    struct Case {
        bool autoRewind;
        DWORD_PTR position, length;
        Lines expected;
    };
    // Rewind only at the end: at position 2000 of length 2000 a SEEK precedes the play, at 1999 it
    // does not. With AutoRewind off, neither position nor length is read.
    const Case cases[] = {
        {true,
         2000,
         2000,
         {"7 STATUS 0x102 item=2", "7 STATUS 0x102 item=1", "7 SEEK 0x102", "7 PLAY 0x1"}},
        {true, 1999, 2000, {"7 STATUS 0x102 item=2", "7 STATUS 0x102 item=1", "7 PLAY 0x1"}},
        {false, 2000, 2000, {"7 PLAY 0x1"}},
    };
    for (const Case& c : cases) {
        RecordingMci layer;
        MediaSystem media(layer);
        TMediaPlayer player(media);
        player.Open();
        layer.take();
        player.AutoRewind = c.autoRewind;
        layer.statusValues[MCI_STATUS_POSITION] = c.position;
        layer.statusValues[MCI_STATUS_LENGTH] = c.length;
        layer.results[MCI_PLAY] = {MCIERR_HARDWARE};
        player.Play();  // a refused play only records its error
        EXPECT_EQ(layer.take(), c.expected) << c.position;
        EXPECT_EQ(player.Error(), MCIERR_HARDWARE);
    }
}

TEST_F(MediaPlayerLogic, PauseActsOnTheModeItFinds) {
    struct Case {
        const char* name;
        std::deque<DWORD_PTR> modes;
        bool resumeRefused;
        Lines expected;
    };
    // Pause reads the mode. Playing gives a PAUSE with the request (0x3). Paused reads the mode
    // again and resumes with 0x1. A refused resume falls back to a play, with its own position and
    // length reads. Stopped, seeking and unready devices get nothing after the two reads.
    const Case cases[] = {
        {"playing", {MCI_MODE_PLAY}, false, {"7 STATUS 0x102 item=4", "7 PAUSE 0x3"}},
        {"paused",
         {MCI_MODE_PAUSE, MCI_MODE_PAUSE},
         false,
         {"7 STATUS 0x102 item=4", "7 STATUS 0x102 item=4", "7 RESUME 0x1"}},
        {"resume refused",
         {MCI_MODE_PAUSE, MCI_MODE_PAUSE},
         true,
         {"7 STATUS 0x102 item=4", "7 STATUS 0x102 item=4", "7 RESUME 0x1", "7 STATUS 0x102 item=2",
          "7 STATUS 0x102 item=1", "7 PLAY 0x1"}},
        {"stopped",
         {MCI_MODE_STOP, MCI_MODE_STOP},
         false,
         {"7 STATUS 0x102 item=4", "7 STATUS 0x102 item=4"}},
        {"seeking",
         {MCI_MODE_SEEK, MCI_MODE_SEEK},
         false,
         {"7 STATUS 0x102 item=4", "7 STATUS 0x102 item=4"}},
        {"not ready",
         {MCI_MODE_NOT_READY, MCI_MODE_NOT_READY},
         false,
         {"7 STATUS 0x102 item=4", "7 STATUS 0x102 item=4"}},
    };
    for (const Case& c : cases) {
        RecordingMci layer;
        MediaSystem media(layer);
        TMediaPlayer player(media);
        player.Open();
        layer.take();
        layer.statusValues[MCI_STATUS_POSITION] = 300;
        layer.statusValues[MCI_STATUS_LENGTH] = 2000;
        // The layer answers the successive mode queries from this queue, one value per query.
        layer.modes = c.modes;
        if (c.resumeRefused) layer.results[MCI_RESUME] = {MCIERR_UNSUPPORTED_FUNCTION};
        player.SetNotify(true);
        player.Pause();
        EXPECT_EQ(layer.take(), c.expected) << c.name;
        // Anything but a stopped, seeking or unready device spent the request.
        const bool spent = c.modes.front() == MCI_MODE_PLAY || c.modes.front() == MCI_MODE_PAUSE;
        player.Stop();
        EXPECT_EQ(layer.take(), Lines{spent ? "7 STOP 0x2" : "7 STOP 0x3"}) << c.name;
    }
}

TEST_F(MediaPlayerLogic, ResumeKeepsAFalseRequestUntilItSucceedsOrPlayTakesIt) {
    for (bool refused : {false, true}) {
        RecordingMci layer;
        MediaSystem media(layer);
        TMediaPlayer player(media);
        player.Open();
        player.AutoRewind = false;
        layer.take();
        layer.modes = {MCI_MODE_PAUSE, MCI_MODE_PAUSE};
        if (refused) layer.results[MCI_RESUME] = {MCIERR_UNSUPPORTED_FUNCTION};
        player.SetNotify(false);
        player.Pause();
        player.Play();
        Lines sent = layer.take();
        std::erase(sent, "7 STATUS 0x102 item=4");
        // A resume that succeeds spends the false request (RESUME 0x0), so the later play carries
        // 0x1. A refused resume leaves it for the fallback play, which goes out at 0x0, and the
        // explicit play after it then carries 0x1.
        const Lines expected = refused ? Lines{"7 RESUME 0x0", "7 PLAY 0x0", "7 PLAY 0x1"}
                                       : Lines{"7 RESUME 0x0", "7 PLAY 0x1"};
        EXPECT_EQ(sent, expected);
    }
}

TEST_F(MediaPlayerLogic, TimeFormatGoesToTheCurrentDeviceEvenWithoutOne) {
    mp.SetNotify(true);
    // With no device, the SET goes to device 0 with format 1 and no request flag (0x401). It only
    // records MCIERR_INVALID_DEVICE_ID and does not raise.
    mp.SetTimeFormat(tfHMS);
    EXPECT_EQ(mci.take(), Lines{"0 SET 0x401 format=1"});
    EXPECT_EQ(mp.Error(), MCIERR_INVALID_DEVICE_ID);
    EXPECT_FALSE(mp.IsOpen());
    // Neither read nor spent the request, and nothing is kept for the next open.
    mp.Open();
    const Lines sent = mci.take();
    EXPECT_EQ(sent.front(), "0 OPEN 0x203 type='' element=''");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "7 SET 0x401 format=1"), 0);

    // Once open, the SET reaches device 7 with format 0 for milliseconds and clears the error.
    mp.SetTimeFormat(tfMilliseconds);
    EXPECT_EQ(mci.take(), Lines{"7 SET 0x401 format=0"});
    EXPECT_EQ(mp.Error(), 0u);
}

TEST_F(MediaPlayerLogic, NotificationsMapToNotifyValueAndAlwaysReachOnNotify) {
    int calls = 0;
    TMediaPlayer* sender = nullptr;
    mp.OnNotify = [&](TMediaPlayer& s) {
        ++calls;
        sender = &s;
    };
    MciNotifyTarget* target = mci.target;
    ASSERT_NE(target, nullptr);
    // Besides the named codes, 0 maps to aborted, 3 to superseded and 16 to failure.
    const std::pair<DWORD, uint8_t> cases[] = {
        {MCI_NOTIFY_ABORTED, nvAborted},
        {0, nvAborted},
        {MCI_NOTIFY_SUCCESSFUL, nvSuccessful},
        {MCI_NOTIFY_SUPERSEDED, nvSuperseded},
        {3, nvSuperseded},
        {MCI_NOTIFY_FAILURE, nvFailure},
        {16, nvFailure},
        {MCI_NOTIFY_SUCCESSFUL, nvSuccessful},
    };
    for (auto [code, value] : cases) {
        const int before = calls;
        target->mciNotify(code, 42);  // a device id that is not ours is handled all the same
        EXPECT_EQ(mp.NotifyValue(), value) << code;
        EXPECT_EQ(calls, before + 1) << code;
        EXPECT_EQ(sender, &mp);
    }
    // Each notification here also sent one mode query to device 0, since no device is open.
    EXPECT_EQ(mci.take(), Lines(std::size(cases), "0 STATUS 0x102 item=4"));

    // With AutoEnable off and no handler, a notification still sets NotifyValue but sends no
    // query.
    mp.AutoEnable = false;
    mp.OnNotify = nullptr;
    target->mciNotify(MCI_NOTIFY_ABORTED, 0);
    EXPECT_EQ(mp.NotifyValue(), nvAborted);
    EXPECT_TRUE(mci.sent.empty());
}

}  // namespace
