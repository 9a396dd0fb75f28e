#!/usr/bin/env bash
# compare_search.sh: nodes per second of the fixed-depth bench against Fairy-Stockfish searching the
# same normal-chess positions for a fixed time (one thread), each counting its own nodes.
#   bench/compare_search.sh [build-dir] [movetime-ms]
set -euo pipefail

build=${1:-build}
movetime=${2:-2000}
bench="$build/vekna_bench"
fsf=${FAIRY_STOCKFISH:-/usr/games/fairy-stockfish}

[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
[ -x "$fsf" ] || { echo "no $fsf: apt-get install fairy-stockfish" >&2; exit 1; }

# 1. Our figure: the normal-chess rows of the bench.
ours=$("$bench" search)
echo "$ours"
our_nps=$(echo "$ours" | awk '/^NPS normal/ {print $3}')

# 2. Theirs: one fresh search per position, nodes and nps from its last info line.
total_nodes=0
total_ms=0
while read -r fen; do
    [ -n "$fen" ] || continue
    line=$({ printf 'uci\nsetoption name Threads value 1\nsetoption name Hash value 16\nisready\n'
             printf 'position fen %s\ngo movetime %s\n' "$fen" "$movetime"
             sleep $(( movetime / 1000 + 2 ))
             printf 'quit\n'; } | "$fsf" | grep '^info depth' | grep ' nodes ' | tail -1)
    nodes=$(echo "$line" | sed -n 's/.* nodes \([0-9]*\).*/\1/p')
    ms=$(echo "$line" | sed -n 's/.* time \([0-9]*\).*/\1/p')
    printf 'fsf %-70s nodes %10s time %6s ms\n' "$fen" "$nodes" "$ms"
    total_nodes=$(( total_nodes + nodes ))
    total_ms=$(( total_ms + ms ))
done < <("$bench" search --list)

fsf_nps=$(( total_ms > 0 ? total_nodes * 1000 / total_ms : 0 ))
echo "Fairy-Stockfish nodes/second (normal): $fsf_nps"
echo "Vekna nodes/second (normal):           $our_nps"
if [ "$fsf_nps" -gt 0 ]; then
    awk -v a="$our_nps" -v b="$fsf_nps" 'BEGIN { printf "Ratio: %.2f\n", a / b }'
fi
