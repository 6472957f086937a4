#!/usr/bin/env bash
# The layers point one way (README, Layout): each folder of src/ may include only the layers
# below it, and nothing below the player uses Qt Widgets.
set -euo pipefail
src=$1
status=0
# forbid FOLDER PATTERN WHY: no file under src/FOLDER includes a header matching PATTERN.
forbid() {
    local hits
    hits=$(grep -rnE "^#include [<\"]($2)" "$src/$1" || true)
    if [ -n "$hits" ]; then
        echo "src/$1 must not include $2 ($3):" >&2
        echo "$hits" >&2
        status=1
    fi
}
widgets='QWidget|QLabel|QApplication|QMenu|QDialog|QMessageBox|QFileDialog|QListWidget|QtWidgets|QShortcut|QAction'
for below in mci media net share platform; do forbid "$below" "$widgets" "widgets live in the player"; done
forbid player 'mci/' "the player reaches playback through the media layer"
forbid mci 'media/|player/|net/|share/' "the MCI library is below them"
forbid media 'player/|net/|share/' "the media layer is below the player"
forbid net 'player/|media/|mci/|share/|platform/' "the endpoints stand alone"
forbid share 'player/|media/|mci/|net/' "the share is below the player"
forbid platform 'player/|media/|mci/|net/|share/' "the platform is the lowest layer"
[ $status -eq 0 ] && echo "layers hold"
exit $status
