#!/usr/bin/env bash
# Runs the endpoint benchmark from a build folder: bench/net/run.sh [build-dir] [connections]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target bench_net >/dev/null
exec "$build/bench/net/bench_net" "${2:-100000}"
