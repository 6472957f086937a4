// Stand-ins for the window's services, for tests of the window's logic. The real services have
// their own tests; the end-to-end tests of the player use them too.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/MciLayer.h"
#include "media/MediaPlayer.h"
#include "media/MediaSystem.h"
#include "platform/volume/WaveOutVolume.h"
#include "player/BeatTimer.h"
#include "player/Dialogs.h"
#include "share/ShareService.h"

// A timer that never beats by itself: the test calls the handler while it is active.
class SteppedTimer : public BeatTimer {
  public:
    void start() override { active_ = true; }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

  private:
    bool active_ = false;
};

inline std::unique_ptr<BeatTimer> steppedTimer(std::chrono::milliseconds) {
    return std::make_unique<SteppedTimer>();
}

// Dialogs answered from queues; every box shown is recorded.
class FakeDialogs : public Dialogs {
  public:
    std::deque<std::optional<std::vector<std::string>>> openAnswers;
    std::vector<OpenDialogRequest> openRequests;
    std::deque<QString> inputAnswers;  // empty queue: Cancel
    std::vector<QString> inputCaptions;
    std::vector<QString> messages;
    std::vector<std::pair<QString, QString>> informations;  // caption, text
    std::vector<QString> errors;
    std::function<void(const QString&)> onMessage;  // called as each message box is shown

    std::optional<std::vector<std::string>> openFiles(QWidget*,
                                                      const OpenDialogRequest& r) override {
        openRequests.push_back(r);
        if (openAnswers.empty()) return std::nullopt;
        auto answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }
    QString inputBox(const QString& caption, const QString&, const QString& def) override {
        inputCaptions.push_back(caption);
        if (inputAnswers.empty()) return def;
        QString answer = inputAnswers.front();
        inputAnswers.pop_front();
        return answer;
    }
    void messageDialog(const QString& text) override {
        messages.push_back(text);
        if (onMessage) onMessage(text);
    }
    void informationBox(QWidget*, const QString& caption, const QString& text) override {
        informations.emplace_back(caption, text);
    }
    void errorBox(const QString& text) override { errors.push_back(text); }
};

class FakeVolume : public WaveOutVolume {
  public:
    uint32_t value = 0;
    std::vector<uint32_t> writes;
    int reads = 0;
    uint32_t waveOutGetVolume() override {
        ++reads;
        return value;
    }
    void waveOutSetVolume(uint32_t v) override {
        writes.push_back(v);
        value = v;
    }
};

class FakeShare : public ShareService {
  public:
    struct Call {
        std::string what, path, netName, remark;
        uint16_t flags = 0;
        std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    };
    std::vector<Call> calls;
    uint32_t AddShare(const char*, const char* path, const char* netName, const char* remark,
                      uint8_t, uint16_t flags, const char*, const char*) override {
        calls.push_back({"add", path, netName, remark, flags});
        return 0;
    }
    uint32_t DelShare(const char*, const char* netName) override {
        calls.push_back({"del", "", netName, "", 0});
        return 0;
    }
};

// A fast device for sequencer logic: files named in `lengths` open with that length, others are
// refused. Time moves only when the test says so.
class FakeMci : public MciLayer {
  public:
    std::map<std::string, int32_t> lengths;
    std::vector<std::string> opened;                              // element names, in order
    std::vector<DWORD> commands;                                  // every message sent
    std::vector<std::string> strings;                             // every command string sent
    std::vector<std::pair<std::string, std::string>> uncSources;  // path, address

    struct Device {
        std::string name;
        int32_t length = 0;
        int32_t position = 0;
        DWORD mode = MCI_MODE_STOP;
        DWORD_PTR playCallback = 0;  // a play waiting to be told it reached the end
    };
    std::map<MCIDEVICEID, Device> devices;
    MCIDEVICEID nextId = 1;
    MciNotifyTarget* target = nullptr;

    Device* current() { return devices.empty() ? nullptr : &devices.rbegin()->second; }

