// An MCI layer that records every command the component sends and answers from a script.
#pragma once

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "media/MciLayer.h"
#include "media/MediaPlayer.h"
#include "media/MediaSystem.h"

// Implements MciLayer entirely in memory: every command is logged as a text line, and answers come
// from the scripted maps below.
class RecordingMci : public MciLayer {
  public:
    // Returned by every registerTarget; unregisterTarget clears target only when given this same
    // value.
    static constexpr DWORD_PTR kHandle = 0x5150;

    // One line per command: device, name, flags in hex, then the block fields that command uses.
    std::vector<std::string> sent;
    // The dwCallback of each command's parameter block, in the same order as sent.
    std::vector<DWORD_PTR> callbacks;

    // Scripted answers. A queued result per command code is used once; status values and
    // capabilities are looked up by item.
    std::map<DWORD, std::deque<MCIERROR>> results;
    // A missing item reads as 0, because operator[] inserts a zero entry.
    std::map<DWORD, DWORD_PTR> statusValues;
    std::deque<DWORD_PTR> modes;  // used before statusValues[MCI_STATUS_MODE] while not empty
    // As with statusValues, an unscripted capability answers 0.
    std::map<DWORD, DWORD> caps;
    // WHERE answers source when MCI_ANIM_WHERE_SOURCE is in the flags, destination otherwise.
    MCI_RECT source{0, 0, 160, 120}, destination{0, 0, 320, 240};
    // Each successful open takes this id and increments it, so the opens give 7, 8 and so on; a
    // failed open takes none.
    MCIDEVICEID nextDevice = 7;
    std::map<MCIERROR, std::string> errorTexts;
    // Holds the size passed to the most recent errorString call.
    unsigned errorBufferSize = 0;

    MciNotifyTarget* target = nullptr;
    int registrations = 0, unregistrations = 0;
    std::vector<std::string> strings;                             // command strings, in order
    std::vector<std::pair<std::string, std::string>> uncSources;  // path, address

    // Records the command text and always reports success.
    MCIERROR sendString(const std::string& command) override {
        strings.push_back(command);
        return 0;
    }
    void setUncPathSource(const std::string& uncPath, const std::string& address) override {
        uncSources.emplace_back(uncPath, address);
    }

