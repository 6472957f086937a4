// A device whose media the libmpv device plays once the open has prepared them (MIDI rendered to
// PCM, a span of a CD): every command after the open goes to that engine device, and a driver
// overrides only what it answers itself.
#pragma once

#include <memory>

#include "mci/Driver.h"

namespace mci {

class EngineBackedDevice : public Device {
  public:
    void close(bool wait) override {
        if (engine_) engine_->close(wait);
    }
    void update() override {
        if (engine_) engine_->update();
    }
    MCIERROR play(std::optional<DWORD> from, std::optional<DWORD> to) override {
        return engine_->play(from, to);
    }
    void waitWhilePlaying(std::chrono::milliseconds limit) override {
        engine_->waitWhilePlaying(limit);
    }
    MCIERROR stop() override { return engine_->stop(); }
    MCIERROR pause() override { return engine_->pause(); }
    MCIERROR resume() override { return engine_->resume(); }
    MCIERROR seek(DWORD to, bool wait) override { return engine_->seek(to, wait); }
    MCIERROR status(DWORD item, std::optional<DWORD> track, DWORD_PTR& value) override {
        return engine_->status(item, track, value);
    }
    MCIERROR capability(DWORD item, DWORD& value) override {
        return engine_->capability(item, value);
    }
    MCIERROR where(bool destination, MCI_RECT& rect) override {
        return engine_->where(destination, rect);
    }
    MCIERROR setTimeFormat(DWORD format) override { return engine_->setTimeFormat(format); }
    MCIERROR setAudio(AudioChannels channels) override { return engine_->setAudio(channels); }
    AudioChannels audio() const override { return engine_->audio(); }

  protected:
    std::unique_ptr<Device> engine_;
};

}  // namespace mci
