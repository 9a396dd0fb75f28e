#!/usr/bin/env bash
# compare_epd.sh: how many positions of an EPD file Fairy-Stockfish solves at a fixed time a
# position (one thread), counted as Vekna's "test" counts them: its best move is one of the "bm"
# moves and none of the "am" moves. Prints one row per position and the total.
#   bench/compare_epd.sh FILE.epd [seconds]
# The SAN moves of the file are turned into coordinates by pgn-extract, so that moves are compared,
# not texts. Vekna's own figure for the same file: the "test" command at its prompt.
set -euo pipefail

file=${1:?usage: $0 FILE.epd [seconds]}
seconds=${2:-1}
fsf=${FAIRY_STOCKFISH:-/usr/games/fairy-stockfish}
pgn_extract=${PGN_EXTRACT:-/usr/games/pgn-extract}

[ -x "$fsf" ] || { echo "no $fsf: apt-get install fairy-stockfish" >&2; exit 1; }
[ -x "$pgn_extract" ] || { echo "no $pgn_extract: apt-get install pgn-extract" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1. The positions, and one PGN game per "bm" or "am" move, tagged with its line and operation.
fens=() bms=() ams=() ids=()
n=0
while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    read -r placement side castling ep rest <<< "$line"
    fen="$placement $side $castling $ep 0 1"
    fens+=("$fen")
    ids+=("$(sed -n 's/.*\bid "\([^"]*\)".*/\1/p' <<< "$rest")")
    for op in bm am; do
        moves=$(sed -n "s/.*\b$op \([^;]*\);.*/\1/p" <<< "$rest")
        for move in $moves; do
            printf '[Event "%d %s"]\n[SetUp "1"]\n[FEN "%s"]\n\n%s *\n\n' "$n" "$op" "$fen" "$move"
        done >> "$work/moves.pgn"
    done
    n=$((n + 1))
done < "$file"
touch "$work/moves.pgn"
"$pgn_extract" -Wuci -s "$work/moves.pgn" 2> /dev/null |
    awk '/^\[Event "/ { split($0, a, "\""); tag = a[2] } /^[a-h][1-8][a-h][1-8]/ { print tag, $1 }' > "$work/moves.txt"
for ((i = 0; i < n; i++)); do
    bms[i]=" $(awk -v t="$i" '$1 == t && $2 == "bm" { printf "%s ", $3 }' "$work/moves.txt")"
    ams[i]=" $(awk -v t="$i" '$1 == t && $2 == "am" { printf "%s ", $3 }' "$work/moves.txt")"
done

# 2. One Fairy-Stockfish process searches them all, each from a fresh game.
coproc FSF { "$fsf"; }
printf 'uci\nsetoption name Threads value 1\nsetoption name Hash value 16\nisready\n' >&"${FSF[1]}"
solved=0
for ((i = 0; i < n; i++)); do
    printf 'ucinewgame\nposition fen %s\ngo movetime %d\n' "${fens[i]}" $((seconds * 1000)) >&"${FSF[1]}"
    best=""
    while read -r reply <&"${FSF[0]}"; do
        case $reply in bestmove*) best=$(awk '{ print $2 }' <<< "$reply"); break ;; esac
    done
    ok=1
    [ "${bms[i]}" != " " ] && [[ ${bms[i]} != *" $best "* ]] && ok=0
    [[ ${ams[i]} == *" $best "* ]] && ok=0
    [ "${bms[i]}" == " " ] && [ "${ams[i]}" == " " ] && ok=0
    solved=$((solved + ok))
    printf '%-24s %-6s %s bm:%s am:%s\n' "${ids[i]:-line $((i + 1))}" "$best" "$([ $ok -eq 1 ] && echo solved || echo '-')" "${bms[i]}" "${ams[i]}"
done
printf 'quit\n' >&"${FSF[1]}"
wait "$FSF_PID" 2> /dev/null || true
echo "Fairy-Stockfish: $solved of $n positions solved at $seconds s a position"
