#!/usr/bin/env bash
# Runs the normal suite N times (default 20) each way that test.sh runs it (as it is, with the
# temporary folders on a tmpfs, pinned to two cores) and prints every failure: a test that
# fails now and then has found a race. Builds first; the sanitized build is left out.
#
#   bash scripts/soak.sh [N]
#
# Each round's output is kept in build/soak/ (or $SONVEL_BUILD_DIR/soak/).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/suite.sh
rounds=${1:-20}
build=${SONVEL_BUILD_DIR:-build}
bash scripts/setup.sh
suite_build "$build" >/dev/null

logs=$build/soak
rm -rf "$logs"
mkdir -p "$logs"
declare -A failures=()
ways=(as_is on_tmpfs on_two_cores)
for way in "${ways[@]}"; do failures[$way]=0; done

for ((round = 1; round <= rounds; round++)); do
    for way in "${ways[@]}"; do
        log=$logs/$round-$way.log
        start=$SECONDS
        if "suite_$way" "$build" >"$log" 2>&1; then
            echo "round $round, $way: passed ($((SECONDS - start)) s, load $(cut -d' ' -f1 /proc/loadavg))"
        else
            failures[$way]=$((failures[$way] + 1))
            echo "round $round, $way: FAILED ($((SECONDS - start)) s), see $log"
            sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
            grep -E '^(FAIL!|   Loc:)' "$log" || true
        fi
    done
done

echo "== $rounds rounds"
status=0
for way in "${ways[@]}"; do
    echo "$way: ${failures[$way]} failed"
    [ "${failures[$way]}" -eq 0 ] || status=1
done
exit $status
