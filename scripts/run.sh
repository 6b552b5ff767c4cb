#!/usr/bin/env bash
# Installs what is missing, builds both programs, the window (sonvel) and the command line
# (sonvel-cli), and starts one of them: the window, with any arguments (folders, files,
# -GainOnly) handed to it; or, after --cli, sonvel-cli with the arguments that follow.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build=${SONVEL_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel --target sonvel sonvel-cli
if [ "${1:-}" = "--cli" ]; then
  shift
  exec "$build/sonvel-cli" "$@"
fi
exec "$build/sonvel" "$@"
