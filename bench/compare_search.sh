#!/usr/bin/env bash
# compare_search.sh: nodes per second of the fixed-depth bench against Fairy-Stockfish searching the
# same normal-chess positions for a fixed time (one thread), each counting its own nodes.
#   bench/compare_search.sh [build-dir] [movetime-ms] [rounds]
# The machine's speed drifts, so each round measures both engines back to back and the ratio is
# taken per round; the summary gives the lowest, median and highest ratio of the rounds.
set -euo pipefail

build=${1:-build}
movetime=${2:-2000}
rounds=${3:-3}
bench="$build/vekna_bench"
fsf=${FAIRY_STOCKFISH:-/usr/games/fairy-stockfish}

[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
[ -x "$fsf" ] || { echo "no $fsf: apt-get install fairy-stockfish" >&2; exit 1; }

mapfile -t fens < <("$bench" search --list)

# fsf_search FEN: "nodes ms" of Fairy-Stockfish's last info line for one fresh search of FEN.
fsf_search() {
    coproc FSF { "$fsf"; }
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

ratios=()
for round in $(seq "$rounds"); do
    # 1. Our figure: the normal-chess rows of the bench.
    ours=$("$bench" search)
    our_nps=$(echo "$ours" | awk '/^NPS normal/ {print $3}')
    # 2. Theirs: one fresh search per position.
    total_nodes=0
    total_ms=0
    for fen in "${fens[@]}"; do
        read -r nodes ms < <(fsf_search "$fen")
        [ "$round" -gt 1 ] || printf 'fsf %-70s nodes %10s time %6s ms\n' "$fen" "$nodes" "$ms"
        total_nodes=$(( total_nodes + nodes ))
        total_ms=$(( total_ms + ms ))
    done
    fsf_nps=$(( total_ms > 0 ? total_nodes * 1000 / total_ms : 0 ))
    [ "$fsf_nps" -gt 0 ] || { echo "Fairy-Stockfish gave no node count" >&2; exit 1; }
    ratio=$(awk -v a="$our_nps" -v b="$fsf_nps" 'BEGIN { printf "%.2f", a / b }')
    ratios+=("$ratio")
    echo "round $round: Vekna $our_nps nodes/s, Fairy-Stockfish $fsf_nps nodes/s, ratio $ratio"
done
echo "$ours" | tail -1
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
    printf "Ratio over %d rounds: lowest %.2f, median %.2f, highest %.2f\n", NR, r[1], r[int((NR + 1) / 2)], r[NR] }'
