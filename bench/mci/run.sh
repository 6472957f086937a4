#!/usr/bin/env bash
# The media component on the MCI library, beside the mpv command-line player on the same file.
# Usage: bench/mci/run.sh [BUILD_DIR]   (default: build; bench_mci must be built there)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
bin=$build/bench/mci/bench_mci
[ -x "$bin" ] || { echo "build bench_mci first: cmake --build $build --target bench_mci" >&2; exit 1; }
command -v mpv >/dev/null || { echo "mpv is not installed (scripts/packages.txt)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clip=$work/tone30s.mp3
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=30" \
    -ac 2 -b:a 128k "$clip"

# Null outputs and a private configuration for both players, so that neither reads the user's.
export VURO_MCI_AO=null VURO_MCI_VO=null HOME=$work XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"

echo "== Position read (median of batches of 100 reads)"
"$bin" position "$clip"

echo "== Playing a 30 s MP3 to a null output"
/usr/bin/time -f "%U %S %M %e" -o "$work/ours.time" "$bin" play "$clip"
/usr/bin/time -f "%U %S %M %e" -o "$work/mpv.time" \
    mpv --no-config --really-quiet --no-video --ao=null "$clip"

awk '
    FNR == 1 { file++ }
    { cpu[file] = $1 + $2; rss[file] = $3; wall[file] = $4 }
    END {
        printf "%-10s %10s %12s %10s\n", "player", "cpu_s", "peak_rss_kb", "wall_s"
        printf "%-10s %10.2f %12d %10.2f\n", "vuro_mci", cpu[1], rss[1], wall[1]
        printf "%-10s %10.2f %12d %10.2f\n", "mpv", cpu[2], rss[2], wall[2]
        if (cpu[2] > 0) printf "ratio cpu vuro/mpv %.2f\n", cpu[1] / cpu[2]; else print "ratio cpu vuro/mpv n/a"
        printf "ratio rss vuro/mpv %.2f\n", rss[1] / rss[2]
    }' "$work/ours.time" "$work/mpv.time"
