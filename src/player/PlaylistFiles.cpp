// Playlist files (.VPL) behind the choose and save regions, and files dropped on the window.
// None of these touch playback, trackno or the title: the sequencer finds the new list when it
// next opens a track. Failures end the handler and reach the error box with the list unchanged.
#include <QFile>
#include <stdexcept>

#include "player/CommandLine.h"
#include "player/FileNames.h"
#include "player/PlaylistFormat.h"
#include "player/TVP2.h"
#include "player/Texts.h"

namespace {

constexpr const char* kSaveCaption = QT_TRANSLATE_NOOP("TVP2", "请输入列表名称");
constexpr const char* kSavePrompt = QT_TRANSLATE_NOOP("TVP2", "存储列表");

}  // namespace

// Paths arrive whole: a cut name would name no file.
void TVP2::FormDropFiles(const std::vector<std::string>& paths) {
    // A drop that brought no local file (only web links, say) has nothing to replace the list with.
    if (paths.empty()) return;
    replaceList(listEntriesFor(paths, workingFolder()));
}

void TVP2::playlistChoose() {
    OD.Filter = shownText(kPlaylistFilter);
    OD.Options = kChooserOpenOptions;
    // From the first use on, and whatever happens below, OD keeps the video filter.
    struct SetBack {
        TOpenDialog& dialog;
        ~SetBack() {
            dialog.Filter = shownText(kVideoFilter);
            dialog.Options = kStandardOpenOptions;
        }
    } setBack{OD};
    if (runOpenDialog() && isPlaylistFileName(OD.FileName)) loadPlaylistFile(OD.FileName);
}

void TVP2::loadPlaylistFile(const std::string& path) {
    const PlaylistRead read = readPlaylistFile(path);
    if (read.error) throw std::runtime_error(*read.error);
    replaceList(read.entries);
    showPlaylistNotices(path, read);
}

void TVP2::showPlaylistNotices(const std::string& path, const PlaylistRead& read) {
    const QString shownPath = displayName(absolutePath(path));
    if (read.full) {
        dialogs().messageDialog(tr("列表文件 \"%1\" 超过 %2 行，只读入前 %2 行")
                                    .arg(shownPath)
                                    .arg(kMaxPlaylistEntries));
    }
    if (read.dropped > 0) {
        dialogs().messageDialog(
            tr("列表文件 \"%1\" 中有 %2 行太长（超过 %3 字节），不是文件路径，已略去")
                .arg(shownPath)
                .arg(read.dropped)
                .arg(kMaxPlaylistEntry));
    }
}

void TVP2::playlistSave() {
    const QString name = dialogs().inputBox(tr(kSaveCaption), tr(kSavePrompt), QString());
    if (name.isEmpty()) return;
    const std::string path =
        playlistSavePath(playlistSaveFolder(core_.appPath()), fileNameBytes(name));
    if (auto error = writePlaylistFile(path, core_.entries())) throw std::runtime_error(*error);
}
