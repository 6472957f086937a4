// What an element name may be, and the readers behind it. A name from elsewhere (a peer on the
// network) must only ever reach a local regular file or an SMB share: everything else is refused
// before any engine sees it.
#pragma once

#include <memory>
#include <string>

#include "mci/ElementReader.h"
#include "mci/mci.h"

namespace mci {

struct ElementName {
    bool unc = false;       // \\HOST\SHARE\path
    std::string path;       // the absolute local path, or the UNC name as given
    std::string fileName;   // last component
    std::string extension;  // lower case, without the dot; empty when none
    bool stored = true;     // false: the name stands for media that no file holds (a CD track)
};

// Accepts an absolute or relative (to the working folder) path naming an existing regular file,
// or a UNC name \\HOST\SHARE\path. Refuses with MCIERR_FILENAME_REQUIRED an empty name and with
// MCIERR_FILE_NOT_FOUND a URL or any "scheme://" name, a name beginning with '-', a folder, a
// device, a missing file, and a name that begins with "\\" but breaks the UNC grammar
// (platform/base/UncPath.h): such a name is never taken as a local path. Looks at the local file
// system only (stat), never at the network.
MCIERROR resolveElementName(const std::string& name, ElementName& out);

// A name of the form "TrackNN.cda", in any folder and any letter case, that no file holds:
// audio CDs show their tracks under such names, but this system mounts no such files. Fills
// `out` with stored = false. A scheme or a leading '-' is never such a name.
bool namesUnstoredCdTrack(const std::string& name, ElementName& out);

// Opens the element's bytes: a local regular file, or a UNC name through openUncElement.
std::unique_ptr<ElementReader> openElement(const ElementName& name, MCIERROR& error);

}  // namespace mci
