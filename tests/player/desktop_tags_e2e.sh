#!/usr/bin/env bash
# What the desktop's "now playing" shows of the real player on a private session bus: the track
# number, the album artist and the embedded cover (a file under $XDG_CACHE_HOME/vuro/ that holds
# the picture, removed when the next track shows and when the player ends).
# Usage: desktop_tags_e2e.sh VURO_BINARY (run under dbus-run-session).
set -euo pipefail
vuro=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME=$work/cache

AWAIT_TRIES=200
. "$(dirname "$0")/e2e_common.sh"
covers() { find "$work/cache/vuro" -type f 2>/dev/null | wc -l; }

ffmpeg -hide_banner -loglevel error -f lavfi -i color=c=green:s=32x32 -frames:v 1 "$work/cover.png"
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=30" -ac 2 \
    "$work/tone.mp3"
ffmpeg -hide_banner -loglevel error -i "$work/tone.mp3" -i "$work/cover.png" -map 0 -map 1 \
    -c copy -id3v2_version 3 -metadata title="Covered" -metadata track=5/9 \
    -metadata album_artist="Various Artists" -metadata:s:v comment="Cover (front)" \
    "$work/covered.mp3"
ffmpeg -hide_banner -loglevel error -i "$work/tone.mp3" -c copy -metadata title="Bare" \
    "$work/bare.mp3"

"$vuro" "$work/covered.mp3" &
player=$!
await Covered pc metadata xesam:title
await 5 pc metadata xesam:trackNumber
await "Various Artists" pc metadata xesam:albumArtist
art=$(pc metadata mpris:artUrl)
[[ $art == "file://$work/cache/vuro/"*.png ]] || fail "artUrl '$art'"
cmp "${art#file://}" "$work/cover.png" || fail "the cover file does not hold the picture"

# The next track has no cover: the old one goes, and no artUrl is shown.
"$vuro" "$work/bare.mp3" || fail "the hand-over failed"
await Bare pc metadata xesam:title
[ -z "$(pc metadata mpris:artUrl)" ] || fail "an artUrl for a track without a cover"
[ -e "${art#file://}" ] && fail "the cover of a track no longer shown is still there"
await 0 covers

# Back to the covered track, then the player ends: its cover goes with it.
"$vuro" "$work/covered.mp3" || fail "the hand-over failed"
await 1 covers
dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.vuro /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Quit
for _ in $(seq 100); do kill -0 "$player" 2>/dev/null || break; sleep 0.05; done
kill -0 "$player" 2>/dev/null && fail "Quit left the player running"
[ "$(covers)" = 0 ] || fail "the cover outlived the player"
echo "desktop tags e2e passed"
