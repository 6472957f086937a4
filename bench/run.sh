#!/usr/bin/env bash
# The player beside the mpv command-line player and Audacious, in one run: builds in release
# mode, makes its own media, plays the same files on a private PulseAudio server with null sinks
# (the output users have), and prints the figures and the ratios player/mpv, each the median of
# several runs.
#
#   bench/run.sh [BUILD_DIR]       default: build-bench-release beside this folder
#
# Environment: VURO_BENCH_ROUNDS (60 s rounds, default 3), VURO_BENCH_STARTS (start-up runs of
# each player, default 7), VURO_BENCH_SECONDS (length of the long clips, default 60),
# VURO_BENCH_PARTS (the parts to run, default all of them: steady start handover joins ticks
# others; figures of the parts left out print as nan).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

# Ports 8888/8889 of the player and the endpoint benchmark's listener stay inside a network
# namespace of this run, so that nothing else on the machine meets them (loopback only).
if [ -z "${VURO_BENCH_NETNS:-}" ] && command -v unshare >/dev/null && command -v ip >/dev/null &&
    unshare -n true 2>/dev/null; then
    export VURO_BENCH_NETNS=1
    exec unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

build=$(mkdir -p "${1:-$root/build-bench-release}" && cd "${1:-$root/build-bench-release}" && pwd)
rounds=${VURO_BENCH_ROUNDS:-3}
starts=${VURO_BENCH_STARTS:-7}
seconds=${VURO_BENCH_SECONDS:-60}
parts=" ${VURO_BENCH_PARTS:-steady start handover joins ticks others} "
parts=${parts//,/ }
part() { [[ $parts == *" $1 "* ]]; }
began=$(date +%s.%N)
log() { printf '%s  %s\n' "$(date +%T)" "$*" >&2; }

for tool in mpv audacious audtool ffmpeg Xvfb pulseaudio pipewire pipewire-pulse wireplumber parec \
    pactl dbus-daemon dbus-send; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/packages.txt)" >&2; exit 1; }
done

# ---- build ----------------------------------------------------------------------------------
log "building in $build (Release)"
configured=0
for attempt in 1 2 3; do
    if cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVURO_TESTS=OFF \
        -DVURO_BENCH=ON >"$build/configure.log" 2>&1; then
        configured=1
        break
    fi
    # Another developer's half-written CMake edit; it is usually whole again a minute later.
    log "configure failed (attempt $attempt), retrying in 60 s: see $build/configure.log"
    sleep 60
done
[ "$configured" = 1 ] || { cat "$build/configure.log" >&2; exit 1; }
targets="vuro bench_launch bench_player bench_start_trace"
# The list is read whole first: grep -q would end the pipe early, and pipefail would count
# ninja's broken pipe as a failure.
known_targets=$(ninja -C "$build" -t targets all 2>/dev/null || true)
for optional in bench_playlist bench_net; do
    if grep -q "^$optional:" <<<"$known_targets"; then
        targets="$targets $optional"
    fi
done
# shellcheck disable=SC2086
cmake --build "$build" --target $targets >"$build/build.log" 2>&1 ||
    { tail -40 "$build/build.log" >&2; exit 1; }
built=$(date +%s.%N)

vuro=$build/src/player/vuro
launch=$build/bench/player/bench_launch
inside=$build/bench/player/bench_player

# ---- media, private homes, display, sound server --------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/vuro-bench-XXXXXX")
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    # Sound written as fast as it decodes: memory, not the disk, so that the disk is not timed.
    wavs=$(mktemp -d /dev/shm/vuro-bench-XXXXXX)
else
    wavs=$work/wav
    mkdir -p "$wavs"
fi
xvfb_pid=""
load_pids=()
cleanup() {
    for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -d "$work/pulse" ] && "$root/tests/support/pulse-stop.sh" "$work/pulse" >/dev/null 2>&1
    [ -d "$work/pw" ] && "$root/tests/support/pipewire-stop.sh" "$work/pw" >/dev/null 2>&1
    [ -d "$work/smb" ] && "$root/tests/support/smbd-stop.sh" "$work/smb" >/dev/null 2>&1
    rm -rf "$work" "$wavs"
}
trap cleanup EXIT

