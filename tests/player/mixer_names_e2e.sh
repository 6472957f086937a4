#!/usr/bin/env bash
# The installed-style player plays to the private PulseAudio server as a desktop session would,
# and the mixer sees its stream under the player's own name, icon and role.
# Usage: mixer_names_e2e.sh VURO_BINARY (PULSE_SERVER names the private server).
set -euo pipefail
vuro=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
unset VURO_MCI_AO  # the desktop's own output, the sound server

fail() { echo "FAIL: $*" >&2; exit 1; }

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 20 sine 440 gain -20
"$vuro" "$work/tone.wav" &  # no session bus: a player of its own
player=$!

# The properties of the sink input whose process is the player, as `pactl` lists them.
properties() {
    pactl list sink-inputs 2>/dev/null | awk -v pid="$player" '
        /^Sink Input #/ { if (mine) exit; n = 0; mine = 0 }
        /^\t\t[a-z._-]+ = "/ { line[n++] = $0; if ($0 ~ "application.process.id = \"" pid "\"") mine = 1 }
        END { if (mine) for (i = 0; i < n; i++) print line[i] }'
}
for _ in $(seq 200); do
    [ -n "$(properties)" ] && break
    kill -0 "$player" 2>/dev/null || fail "the player ended"
    sleep 0.05
done
props=$(properties)
[ -n "$props" ] || fail "no stream of the player on the sound server"
for want in 'application.name = "VURO媒体播放器"' 'application.icon_name = "vuro"' \
    'media.icon_name = "vuro"' 'media.role = "music"'; do
    grep -qF "$want" <<<"$props" || fail "the stream lacks $want; it has:
$props"
done
echo "mixer names e2e passed"
