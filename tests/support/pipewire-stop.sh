#!/usr/bin/env bash
# Stops the private PipeWire that pipewire-start.sh started in <dir>. Nothing to stop is fine.
set -euo pipefail
dir=$1
# A zombie counts as gone: its parent may be slow to reap it.
alive() { local s; s=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) && [ -n "$s" ] && [ "$s" != Z ]; }

for name in pipewire-pulse wireplumber pipewire dbus-daemon; do
    [ -s "$dir/$name.pid" ] || continue
    pid=$(cat "$dir/$name.pid")
    if alive "$pid" && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ]; then
        kill "$pid"
        for _ in $(seq 100); do alive "$pid" || break; sleep 0.02; done
        if alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    fi
    rm -f "$dir/$name.pid"
done
rm -rf "$dir/pulse" "$dir/pipewire-0" "$dir/pipewire-0.lock" "$dir/bus"