log "making media in $work"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
mp3=$work/tone${seconds}s.mp3
mpg=$work/clip${seconds}s.mpg
ff -f lavfi -i "sine=frequency=440:duration=$seconds" -ac 2 -b:a 128k "$mp3"
ff -f lavfi -i "testsrc=duration=$seconds:size=320x240:rate=25" \
    -f lavfi -i "sine=frequency=330:duration=$seconds" -c:v mpeg1video -b:v 800k -c:a mp2 \
    -shortest "$mpg"
# The list of the joins: two MP3s from one encoder, then a WAV file at another rate.
ff -f lavfi -i "sine=frequency=440:duration=3" -ac 2 -b:a 128k "$work/first.mp3"
ff -f lavfi -i "sine=frequency=660:duration=3" -ac 2 -b:a 128k "$work/second.mp3"
ff -f lavfi -i "sine=frequency=880:duration=2" -ac 2 -ar 48000 "$work/third.wav"

# Neither player reads the user's configuration, and neither meets the user's sound server.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER PULSE_SINK WAYLAND_DISPLAY VURO_MCI_AO VURO_MCI_VO QT_QPA_PLATFORM
# No session bus: nothing may start one (Audacious would autolaunch one through the display).
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus

exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
log "Xvfb on $DISPLAY"

mpv_base=(mpv --no-config --really-quiet --no-terminal)

median() {
    sort -g | awk '{ v[NR] = $1 }
        END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
              else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
column() { awk -v c="$1" '{ print $c }' "$2"; }

# ---- 1. CPU, peak memory and dropouts while playing the long clips -------------------------
# A private PulseAudio server with one null sink per player, each recorded from its monitor.
# Each round plays the MP3 in the player, mpv, Audacious headless and Audacious with its window,
# all at once, so that the round takes one clip's length and all meet the same load: a bounded
# busy loop per core at nice 10 beside them, as ordinary background work. Then the video in the
# player and mpv (no load, no recording). mpv ends by itself; the player and Audacious, whose
# windows stay open, are ended 3 s after the clip's length, by which time their play has ended.
# Between the fifth second and five seconds before the end, each player's processor time is read
# per thread from /proc (bench_launch threads).
"$root/tests/support/pulse-start.sh" "$work/pulse" >/dev/null
export PULSE_SERVER=unix:$work/pulse/native
players_all="vuro mpv audh audw"
for k in $players_all; do
    pactl load-module module-null-sink sink_name="bench_$k" norewinds=1 >/dev/null
    mkdir -p "$work/home-$k"
done
pactl set-default-sink test_sink
limit=$((seconds + 3))
if [ "$seconds" -ge 20 ]; then warm=5 window=$((seconds - 10)); else
    warm=$((seconds / 4)) window=$((seconds / 2)); fi
busy() { nice -n 10 timeout "$1" sh -c 'while :; do :; done' & load_pids+=($!); }
player_under() {  # the program that bench_launch runs, below the subshell PID
    local pid=$1 next comm
    for _ in $(seq 50); do
        comm=$(cat "/proc/$pid/comm" 2>/dev/null) || return
        if [ "$comm" != bash ] && [ "$comm" != bench_launch ]; then echo "$pid"; return; fi
        next=$(pgrep -P "$pid" | head -1)
        if [ -n "$next" ]; then pid=$next; else sleep 0.1; fi
    done
}
play_mp3() {  # play_mp3 KEY: one player on its own sink, measured
    local k=$1 home=$work/home-$1
    case $k in
        vuro) PULSE_SINK=bench_vuro "$launch" run "$limit" -- "$vuro" "$mp3" 2>/dev/null ;;
        mpv) PULSE_SINK=bench_mpv "$launch" run $((seconds + 30)) -- "${mpv_base[@]}" \
            --no-video --ao=pulse "$mp3" ;;
        audh) HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local PULSE_SINK=bench_audh \
            "$launch" run "$limit" -- audacious -H "$mp3" 2>/dev/null ;;
        audw) HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local PULSE_SINK=bench_audw \
            "$launch" run "$limit" -- audacious "$mp3" 2>/dev/null ;;
    esac
}
for r in $(seq "$rounds"); do
    part steady || break
    log "round $r/$rounds: ${seconds} s MP3 in the player, mpv and Audacious (-H and window), loaded"
    recorders=() launchers=() samplers=()
    for k in $players_all; do
        parec -d "bench_$k.monitor" --raw --format=s16le --rate=44100 --channels=1 \
            --latency-msec=10 >"$work/rec.$k.raw" &
        recorders+=($!)
    done
    load_pids=()
    for _ in $(seq "$(nproc)"); do busy $((seconds + 8)); done
    sleep 0.3
    for k in $players_all; do
        play_mp3 "$k" >>"$work/cpu.mp3.$k" &
        launchers+=($!)
    done
    sleep "$warm"
    for i in 0 1 2 3; do
        k=$(echo $players_all | cut -d' ' -f$((i + 1)))
        pid=$(player_under "${launchers[$i]}")
        if [ -n "$pid" ]; then
            "$launch" threads "$pid" "$window" >>"$work/threads.$k" 2>/dev/null &
            samplers+=($!)
        fi
    done
    wait "${launchers[@]}" "${samplers[@]}" || true
    sleep 0.3
    kill "${recorders[@]}" "${load_pids[@]}" 2>/dev/null || true
    wait "${recorders[@]}" "${load_pids[@]}" 2>/dev/null || true
    load_pids=()
    for k in $players_all; do
        "$launch" gap "$work/rec.$k.raw" 44100 >>"$work/drop.$k" 2>/dev/null || echo "nan nan nan" >>"$work/drop.$k"
    done

    log "round $r/$rounds: ${seconds} s MPEG-1 in the player and mpv"
    launchers=()
    PULSE_SINK=bench_mpv "$launch" run $((seconds + 30)) -- "${mpv_base[@]}" --vo=null --ao=pulse \
        "$mpg" >>"$work/cpu.mpg.mpv" &
    launchers+=($!)
    PULSE_SINK=bench_vuro VURO_MCI_VO=null "$launch" run "$limit" -- "$vuro" "$mpg" \
        >>"$work/cpu.mpg.vuro" 2>/dev/null &
    launchers+=($!)
    wait "${launchers[@]}" || true
