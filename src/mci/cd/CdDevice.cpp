// The open reads the disc's table of contents and hands the libmpv device an EDL of one span of
// cdda:// (a track, or every audio track), so that positions run from 0 to that span's length;
// everything after the open is the libmpv device's.
#include "mci/cd/CdDevice.h"

#include <charconv>
#include <string>

#include "mci/CdDoor.h"
#include "mci/EngineBackedDevice.h"
#include "mci/MpvDevice.h"
#include "mci/cd/CdDisc.h"
#include "mci/cd/CdTrack.h"

namespace mci {
namespace {

std::string seconds(long sectors) {
    char text[32];
    const double value = static_cast<double>(sectors) / kCdSectorsPerSecond;
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

// libmpv's cdda:// stream starts at the first audio track; the EDL takes `sectors` from `start`.
std::string spanUri(const CdDisc& disc, long start, long sectors) {
    return "edl://!no_chapters;%7%cdda://," + seconds(start - disc.audioStart()) + "," +
           seconds(sectors);
}

std::string readHeader(ElementReader* reader) {
    if (!reader) return {};
    char buffer[64];
    const int64_t n = reader->read(buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

class CdDevice final : public EngineBackedDevice {
  public:
    MCIERROR open(OpenRequest& request, DeviceEvents& events) override {
        unsigned track = 0;
        if (request.reader || !request.fileName.empty()) {
            track = cdTrackNumber(request.fileName, readHeader(request.reader.get()));
            if (track == 0) return MCIERR_INVALID_FILE;
        }
        drive_ = cdDrivePath();
        if (MCIERROR error = readCdDisc(drive_, disc_)) return error;
        std::string uri;
        if (track) {
            const CdTrackInfo* info = disc_.track(track);
            if (!info) return MCIERR_FILE_NOT_FOUND;  // the disc has no such track
            if (!info->audio) return MCIERR_INVALID_FILE;
            uri = spanUri(disc_, info->start, info->sectors);
        } else {
            // The audio tracks from the first, as long as they follow one another.
            long start = -1, end = -1;
            for (const CdTrackInfo& t : disc_.tracks) {
                if (!t.audio || (start >= 0 && t.start != end)) {
                    if (start >= 0) break;
                    continue;
                }
                if (start < 0) start = t.start;
                end = t.start + t.sectors;
            }
            if (start < 0) return MCIERR_INVALID_FILE;  // a data disc
            uri = spanUri(disc_, start, end - start);
        }
        track_ = track;
        request.reader.reset();
        if (request.fileName.empty()) request.fileName = "CD";
        // The EDL is a reference to cdda:// that libmpv only follows when allowed; it is ours,
        // built from numbers, and names nothing else.
        engine_ = makeMpvDevice(
            EngineMedia{uri, {{"cdrom-device", drive_}, {"access-references", "yes"}}});
        return engine_->open(request, events);
    }
    MCIERROR status(DWORD item, std::optional<DWORD> track, DWORD_PTR& value) override {
        switch (item) {
            case MCI_STATUS_NUMBER_OF_TRACKS:
                value = disc_.tracks.size();
                return 0;
            case MCI_STATUS_CURRENT_TRACK:
                value = track_ ? track_ : disc_.tracks.front().number;
                return 0;
            case MCI_STATUS_LENGTH:
                if (track) {
                    const CdTrackInfo* info = disc_.track(*track);
                    if (!info) return MCIERR_OUTOFRANGE;
                    value = static_cast<DWORD_PTR>(info->sectors * 1000 / kCdSectorsPerSecond);
                    return 0;
                }
                break;
            default:
                break;
        }
        if (track && *track != (track_ ? track_ : 1)) return MCIERR_OUTOFRANGE;
        return engine_->status(item, std::nullopt, value);
    }
    MCIERROR capability(DWORD item, DWORD& value) override {
        switch (item) {
            case MCI_GETDEVCAPS_DEVICE_TYPE:
                value = MCI_DEVTYPE_CD_AUDIO;
                return 0;
            case MCI_GETDEVCAPS_CAN_EJECT:
                value = 1;
                return 0;
            case MCI_GETDEVCAPS_USES_FILES:
            case MCI_GETDEVCAPS_COMPOUND_DEVICE:
                value = 0;
                return 0;
            default:
                return engine_->capability(item, value);
        }
    }
    MCIERROR setDoor(bool open) override { return setCdDoor(open, drive_); }

  private:
    std::string drive_;
    CdDisc disc_;
    unsigned track_ = 0;  // 0: the whole disc
};

}  // namespace

std::unique_ptr<Device> makeCdDevice() { return std::make_unique<CdDevice>(); }

}  // namespace mci
