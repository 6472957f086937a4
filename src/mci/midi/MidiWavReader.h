// The sound of a MidiRender served as a WAV file, so that the libmpv device plays it like any
// element. A read of sound not yet synthesised waits for it.
#pragma once

#include <memory>

#include "mci/ElementReader.h"
#include "mci/midi/MidiRender.h"

namespace mci {

std::unique_ptr<ElementReader> makeWavReader(std::shared_ptr<MidiRender> render);

}  // namespace mci