done

# ---- 1b. the same steady play on a PulseAudio sink with rewinds and on PipeWire ------------
# How often the server asks for sound sets most of a player's cost: a PulseAudio sink that can
# rewind takes large blocks at a time, while a sink without rewinds (above) and PipeWire, whose
# graph runs in quanta of about 20 ms, ask some fifty times a second. The player, mpv and
# Audacious (headless) play at once, each on its own null sink, under the same busy loops.
steady_elsewhere() {  # steady_elsewhere LABEL: one round on the server at PULSE_SERVER
    local label=$1 k i=0 launchers=() samplers=() pid
    load_pids=()
    for _ in $(seq "$(nproc)"); do busy $((seconds + 8)); done
    sleep 0.3
    for k in vuro mpv audh; do
        play_mp3 "$k" >/dev/null &
        launchers+=($!)
    done
    sleep "$warm"
    for k in vuro mpv audh; do
        pid=$(player_under "${launchers[$i]}")
        if [ -n "$pid" ]; then
            "$launch" threads "$pid" "$window" >>"$work/threads.$label.$k" 2>/dev/null &
            samplers+=($!)
        fi
        i=$((i + 1))
    done
    wait "${launchers[@]}" "${samplers[@]}" || true
    kill "${load_pids[@]}" 2>/dev/null || true
    wait "${load_pids[@]}" 2>/dev/null || true
    load_pids=()
}
for module in $(pactl list short modules | awk '/sink_name=bench_/ { print $1 }'); do
    pactl unload-module "$module"
done
for k in vuro mpv audh audw; do
    pactl load-module module-null-sink sink_name="bench_$k" >/dev/null  # with rewinds
