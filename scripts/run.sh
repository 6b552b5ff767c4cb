#!/usr/bin/env bash
# Installs what is missing, builds Sonvel and starts it; any arguments (folders, files,
# -GainOnly) are handed to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build=${SONVEL_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel --target sonvel
exec "$build/sonvel" "$@"
