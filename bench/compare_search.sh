#!/usr/bin/env bash
# compare_search.sh: nodes per second of the fixed-depth bench against Fairy-Stockfish searching the
# same normal-chess positions for a fixed time (one thread), each counting its own nodes.
#   bench/compare_search.sh [build-dir] [movetime-ms] [rounds]
# The machine's speed drifts, so each round measures both engines at the same time and the ratio
# is taken per round; the summary gives the lowest, median and highest ratio of the rounds.
set -euo pipefail

build=${1:-build}
movetime=${2:-2000}
rounds=${3:-3}
bench="$build/vekna_bench"
fsf=${FAIRY_STOCKFISH:-/usr/games/fairy-stockfish}

[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
[ -x "$fsf" ] || { echo "no $fsf: apt-get install fairy-stockfish" >&2; exit 1; }

mapfile -t fens < <("$bench" search --list)

# The two engines run on two processors of their own when the machine has them.
pin_fsf=() pin_ours=()
if command -v taskset > /dev/null && [ "$(nproc)" -ge 4 ]; then
    pin_fsf=(taskset -c 1)
    pin_ours=(taskset -c 3)
fi

# fsf_search FEN: "nodes ms" of Fairy-Stockfish's last info line for one fresh search of FEN.
fsf_search() {
    coproc FSF { "${pin_fsf[@]}" "$fsf"; }
    printf 'uci\nsetoption name Threads value 1\nsetoption name Hash value 16\nisready\n' >&"${FSF[1]}"
    printf 'position fen %s\ngo movetime %s\n' "$1" "$movetime" >&"${FSF[1]}"
    local line last=""
    while read -r line <&"${FSF[0]}"; do
        case $line in
            "info depth"*" nodes "*) last=$line ;;
            bestmove*) break ;;
        esac
    done
    printf 'quit\n' >&"${FSF[1]}"
    wait "$FSF_PID" 2>/dev/null || true
    local nodes ms
    nodes=$(echo "$last" | sed -n 's/.* nodes \([0-9]*\).*/\1/p')
    ms=$(echo "$last" | sed -n 's/.* time \([0-9]*\).*/\1/p')
    echo "${nodes:-0} ${ms:-0}"
}

# fsf_series FILE VERBOSE: the searches of all positions, one after another; writes the "nodes ms"
# totals to FILE and, when VERBOSE is 1, a line per position.
fsf_series() {
    local total_nodes=0 total_ms=0 nodes ms fen
    for fen in "${fens[@]}"; do
        read -r nodes ms < <(fsf_search "$fen")
        [ "$2" -eq 0 ] || printf 'fsf %-70s nodes %10s time %6s ms\n' "$fen" "$nodes" "$ms"
        total_nodes=$(( total_nodes + nodes ))
        total_ms=$(( total_ms + ms ))
    done
    echo "$total_nodes $total_ms" > "$1"
}

# Each round runs the two engines at the same time on two different processors, so that both
# see the machine in the same state: Fairy-Stockfish searches the positions one after another
# while our bench runs again and again until it is done.
result=$(mktemp)
trap 'rm -f "$result"' EXIT
ratios=()
for round in $(seq "$rounds"); do
    rm -f "$result"
    fsf_series "$result" "$(( round == 1 ))" &
    series=$!
    runs=0 sum=0
    while kill -0 "$series" 2> /dev/null || [ "$runs" -eq 0 ]; do
        ours=$("${pin_ours[@]}" "$bench" search)
        sum=$(( sum + $(echo "$ours" | awk '/^NPS normal/ {print $3}') ))
        runs=$(( runs + 1 ))
    done
    wait "$series"
    our_nps=$(( sum / runs ))
    read -r total_nodes total_ms < "$result"
    fsf_nps=$(( total_ms > 0 ? total_nodes * 1000 / total_ms : 0 ))
    [ "$fsf_nps" -gt 0 ] || { echo "Fairy-Stockfish gave no node count" >&2; exit 1; }
    ratio=$(awk -v a="$our_nps" -v b="$fsf_nps" 'BEGIN { printf "%.2f", a / b }')
    ratios+=("$ratio")
    echo "round $round: Vekna $our_nps nodes/s (mean of $runs bench runs), Fairy-Stockfish $fsf_nps nodes/s, ratio $ratio"
done
echo "$ours" | tail -1
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
    printf "Ratio over %d rounds: lowest %.2f, median %.2f, highest %.2f\n", NR, r[1], r[int((NR + 1) / 2)], r[NR] }'