done
pactl set-default-sink test_sink
for r in $(seq "$rounds"); do
    part steady || break
    log "round $r/$rounds: ${seconds} s MP3 on PulseAudio sinks with rewinds, loaded"
    steady_elsewhere rewinds
done
if part steady; then
    unset PULSE_SERVER
    "$root/tests/support/pipewire-start.sh" "$work/pw" >/dev/null
    export PULSE_SERVER=unix:$work/pw/pulse/native
    for k in vuro mpv audh; do pactl load-module module-null-sink sink_name="bench_$k" >/dev/null; done
    for r in $(seq "$rounds"); do
        log "round $r/$rounds: ${seconds} s MP3 on PipeWire (pipewire-pulse), loaded"
        steady_elsewhere pipewire
    done
    unset PULSE_SERVER
    "$root/tests/support/pipewire-stop.sh" "$work/pw" >/dev/null 2>&1 || true
fi
unset PULSE_SERVER

# ---- 2. start to the first sound written ----------------------------------------------------
# Both write their sound to a WAV file; the figure is the time from the fork to the first byte
# of sound in it. The order alternates so that a drift of the machine's load favours neither.
first_vuro() {
    VURO_MCI_AO="pcm:$wavs/vuro.wav" "$launch" first-audio "$wavs/vuro.wav" 20 -- "$vuro" "$mp3" \
        2>/dev/null >>"$work/first.vuro" || true
}
first_mpv() {
    "$launch" first-audio "$wavs/mpv.wav" 20 -- "${mpv_base[@]}" --no-video --ao=pcm \
        --ao-pcm-file="$wavs/mpv.wav" "$mp3" >>"$work/first.mpv" || true
}
# The player's start split into steps, in runs of its own (the preloaded library that notes
# them stays out of the figure above): bench/player/start_trace.cpp.
first_steps() {
    rm -f "$work/steps"
    VURO_START_TRACE=$work/steps LD_PRELOAD=$build/bench/player/bench_start_trace.so \
        VURO_MCI_AO="pcm:$wavs/vuro.wav" "$launch" first-audio "$wavs/vuro.wav" 20 -- "$vuro" "$mp3" \
        >/dev/null 2>&1 || return 0
    awk '{ t[$1] = $2 } END {
        n = split("loaded:vuro-player window mpv_create loadfile open_done landed play sound", s, " ")
        for (i = 1; i <= n; i++) printf "%s%.1f", (i > 1 ? " " : ""), (t[s[i]] - t["fork"]) / 1e6
        printf "\n" }' "$work/steps" >>"$work/first.steps"
}
if part start; then
    log "start to first audio: $starts runs of each"
    for i in $(seq "$starts"); do
        if [ $((i % 2)) = 1 ]; then first_vuro; first_mpv; else first_mpv; first_vuro; fi
    done
    for i in $(seq "$starts"); do first_steps; done
fi

# ---- 2b. a second start handing its file to the running player -------------------------------
# On a private session bus: the player (and Audacious, headless) started with one file; then each
# second start with another file is timed from the fork to its exit, which it reaches once the
# running one has taken the file. Both play to the private PulseAudio server's null sink.
handover_bench() {  # handover_bench KEY OWNED_NAME FIRST_COMMAND... -- SECOND_COMMAND...
    local k=$1 name=$2
    shift 2
    local first=() second=()
    while [ "$1" != -- ]; do first+=("$1"); shift; done
    shift
    second=("$@")
    (
        export PULSE_SERVER=unix:$work/pulse/native
        bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
            --address="unix:path=$work/handover-$k.bus" | head -2 | paste -sd' ')
        export DBUS_SESSION_BUS_ADDRESS=${bus% *}
        bus_pid=${bus##* }
        "${first[@]}" >/dev/null 2>&1 &
        running=$!
        for _ in $(seq 200); do
            dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
                org.freedesktop.DBus.NameHasOwner "string:$name" 2>/dev/null |
                grep -q 'boolean true' && break
            sleep 0.05
        done
        sleep 1  # past the start-up's own work, as a user's second start would be
        for _ in $(seq "$starts"); do
            "$launch" run 10 -- "${second[@]}" 2>/dev/null |
                awk '$4 == "self" { print $3 * 1000 }' >>"$work/handover.$k" || true
        done
        kill "$running" 2>/dev/null
        wait "$running" 2>/dev/null
        kill "$bus_pid" 2>/dev/null
    ) || true
}
touch "$work/handover.vuro" "$work/handover.aud"
if part handover; then
    log "hand-over of a second start: $starts runs of each"
    VURO_MCI_AO=null handover_bench vuro org.mpris.MediaPlayer2.vuro "$vuro" "$mp3" -- \
        "$vuro" "$work/first.mp3"
    handover_bench aud org.atheme.audacious audacious -H "$mp3" -- audacious "$work/first.mp3"
