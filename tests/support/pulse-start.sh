#!/usr/bin/env bash
# Starts a private PulseAudio server for the tests, with one null sink "test_sink" as the default
# sink, listening on <dir>/native only. Idempotent: a server that already answers there is kept.
# Clients reach it with PULSE_SERVER=unix:<dir>/native.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mkdir -p "$1" && cd "$1" && pwd)
chmod 700 "$dir"

# Everything the server reads or writes stays in $dir; it must not meet a desktop session's bus
# or display, where it could clash with the user's own server.
export PULSE_RUNTIME_PATH=$dir XDG_RUNTIME_DIR=$dir HOME=$dir PULSE_SERVER=unix:$dir/native
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY PULSE_COOKIE

answers() { timeout 5 pactl info >/dev/null 2>&1; }

if ! answers; then
    # A server of ours that no longer answers makes way for a new one.
    "$here/pulse-stop.sh" "$dir"
    # As root it only warns that it is not meant to run so; that is fine for a private server.
    # Without norewinds a null sink stalls each new stream for a second or two.
    pulseaudio --daemonize=yes --exit-idle-time=-1 -n --use-pid-file=yes \
        --realtime=no --high-priority=no --log-target="newfile:$dir/pulse.log" \
        -L "module-null-sink sink_name=test_sink norewinds=1" \
        -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1"
    for _ in $(seq 100); do answers && break; sleep 0.05; done
    if ! answers; then
        echo "the PulseAudio server in $dir does not answer" >&2
        cat "$dir/pulse.log" >&2 2>/dev/null || true
        exit 1
    fi
fi
pactl set-default-sink test_sink
echo "PulseAudio ready at unix:$dir/native"
