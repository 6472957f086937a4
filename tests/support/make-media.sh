#!/usr/bin/env bash
# Makes the short clips the tests play. Idempotent: existing clips are kept.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
[ -s tone2s.wav ] || sox -n -r 44100 -c 2 -b 16 tone2s.wav synth 2 sine 440 gain -6
[ -s tone2s.mp3 ] || ff -f lavfi -i "sine=frequency=440:duration=2" -ac 2 -b:a 128k tone2s.mp3
[ -s short05.mp3 ] || ff -f lavfi -i "sine=frequency=660:duration=0.5" -ac 2 -b:a 128k short05.mp3
[ -s clip2s.mpg ] || ff -f lavfi -i "testsrc=duration=2:size=160x120:rate=25" \
    -f lavfi -i "sine=frequency=330:duration=2" -c:v mpeg1video -c:a mp2 -shortest clip2s.mpg
# Left 440 Hz, right 1000 Hz: lets a test tell the channels apart.
[ -s leftright.wav ] || sox -n -r 44100 -c 2 -b 16 leftright.wav synth 2 sine 440 sine 1000 gain -6
[ -s notmedia.mp3 ] || head -c 4096 /dev/urandom > notmedia.mp3
echo "media ready in $out"
