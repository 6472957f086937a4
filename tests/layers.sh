#!/usr/bin/env bash
# The layers point one way (README, Layout), checked twice: in the includes of each folder of src/
# and in the CMake target graph (what each library links), so that a layer cannot reach another
# through a link line or a transitive include path the include check does not see.
# Usage: layers.sh PROJECT_DIR [CMAKE [GENERATOR]]
set -euo pipefail
root=$1
cmake=${2:-cmake}
generator=${3:-Ninja}
src=$root/src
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
forbid player 'mci/|media/MciLayer\.h' "the player reaches playback through the media layer, which keeps the MCI library's types to itself"
forbid mci 'media/|player/|net/|share/' "the MCI library is below them"
forbid media 'player/|net/|share/|mci/smb/|mci/cd/|mci/midi/' "the media layer is below the player and sees the MCI library's public face only"
# The player may include any media header but MciLayer.h, so no other one may bring the MCI
# library's headers with it.
leaks=$(grep -lE '^#include [<"]mci/' "$src"/media/*.h | grep -v '/MciLayer\.h$' || true)
if [ -n "$leaks" ]; then
    echo "only media/MciLayer.h of the media headers may include the MCI library:" >&2
    echo "$leaks" >&2
    status=1
fi
forbid net 'player/|media/|mci/|share/|platform/' "the endpoints stand alone"
forbid share 'player/|media/|mci/|net/' "the share is below the player"
forbid platform 'player/|media/|mci/|net/|share/' "the platform is the lowest layer"

# The player engine holds the player's state without a window: no widget, no skin geometry, no
# shown text; the window turns its reports into those.
engine_files=("$src"/player/PlayerEngine.* "$src"/player/Engine*.* "$src"/player/BeatTimer.* \
              "$src"/player/PlayerCommands.h)
hits=$(grep -nE "^#include [<\"]($widgets|QtGui|QGuiApplication|player/TVP2|player/Texts|player/SkinWidgets|platform/skin/)" "${engine_files[@]}" || true)
if [ -n "$hits" ]; then
    echo "the player engine must not include widgets, the skin or the shown texts:" >&2
    echo "$hits" >&2
    status=1
fi

# The target graph of the program alone (no tests, no benchmarks), from a configure of its own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "$cmake" -S "$root" -B "$work/build" -G "$generator" -DVURO_TESTS=OFF -DVURO_BENCH=OFF \
    --graphviz="$work/graph.dot" >"$work/configure.log" 2>&1; then
    cat "$work/configure.log" >&2
    echo "the target graph could not be made" >&2
    exit 1
fi
# Every edge "A B HOW": target A links B directly, publicly or privately (CMake draws a private
# link dotted).
awk '
    /legend/ { next }
    /\[ label = "/ { match($0, /"node[0-9]+"/); id = substr($0, RSTART, RLENGTH)
                     match($0, /label = "[^"]*"/); name[id] = substr($0, RSTART + 9, RLENGTH - 10) }
    / -> / { from[++n] = $1; to[n] = $3; how[n] = /style = dotted/ ? "private" : "public" }
    END { for (i = 1; i <= n; i++) print name[from[i]], name[to[i]], how[i] }
' "$work/graph.dot" >"$work/edges"

# What each library of ours is, and which of ours it may link. A target missing here fails, so
# that a new library states its layer.
declare -A layer=(
    [vuro_base]=platform [vuro_profile]=platform [vuro_volume]=platform [vuro_skin]=platform
    [vuro_system]=platform [vuro_tags]=platform [vuro_mpris]=platform [vuro_hand_over]=platform
    [vuro_mci]=mci [vuro_mci_smb]=mci
    [vuro_media]=media [vuro_media_component]=media
    [vuro_net]=net
    [vuro_share]=share
    [vuro_player]=player [vuro_player_core]=player [vuro_playlist_format]=player
    [vuro_command_line]=player [vuro]=player [vuro-player]=player
    [skinpaint]=tools [skinpaint_core]=tools
)
declare -A may_link=(
    [platform]='vuro_base vuro_profile vuro_volume vuro_skin vuro_system vuro_tags vuro_mpris vuro_hand_over'
    [mci]='vuro_mci_smb vuro_base vuro_profile'
    [media]='vuro_media_component vuro_mci vuro_base vuro_profile'
    [net]=''
    [share]='vuro_base vuro_system'
    [player]='vuro-player vuro_player vuro_player_core vuro_playlist_format vuro_command_line vuro_media vuro_net vuro_share vuro_base vuro_profile vuro_volume vuro_skin vuro_system vuro_tags vuro_mpris vuro_hand_over'
    [tools]='skinpaint_core vuro_skin vuro_base'
)
while read -r from to how; do
    case $from in *::* | */*) continue ;; esac  # a library from outside links what it links
    [ -n "${layer[$from]:-}" ] || { echo "target $from has no layer in tests/layers.sh" >&2; status=1; continue; }
    case $to in
    Qt6::Widgets | Qt6::Gui)
        if [ "${layer[$from]}" != player ] && [ "${layer[$from]}" != tools ]; then
            echo "$from ($to): widgets live in the player" >&2
            status=1
        fi ;;
    vuro_mci*)
        # Linked publicly, the MCI library's headers and usage would reach whoever links the
        # media layer. (No player target may link it at all: may_link leaves it out.)
        if [ "${layer[$from]}" = media ] && [ "$how" != private ]; then
            echo "$from links $to publicly: the MCI library would show above the media layer" >&2
            status=1
        fi
        ;;&
    vuro*)
        if [[ " ${may_link[${layer[$from]}]} " != *" $to "* ]]; then
            echo "$from (${layer[$from]}) must not link $to (${layer[$to]:-unknown})" >&2
            status=1
        fi ;;
    esac
done <"$work/edges"
[ $status -eq 0 ] && echo "layers hold"
exit $status
