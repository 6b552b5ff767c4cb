#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds Sonvel (warnings are errors), runs
# clang-tidy over src/ and runs the whole test suite three ways: as it is, with its temporary
# folders on a tmpfs, and pinned to two cores. Then builds it once more with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs the suite again in that build. Every part runs; the
# script fails if any did.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/suite.sh
bash scripts/setup.sh

jobs=$(nproc)
build=${SONVEL_BUILD_DIR:-build}
sanitized=${SONVEL_SANITIZE_BUILD_DIR:-build-sanitize}
failed=()

echo "== formatting"
mapfile -t sources < <(find src tests bench tools -name '*.cpp' -o -name '*.h' | sort)
clang-format --dry-run --Werror "${sources[@]}" || failed+=(formatting)

echo "== build"
suite_build "$build"

echo "== clang-tidy"
bash scripts/tidy.sh "$build" || failed+=(clang-tidy)

echo "== tests"
suite_as_is "$build" || failed+=("tests")
echo "== tests with the temporary folders on a tmpfs"
suite_on_tmpfs "$build" || failed+=("tests on a tmpfs")
echo "== tests on two cores"
suite_on_two_cores "$build" || failed+=("tests on two cores")

echo "== build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
# -O1 and line tables only: the sanitizers' reports keep their file and line, and the second
# build takes a good part less time.
cmake -S . -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVEL_WERROR=ON \
    -DSONVEL_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build "$sanitized" --parallel "$jobs"
# Leaks are not looked for: Qt and the system libraries keep caches until the process ends.
# The packaging checks build a package from the program, which says nothing more here.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    suite_ctest "$sanitized" "$jobs" -E '^packaging/' || failed+=("sanitized tests")

if [ ${#failed[@]} -gt 0 ]; then
    printf 'Failed: %s\n' "${failed[@]}"
    exit 1
fi
echo "Everything passed."
