// The libmpv device's answers: status items, capabilities, picture rectangles, and the audio
// channels it lets through.
#include <algorithm>
#include <cmath>

#include "mci/EngineLog.h"
#include "mci/MpvDeviceImpl.h"

namespace mci::mpvdevice {
namespace {

// The pan filter that lets only the chosen channels through (left to left, right to right).
std::string channelFilter(AudioChannels ch) {
    if (ch.left && ch.right) return "";
    std::string pan = "pan=stereo|c0=";
    pan += ch.left ? "c0" : "0*c0";
    pan += "|c1=";
    pan += ch.right ? "c1" : "0*c1";
    return "@vurochannels:lavfi=[aformat=channel_layouts=stereo," + pan + "]";
}

}  // namespace

DWORD MpvDevice::lengthMs() {
    if (handedLengthMs_) return *handedLengthMs_;
    if (!durationS_) durationS_ = number("duration");  // not announced yet
    const double seconds = durationS_.value_or(0);
    return seconds > 0 ? static_cast<DWORD>(std::llround(seconds * 1000)) : 0;
}

double MpvDevice::rawPositionMs() {
    const std::optional<double> seconds = number("time-pos");
    if (!handedOver_) return seconds.value_or(0) * 1000;
    // The cued element's time is negative by what of this device's media is still to be heard.
    if (!cueLoaded_ || !seconds) return lastReportedMs_;
    return lengthMs() + std::min(0.0, *seconds * 1000);
}

DWORD MpvDevice::positionMs() {
    const DWORD length = lengthMs();
    if (atEnd_) return length;
    if (state_ != State::Playing) return static_cast<DWORD>(std::llround(heldMs_));
    const auto now = Clock::now();
    const double raw = rawPositionMs();
    if (raw != lastRawMs_) {
        lastRawMs_ = raw;
        rawChangedAt_ = now;
    }
    double ms = raw;
    if (!coreIdle_) {
        const double since = std::chrono::duration<double, std::milli>(now - rawChangedAt_).count();
        ms += std::min(since, kMaxInterpolationMs);
    }
    // Never backwards during a play; the length only once the end is really reached.
    ms = std::max(ms, lastReportedMs_);
    if (length > 0) ms = std::min(ms, static_cast<double>(length - 1));
    lastReportedMs_ = ms;
    return static_cast<DWORD>(std::llround(ms));
}

MCIERROR MpvDevice::status(DWORD item, std::optional<DWORD> track, DWORD_PTR& value) {
    if (track && *track != 1) return MCIERR_OUTOFRANGE;
    switch (item) {
        case MCI_STATUS_LENGTH:
            value = lengthMs();
            return 0;
        case MCI_STATUS_POSITION:
            value = positionMs();
            return 0;
        case MCI_STATUS_MODE:
            switch (state_) {
                case State::NotReady:
                    value = MCI_MODE_NOT_READY;
                    break;
                case State::Stopped:
                    value = MCI_MODE_STOP;
                    break;
                case State::Playing:
                    value = MCI_MODE_PLAY;
                    break;
                case State::Paused:
                    value = MCI_MODE_PAUSE;
                    break;
                case State::Seeking:
                    value = MCI_MODE_SEEK;
                    break;
            }
            return 0;
        case MCI_STATUS_NUMBER_OF_TRACKS:
        case MCI_STATUS_CURRENT_TRACK:
            value = 1;
            return 0;
        case MCI_STATUS_MEDIA_PRESENT:
            value = 1;
            return 0;
        case MCI_STATUS_READY:
            value = failed_ ? 0 : 1;
            return 0;
        case MCI_STATUS_TIME_FORMAT:
            value = MCI_FORMAT_MILLISECONDS;
            return 0;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

MCIERROR MpvDevice::capability(DWORD item, DWORD& value) {
    switch (item) {
        case MCI_GETDEVCAPS_CAN_PLAY:
        case MCI_GETDEVCAPS_USES_FILES:
        case MCI_GETDEVCAPS_COMPOUND_DEVICE:
            value = 1;
            return 0;
        case MCI_GETDEVCAPS_CAN_RECORD:
        case MCI_GETDEVCAPS_CAN_EJECT:
        case MCI_GETDEVCAPS_CAN_SAVE:
            value = 0;
            return 0;
        case MCI_GETDEVCAPS_HAS_AUDIO:
            value = hasAudio_ ? 1 : 0;
            return 0;
        case MCI_GETDEVCAPS_HAS_VIDEO:
            value = hasVideo_ ? 1 : 0;
            return 0;
        case MCI_GETDEVCAPS_DEVICE_TYPE:
            value = driverFile_ == "mciwave.drv" ? MCI_DEVTYPE_WAVEFORM_AUDIO
                                                 : MCI_DEVTYPE_DIGITAL_VIDEO;
            return 0;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

MCIERROR MpvDevice::where(bool destination, MCI_RECT& rect) {
    rect = {};
    if (!hasVideo_ || !ctx_) return 0;  // no picture: an empty rectangle
    int64_t width = integer("width"), height = integer("height");
    if (destination) {
        // The window's size once it is shown, else the size it will be shown at.
        width = integer("osd-width");
        height = integer("osd-height");
        if (width <= 0 || height <= 0) {
            width = integer("dwidth");
            height = integer("dheight");
        }
    }
    rect.right = static_cast<int32_t>(width);
    rect.bottom = static_cast<int32_t>(height);
    return 0;
}

MCIERROR MpvDevice::setAudio(AudioChannels channels) {
    if (!ctx_) return MCIERR_DEVICE_NOT_READY;
    if (channels == channels_) return 0;
    const std::string filter = channelFilter(channels);
    if (mpv_set_property_string(ctx_, "af", filter.c_str()) < 0) return MCIERR_DRIVER_INTERNAL;
    channels_ = channels;
    // Once the engine has moved on to the cue, the rest of this device's media still sounds from
    // the buffers, decoded with the old channels; loading it again to decode it anew would lose
    // or repeat some of it, so the change is heard from the cue on (within the last second).
    if (handedOver_ && !atEnd_) return 0;
    // Sound decoded before the change waits in libmpv's and the sound server's buffers, a few
    // hundred milliseconds of it. Going to where the device stands drops it: while playing, the
    // new channels are heard at once; while not, the next play starts with them.
    if ((state_ == State::Playing && !atEnd_) || handedOver_) {
        // While playing, or while the cue this device played on into already sounds.
        if (const std::optional<double> heard = number("time-pos"); heard && *heard >= 0) {
            const std::string seconds = secondsText(*heard);
            const char* command[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
            // Without the drop the change is still heard, only later.
            if (const int error = mpv_command_async(ctx_, 0, command); error < 0) {
                logIgnoredFailure(std::string("dropping buffered sound: ") +
                                  mpv_error_string(error));
            }
        }
    } else if ((state_ == State::Stopped || state_ == State::Paused) && loaded_) {
        // (While the element loads again, it is decoded with the new channels from the start.)
        const double target = atEnd_ ? number("duration").value_or(0) : heldMs_ / 1000.0;
        const std::string seconds = secondsText(target);
        const char* command[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
        restarted_ = false;
        if (mpv_command(ctx_, command) >= 0) {
            waitFor(Clock::now() + kSeekLimit, [this] { return restarted_ || failed_; });
        }
    }
    return 0;
}

}  // namespace mci::mpvdevice
