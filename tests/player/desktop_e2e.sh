#!/usr/bin/env bash
# The real player on a private session bus, driven the way the desktop drives it: playerctl for
# status, play-pause, next, metadata, volume and position; the command line (--help, --version,
# an unknown option); a second start hands its files over and ends; a hand-over the running
# player could not take in time is left to the new start; --new-instance keeps a window of its
# own, with relative paths made absolute.
# Usage: desktop_e2e.sh VURO_BINARY (run under dbus-run-session; media in $VURO_TEST_MEDIA).
set -euo pipefail
vuro=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/e2e_common.sh"
# The player of process $1, started with --new-instance or after a hand-over it gave up on.
instance() { playerctl -p "vuro.instance$1" "${@:2}" 2>/dev/null || true; }

ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=30" -ac 2 \
    -metadata title="Long Tone" -metadata artist="Test Artist" -metadata album="Fixtures" \
    "$work/long.mp3"
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=660:duration=30" -ac 2 \
    "$work/second tone.mp3"

ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=880:duration=30" -ac 2 \
    "$work/third.mp3"

# The command line answers without a window and without a player: no bus name is ever taken.
out=$(timeout 10 "$vuro" --help) || fail "--help exited with $?"
grep -q '^Usage: vuro' <<<"$out" || fail "--help printed: $out"
out=$(timeout 10 "$vuro" --version) || fail "--version exited with $?"
[ "$out" = "vuro 0.26" ] || fail "--version printed: $out"
status=0
timeout 10 "$vuro" --bogus "$work/long.mp3" >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 2 ] || fail "an unknown option exited with $status"
[ ! -s "$work/out" ] || fail "an unknown option printed to standard output"
[ "$(head -1 "$work/err")" = "vuro: unknown option '--bogus'" ] || fail "complaint: $(cat "$work/err")"
grep -q '^Usage: vuro' "$work/err" || fail "no usage after the complaint"
[ -z "$(playerctl -l 2>/dev/null | grep '^vuro' || true)" ] || fail "a player was started"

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

# Options change nothing in the running player: nothing is handed over. A file handed over would
# end the track at once; the track is still the same after it has played on for a while.
for option in --help --version --bogus; do "$vuro" "$option" >/dev/null 2>&1 || true; done
from=$(pc position)
await 1 sh -c "playerctl -p vuro position 2>/dev/null | awk -v p=$from '{ print (\$1 >= p + 0.5) }'"
[ "$(pc metadata xesam:url)" = "file://$work/long.mp3" ] || fail "an option reached the player"
[ "$(pc status)" = Playing ] || fail "an option stopped the player"

# A second start hands its files over and ends; the running player plays them from the first.
start=$(date +%s%N)
"$vuro" "$work/second tone.mp3" "$work/third.mp3" || fail "the second start failed"
echo "hand-over took $(( ($(date +%s%N) - start) / 1000000 )) ms"
kill -0 "$first" || fail "the running player ended"
await "file://$work/second%20tone.mp3" pc metadata xesam:url
await Playing pc status

# A hand-over the running player cannot take in time (it is stopped): the new start gives up and
# plays in a window of its own, and the old player, resumed, leaves that hand-over alone.
kill -STOP "$first"
"$vuro" "$work/long.mp3" &
late=$!
await "file://$work/long.mp3" instance "$late" metadata xesam:url
kill "$late"
wait "$late" 2>/dev/null || true
kill -CONT "$first"
# Two round trips: the first is answered after the late hand-over was judged, the second after
# anything that judgement may have queued.
pc metadata xesam:url >/dev/null
await "file://$work/second%20tone.mp3" pc metadata xesam:url

# Next goes on to the second file handed over (a late hand-over taken would have replaced that
# list); next on the last ends the list.
pc next
await "file://$work/third.mp3" pc metadata xesam:url
pc next
await Stopped pc status

# --new-instance: a window of its own beside the first, under a name of its own; several files
# named by relative paths are the list, as absolute paths.
(cd "$work" && exec "$vuro" --new-instance long.mp3 "./second tone.mp3") &
second=$!
await 2 sh -c "playerctl -l 2>/dev/null | grep -c '^vuro'"
await "file://$work/long.mp3" instance "$second" metadata xesam:url
instance "$second" next
await "file://$work/second%20tone.mp3" instance "$second" metadata xesam:url
kill "$second"
wait "$second" 2>/dev/null || true

kill -0 "$first" || fail "the first player ended"
dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.vuro /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Quit
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.05; done
kill -0 "$first" 2>/dev/null && fail "Quit left the player running"
echo "desktop e2e passed"
