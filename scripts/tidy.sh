#!/usr/bin/env bash
# clang-tidy over src/ with the root .clang-tidy and the compile commands of a build folder
# (CMake writes them: CMAKE_EXPORT_COMPILE_COMMANDS). Every finding is an error: the script
# fails when there is one. One clang-tidy a core.
#   bash scripts/tidy.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "No $build/compile_commands.json: configure the build first." >&2
    exit 2
fi
# clang-tidy 22 checks no code of the system headers (Qt, TagLib, FFmpeg), which makes it
# several times faster than Debian's default one.
tidy=run-clang-tidy-22
# GCC builds C++17 by default and the compile commands say no standard; clang's default is
# older. libstdc++ 12 calls what clang calls deprecated inside std::stable_sort: that stays a
# warning, and .clang-tidy leaves it unsaid.
"$tidy" -p "$build" -j "$(nproc)" -quiet -extra-arg=-std=gnu++17 \
    -extra-arg=-Wno-error=deprecated-declarations "$(pwd)/src/"
