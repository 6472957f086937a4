#!/usr/bin/env bash
# Stops the private smbd that smbd-start.sh started from <dir>, by its pid files only.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 <dir>" >&2; exit 2; }
dir=$(realpath -m "$1")

alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ] &&
        tr '\0' ' ' <"/proc/$1/cmdline" | grep -q -e smbd -e samba-dcerpcd
}

# smbd -D leads its own process group (its per-connection children belong to it);
# samba-dcerpcd, started on demand, lives in a group of its own.
for name in smbd samba-dcerpcd; do
    pidfile=$dir/run/$name.pid
    [ -s "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    alive "$pid" || continue
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
        alive "$pid" || break
        sleep 0.05
    done
    if alive "$pid"; then
        kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    fi
done
rm -f "$dir/run/smbd.pid" "$dir/run/samba-dcerpcd.pid"
echo "smbd stopped ($dir)"
