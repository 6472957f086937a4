// The open reads the element, checks it is a MIDI file, finds and loads the sound font and starts
// synthesising it in the background; everything after that is the libmpv device's, which plays
// the sound as a WAV element.
#include "mci/midi/MidiDevice.h"

#include <string>

#include "mci/EngineBackedDevice.h"
#include "mci/MpvDevice.h"
#include "mci/midi/MidiFile.h"
#include "mci/midi/MidiRender.h"
#include "mci/midi/MidiWavReader.h"
#include "mci/midi/SoundFont.h"

namespace mci {
namespace {

// MIDI files are small; anything bigger is not one worth synthesising.
constexpr int64_t kMaxFileBytes = 8 << 20;

MCIERROR readAll(ElementReader& reader, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        const int64_t n = reader.read(buffer, sizeof buffer);
        if (n < 0) return MCIERR_FILE_READ;
        if (n == 0) return 0;
        if (static_cast<int64_t>(bytes.size()) + n > kMaxFileBytes) return MCIERR_INVALID_FILE;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

class MidiDevice final : public EngineBackedDevice {
  public:
    MidiDevice() { engine_ = makeMpvDevice(); }

    MCIERROR open(OpenRequest& request, DeviceEvents& events) override {
        if (!request.reader) return MCIERR_FILENAME_REQUIRED;
        std::string bytes;
        if (MCIERROR error = readAll(*request.reader, bytes)) return error;
        MidiScore score;
        if (MCIERROR error = readMidiFile(bytes, score)) return error;
        if (score.notesEndMs > kMidiMaxMinutes * 60000.0) return MCIERR_OUT_OF_MEMORY;
        const std::string soundFont = findSoundFont();
        if (soundFont.empty()) return MCIERR_SEQ_NOMIDIPRESENT;
        const uint64_t maxFrames = uint64_t{kMidiMaxMinutes} * 60 * kMidiRate;
        if (MCIERROR error = MidiRender::start(std::move(bytes), std::move(score), soundFont,
                                               maxFrames, render_)) {
            return error;
        }
        request.reader = makeWavReader(render_);
        request.extension = "wav";
        return engine_->open(request, events);
    }
    ~MidiDevice() override {
        if (render_) render_->cancel();
    }
    void close(bool wait) override {
        // First, so that no read of the engine waits for sound that will not come.
        if (render_) render_->cancel();
        engine_->close(wait);
    }
    MCIERROR capability(DWORD item, DWORD& value) override {
        if (item == MCI_GETDEVCAPS_DEVICE_TYPE) {
            value = MCI_DEVTYPE_SEQUENCER;
            return 0;
        }
        return engine_->capability(item, value);
    }

  private:
    std::shared_ptr<MidiRender> render_;
};

}  // namespace

std::unique_ptr<Device> makeMidiDevice() { return std::make_unique<MidiDevice>(); }

}  // namespace mci
