// Playlist files (.VPL) behind the choose and save regions, and files dropped on the window. The
// boxes are the window's; reading and writing the list is the engine's. Failures end the handler
// and reach the error box with the list unchanged.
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
    engine_.replaceList(listEntriesFor(paths, workingFolder()));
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
    if (runOpenDialog() && isPlaylistFileName(OD.FileName)) engine_.loadPlaylist(OD.FileName);
}

void TVP2::playlistSave() {
    const QString name = dialogs().inputBox(tr(kSaveCaption), tr(kSavePrompt), QString());
    if (name.isEmpty()) return;
    engine_.savePlaylist(fileNameBytes(name));
}
