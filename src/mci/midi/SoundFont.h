// Where the General MIDI sound font is. Any thread; reads the environment and the file system.
#pragma once

#include <string>

namespace mci {

// $VURO_SOUNDFONT when it names a readable file; else the first readable one of the usual
// General MIDI sound fonts (sounds/sf2/default-GM.sf2, FluidR3_GM.sf2, TimGM6mb.sf2, ...) under
// $XDG_DATA_HOME (~/.local/share) and then each folder of $XDG_DATA_DIRS
// (/usr/local/share:/usr/share). Empty when there is none.
std::string findSoundFont();

}  // namespace mci
