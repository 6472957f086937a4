// Where the MCI library keeps its profile files, win.ini ([mci extensions]: extension -> device
// type) and system.ini ([mci]: device type -> driver file), so that the player's format
// registration writes into the files that device choice reads.
#pragma once

#include <string>
#include <string_view>

// ${XDG_CONFIG_HOME:-~/.config}/vuro (not created here).
std::string mciProfileDirectory();

// mciProfileDirectory() + "/" + fileName, e.g. mciProfilePath("win.ini").
std::string mciProfilePath(std::string_view fileName);
