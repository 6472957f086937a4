// Files named on the command line, or handed over by a later start of the player.
#include <stdexcept>

#include "player/PlaylistFormat.h"
#include "player/TVP2.h"

void TVP2::openNamedFiles(const std::vector<std::string>& files) {
    if (files.empty()) return;
    std::vector<std::string> entries;
    std::vector<std::pair<std::string, PlaylistRead>> noticed;
    bool mediaNamed = false;
    // Every playlist is read before the list changes: one that cannot be read leaves it as it was.
    for (const std::string& file : files) {
        if (!isPlaylistFileName(file)) {
            entries.push_back(file);
            mediaNamed = true;
            continue;
        }
        PlaylistRead read = readPlaylistFile(file);
        if (read.error) throw std::runtime_error(*read.error);
        entries.insert(entries.end(), std::make_move_iterator(read.entries.begin()),
                       std::make_move_iterator(read.entries.end()));
        read.entries.clear();
        if (read.notice) noticed.emplace_back(file, std::move(read));
    }
    if (mediaNamed) {
        ask([&](PlayerCore& core) { return core.playFiles(std::move(entries)); });
    } else {
        replaceList(entries);
    }
    for (const auto& [file, read] : noticed) showPlaylistNotices(file, read);
}