    // The scripted result is taken first, then the device-0 rule applies; the command is logged
    // with its callback, and return fields are filled only when the result is 0.
    MCIERROR sendCommand(MCIDEVICEID device, DWORD message, DWORD_PTR flags,
                         DWORD_PTR params) override {
        // snprintf truncates at 511 characters, so a very long element name is cut short in the
        // log.
        char line[512];
        const DWORD f = static_cast<DWORD>(flags);
        MCIERROR result = scripted(message);
        // The platform has no device 0; only an open goes there.
        if (result == 0 && device == 0 && message != MCI_OPEN) result = MCIERR_INVALID_DEVICE_ID;
        switch (message) {
            case MCI_OPEN: {
                auto* p = reinterpret_cast<MCI_OPEN_PARMS*>(params);
                std::snprintf(line, sizeof line, "%u OPEN 0x%x type='%s' element='%s'", device, f,
                              p->lpstrDeviceType ? p->lpstrDeviceType : "(null)",
                              p->lpstrElementName ? p->lpstrElementName : "(null)");
                callbacks.push_back(p->dwCallback);
                if (result == 0) p->wDeviceID = nextDevice++;
                break;
            }
            case MCI_STATUS: {
                auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(params);
                std::snprintf(line, sizeof line, "%u STATUS 0x%x item=%u", device, f, p->dwItem);
                callbacks.push_back(p->dwCallback);
                // statusOf runs only on success, so a failing STATUS consumes no queued mode.
                if (result == 0) p->dwReturn = statusOf(p->dwItem);
                break;
            }
            case MCI_GETDEVCAPS: {
                auto* p = reinterpret_cast<MCI_GETDEVCAPS_PARMS*>(params);
                std::snprintf(line, sizeof line, "%u GETDEVCAPS 0x%x item=%u", device, f,
                              p->dwItem);
                callbacks.push_back(p->dwCallback);
                if (result == 0) p->dwReturn = caps[p->dwItem];
                break;
            }
            case MCI_WHERE: {
                auto* p = reinterpret_cast<MCI_ANIM_RECT_PARMS*>(params);
                std::snprintf(line, sizeof line, "%u WHERE 0x%x", device, f);
                callbacks.push_back(p->dwCallback);
                if (result == 0) p->rc = f & MCI_ANIM_WHERE_SOURCE ? source : destination;
                break;
            }
            case MCI_SEEK: {
                auto* p = reinterpret_cast<MCI_SEEK_PARMS*>(params);
                // The target appears in the log only when MCI_TO is set, since dwTo means nothing
                // otherwise.
                if (f & MCI_TO) {
                    std::snprintf(line, sizeof line, "%u SEEK 0x%x to=%u", device, f, p->dwTo);
                } else {
                    std::snprintf(line, sizeof line, "%u SEEK 0x%x", device, f);
                }
                callbacks.push_back(p->dwCallback);
                break;
            }
            case MCI_SET: {
                auto* p = reinterpret_cast<MCI_SET_PARMS*>(params);
                std::snprintf(line, sizeof line, "%u SET 0x%x format=%u", device, f,
                              p->dwTimeFormat);
                callbacks.push_back(p->dwCallback);
                break;
            }
            // Any other message is read as MCI_GENERIC_PARMS; name() logs unlisted codes as "?".
            default: {
                auto* p = reinterpret_cast<MCI_GENERIC_PARMS*>(params);
                std::snprintf(line, sizeof line, "%u %s 0x%x", device, name(message), f);
                callbacks.push_back(p->dwCallback);
                break;
            }
        }
        sent.emplace_back(line);
        return result;
    }

    // An unscripted code leaves an empty string and returns false; a scripted text is cut to size
    // - 1 characters and always terminated.
    bool errorString(MCIERROR error, char* buffer, unsigned size) override {
        errorBufferSize = size;
        auto it = errorTexts.find(error);
        if (it == errorTexts.end()) {
            buffer[0] = '\0';
            return false;
        }
        std::strncpy(buffer, it->second.c_str(), size - 1);
        buffer[size - 1] = '\0';
        return true;
    }

    // A second registration replaces the earlier target; both calls are counted.
    DWORD_PTR registerTarget(MciNotifyTarget* t) override {
        target = t;
        ++registrations;
        return kHandle;
    }

    void unregisterTarget(DWORD_PTR callback) override {
        if (callback == kHandle) target = nullptr;
        ++unregistrations;
    }

    // Takes the recorded lines and starts a new recording.
    std::vector<std::string> take() {
        // Swapping leaves sent empty, so the next take returns only lines logged after this one.
        std::vector<std::string> lines;
        lines.swap(sent);
        return lines;
    }

  private:
    // Queued results per message are used in order, once each; with none queued, the command
    // succeeds with 0.
    MCIERROR scripted(DWORD message) {
        auto it = results.find(message);
        if (it == results.end() || it->second.empty()) return 0;
        const MCIERROR result = it->second.front();
        it->second.pop_front();
        return result;
    }

    // Queued modes are consumed first, one per MCI_STATUS_MODE query; when the queue is empty,
    // statusValues answers every later query.
    DWORD_PTR statusOf(DWORD item) {
        if (item == MCI_STATUS_MODE && !modes.empty()) {
            const DWORD_PTR mode = modes.front();
            modes.pop_front();
            return mode;
        }
        return statusValues[item];
    }

    // Names the messages logged by the default branch.
    static const char* name(DWORD message) {
        switch (message) {
            case MCI_CLOSE:
                return "CLOSE";
            case MCI_PLAY:
                return "PLAY";
            case MCI_STOP:
                return "STOP";
            case MCI_PAUSE:
                return "PAUSE";
            case MCI_RESUME:
                return "RESUME";
            default:
                return "?";
        }
    }
};
