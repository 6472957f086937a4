// Playlist files and dropped files. Being built.
#include "player/TVP2.h"

void TVP2::FormDropFiles(const std::vector<std::string>&) {}
void TVP2::playlistChoose() {}
void TVP2::playlistSave() {}
void TVP2::loadPlaylistFile(const std::string&) {}
