// The list: replaced by a drop, the add and open regions, a playlist file, a hand-over or a typed
// network path; an entry deleted; the list written as a playlist. None of these but the open
// commands touch playback or trackno: the sequencer finds the new list when it next opens a track.
#include <stdexcept>

#include "player/EngineChanges.h"
#include "player/PlayerEngine.h"
#include "player/PlaylistFormat.h"

void PlayerEngine::setEntries(std::vector<std::string> entries) {
    entries_ = std::move(entries);
    ++listVersion_;
}

void PlayerEngine::replaceList(std::vector<std::string> entries) {
    apply([&](Changes& changes) { replaceList(std::move(entries), changes); });
}

void PlayerEngine::replaceList(std::vector<std::string> entries, Changes& changes) {
    setEntries(std::move(entries));
    cueNext();
    changes.listChanged = true;
}

void PlayerEngine::openFiles(std::vector<std::string> files) {
    apply([&](Changes& changes) { openFiles(std::move(files), changes); });
}

void PlayerEngine::openFiles(std::vector<std::string> files, Changes& changes) {
    setEntries(std::move(files));
    trackno_ = 0;
    cueNext();
    changes.listChanged = true;
    changes.title = MP.FileName;
}

void PlayerEngine::playFiles(std::vector<std::string> files) {
    apply([&](Changes& changes) { playFiles(std::move(files), changes); });
}

void PlayerEngine::playFiles(std::vector<std::string> files, Changes& changes) {
    openFiles(std::move(files), changes);
    selectRow(0, changes);  // a track playing now ends at once
}

void PlayerEngine::openNamedFiles(const std::vector<std::string>& files) {
    if (files.empty()) return;
    apply([&](Changes& changes) {
        std::vector<std::string> entries;
        std::vector<std::pair<std::string, PlaylistRead>> noticed;
        bool mediaNamed = false;
        // Every playlist is read before the list changes: one that cannot be read leaves it as
        // it was.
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
            playFiles(std::move(entries), changes);
        } else {
            replaceList(std::move(entries), changes);
        }
        for (const auto& [file, read] : noticed) noticePlaylist(file, read, changes);
    });
}

void PlayerEngine::loadPlaylist(const std::string& path) {
    apply([&](Changes& changes) {
        PlaylistRead read = readPlaylistFile(path);
        if (read.error) throw std::runtime_error(*read.error);
        replaceList(std::move(read.entries), changes);
        noticePlaylist(path, read, changes);
    });
}

// What a read playlist left out: entries past the bound, lines too long to be paths.
void PlayerEngine::noticePlaylist(const std::string& path, const PlaylistRead& read,
                                  Changes& changes) {
    const std::string shown = absolutePath(path);
    if (read.full) changes.notices.push_back({Notice::Kind::PlaylistCut, shown, {}, 0});
    if (read.dropped > 0) {
        changes.notices.push_back(
            {Notice::Kind::PlaylistLinesLost, shown, {}, static_cast<int64_t>(read.dropped)});
    }
}

void PlayerEngine::savePlaylist(const std::string& name) {
    const std::string path = playlistSavePath(playlistSaveFolder(apppath_), name);
    if (auto error = writePlaylistFile(path, entries_)) throw std::runtime_error(*error);
}

void PlayerEngine::openNetworkPath(const std::string& path) {
    apply([&](Changes& changes) {
        openFiles({path}, changes);
        changes.title = std::string();
    });
}

void PlayerEngine::deleteRow(int row) {
    apply([&](Changes& changes) {
        if (row < 0 || row >= static_cast<int>(entries_.size())) return;
        entries_.erase(entries_.begin() + row);
        ++listVersion_;
        cueNext();
        changes.deletedRow = row;
        // A list box would select the next entry; a second press must not delete it unseen.
        select(changes, -1);
    });
}
