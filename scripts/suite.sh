# The ways the test suite is run, shared by test.sh and soak.sh (sourced, not run).
# Each runs the whole suite of an already built folder and returns ctest's status; the
# output goes where the caller sends it.
#
# A build machine may have 2 cores or 15, /tmp on disk or on a tmpfs: the suite is run as it
# is, with its temporary folders on a tmpfs, and pinned to two cores, so that what passes only
# on one kind of machine fails here first.

# The normal build (warnings are errors) that the ways run, in build-folder.
suite_build() { # build-folder
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVEL_WERROR=ON
    cmake --build "$1" --parallel "$(nproc)"
}

suite_ctest() { # build-folder parallel [ctest arguments...]
    local build=$1 parallel=$2
    shift 2
    (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$parallel" "$@")
}

suite_as_is() { # build-folder [ctest arguments...]
    suite_ctest "$1" "$(nproc)" "${@:2}"
}

# The temporary folders on a fresh tmpfs, mounted in a mount namespace of the suite's own (so
# nothing is left mounted, whatever happens). Without the rights for that, a tmpfs the
# machine already has (/dev/shm) serves.
suite_on_tmpfs() { # build-folder [ctest arguments...]
    local build=$1
    shift
    if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
        local dir status=0
        dir=$(mktemp -d)
        # The values reach the inner shell through its environment, not its text.
        SUITE_BUILD=$build SUITE_TMP=$dir SUITE_LIB=${BASH_SOURCE[0]} unshare -m --propagation private \
            bash -c 'set -e; mount -t tmpfs -o size=4g,mode=1777 sonvel-tests "$SUITE_TMP"
                     . "$SUITE_LIB"; TMPDIR=$SUITE_TMP suite_ctest "$SUITE_BUILD" "$(nproc)" "$@"' \
            suite "$@" ||
            status=$?
        rmdir "$dir"
        return $status
    fi
    if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
        local dir status=0
        dir=$(mktemp -d -p /dev/shm sonvel-tests.XXXXXX)
        chmod 1777 "$dir"
        TMPDIR=$dir suite_ctest "$build" "$(nproc)" "$@" || status=$?
        rm -rf "$dir"
        return $status
    fi
    echo "No tmpfs to put the temporary folders on: this way is not run."
}

# Two cores of those this process may use, and two tests at a time.
suite_on_two_cores() { # build-folder [ctest arguments...]
    local cpus
    cpus=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
    taskset -c "$cpus" bash -c '. "$0"; suite_ctest "$1" 2 "${@:2}"' "${BASH_SOURCE[0]}" "$@"
}