fi

# ---- 3. the silence between two tracks ------------------------------------------------------
# Real time needs a real output: a private PulseAudio server with a null sink, recorded from the
# sink's monitor while each player plays a two-track list.
log "gap between tracks: private PulseAudio server"
record() {  # record OUT COMMAND...: records while COMMAND runs
    local out=$1
    shift
    parec -d test_sink.monitor --raw --format=s16le --rate=44100 --channels=1 \
        --latency-msec=10 >"$out" &
    local rec=$!
    sleep 0.3
    "$@" >/dev/null 2>&1 || true
    sleep 0.3
    kill "$rec"
    wait "$rec" 2>/dev/null || true
}
# Each line: the longest silence, the seconds of sound, the dropouts, then the silence at each
# join (3 s: MP3 -> MP3, 6 s: MP3 -> WAV at 48 kHz).
joins() {
    local list=("$work/first.mp3" "$work/second.mp3" "$work/third.wav")
    record "$work/gap.raw" "$inside" list "${list[@]}"
    "$launch" gap "$work/gap.raw" 44100 3 6 >>"$work/gap.vuro" || true
    record "$work/gap.raw" "${mpv_base[@]}" --no-video --ao=pulse "${list[@]}"
    "$launch" gap "$work/gap.raw" 44100 3 6 >>"$work/gap.mpv" || true
    # Audacious stays open at the end of its list: ended once the list has played.
    record "$work/gap.raw" env HOME="$work/home-audj" XDG_CONFIG_HOME="$work/home-audj/.config" \
        XDG_DATA_HOME="$work/home-audj/.local" "$launch" run 10 -- audacious -H "${list[@]}"
    "$launch" gap "$work/gap.raw" 44100 3 6 >>"$work/gap.aud" || true
}
# Next pressed about a second into the first track: milliseconds until the second is heard on
# the monitor. The player's button is pressed inside its window; mpv's press is a
# playlist-next on its IPC socket, Audacious' the `audtool playlist-advance` a user's shortcut
# or script would run (its own start, a few milliseconds, counts as the click's path).
next_heard() {
    "$inside" next test_sink.monitor "$work/first.mp3" "$work/second.mp3" 660 \
        >>"$work/next.vuro" 2>/dev/null || true
    rm -f "$work/mpv.sock"
    "${mpv_base[@]}" --no-video --ao=pulse --input-ipc-server="$work/mpv.sock" \
        "$work/first.mp3" "$work/second.mp3" >/dev/null 2>&1 &
    local player=$!
    for _ in $(seq 100); do [ -S "$work/mpv.sock" ] && break; sleep 0.02; done
    sleep 1
    "$inside" heard test_sink.monitor 660 "unix:$work/mpv.sock" '{"command":["playlist-next"]}' \
        >>"$work/next.mpv" 2>/dev/null || true
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    (
        bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
            --address="unix:path=$work/next-aud.bus" | head -2 | paste -sd' ')
        export DBUS_SESSION_BUS_ADDRESS=${bus% *} HOME=$work/home-audn
        export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local
        audacious -H "$work/first.mp3" "$work/second.mp3" >/dev/null 2>&1 &
        player=$!
        for _ in $(seq 100); do
            [ "$(audtool current-song-output-length-seconds 2>/dev/null)" -ge 1 ] 2>/dev/null && break
            sleep 0.02
        done
        "$inside" heard test_sink.monitor 660 audtool playlist-advance >>"$work/next.aud" \
            2>/dev/null || true
        kill "$player" 2>/dev/null || true
        wait "$player" 2>/dev/null || true
        kill "${bus##* }" 2>/dev/null || true
    ) || true
}
# The GUI thread's longest stall (the event loop not turning) while a receive asks an address
# whose port drops the handshake (the attempts take their whole 3 s budget), and while a file on
# an SMB share (the private smbd, loopback) opens. Both need this run's own network namespace:
# the silent port is 8888 and smbd's is 445.
stalls() {
    [ -n "${VURO_BENCH_NETNS:-}" ] || return 0
    "$inside" stall receive 127.0.0.4 4 >>"$work/stall.receive" 2>/dev/null || true
    [ -f "$work/smb/smb.conf" ] || return 0
    VURO_SMB_CONF=$work/smb/smb.conf "$inside" stall open "\\\\127.0.0.1\\VUROBENCH\\first.mp3" 2 \
        >>"$work/stall.smb" 2>/dev/null || true
}
if [ -n "${VURO_BENCH_NETNS:-}" ] && command -v smbd >/dev/null && command -v net >/dev/null; then
    # The share is read as the guest account: it must be able to pass through this run's folder.
    chmod o+x "$work"
    mkdir -p "$work/share"
    cp "$work/first.mp3" "$work/share/"
    chmod -R o+rX "$work/share"
    if "$root/tests/support/smbd-start.sh" "$work/smb" >/dev/null 2>&1; then
        net -s "$work/smb/smb.conf" usershare add VUROBENCH "$work/share" "bench" Everyone:R \
            guest_ok=y >/dev/null 2>&1 || true
    fi
