#!/usr/bin/env bash
# Starts a private PipeWire with its PulseAudio service (pipewire-pulse) for the tests, with one
# null sink "test_sink" as the default sink, listening on <dir>/pulse/native only, with its
# session manager (WirePlumber, which links streams to the sink) on a private D-Bus of its own.
# Idempotent: a server that already answers there is kept. Clients reach it with
# PULSE_SERVER=unix:<dir>/pulse/native.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mkdir -p "$1" && cd "$1" && pwd)
chmod 700 "$dir"

# Everything stays in $dir, away from a desktop session's bus, display and sound server.
export XDG_RUNTIME_DIR=$dir PIPEWIRE_RUNTIME_DIR=$dir PULSE_RUNTIME_PATH=$dir/pulse HOME=$dir
export XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state
export PULSE_SERVER=unix:$dir/pulse/native
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY PULSE_COOKIE PIPEWIRE_REMOTE

answers() { timeout 5 pactl info >/dev/null 2>&1; }

if ! answers; then
    "$here/pipewire-stop.sh" "$dir"
    setsid pipewire >"$dir/pipewire.log" 2>&1 </dev/null &
    echo $! >"$dir/pipewire.pid"
    for _ in $(seq 100); do [ -S "$dir/pipewire-0" ] && break; sleep 0.05; done
    # The session manager must leave the machine's sound cards, cameras and Bluetooth alone: on
    # a desktop they belong to the user's own PipeWire. (After the 50-*-config files that turn
    # them on, before 90-enable-all that starts them.)
    mkdir -p "$XDG_CONFIG_HOME/wireplumber/main.lua.d" "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
    printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' \
        'libcamera_monitor.enabled = false' >"$XDG_CONFIG_HOME/wireplumber/main.lua.d/51-private.lua"
    echo 'bluez_monitor.enabled = false' >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/51-private.lua"
    dbus-daemon --session --address="unix:path=$dir/bus" --fork --print-pid >"$dir/dbus-daemon.pid"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
    setsid wireplumber >"$dir/wireplumber.log" 2>&1 </dev/null &
    echo $! >"$dir/wireplumber.pid"
    setsid pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 </dev/null &
    echo $! >"$dir/pipewire-pulse.pid"
    for _ in $(seq 100); do answers && break; sleep 0.05; done
    if ! answers; then
        echo "pipewire-pulse in $dir does not answer" >&2
        cat "$dir"/pipewire*.log >&2 2>/dev/null || true
        exit 1
    fi
fi
pactl list short sinks | grep -q test_sink || pactl load-module module-null-sink sink_name=test_sink >/dev/null
# The session manager takes a moment to see the new sink before it can be the default.
for _ in $(seq 100); do
    pactl set-default-sink test_sink 2>/dev/null && [ "$(pactl get-default-sink)" = test_sink ] && break
    sleep 0.05
done
echo "pipewire-pulse ready at unix:$dir/pulse/native"