    // Plays on for ms; a play that reaches the end stops there and notifies success.
    void advance(int32_t ms) {
        for (auto& [id, d] : devices) {
            if (d.mode != MCI_MODE_PLAY) continue;
            d.position = std::min(d.length, d.position + ms);
            if (d.position == d.length) {
                d.mode = MCI_MODE_STOP;
                finishPlay(id, d, MCI_NOTIFY_SUCCESSFUL);
            }
        }
    }

    MCIERROR sendCommand(MCIDEVICEID device, DWORD message, DWORD_PTR flags,
                         DWORD_PTR params) override;
    bool errorString(MCIERROR error, char* buffer, unsigned size) override;
    DWORD_PTR registerTarget(MciNotifyTarget* t) override {
        target = t;
        return reinterpret_cast<DWORD_PTR>(t);
    }
    void unregisterTarget(DWORD_PTR callback) override {
        if (callback == reinterpret_cast<DWORD_PTR>(target)) target = nullptr;
    }
    MCIERROR sendString(const std::string& command) override {
        strings.push_back(command);
        return 0;
    }
    void setUncPathSource(const std::string& uncPath, const std::string& address) override {
        uncSources.emplace_back(uncPath, address);
    }
    // The cue of each device, as last set. With playOnCues, a device at its end with a cue
    // reports it taken, as the library does once the cued sound follows.
    std::map<MCIDEVICEID, std::string> cues;
    bool playOnCues = false;
    MCIERROR cue(MCIDEVICEID device, const std::string& elementName) override {
        if (!devices.count(device)) return MCIERR_INVALID_DEVICE_ID;
        cues[device] = elementName;
        return 0;
    }
    bool cueTaken(MCIDEVICEID device) override {
        auto it = devices.find(device);
        return playOnCues && it != devices.end() && it->second.position == it->second.length &&
               !cues[device].empty();
    }
    // With holdOpens, an open the core starts without waiting stays under way until the test
    // lets it finish (as a device on a slow share would); given up opens never answer.
    bool holdOpens = false;
    struct HeldOpen {
        DWORD ticket;
        DWORD flags;
        std::string element;
        DWORD_PTR callback;
        OpenDone done;
    };
    std::vector<HeldOpen> heldOpens;
    std::vector<DWORD> cancelledOpens;
    DWORD beginOpen(DWORD flags, MCI_OPEN_PARMS& params, OpenDone done) override {
        if (!holdOpens) return MciLayer::beginOpen(flags, params, std::move(done));
        static DWORD lastTicket = 0;
        heldOpens.push_back({++lastTicket, flags,
                             params.lpstrElementName ? params.lpstrElementName : "",
                             params.dwCallback, std::move(done)});
        return lastTicket;
    }
    void cancelOpen(DWORD ticket) override {
        cancelledOpens.push_back(ticket);
        std::erase_if(heldOpens, [&](const HeldOpen& h) { return h.ticket == ticket; });
    }
    // Finishes the oldest open under way, as the library would.
    void finishHeldOpen() {
        HeldOpen open = std::move(heldOpens.front());
        heldOpens.erase(heldOpens.begin());
        MCI_OPEN_PARMS parms;
        parms.lpstrElementName = open.element.c_str();
        parms.dwCallback = open.callback;
        const MCIERROR error =
            sendCommand(0, MCI_OPEN, open.flags, reinterpret_cast<DWORD_PTR>(&parms));
        open.done(error, error ? 0 : parms.wDeviceID);
    }

    // The open device's cue; empty without one.
    std::string currentCue() {
        if (devices.empty()) return "";
        auto it = cues.find(devices.rbegin()->first);
        return it == cues.end() ? "" : it->second;
    }

  private:
    QObject poster_;
    void post(DWORD code, MCIDEVICEID id);
    void finishPlay(MCIDEVICEID id, Device& d, DWORD code) {
        if (d.playCallback) post(code, id);
        d.playCallback = 0;
    }
    void notifyDone(MCIDEVICEID id, DWORD_PTR flags) {
        if (flags & MCI_NOTIFY) post(MCI_NOTIFY_SUCCESSFUL, id);
    }
};
