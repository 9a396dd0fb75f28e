#!/bin/sh
# compare_perft.sh: the perft bench lines counted by vekna_bench and by Fairy-Stockfish, leaves per
# second side by side. Usage: [REPEAT=n] bench/compare_perft.sh [path/to/vekna_bench] [bench file]
# Both are timed in processor seconds, line by line one after the other, and each line REPEAT times
# (default 3) keeping each program's best, so that a busy machine disturbs the ratio as little as it
# can. Fairy-Stockfish's time is that of the whole program less that of a depth-1 count (start-up
# and set-up).
set -eu
here=$(dirname "$0")
bench=${1:-$here/../build/vekna_bench}
file=${2:-$here/../tests/data/perft/bench.txt}
fsf=${FAIRY_STOCKFISH:-/usr/games/fairy-stockfish}
repeat=${REPEAT:-3}

line_file=$(mktemp)
trap 'rm -f "$line_file"' EXIT

# fsf_fen: the FEN with the hands written into the placement, as Fairy-Stockfish reads them.
fsf_fen() {
    fen=$1 holding=$2
    [ "$holding" = "-" ] && { echo "$fen"; return; }
    white=$(echo "$holding" | sed 's/^ *\[\([^]]*\)\].*/\1/' | tr 'a-z' 'A-Z')
    black=$(echo "$holding" | sed 's/.*\[\([^]]*\)\] *$/\1/' | tr 'A-Z' 'a-z')
    placement=${fen%% *}
    echo "$placement[$white$black] ${fen#* }"
}

# fsf_count: prints "<leaves> <processor seconds>" for one count.
fsf_count() {
    uci_variant=$1 fen=$2 depth=$3
    printf 'uci\nsetoption name UCI_Variant value %s\nposition fen %s\ngo perft %s\nquit\n' \
        "$uci_variant" "$fen" "$depth" >"$line_file.in"
    /usr/bin/time -f '%U %S' -o "$line_file.time" "$fsf" <"$line_file.in" >"$line_file.out"
    leaves=$(sed -n 's/^Nodes searched: //p' "$line_file.out")
    echo "$leaves $(awk '{ print $1 + $2 }' "$line_file.time")"
    rm -f "$line_file.in" "$line_file.out" "$line_file.time"
}

printf '%-3s %-10s %5s %12s %14s %14s %7s\n' "#" variant depth leaves "vekna leaves/s" "fsf leaves/s" ratio
n=0
grep -v '^#' "$file" | grep ';' | while IFS= read -r line; do
    n=$((n + 1))
    echo "$line" >"$line_file"
    IFS=';' read -r variant fen holding depth count <<EOF2
$line
EOF2
    variant=$(echo "$variant" | xargs) fen=$(echo "$fen" | xargs) holding=$(echo "$holding" | xargs)
    depth=$(echo "$depth" | xargs) count=$(echo "$count" | xargs)
    case $variant in normal) uci=chess ;; *) uci=$variant ;; esac
    full=$(fsf_fen "$fen" "$holding")
    vekna_rate=0 fsf_rate=0 k=0
    while [ $k -lt "$repeat" ]; do
        k=$((k + 1))
        set -- $(fsf_count "$uci" "$full" 1)
        overhead=$2
        set -- $(fsf_count "$uci" "$full" "$depth")
        [ "$1" = "$count" ] || echo "warning: Fairy-Stockfish counts $1, the file says $count" >&2
        rate=$(echo "$count / ($2 - $overhead)" | bc -l)
        fsf_rate=$(echo "if ($rate > $fsf_rate) $rate else $fsf_rate" | bc -l)
        rate=$("$bench" perft "$line_file" | awk '$1 == 1 { print $(NF - 1) }')
        vekna_rate=$(echo "if ($rate > $vekna_rate) $rate else $vekna_rate" | bc -l)
    done
    printf '%-3s %-10s %5s %12s %14.0f %14.0f %6.2fx\n' "$n" "$variant" "$depth" "$count" "$vekna_rate" \
        "$fsf_rate" "$(echo "$vekna_rate / $fsf_rate" | bc -l)"
done
