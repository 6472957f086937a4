#!/usr/bin/env bash
# The real player on a private session bus, driven the way the desktop drives it: playerctl for
# status, play-pause, next, metadata, volume and position; a second start hands its file over and
# ends; --new-instance keeps a window of its own.
# Usage: desktop_e2e.sh VURO_BINARY (run under dbus-run-session; media in $VURO_TEST_MEDIA).
set -euo pipefail
vuro=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

fail() { echo "FAIL: $*" >&2; exit 1; }
pc() { playerctl -p vuro "$@" 2>/dev/null || true; }
# Waits (bounded) until "$@" prints the expected text.
await() {
    local want=$1; shift
    for _ in $(seq 100); do
        [ "$("$@")" = "$want" ] && return 0
        sleep 0.05
    done
    fail "$* gave '$("$@")', expected '$want'"
}

ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=30" -ac 2 \
    -metadata title="Long Tone" -metadata artist="Test Artist" -metadata album="Fixtures" \
    "$work/long.mp3"
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=660:duration=30" -ac 2 \
    "$work/second tone.mp3"

"$vuro" "$work/long.mp3" &
first=$!
await Playing pc status
await "Long Tone" pc metadata xesam:title
await "Test Artist" pc metadata xesam:artist
await "Fixtures" pc metadata xesam:album
await "file://$work/long.mp3" pc metadata xesam:url
length=$(pc metadata mpris:length)
[ "$length" -ge 29900000 ] && [ "$length" -le 30100000 ] || fail "length $length"

pc play-pause
await Paused pc status
pc play-pause
await Playing pc status

pc position 10
position=$(pc position)
awk -v p="$position" 'BEGIN { exit !(p >= 9.9 && p < 12) }' || fail "position $position after a seek to 10"

pc volume 0.5
await 0.5 sh -c "playerctl -p vuro volume 2>/dev/null | cut -c1-3"

pc loop Playlist
await Playlist pc loop
pc loop None
await None pc loop

# A second start hands its file over and ends; the running player plays it.
start=$(date +%s%N)
"$vuro" "$work/second tone.mp3" || fail "the second start failed"
echo "hand-over took $(( ($(date +%s%N) - start) / 1000000 )) ms"
kill -0 "$first" || fail "the running player ended"
await "file://$work/second%20tone.mp3" pc metadata xesam:url
await Playing pc status

# Next while the only track plays: the list ends, as the next button makes it.
pc next
await Stopped pc status

# --new-instance: a window of its own beside the first, under a name of its own.
"$vuro" --new-instance "$work/long.mp3" &
second=$!
await 2 sh -c "playerctl -l 2>/dev/null | grep -c '^vuro'"
kill "$second"
wait "$second" 2>/dev/null || true

kill -0 "$first" || fail "the first player ended"
dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.vuro /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Quit
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.05; done
kill -0 "$first" 2>/dev/null && fail "Quit left the player running"
echo "desktop e2e passed"