fi
touch "$work/next.mpv" "$work/next.aud" "$work/stall.receive" "$work/stall.smb" "$work/gap.aud"
for i in $(seq "$rounds"); do
    part joins || break
    (
        export PULSE_SERVER=unix:$work/pulse/native
        joins
        next_heard
        stalls
    )
done
"$root/tests/support/pulse-stop.sh" "$work/pulse" >/dev/null 2>&1 || true

# ---- 4. one sequencer tick ------------------------------------------------------------------
part ticks && log "sequencer tick: $rounds runs of 10 s"
for i in $(seq "$rounds"); do
    part ticks || break
    VURO_MCI_AO=null "$inside" ticks "$mp3" 10 2>/dev/null >>"$work/ticks" || true
done
# Times on a shared machine stretch with its other work; the instructions of a tick do not.
tick_instructions=nan
if part ticks && command -v valgrind >/dev/null; then
    log "sequencer tick: instructions under callgrind, 20 s"
    VURO_MCI_AO=null valgrind --tool=callgrind --toggle-collect='*countedTick*' \
        --callgrind-out-file="$work/ticks.callgrind" "$inside" ticks "$mp3" 20 \
        >"$work/ticks.counted" 2>/dev/null || true
    tick_instructions=$(awk '/^totals:/ { total = $2 } END { print total }' \
        "$work/ticks.callgrind" 2>/dev/null | awk -v n="$(column 2 "$work/ticks.counted")" \
        '{ print (n > 0 && $1 > 0) ? int($1 / n) : "nan" }')
fi

# ---- 5. the other areas' benchmarks ---------------------------------------------------------
playlist_load=nan playlist_save=nan net_rate=nan
if part others && [ -x "$build/bench/playlist/bench_playlist" ]; then
    log "playlist: 100,000 entries"
    "$build/bench/playlist/bench_playlist" 100000 7 >"$work/playlist" 2>&1 || true
    playlist_load=$(awk '/^load/ { print $(NF - 4) }' "$work/playlist")
    playlist_save=$(awk '/^save/ { print $(NF - 4) }' "$work/playlist")
