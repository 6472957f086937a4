// The freedesktop base folders. A relative value of a variable is ignored, as the base
// directory rules ask; without HOME the user database's home folder counts.
#pragma once

#include <string>
#include <vector>

std::string homeFolder();
std::string xdgDataHome();    // ${XDG_DATA_HOME:-~/.local/share}
std::string xdgConfigHome();  // ${XDG_CONFIG_HOME:-~/.config}
std::string xdgCacheHome();   // ${XDG_CACHE_HOME:-~/.cache}
// xdgDataHome(), then ${XDG_DATA_DIRS:-/usr/local/share:/usr/share}, most important first.
std::vector<std::string> xdgDataFolders();
