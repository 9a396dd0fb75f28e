#!/usr/bin/env bash
# make.sh run   installs what is missing, builds Vekna, makes its suicide endgame tables once and starts it.
# make.sh test  installs what is missing, builds every configuration and runs the whole test suite
#               (and checks that every configuration's bench prints the same signature).
# make.sh build installs what is missing and builds the Release program only.
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
jobs=$(nproc 2>/dev/null || echo 2)
packages=(g++ cmake make libgtest-dev googletest libgdbm-dev)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# build DIR OPTIONS...: configure and build one configuration.
build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# build_bench DIR OPTIONS...: configure one configuration and build only its vekna_bench.
build_bench() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DBUILD_TESTING=OFF "$@" >/dev/null
    cmake --build "$dir" -j "$jobs" --target vekna_bench
}

# bench_signature DIR: the "Nodes searched" line of that configuration's vekna_bench.
bench_signature() {
    (cd "$1" && ./vekna_bench | grep '^Nodes searched: ')
}

# same_signature DIR: 0 when DIR's bench prints the signature of the first configuration.
same_signature() {
    local found
    found=$(bench_signature "$1") || found="no signature"
    if [ "$found" = "$signature" ]; then
        echo "$1: $found, as in build-ci"
        return 0
    fi
    echo "$1: $found, but build-ci printed $signature"
    return 1
}

# suicide_tables_ready: stb/2pieces.bin and the 126 three-piece files, each of its full size.
suicide_tables_ready() {
    [ "$(stat -c %s stb/2pieces.bin 2>/dev/null)" = 86016 ] &&
        [ "$(find stb -maxdepth 1 -name '???.bin' -size 262144c 2>/dev/null | wc -l)" -eq 126 ]
}

# make_suicide_tables: the engine's "buildegtb" in the current folder, showing its progress.
make_suicide_tables() {
    echo "Making the suicide endgame tables in $PWD/stb (once, about 15 seconds on one core)"
    printf 'xboard\nbuildegtb\nquit\n' | ./vekna | sed -u -n '/^Two-piece tables:/,$p'
}

install_missing
case "$mode" in
run)
    build build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cd build
    suicide_tables_ready || make_suicide_tables
    exec ./vekna
    ;;
build)
    build build -DCMAKE_BUILD_TYPE=Release
    ;;
test)
    status=0
    tsan_tests='^(Search|Threads|Xboard|Uci|Front)'
    # Release with gdbm, warnings as errors; its bench signature is the one every build must print.
    build build-ci -DCMAKE_BUILD_TYPE=Release -DVEKNA_WERROR=ON
    (cd build-ci && ctest --output-on-failure -j "$jobs") || status=1
    signature=$(bench_signature build-ci) || status=1
    echo "build-ci: $signature"
    # Release without gdbm.
    build build-ci-nogdbm -DCMAKE_BUILD_TYPE=Release -DVEKNA_GDBM=OFF -DVEKNA_WERROR=ON
    (cd build-ci-nogdbm && ctest --output-on-failure -j "$jobs") || status=1
    # Debug: the engine's assertions (the whole position checked after every move) and the standard
    # library's bounds checks, with -Og so that the timed tests keep their pace.
    build build-ci-debug -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-Og -g" -DVEKNA_WERROR=ON
    (cd build-ci-debug && ctest --output-on-failure -j "$jobs") || status=1
    same_signature build-ci-debug || status=1
    # The plain evaluation, without SSE2: the same signature.
    build_bench build-ci-plain -DCMAKE_BUILD_TYPE=Release -DVEKNA_SSE2=OFF -DVEKNA_WERROR=ON
    same_signature build-ci-plain || status=1
    # AddressSanitizer and UndefinedBehaviorSanitizer.
    build build-ci-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEKNA_SANITIZE=ON -DVEKNA_WERROR=ON
    (cd build-ci-sanitize && ctest --output-on-failure -j "$jobs") || status=1
    # ThreadSanitizer: the search and protocol tests, every engine they start searching on 4
    # threads, must find no data race (a report fails the test).
    build build-ci-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEKNA_TSAN=ON -DVEKNA_WERROR=ON
    (cd build-ci-tsan && VEKNA_TEST_THREADS=4 TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
        ctest --output-on-failure -j "$jobs" -R "$tsan_tests") || status=1
    if [ $status -eq 0 ]; then echo "All configurations passed."; else echo "Some tests failed."; fi
    exit $status
    ;;
*)
    echo "usage: $0 [run|build|test]" >&2
    exit 2
    ;;
esac