fi
if part others && [ -x "$here/net/run.sh" ] && [ -x "$build/bench/net/bench_net" ]; then
    log "TCP endpoints"
    "$here/net/run.sh" "$build" 20000 >"$work/net" 2>&1 || true
    net_rate=$(sed -n 's/.*: \([0-9.]*\) per second.*/\1/p' "$work/net" | tail -1)
fi
finished=$(date +%s.%N)

# ---- the table ------------------------------------------------------------------------------
# What the parts left out would have written reads as nothing.
for k in $players_all; do touch "$work/threads.$k" "$work/drop.$k" "$work/cpu.mp3.$k"; done
for f in threads.rewinds.vuro threads.rewinds.mpv threads.rewinds.audh threads.pipewire.vuro \
    threads.pipewire.mpv threads.pipewire.audh cpu.mpg.vuro cpu.mpg.mpv first.vuro first.mpv \
    first.steps gap.vuro gap.mpv next.vuro ticks; do
    touch "$work/$f"
done
m() { column "$1" "$2" | median; }
cpu() { awk '{ print $1 }' "$1" | median; }
row() {  # row NAME VURO MPV UNIT TARGET_RATIO
    awk -v n="$1" -v a="$2" -v b="$3" -v u="$4" -v t="$5" 'BEGIN {
        ratio = (b + 0 > 0 && a != "nan") ? sprintf("%.2f", a / b) : "-"
        verdict = (t == "" || ratio == "-") ? "" : (a / b <= t + 0 ? "ok" : "MISSED")
        printf "%-34s %12s %12s %-4s %7s  %-7s %s\n", n, a, b, u, ratio,
               (t == "" ? "" : "<= " t), verdict }'
}
absolute() {  # absolute NAME VALUE UNIT LIMIT
    awk -v n="$1" -v a="$2" -v u="$3" -v t="$4" 'BEGIN {
        verdict = (t == "" || a == "nan" || a == "") ? "" : (a + 0 < t + 0 ? "ok" : "MISSED")
        printf "%-34s %12s %12s %-4s %7s  %-7s %s\n", n, (a == "" ? "nan" : a), "-", u, "-",
               (t == "" ? "" : "< " t), verdict }'
}

echo
echo "VURO beside mpv $(mpv --version | head -1 | awk '{ print $2 }') and Audacious" \
    "$(audacious --version 2>/dev/null | awk '{ print $2 }'), medians of $rounds rounds" \
    "($starts start-up runs); $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Processor time per second of steady play, ${window} s of the ${seconds} s MP3 on PulseAudio," \
    "ms/s by thread; dropouts (silences of 5 ms or more) on each sink's monitor, all rounds:"
printf "%-22s %7s %7s %7s %7s %7s %7s %7s  %s\n" "player" "total" "main" "core" "ao" "demux" \
    "pulse" "other" "dropouts (each round)"
names=("vuro" "mpv" "Audacious -H" "Audacious (window)")
i=0
for k in $players_all; do
    printf "%-22s" "${names[$i]}"
    for c in 1 2 3 4 5 6 7; do printf " %7s" "$(m "$c" "$work/threads.$k")"; done
    printf "  %s\n" "$(column 3 "$work/drop.$k" | paste -sd' ')"
    i=$((i + 1))
done
for label in rewinds pipewire; do
    echo "The same on $([ $label = rewinds ] && echo "PulseAudio null sinks with rewinds" ||
        echo "PipeWire (pipewire $(pipewire --version 2>/dev/null | awk '/libpipewire/ { print $NF; exit }'))"):"
    i=0
    for k in vuro mpv audh; do
        printf "%-22s" "${names[$i]}"
        for c in 1 2 3 4 5 6 7; do printf " %7s" "$(m "$c" "$work/threads.$label.$k" 2>/dev/null)"; done
        echo
        i=$((i + 1))
    done
done
# The target is the player's; the others' dropouts are in the table above, for comparison.
dropouts=$(awk '$3 == "nan" { bad = 1 } { n += $3 } END { print bad ? "nan" : n }' "$work/drop.vuro")
echo
printf "%-34s %12s %12s %-4s %7s  %-7s %s\n" "figure" "vuro" "mpv" "unit" "ratio" "target" ""
row "CPU per s of steady play, MP3" "$(m 1 "$work/threads.vuro")" "$(m 1 "$work/threads.mpv")" ms 0.6
row "  PulseAudio sinks with rewinds" "$(m 1 "$work/threads.rewinds.vuro")" \
    "$(m 1 "$work/threads.rewinds.mpv")" ms 0.6
