#!/usr/bin/env bash
# make.sh run   installs what is missing, builds Vekna, makes its suicide endgame tables once and starts it.
# make.sh test  installs what is missing, builds every configuration and runs the whole test suite.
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
    # Release with gdbm, warnings as errors.
    build build-ci -DCMAKE_BUILD_TYPE=Release -DVEKNA_WERROR=ON
    (cd build-ci && ctest --output-on-failure -j "$jobs") || status=1
    # Release without gdbm.
    build build-ci-nogdbm -DCMAKE_BUILD_TYPE=Release -DVEKNA_GDBM=OFF -DVEKNA_WERROR=ON
    (cd build-ci-nogdbm && ctest --output-on-failure -j "$jobs") || status=1
    # AddressSanitizer and UndefinedBehaviorSanitizer.
    build build-ci-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEKNA_SANITIZE=ON -DVEKNA_WERROR=ON
    (cd build-ci-sanitize && ctest --output-on-failure -j "$jobs") || status=1
    if [ $status -eq 0 ]; then echo "All configurations passed."; else echo "Some tests failed."; fi
    exit $status
    ;;
*)
    echo "usage: $0 [run|build|test]" >&2
    exit 2
    ;;
esac
