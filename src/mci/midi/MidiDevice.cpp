// The open reads the element, checks it is a MIDI file, finds and loads the sound font and starts
// synthesising it in the background; everything after that is the libmpv device's, which plays
// the sound as a WAV element.
#include "mci/midi/MidiDevice.h"

#include <string>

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

class MidiDevice final : public Device {
  public:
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
        return pcm_->open(request, events);
    }
    ~MidiDevice() override {
        if (render_) render_->cancel();
    }
    void close(bool wait) override {
        // First, so that no read of the engine waits for sound that will not come.
        if (render_) render_->cancel();
        pcm_->close(wait);
    }
    void update() override { pcm_->update(); }

    MCIERROR play(std::optional<DWORD> from, std::optional<DWORD> to) override {
        return pcm_->play(from, to);
    }
    void waitWhilePlaying(std::chrono::milliseconds limit) override {
        pcm_->waitWhilePlaying(limit);
    }
    MCIERROR stop() override { return pcm_->stop(); }
    MCIERROR pause() override { return pcm_->pause(); }
    MCIERROR resume() override { return pcm_->resume(); }
    MCIERROR seek(DWORD to, bool wait) override { return pcm_->seek(to, wait); }

    MCIERROR status(DWORD item, std::optional<DWORD> track, DWORD_PTR& value) override {
        return pcm_->status(item, track, value);
    }
    MCIERROR capability(DWORD item, DWORD& value) override {
        if (item == MCI_GETDEVCAPS_DEVICE_TYPE) {
            value = MCI_DEVTYPE_SEQUENCER;
            return 0;
        }
        return pcm_->capability(item, value);
    }
    MCIERROR where(bool destination, MCI_RECT& rect) override {
        return pcm_->where(destination, rect);
    }
    MCIERROR setTimeFormat(DWORD format) override { return pcm_->setTimeFormat(format); }
    MCIERROR setAudio(AudioChannels channels) override { return pcm_->setAudio(channels); }
    AudioChannels audio() const override { return pcm_->audio(); }

  private:
    std::shared_ptr<MidiRender> render_;
    std::unique_ptr<Device> pcm_ = makeMpvDevice();
};

}  // namespace

std::unique_ptr<Device> makeMidiDevice() { return std::make_unique<MidiDevice>(); }

}  // namespace mci