row "  PipeWire (pipewire-pulse)" "$(m 1 "$work/threads.pipewire.vuro")" \
    "$(m 1 "$work/threads.pipewire.mpv")" ms 0.6
row "  beside Audacious (window)" "$(m 1 "$work/threads.vuro")" "$(m 1 "$work/threads.audw")" ms 1.0
absolute "dropouts of the player, all rounds" "$dropouts" "" 1
row "CPU, ${seconds} s MP3 (user+sys)" "$(cpu "$work/cpu.mp3.vuro")" "$(cpu "$work/cpu.mp3.mpv")" s ""
row "peak RSS, ${seconds} s MP3" "$(m 2 "$work/cpu.mp3.vuro")" "$(m 2 "$work/cpu.mp3.mpv")" KiB 1.1
row "CPU, ${seconds} s MPEG-1 (user+sys)" "$(cpu "$work/cpu.mpg.vuro")" "$(cpu "$work/cpu.mpg.mpv")" s 1.2
row "peak RSS, ${seconds} s MPEG-1" "$(m 2 "$work/cpu.mpg.vuro")" "$(m 2 "$work/cpu.mpg.mpv")" KiB 1.5
row "start to first audio" "$(median <"$work/first.vuro")" "$(median <"$work/first.mpv")" ms 1.0
step_names=("program loaded" "window mapped" "engine made" "file loading" "open done"
    "answer landed" "play" "first sound")
for c in 1 2 3 4 5 6 7 8; do
    absolute "  from the fork: ${step_names[$((c - 1))]}" "$(m "$c" "$work/first.steps")" ms ""
done
row "silence at a join, MP3 -> MP3" "$(m 4 "$work/gap.vuro")" "$(m 4 "$work/gap.mpv")" ms ""
absolute "  Audacious, same" "$(m 4 "$work/gap.aud")" ms ""
row "silence at a join, MP3 -> WAV 48k" "$(m 5 "$work/gap.vuro")" "$(m 5 "$work/gap.mpv")" ms ""
absolute "  Audacious, same" "$(m 5 "$work/gap.aud")" ms ""
row "next: click to sound" "$(median <"$work/next.vuro")" "$(median <"$work/next.mpv")" ms ""
absolute "  the player's bound" "$(median <"$work/next.vuro")" ms 100
absolute "  Audacious (audtool)" "$(median <"$work/next.aud")" ms ""
absolute "GUI stall, receive (silent port)" "$(median <"$work/stall.receive")" ms 100
absolute "GUI stall, open on an SMB share" "$(median <"$work/stall.smb")" ms 100
absolute "hand-over of a second start" "$(median <"$work/handover.vuro")" ms 50
absolute "  Audacious, same" "$(median <"$work/handover.aud")" ms ""
absolute "sequencer tick, median" "$(m 4 "$work/ticks")" us 1000
absolute "  instructions, mean (callgrind)" "$tick_instructions" "" ""
absolute "  90th percentile (the repaints)" "$(m 6 "$work/ticks")" us ""
absolute "  the four status queries alone" "$(m 12 "$work/ticks")" us ""
absolute "playlist 100,000: load" "$playlist_load" ms 200
absolute "playlist 100,000: save" "$playlist_save" ms ""
absolute "TCP endpoints: requests per second" "${net_rate:-nan}" "/s" ""
awk -v b="$began" -v m="$built" -v f="$finished" \
    'BEGIN { printf "run time: %.0f s (build %.0f s, measuring %.0f s)\n", f - b, m - b, f - m }'
[ -x "$build/bench/playlist/bench_playlist" ] || echo "playlist benchmark not present (bench/playlist)"
[ -x "$build/bench/net/bench_net" ] || echo "endpoint benchmark not present (bench/net)"
