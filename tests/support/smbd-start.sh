#!/usr/bin/env bash
# Starts a private smbd for the tests, serving Samba usershares to guests on loopback only.
# Everything it writes lives under <dir>; /etc is left alone. Idempotent: a server already
# running from <dir> is kept. Tests reach it with VURO_SMB_CONF=<dir>/smb.conf.
#
# Port 445 is fixed (a UNC path has no port), so one such server runs per machine at a time.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 <dir>" >&2; exit 2; }
dir=$(realpath -m "$1")
conf=$dir/smb.conf
pidfile=$dir/run/smbd.pid

# A zombie still answers kill -0, and PID 1 of a container may never reap it.
alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ] &&
        tr '\0' ' ' <"/proc/$1/cmdline" | grep -q -e smbd -e samba-dcerpcd
}

serves() {
    smbclient -s "$conf" -N -L //127.0.0.1 -m SMB3 >/dev/null 2>&1
}

port_taken() {
    (exec 3<>/dev/tcp/127.0.0.1/445) 2>/dev/null
}

if [ -s "$pidfile" ] && alive "$(cat "$pidfile")" && serves; then
    echo "smbd already running from $dir"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "smbd-start: must run as root (port 445, guest file access)" >&2
    exit 1
fi
if port_taken; then
    echo "smbd-start: 127.0.0.1:445 is served by another process; stop it first" >&2
    exit 1
fi

# The player names itself by its host name in UNC paths; on Debian that name usually maps to
# 127.0.1.1 in /etc/hosts, so listen there too. Only the files database is asked: no DNS.
name=$(hostname)
name=${name%%.*}
interfaces="127.0.0.1/8"
for a in $(getent -s files ahostsv4 "$name" 2>/dev/null | awk '{print $1}' | sort -u); do
    case $a in
        127.0.0.1) ;;
        127.*) interfaces="$interfaces $a/8" ;;
    esac
done

rm -rf "$dir/usershares" "$dir/run"
mkdir -p "$dir"/{lock,state,cache,private,log,run,ncalrpc,usershares}
# smbd silently ignores a usershare directory that is not root-owned, sticky and closed to others.
chown root:root "$dir/usershares"
chmod 1770 "$dir/usershares"

cat >"$conf" <<EOF
[global]
    server role = standalone server
    interfaces = $interfaces
    bind interfaces only = yes
    smb ports = 445
    disable netbios = yes
    lock directory = $dir/lock
    state directory = $dir/state
    cache directory = $dir/cache
    private dir = $dir/private
    pid directory = $dir/run
    ncalrpc dir = $dir/ncalrpc
    log file = $dir/log/log.%m
    max log size = 1000
    usershare path = $dir/usershares
    usershare max shares = 100
    usershare allow guests = yes
    usershare owner only = no
    map to guest = bad user
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = yes
    client use kerberos = off
EOF

smbd -D -s "$conf" -l "$dir/log"

for _ in $(seq 200); do
    if [ -s "$pidfile" ] && alive "$(cat "$pidfile")" && serves; then
        echo "smbd serving on $interfaces from $dir"
        exit 0
    fi
    sleep 0.05
done
echo "smbd-start: smbd did not come up within 10 s; see $dir/log" >&2
exit 1
