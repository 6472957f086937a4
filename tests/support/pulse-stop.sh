#!/usr/bin/env bash
# Stops the private PulseAudio server that pulse-start.sh started in <dir>. Nothing to stop is fine.
set -euo pipefail
dir=$1
# A zombie counts as gone: the daemon's parent may be slow to reap it.
alive() { local s; s=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) && [ -n "$s" ] && [ "$s" != Z ]; }

if [ -s "$dir/pid" ]; then
    pid=$(cat "$dir/pid")
    if alive "$pid" && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = pulseaudio ]; then
        kill "$pid"
        for _ in $(seq 100); do alive "$pid" || break; sleep 0.02; done
        if alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    fi
fi
rm -f "$dir/pid" "$dir/native"
